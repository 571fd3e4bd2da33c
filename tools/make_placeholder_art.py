#!/usr/bin/python3
"""Writes simple placeholder pictures (filled boxes that follow the sheet's image and
mask rules) so the game builds and runs before the real artwork exists."""
import sys
from PIL import Image, ImageDraw

out = sys.argv[1] if len(sys.argv) > 1 else "assets"
sheet = Image.new("RGB", (448, 320), (0, 0, 0))
d = ImageDraw.Draw(sheet)

def masked(img, mask, w, h, colour, inset=2):
    ix, iy = img
    mx, my = mask
    d.rectangle([mx, my, mx + w - 1, my + h - 1], fill=(255, 255, 255))
    d.rectangle([mx + inset, my + inset, mx + w - 1 - inset, my + h - 1 - inset], fill=(0, 0, 0))
    d.rectangle([ix + inset, iy + inset, ix + w - 1 - inset, iy + h - 1 - inset], fill=colour)

masked((0, 0), (32, 0), 32, 32, (80, 160, 255))
masked((64, 0), (32, 0), 32, 32, (255, 255, 255))
masked((128, 0), (96, 0), 32, 32, (0, 200, 255))
masked((160, 0), (96, 0), 32, 32, (0, 120, 255))
masked((0, 33), (17, 33), 16, 23, (255, 255, 128))
masked((32, 33), (48, 33), 16, 23, (255, 128, 255))
masked((64, 33), (80, 33), 16, 23, (200, 100, 255))
masked((0, 56), (33, 56), 32, 32, (255, 80, 80))
masked((64, 56), (128, 56), 32, 32, (80, 255, 80))
masked((96, 56), (128, 56), 32, 32, (40, 200, 40))
masked((160, 56), (192, 56), 32, 32, (255, 160, 0))
masked((224, 56), (256, 56), 32, 32, (200, 120, 0))
masked((0, 88), (16, 88), 16, 16, (255, 0, 255))
for k in range(5):
    masked((32 * k, 104), (32 * k, 136), 32, 32, (255, 200 - 40 * k, 0), inset=2 + k)
d.rectangle([160, 104, 191, 135], fill=(255, 255, 255))
masked((0, 168), (16, 168), 16, 16, (0, 255, 255))
masked((32, 168), (48, 168), 16, 16, (255, 255, 0))
d.rectangle([0, 184, 179, 195], fill=(0, 200, 0))
d.rectangle([0, 208, 179, 219], fill=(0, 160, 0))
d.rectangle([0, 232, 179, 243], fill=(128, 128, 128))
masked((0, 256), (64, 256), 64, 64, (160, 0, 160))
masked((128, 256), (192, 256), 64, 64, (120, 0, 120))
masked((256, 256), (64, 256), 64, 64, (255, 255, 255))
masked((384, 256), (192, 256), 64, 64, (255, 200, 200))
sheet.save(f"{out}/wind.gif")

for name, colour in (("title.gif", (0, 0, 160)), ("title2.gif", (0, 80, 200))):
    t = Image.new("RGB", (250, 190), (255, 255, 255))
    ImageDraw.Draw(t).rectangle([10, 60, 240, 130], fill=colour)
    t.save(f"{out}/{name}")
