#!/usr/bin/python3
"""The page's captions where the window's are: a native recording watched in the page up to
its first end-of-game box, its side panel's captions (the score, the chain, the high scores
beside the box, the mode) against the frame the native replay tool composes. The two text
engines differ in their anti-aliasing, never in where the ink stands: each caption's ink
spans the same columns and rows (within a pixel) and weighs about the same.

    page_captions_test.py SITE_DIR ORBILINE_REPLAY DEMO_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image
from selenium.webdriver.common.by import By

import page_test as pt

# The side panel's captions, as (name, box) in the client area: inside each frame, below its
# own caption and clear of its etched border.
CAPTIONS = [
    ("the score", (200, 38, 277, 78)),
    ("the chain", (200, 110, 277, 134)),
    ("the high scores", (200, 190, 285, 262)),
    ("the mode", (197, 290, 292, 316)),
]
DEMO = "endings_gameover"


def ink(image, box, x_from=0):
    """The bounding box of the white ink within `box` (left of x_from ignored) and its weight."""
    x0, y0, x1, y1 = box
    xs, ys, weight = [], [], 0
    for y in range(y0, y1):
        for x in range(max(x0, x_from), x1):
            r, g, b = image.getpixel((x, y))
            level = min(r, g, b)  # white text on black; the stars are yellow, the box grey
            if level > 96 and max(r, g, b) - level < 40:
                xs.append(x)
                ys.append(y)
                weight += level
    if not xs:
        return None, 0
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1), weight


def box_right_edge(image, y, x_inside):
    """The first column right of the message box on row y: past its dark outer edge, found
    going right from a column inside it; 0 when there is none."""
    for x in range(x_inside, image.size[0]):
        if image.getpixel((x, y)) == (64, 64, 64):
            return x + 1
    return 0


def main():
    site, replay, demos, work = sys.argv[1:5]
    pt.SITE, pt.REPLAY, pt.DEMOS, pt.WORK = site, replay, demos, work
    if not os.path.exists(os.path.join(site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # The recording with the high-score table it was made on, for both.
    table = open(os.path.join(demos, DEMO + ".Dat.dat")).read().strip().split(",")
    demo = os.path.join(work, DEMO + ".demo")
    with open(demo, "w") as f:
        f.write(open(os.path.join(demos, DEMO + ".demo")).read() + "scores %s %s %s\n" % tuple(table))

    # The native frame the game ends on: the picture under the first box.
    folder = os.path.join(work, "native")
    os.makedirs(folder)
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(site, name), folder)
    pngs = os.path.join(work, "png")
    subprocess.run([replay, "--folder", folder, "--png", pngs, demo], check=True, stdout=subprocess.DEVNULL)
    native = Image.open(os.path.join(pngs, max(os.listdir(pngs)))).convert("RGB")

    server = pt.serve(site)
    d = pt.browser(tempfile.mkdtemp(dir=work))
    try:
        d.get("http://127.0.0.1:%d/" % server.server_port)
        pt.wait_for("the title", lambda: pt.frames(d) > 0, 30)
        d.execute_script("window.orbilineBeforeWatch = 1")
        d.find_element(By.ID, "watch").send_keys(demo)
        pt.wait_for("the watch to start", lambda: d.execute_script("return !window.orbilineBeforeWatch"), 20)
        pt.wait_for("the first box at the end", lambda: pt.message_box(d)[0] is not None, 120)
        page = pt.canvas_image(d)
    finally:
        d.quit()
        server.shutdown()
    page.save(os.path.join(work, "page-first-box.png"))
    native.save(os.path.join(work, "native-last-frame.png"))
    pt.check(
        page.size == native.size, "the page's image is the window's size: %s, %s" % (page.size, native.size)
    )
    if page.size != native.size:
        return 1

    # The box stands over the playfield and reaches into the high scores' frame: what is
    # compared there is what the box leaves to be seen, which must be all of the digits.
    edge = box_right_edge(page, 230, 150)
    pt.check(edge > 0, "the first box is found in the page's image (right edge at %d)" % edge)
    for name, box in CAPTIONS:
        from_x = edge if name == "the high scores" else 0
        want, want_weight = ink(native, box)
        got, got_weight = ink(page, box, from_x)
        if name == "the high scores":
            # In the window a column of the frame's black stays between the box and the digits.
            pt.check(
                want is not None and got is not None and want[0] > edge and got[0] > edge,
                "the box leaves the high-score digits whole: the box ends before x=%d, the digits' ink"
                " starts at x=%s in the page, %s in the window" % (edge, got and got[0], want and want[0]),
            )
        close = (
            want is not None
            and got is not None
            and all(abs(a - b) <= 1 for a, b in zip(want, got))
            and abs(got_weight - want_weight) <= 0.25 * want_weight
        )
        pt.check(
            close,
            "%s: the page's ink %s (weight %d) where the window's is %s (weight %d)"
            % (name, got, got_weight, want, want_weight),
        )
    if pt.failures:
        print("%d check(s) failed; the pictures are in %s" % (len(pt.failures), work))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
