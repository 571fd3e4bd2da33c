#!/usr/bin/python3
"""Writes game/core/trig_table.inc: sin and cos of every angle the game ever takes them of, as
this machine's C library gives them (Python's math.sin and math.cos call it directly).

The game's angles are few: an enemy on a wave path takes the sine of
((a * Y) * 3) / 180 with a = 360/64, 360/60 or 360/180 and Y its row, 0 to one past the
playfield's outer height; a particle ring takes sin and cos of ((k * 30) * 3) / 180.0 for
k = 1..12. Every build looks these up instead of asking its own C library, whose last bit
may differ (the WebAssembly one does for about 7 % of them), so every build plays the same
game. tests/trig_test.cpp checks the table against the C library and against the game.

Usage: /usr/bin/python3 tools/gen_trig_table.py [OUT]   (default game/core/trig_table.inc)
"""
import math
import os
import sys

FIELD_OUTER_H = 320  # game/core/form1.hpp
WAVE_STEPS = (360.0 / 64, 360.0 / 60, 360.0 / 180)


def angles():
    out = set()
    for a in WAVE_STEPS:
        for y in range(0, FIELD_OUTER_H + 2):
            out.add(((a * y) * 3) / 180)  # the same double operations, in the same order
    for k in range(1, 13):
        out.add(((k * 30) * 3) / 180.0)
    return sorted(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "shell", "trig_table.inc")
    rows = ["    {%s, %s, %s}," % (x.hex(), math.sin(x).hex(), math.cos(x).hex()) for x in angles()]
    with open(path, "w") as f:
        f.write(
            "// Written by tools/gen_trig_table.py from the C library of the desktop build; do not edit.\n"
        )
        f.write("// {angle, sin, cos}, by increasing angle.\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
