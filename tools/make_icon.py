#!/usr/bin/python3
"""Makes the desktop icon from the ship sprite of the sheet: its image where the mask
is black, transparent elsewhere, scaled up without smoothing."""
import sys
from PIL import Image

sheet_path = sys.argv[1] if len(sys.argv) > 1 else "assets/wind.gif"
out_path = sys.argv[2] if len(sys.argv) > 2 else "assets/icon.png"
sheet = Image.open(sheet_path).convert("RGB")
image = sheet.crop((0, 0, 32, 32))
mask = sheet.crop((32, 0, 64, 32))
icon = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
for y in range(32):
    for x in range(32):
        if mask.getpixel((x, y)) == (0, 0, 0):
            icon.putpixel((x, y), image.getpixel((x, y)) + (255,))
icon.resize((128, 128), Image.NEAREST).save(out_path)
