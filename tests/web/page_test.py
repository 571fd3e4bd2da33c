#!/usr/bin/python3
"""The game's page in a real browser (Debian's chromium, headless, through chromedriver):
served from the built site on 127.0.0.1, it loads without a console error, shows the
title as the native replay tool composes it, plays a game to its end from the keyboard,
keeps the high scores over a reload, offers a recording the native replay tool replays
to the same score, and watches a native recording to its end with the same score.

    page_test.py SITE_DIR ORBILINE_REPLAY DEMO_DIR WORK_DIR
"""
import base64
import functools
import http.server
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

# From the command line in main(); tests/web/page_settings_test.py imports the helpers.
SITE = REPLAY = DEMOS = WORK = None
# The title's mode menu: the only captions on the title. Elsewhere the page's pixels are
# the native ones exactly; inside, the browser's text engine draws the glyphs.
MENU_BOX = (40, 230, 260, 315)
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in (
        "--headless=new",
        "--no-sandbox",
        "--disable-gpu",
        "--window-size=900,800",
        "--user-data-dir=" + profile,
        "--autoplay-policy=no-user-gesture-required",
    ):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(what, test, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def frames(d):
    return int(d.execute_script("return window.Module && Module.framesShown || 0"))


def canvas_image(d):
    url = d.execute_script("return document.getElementById('game').toDataURL('image/png')")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


def save_file(d, name):
    """A file of the page's save folder, as the game sees it; None when there is none."""
    data = d.execute_script(
        """
        try { var b = Module.FS.readFile('/save/' + arguments[0]); } catch (e) { return null; }
        var s = ''; for (var i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
        return btoa(s);""",
        name,
    )
    return None if data is None else base64.b64decode(data)


def download(d, link_id):
    """What the page's download link gives."""
    data = d.execute_async_script(
        """
        var done = arguments[arguments.length - 1];
        var a = document.getElementById(arguments[0]);
        if (a.hidden || !a.href) { done(null); return; }
        fetch(a.href).then(r => r.arrayBuffer()).then(b => {
          var u = new Uint8Array(b), s = '';
          for (var i = 0; i < u.length; i++) s += String.fromCharCode(u[i]);
          done(btoa(s));
        }, e => done('error: ' + e));""",
        link_id,
    )
    if data is not None and data.startswith("error: "):
        raise AssertionError("the link %s gives nothing: %s" % (link_id, data))
    return None if data is None else base64.b64decode(data)


def native_title(work):
    folder = os.path.join(work, "native")
    os.makedirs(folder, exist_ok=True)
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(SITE, name), folder)
    demo = os.path.join(work, "title.demo")
    with open(demo, "w") as f:
        f.write("frames 0\n")
    subprocess.run(
        [REPLAY, "--folder", folder, "--png", os.path.join(work, "png"), demo],
        check=True,
        stdout=subprocess.DEVNULL,
    )
    return Image.open(os.path.join(work, "png", "000000.png")).convert("RGB")


def outside(box, bbox):
    return bbox is not None and not (
        box[0] <= bbox[0] and box[1] <= bbox[1] and bbox[2] <= box[2] and bbox[3] <= box[3]
    )


def replay_score(demo_path, work):
    """Replays a demo natively in a fresh folder: (exit status, score at its end)."""
    folder = tempfile.mkdtemp(dir=work)
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(SITE, name), folder)
    run = subprocess.run([REPLAY, "--folder", folder, demo_path], capture_output=True, text=True)
    scores = re.findall(r'"SCORE":(\d+)', run.stdout)
    return run.returncode, int(scores[-1]) if scores else None, run.stderr


def message_box(d):
    """The text of the game's box the page shows now and how many it has shown; None, count when none."""
    box, count = d.execute_script(
        "var c = document.getElementById('game');"
        "return [c.dataset.box === undefined ? null : c.dataset.box, +c.dataset.boxes || 0]"
    )
    return box, count


