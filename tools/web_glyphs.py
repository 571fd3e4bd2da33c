#!/usr/bin/env python3
"""Prints every character the game can show in a caption or a message box: printable
ASCII, and whatever else its sources write in string literals. The page's font is cut
down to these."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
chars = {chr(c) for c in range(0x20, 0x7F)}
for folder in (
    "game/core",
    "game/scores",
    "game/player",
    "game/enemy",
    "game/boss",
    "game/render",
    "platform/compose",
    "platform/fonts",
    "platform/decode",
    "platform/web",
):
    for path in sorted((root / folder).glob("*.[ch]pp")):
        for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', path.read_text(encoding="utf-8")):
            chars.update(c for c in literal if ord(c) > 0x7F)
sys.stdout.write("".join(sorted(chars)) + "\n")
