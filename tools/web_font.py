#!/usr/bin/python3
"""Cuts a face down to the given characters for the page (pyftsubset, from Debian's
fonttools) and names the result after the game: the face's licence lets a changed
face be passed on only under a name of its own, beside the licence itself.

    web_font.py FACE.ttf CHARACTERS.txt NAME OUT.woff"""
import subprocess
import sys

from fontTools.ttLib import TTFont

face, chars, name, out = sys.argv[1:5]
subprocess.run(
    [
        "pyftsubset",
        face,
        "--text-file=" + chars,
        "--flavor=woff",
        "--output-file=" + out,
        "--name-IDs=0,1,2,3,4,5,6",
        "--no-hinting",
        "--desubroutinize",
    ],
    check=True,
)
font = TTFont(out)
names = font["name"]
for record in list(names.names):
    if record.nameID in (1, 3, 4, 6, 16, 17):
        names.removeNames(nameID=record.nameID)
for nid, text in ((1, name), (4, name), (6, name.replace(" ", "")), (3, name + " (cut down for the page)")):
    names.setName(text, nid, 3, 1, 0x409)
    names.setName(text, nid, 1, 0, 0)
font.flavor = "woff"
font.save(out)