def close_message_boxes(d, until):
    """Closes each message box with Enter as it comes, until `until()` holds."""
    shown = []
    end = time.time() + 240
    while time.time() < end:
        try:
            if until():
                return shown
            text, opened = message_box(d)
            if text is not None:
                shown.append(text)
                ActionChains(d).send_keys(Keys.ENTER).perform()
                # closed, or the next one opened
                wait_for("the message box to close", lambda: message_box(d) != (text, opened), 10)
        except WebDriverException:
            pass  # the page is being reloaded
        time.sleep(0.2)
    raise AssertionError("timed out with message boxes " + repr(shown))


def play_to_game_over(d, in_play=None):
    """Starts a game from the title and plays it, fire held, moving to and fro, until the
    first message box at its end; `in_play(d)` runs once play has begun."""
    frames_before = frames(d)
    ActionChains(d).key_down("z").perform()
    wait_for("play", lambda: frames(d) > frames_before + 40, 20)
    if in_play:
        in_play(d)
    start = time.time()
    direction = Keys.ARROW_LEFT
    while message_box(d)[0] is None:
        if time.time() - start > 300:
            raise AssertionError("no game over within 300 s")
        ActionChains(d).key_down(direction).pause(0.6).key_up(direction).perform()
        direction = Keys.ARROW_RIGHT if direction == Keys.ARROW_LEFT else Keys.ARROW_LEFT
    ActionChains(d).key_up("z").perform()
    print("     game over after %.0f s" % (time.time() - start), flush=True)


def hear_the_sounds(d):
    """The game sounds through Web Audio after the first key: every clip decoded and a
    buffer started for each sound; M stops them and M again lets them through."""

    def sound():
        return d.execute_script(
            "var s = window.orbilineSound; return s && s.ctx ? "
            "[s.ctx.state, s.started, s.buffers.filter(Boolean).length, s.urls.length] : null"
        )

    wait_for("the sounds", lambda: (sound() or [0, 0])[1] > 0, 20)
    state, started, decoded, clips = sound()
    check(
        state == "running" and decoded == clips and clips > 20,
        "the page's sound runs with every clip decoded: %s, %d of %d" % (state, decoded, clips),
    )
    ActionChains(d).send_keys("m").pause(0.2).perform()
    before = sound()[1]
    time.sleep(1.0)  # the fire key is held: shots fly
    muted = sound()[1]
    ActionChains(d).send_keys("m").perform()
    time.sleep(1.0)
    after = sound()[1]
    check(
        muted == before and after > muted,
        "M silences the page and M again sounds: %d then %d started while muted, %d after"
        % (before, muted, after),
    )


def score_table(data):
    m = re.fullmatch(rb"(\d+),(\d+),(\d+)\r\n", data or b"")
    return [int(x) for x in m.groups()] if m else None


def two_windows(url):
    """Two windows of one profile end a game at once: both scores are kept."""
    d = browser(tempfile.mkdtemp(dir=WORK))
    try:
        windows = []
        for i in range(2):
            if i:
                d.switch_to.new_window("window")
            # Each window keeps playing while the other has the focus.
            d.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
            d.get(url)
            wait_for("the title", lambda: frames(d) > 0, 30)
            play_to_game_over(d)
            windows.append(d.current_window_handle)
        # Both wait in the box before the save; it is closed in both at the same moment.
        at = d.execute_script("return Date.now() + 1000")
        for w in windows:
            d.switch_to.window(w)
            d.execute_script(
                """var at = arguments[0];
                setTimeout(function() { window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter'})); },
                           at - Date.now());""",
                at,
            )
        # Each window's table as it saved it, shown with the box after the save.
        tables = []
        for w in windows:
            d.switch_to.window(w)
            wait_for(
                "the box after the save", lambda: message_box(d)[1] == 2 and message_box(d)[0] is not None, 60
            )
            tables.append(score_table(save_file(d, "Dat.dat")))
            d.execute_script(
                "window.orbilineBeforeEnd = 1;"
                "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter'}))"
            )
        wait_for(
            "the page again",
            lambda: d.execute_script("return !window.orbilineBeforeEnd") and frames(d) > 0,
            30,
        )
        kept = score_table(save_file(d, "Dat.dat"))
        own = [[x for x in t if x] for t in tables] if None not in tables else None
        # The first to save ranked its score into zeros; the second into the first's table.
        check(
            own is not None
            and kept is not None
            and sorted(map(len, own)) == [1, 2]
            and all(x in kept for t in own for x in t)
            and len([x for x in kept if x]) == 2,
            "two windows ending a game at once both keep their scores: tables %r, kept %r" % (tables, kept),
        )
    finally:
        d.quit()


