#!/usr/bin/python3
"""Makes the desktop icons from the ship sprite of the sheet: its image where the mask
is black, transparent elsewhere, scaled up without smoothing.
Writes assets/icon.png (128 px), packaging/icons/orbiline-N.png for every size the
package installs, and the page's app icons platform/web/icon-N.png."""
import os
import sys
from PIL import Image

sheet_path = sys.argv[1] if len(sys.argv) > 1 else "assets/wind.gif"
out_path = sys.argv[2] if len(sys.argv) > 2 else "assets/icon.png"
icons_dir = sys.argv[3] if len(sys.argv) > 3 else "packaging/icons"
sheet = Image.open(sheet_path).convert("RGB")
image = sheet.crop((0, 0, 32, 32))
mask = sheet.crop((32, 0, 64, 32))
icon = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
for y in range(32):
    for x in range(32):
        if mask.getpixel((x, y)) == (0, 0, 0):
            icon.putpixel((x, y), image.getpixel((x, y)) + (255,))
icon.resize((128, 128), Image.NEAREST).save(out_path)
os.makedirs(icons_dir, exist_ok=True)
for size in (32, 48, 64, 128, 256):
    icon.resize((size, size), Image.NEAREST).save(
        os.path.join(icons_dir, f"orbiline-{size}.png"), optimize=True
    )
# The sizes browsers ask of an installable page.
web_dir = sys.argv[4] if len(sys.argv) > 4 else "platform/web"
for size in (192, 512):
    icon.resize((size, size), Image.NEAREST).save(os.path.join(web_dir, f"icon-{size}.png"), optimize=True)
