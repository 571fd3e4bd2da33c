#!/usr/bin/python3
"""The page on a touch screen (headless chromium's touch emulation, through the DevTools
protocol): no touch controls without touch; at 390 x 844 portrait and 844 x 390 landscape
the whole playfield and every control are on screen, apart, the game at a whole scale; a
game is played with two fingers held at once (the pad moving, fire held) and its recording
replays natively to the score the page kept.

    page_touch_test.py SITE_DIR ORBILINE_REPLAY WORK_DIR
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402
from page_test import (
    browser,
    close_message_boxes,
    frames,
    message_box,
    replay_score,
    save_file,
    score_table,  # noqa: E402
    serve,
    wait_for,
)

failures = []
CONTROLS = "#touch-pad, .touch-button"


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def phone(d, width, height):
    d.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True},
    )
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def rects(d):
    return d.execute_script(
        """
        const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        const c = document.getElementById('game');
        return {canvas: box(c), pixels: [c.width, c.height], dpr: devicePixelRatio,
                view: [innerWidth, innerHeight], scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
                controls: [...document.querySelectorAll(arguments[0])].map((e) => [e.getAttribute('aria-label'), box(e)])};""",
        CONTROLS,
    )


def fits(d, what, shot):
    d.save_screenshot(shot)
    r = rects(d)
    w, h = r["view"]
    inside = lambda b: b[0] >= 0 and b[1] >= 0 and b[2] <= w + 0.5 and b[3] <= h + 0.5
    apart = lambda a, b: a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
    c = r["canvas"]
    scale = (c[2] - c[0]) * r["dpr"] / r["pixels"][0]
    check(
        inside(c) and abs(scale - round(scale)) < 0.01 and round(scale) >= 1 and r["scroll"][1] <= h + 1,
        "%s: the whole playfield on screen at a whole scale (x%.2f, %r in %r, page height %d)"
        % (what, scale, [round(x) for x in c], r["view"], r["scroll"][1]),
    )
    bad = [name for name, b in r["controls"] if not inside(b) or not apart(b, c)]
    check(
        len(r["controls"]) == 5 and not bad,
        "%s: every control on screen beside the playfield: %s (wrong: %r)"
        % (what, ", ".join(name for name, _ in r["controls"]), bad),
    )


def centre(d, selector):
    return d.execute_script(
        """const r = document.querySelector(arguments[0]).getBoundingClientRect();
                               return [r.left + r.width / 2, r.top + r.height / 2, r.width];""",
        selector,
    )


def touch(d, kind, points):
    d.execute_cdp_cmd(
        "Input.dispatchTouchEvent",
        {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]},
    )


def main():
    site, replay, work = sys.argv[1:4]
    if not os.path.exists(os.path.join(site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    page_test.SITE, page_test.REPLAY = site, replay
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    server = serve(site)
    url = "http://127.0.0.1:%d/" % server.server_port
    try:
        d = browser(tempfile.mkdtemp(dir=work))
        try:
            d.get(url)
            wait_for("the title", lambda: frames(d) > 0, 30)
            check(
                d.execute_script("return document.getElementById('touch').hidden"),
                "without a touch screen the page shows no touch controls",
            )
        finally:
            d.quit()

        d = browser(tempfile.mkdtemp(dir=work))
        try:
            phone(d, 390, 844)
            d.get(url)
            wait_for("the title", lambda: frames(d) > 0, 30)
            time.sleep(0.5)
            fits(d, "390 x 844 portrait", os.path.join(work, "portrait.png"))
            phone(d, 844, 390)
            time.sleep(0.5)
            fits(d, "844 x 390 landscape", os.path.join(work, "landscape.png"))
            phone(d, 390, 844)
            time.sleep(0.5)

            # A tap on fire starts the game; then the pad and fire are held together.
            fx, fy, _ = centre(d, ".touch-button.fire")
            px, py, pw = centre(d, "#touch-pad")
            before = frames(d)
            touch(d, "touchStart", [(2, (fx, fy))])
            time.sleep(0.2)
            touch(d, "touchEnd", [])
            wait_for("play", lambda: frames(d) > before + 40, 20)
            side = -1
            touch(d, "touchStart", [(1, (px + side * pw * 0.4, py)), (2, (fx, fy))])
            start = time.time()
            while message_box(d)[0] is None:
                if time.time() - start > 300:
                    raise AssertionError("no game over within 300 s")
                time.sleep(0.6)
                side = -side
                touch(d, "touchMove", [(1, (px + side * pw * 0.4, py + pw * 0.05)), (2, (fx, fy))])
            touch(d, "touchEnd", [])
            print("     game over after %.0f s" % (time.time() - start), flush=True)
            d.execute_script("window.orbilineBeforeEnd = 1")
            close_message_boxes(d, lambda: d.execute_script("return !window.orbilineBeforeEnd"))
            wait_for("the title again", lambda: frames(d) > 0, 30)
            table = score_table(save_file(d, "Dat.dat"))
            last = save_file(d, "last.demo")
            path = os.path.join(work, "touch.demo")
            with open(path, "wb") as f:
                f.write(last or b"")
            # Both fingers at once: a move pressed while fire is held.
            held, together = False, 0
            for line in (last or b"").decode().splitlines():
                m = re.match(r"\d+ (down|up) (\w+)$", line)
                if not m:
                    continue
                if m.group(2) == "Z":
                    held = m.group(1) == "down"
                elif m.group(2) in ("Left", "Right") and m.group(1) == "down" and held:
                    together += 1
            status, replayed, err = replay_score(path, work) if last else (None, None, "no recording")
            check(together > 5, "the recording holds moves made while fire was held: %d" % together)
            check(
                status == 0 and table is not None and replayed == table[0],
                "the game played by touch replays natively (status %s) to the score kept: %s = %s %s"
                % (status, replayed, table and table[0], err.strip()),
            )
        finally:
            d.quit()
    except AssertionError as e:
        check(False, str(e))
    finally:
        server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
