#!/usr/bin/python3
"""Draws the README's labelled picture of the status panel from one frame of the game.

The frame comes from the replay tool (frame 760 of the long chain demo: a chain of 8,
the gauge a third full, ten lives):

    build/orbiline-replay --png /tmp/frames --png-every 760 tests/demos/stage_chain.demo >/dev/null
    /usr/bin/python3 tools/status_picture.py /tmp/frames/000760.png docs/status.png

The frame is enlarged twice, and each part of the panel gets a label in the margin with a
line to it. The points are the game's fixed layout (client pixels of the 292 x 366 window).
"""
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

SCALE = 2
MARGIN = 360  # the labels' column, right of the picture

# (point in the frame, label lines); top to bottom as they stand in the window.
LABELS = [
    ((150, 22), ["Playfield: Z fires, X launches the dust", "shot, C holds the shield"]),
    ((286, 56), ["Score"]),
    ((286, 120), ["Chain (連鎖): links of the chain now", "growing; a ring kill scores 10 x 2^chain"]),
    ((288, 225), ["Hi score: the three best (Dat.dat)"]),
    ((278, 301), ["The mode chosen on the title"]),
    (
        (190, 332),
        [
            "Energy gauge: starts empty, fills with hits.",
            "X takes a quarter of it (in the stage only,",
            "one chain at a time); C drains it",
        ],
    ),
    ((274, 355), ["Lives: ENERGY(10) counts lives, one star each"]),
]


def font(size):
    """A face with Latin and Japanese glyphs, as fontconfig finds it."""
    for pattern in ("IPAPGothic", "Noto Sans CJK JP", "DejaVu Sans"):
        try:
            path = subprocess.run(
                ["fc-match", "-f", "%{file}", pattern], capture_output=True, text=True, check=True
            ).stdout
            return ImageFont.truetype(path, size)
        except (OSError, subprocess.CalledProcessError):
            continue
    return ImageFont.load_default()


def main(frame_path, out_path):
    frame = Image.open(frame_path).convert("RGB")
    w, h = frame.size
    big = frame.resize((w * SCALE, h * SCALE), Image.NEAREST)
    out = Image.new("RGB", (w * SCALE + MARGIN, h * SCALE), (255, 255, 255))
    out.paste(big, (0, 0))
    draw = ImageDraw.Draw(out)
    face = font(15)
    line_h = 19
    # Spread the labels down the margin, each block as near its point's height as it can be.
    blocks = []
    y = 8
    for (px, py), lines in LABELS:
        height = line_h * len(lines)
        top = max(y, py * SCALE - height // 2)
        top = min(top, h * SCALE - height - 4)
        blocks.append(((px, py), lines, top))
        y = top + height + 14
    x_text = w * SCALE + 40
    colour = (200, 30, 30)
    for (px, py), lines, top in blocks:
        tx, ty = px * SCALE, py * SCALE
        anchor_y = top + line_h // 2
        draw.line([(tx, ty), (x_text - 8, anchor_y)], fill=colour, width=2)
        draw.ellipse([tx - 4, ty - 4, tx + 4, ty + 4], outline=colour, width=2)
        for i, text in enumerate(lines):
            draw.text((x_text, top + i * line_h), text, fill=(0, 0, 0), font=face)
    out.save(out_path, optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: status_picture.py FRAME.png OUT.png")
    main(sys.argv[1], sys.argv[2])