def main():
    global SITE, REPLAY, DEMOS, WORK
    SITE, REPLAY, DEMOS, WORK = sys.argv[1:5]
    if not os.path.exists(os.path.join(SITE, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK, exist_ok=True)
    log = []
    server = serve(SITE)
    url = "http://127.0.0.1:%d/" % server.server_port
    d = browser(tempfile.mkdtemp(dir=WORK))
    try:
        # The title, as the native tool composes it.
        d.get(url)
        wait_for("the title", lambda: frames(d) > 0, 30)
        native = native_title(WORK)
        best = None
        for _ in range(60):  # the title alternates its pictures a hundred times a second
            page = canvas_image(d)
            if page.size != native.size:
                break
            bbox = ImageChops.difference(page, native).getbbox()
            if best is None or not outside(MENU_BOX, bbox):
                best = (page, bbox)
            if not outside(MENU_BOX, bbox):
                break
        check(
            best is not None and best[0].size == native.size and not outside(MENU_BOX, best[1]),
            "the title's pixels equal the native first frame outside the menu captions (differ in %s)"
            % (best and best[1],),
        )
        if best:
            best[0].save(os.path.join(WORK, "page-title.png"))

        # Keys start a game and play it to its end; the sounds are heard on the way.
        play_to_game_over(d, in_play=hear_the_sounds)
        # The box is drawn into the image over the game's last frame, as in the window, and a
        # click on its OK closes it.
        boxed = canvas_image(d)
        first_box = message_box(d)
        button = d.execute_script("return document.getElementById('game').dataset.boxButton").split(",")
        x, y = (int(button[0]) + int(button[2])) // 2, (int(button[1]) + int(button[3])) // 2
        canvas = d.find_element(By.ID, "game")
        scale = canvas.size["width"] / boxed.size[0]
        ActionChains(d).move_to_element_with_offset(
            canvas, int((x - boxed.size[0] / 2) * scale), int((y - boxed.size[1] / 2) * scale)
        ).click().perform()
        wait_for("the box closed by a click", lambda: message_box(d) != first_box, 10)
        under = canvas_image(d)
        # The game waits in its boxes: what changed in the image is the boxes alone.
        check(
            ImageChops.difference(boxed, under).getbbox() is not None,
            "the game's box is drawn in the image and closes with a click on OK (button at %d,%d)" % (x, y),
        )
        d.execute_script("window.orbilineBeforeEnd = 1")
        boxes = [first_box[0]] + close_message_boxes(
            d, lambda: d.execute_script("return !window.orbilineBeforeEnd")
        )
        check(len(boxes) == 2, "two message boxes at the end, closed with Enter: %r" % boxes)
        wait_for("the title again", lambda: frames(d) > 0, 30)

        # The high scores survived the reload.
        table = save_file(d, "Dat.dat")
        check(
            table is not None and re.fullmatch(rb"\d+,0,0\r\n", table or b"") is not None,
            "the high scores survive a reload: %r" % table,
        )
        score = int(table.split(b",")[0]) if table else -1

        # The page's recording replays natively, every check passing, to the same score.
        last = download(d, "last-demo")
        check(last is not None, "the page offers the last game")
        if last:
            path = os.path.join(WORK, "page-last.demo")
            with open(path, "wb") as f:
                f.write(last)
            status, replayed, err = replay_score(path, WORK)
            check(
                status == 0 and replayed == score,
                "the page's recording replays natively (status %d) to its score %s = %s %s"
                % (status, replayed, score, err.strip()),
            )

        # A native recording watched in the page plays to its end with the same score.
        # (with the high-score table it was recorded on, which the committed file leaves to
        # the folder it is replayed in)
        source = open(os.path.join(DEMOS, "recorded_gameover.demo")).read()
        table = open(os.path.join(DEMOS, "recorded_gameover.Dat.dat")).read().strip().split(",")
        recording = os.path.join(WORK, "recorded_gameover.demo")
        with open(recording, "w") as f:
            f.write(source + "scores %s %s %s\n" % tuple(table))
        expected = int(re.search(r"# end: .* score (\d+)", source).group(1))
        d.execute_script("window.orbilineBeforeWatch = 1")
        d.find_element(By.ID, "watch").send_keys(recording)
        wait_for("the watch to start", lambda: d.execute_script("return !window.orbilineBeforeWatch"), 20)
        # Gone when the page starts again after the watch (its last box may be closed below
        # before the console shows the watch's last line).
        d.execute_script("window.orbilineBeforeSettings = 1")

        def watched_line():
            log.extend(d.get_log("browser"))
            return [e["message"] for e in log if "watched" in e["message"]]

        # The game's own boxes at its end come as in the window, and are closed as they come.
        close_message_boxes(d, watched_line)
        watched = watched_line()
        m = re.search(r"score (\d+)", watched[0])
        check(
            m is not None and int(m.group(1)) == expected,
            "a native recording watched in the page ends with its score %d: %s" % (expected, watched[0]),
        )

        # Settings: the language chosen in the page is checked and written by the game's own
        # code, kept over a reload and taken at the next start; a file it refuses is not kept.
        close_message_boxes(d, lambda: d.execute_script("return !window.orbilineBeforeSettings"))
        wait_for("the title again", lambda: frames(d) > 0, 30)
        japanese = canvas_image(d).crop(MENU_BOX)
        Select(d.find_element(By.ID, "language")).select_by_value("en")
        wait_for("the language saved", lambda: b"language=en" in (save_file(d, "settings.ini") or b""), 10)
        chosen = save_file(d, "settings.ini")
        d.find_element(By.CSS_SELECTOR, "#settings summary").click()
        d.execute_script(
            "document.getElementById('settings-text').value = arguments[0]",
            "[window]\nscale=x\nfullscreen=0\n",
        )
        d.find_element(By.ID, "settings-save").click()
        check(
            "Not saved" in d.find_element(By.ID, "status").text and save_file(d, "settings.ini") == chosen,
            "a settings file the game refuses is not saved: %r" % d.find_element(By.ID, "status").text,
        )
        log.extend(d.get_log("browser"))
        d.refresh()
        wait_for("the title in English", lambda: frames(d) > 0, 30)
        kept = save_file(d, "settings.ini")
        english = canvas_image(d).crop(MENU_BOX)
        check(
            kept == chosen
            and re.search(rb"^\[game\]\nlanguage=en$", kept or b"", re.M) is not None
            and ImageChops.difference(japanese, english).getbbox() is not None
            and d.find_element(By.ID, "language").get_attribute("value") == "en",
            "the language chosen in the page is kept and taken at the next start: %r" % kept,
        )

        # The page asks its own origin whether a board serves it; a plain server has none (404).
        severe = [
            e
            for e in log + d.get_log("browser")
            if e["level"] == "SEVERE"
            and not re.search(r"/api/info - Failed to load resource: .* 404", e["message"])
        ]
        check(not severe, "no console errors: %r" % severe)
    finally:
        d.quit()
    try:
        two_windows(url)
    finally:
        server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
