#!/usr/bin/python3
"""The page's captions where the window's are: a game nobody plays, up to its first end-of-game
box, its side panel's captions (the score, the chain, the high scores beside the box, the
mode) against the frame the native replay tool composes for the committed recording of such
a game. The two text engines differ in their anti-aliasing, never in where the ink stands:
each caption's ink spans the same columns and rows (within a pixel) and weighs about the
same. A watched recording's first box at its end says that watching saves nothing.

    page_captions_test.py SITE_DIR ORBILINE_REPLAY DEMO_DIR WORK_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page_test as pt

# The side panel's captions, as (name, box) in the client area: inside each frame, below its
# own caption and clear of its etched border.
CAPTIONS = [
    ("the score", (200, 38, 277, 78)),
    ("the chain", (200, 110, 277, 134)),
    ("the high scores", (200, 190, 285, 262)),
    ("the mode", (197, 290, 292, 316)),
]
WATCHED = "endings_gameover"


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


def native_last_frame(replay, site, demo, work):
    """The frame the native replay tool composes last for a demo: the game's end."""
    folder = tempfile.mkdtemp(dir=work)
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(site, name), folder)
    pngs = os.path.join(folder, "png")
    subprocess.run([replay, "--folder", folder, "--png", pngs, demo], check=True, stdout=subprocess.DEVNULL)
    return Image.open(os.path.join(pngs, max(os.listdir(pngs)))).convert("RGB")


def main():
    site, replay, demos, work = sys.argv[1:5]
    pt.SITE, pt.REPLAY, pt.DEMOS, pt.WORK = site, replay, demos, work
    if not os.path.exists(os.path.join(site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    # A game in endless mode that nobody plays, as the committed recording has it: it ends by
    # itself, with the same captions whenever it started (a score of 0 and an empty table).
    native = native_last_frame(replay, site, os.path.join(demos, "sitting_duck.demo"), work)
    # A recording with the high-score table it was made on, to be watched.
    table = open(os.path.join(demos, WATCHED + ".Dat.dat")).read().strip().split(",")
    watched = os.path.join(work, WATCHED + ".demo")
    with open(watched, "w") as f:
        f.write(open(os.path.join(demos, WATCHED + ".demo")).read() + "scores %s %s %s\n" % tuple(table))

    server = pt.serve(site)
    d = pt.browser(tempfile.mkdtemp(dir=work))
    try:
        d.get("http://127.0.0.1:%d/" % server.server_port)
        pt.wait_for("the title", lambda: pt.frames(d) > 0, 30)
        ActionChains(d).send_keys(Keys.ARROW_DOWN).pause(0.3).key_down("z").pause(0.5).key_up("z").perform()
        pt.wait_for("the first box at the game's end", lambda: pt.message_box(d)[0] is not None, 180)
        page = pt.canvas_image(d)

        # A watched game's first box at its end.
        d.get("about:blank")
        d.get("http://127.0.0.1:%d/" % server.server_port)
        pt.wait_for("the title again", lambda: pt.frames(d) > 0, 30)
        d.execute_script("window.orbilineBeforeWatch = 1")
        d.find_element(By.ID, "watch").send_keys(watched)
        pt.wait_for("the watch to start", lambda: d.execute_script("return !window.orbilineBeforeWatch"), 20)
        pt.wait_for("the watched game's first box", lambda: pt.message_box(d)[0] is not None, 120)
        watched_box = pt.message_box(d)[0]
    finally:
        d.quit()
        server.shutdown()
    # The game's words there say that the score is saved; a watch saves nothing, as in the window.
    pt.check(
        "セーブします" not in watched_box and "再生では保存しません" in watched_box,
        "the watched game's first box says that watching saves nothing: %r" % watched_box,
    )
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
