#!/usr/bin/python3
"""The page's settings in a real browser (headless chromium through chromedriver): keys of
the player's choosing from the page's settings.ini start and play a game (the recording
holds the game's keys they stand for and replays natively to the same score); a key given
to two actions or a name the page does not know is refused with the window's message and
the action keeps its defaults; the mute key shows its notice over the picture, silences the
page and is remembered over a reload, as the page's sound button is; a demo watched in the
page sounds after the viewer's first key, and its mute key switches the sound for the watch only.
On the way: a picture the page did not decode while loading is decoded by the game's own call.

    page_settings_test.py SITE_DIR ORBILINE_REPLAY DEMO_DIR WORK_DIR
"""
import os
import re
import shutil
import sys
import tempfile
import time

from PIL import ImageChops
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402  (the browser, the server and the page's helpers)
from page_test import (
    browser,
    canvas_image,
    close_message_boxes,
    download,
    frames,
    message_box,  # noqa: E402
    replay_score,
    save_file,
    serve,
    wait_for,
)

failures = []

SETTINGS = """[keys]
fire = Space
left = A
right = D
shield = P
pause = Keypad 00, Pause
mute = F2
"""
# What the window prints for these lines (tests/window/page_keys_test.cpp holds the page and
# the window to the same messages): shield's P is a pause key, "Keypad 00" a key the page has not.
WARNINGS = [
    'settings.ini [keys] pause: no key is called \\"Keypad 00\\"; pause keeps its default keys',
    "settings.ini [keys] shield: P is also given to pause; shield keeps its default keys",
]


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def sound(d):
    return d.execute_script(
        "var s = window.orbilineSound, b = document.getElementById('mute');"
        "return {ctx: s.ctx ? s.ctx.state : null, started: s.started, muted: s.muted,"
        "        button: b.textContent, pressed: b.getAttribute('aria-pressed')}"
    )


def mute_setting(d):
    m = re.search(rb"^mute=(\d)$", save_file(d, "settings.ini") or b"", re.M)
    return m and int(m.group(1))


def kept_file(d, name):
    """A file of the save folder as IndexedDB holds it (what the next visit starts from)."""
    data = d.execute_async_script(
        """
        var done = arguments[arguments.length - 1], name = arguments[0];
        var req = indexedDB.open('orbiline');
        req.onerror = function() { done(null); };
        req.onsuccess = function() {
          var get = req.result.transaction('files', 'readonly').objectStore('files').get(name);
          get.onsuccess = function() {
            var b = get.result, s = '';
            req.result.close();
            if (!b) { done(null); return; }
            for (var i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);
            done(s);
          };
          get.onerror = function() { done(null); };
        };""",
        name,
    )
    return None if data is None else data.encode("latin-1")


def press(d, key, seconds=0.0):
    ActionChains(d).key_down(key).pause(seconds).key_up(key).perform()


def mute_notice(d, work):
    """Paused, the mute key (F2) shows a notice over the top of the playfield for a second and
    then the paused picture again (the page with the notice is kept in `work`)."""
    press(d, "p")
    time.sleep(0.5)
    paused = canvas_image(d)
    press(d, Keys.F2)
    time.sleep(0.2)
    noticed = canvas_image(d)
    d.save_screenshot(os.path.join(work, "page-mute-notice.png"))
    time.sleep(1.5)
    after = canvas_image(d)
    changed = ImageChops.difference(paused, noticed).getbbox()
    check(
        changed is not None and changed[3] <= paused.size[1] // 4,
        "the mute key shows a notice at the top of the paused picture (changed %s of %s)"
        % (changed, paused.size),
    )
    check(
        ImageChops.difference(paused, after).getbbox() is None,
        "the notice goes after a second, paused or not",
    )


def late_picture(d):
    """A picture the page did not decode while loading is decoded by the game's own call
    (the same decode as the page's, Module.decodePicture), and shown."""
    title = d.execute_script(
        """
        var FS = Module.FS, before = FS.readFile('/game/title.gif');
        Module.decodedPictures.length = 0;
        var decode = Module.decodePicture;
        window.orbilineDecodes = [];
        Module.decodePicture = function(bytes) {
          return decode(bytes).then(function(image) {
            window.orbilineDecodes.push([image.width, image.height]);
            return image;
          });
        };
        FS.writeFile('/game/title.gif', FS.readFile('/game/title2.gif'));
        return Array.from(before);"""
    )
    decodes = wait_for("the game's decode", lambda: d.execute_script("return window.orbilineDecodes"), 10)
    d.execute_script("Module.FS.writeFile('/game/title.gif', new Uint8Array(arguments[0]))", title)
    wait_for("the title picture back", lambda: len(d.execute_script("return window.orbilineDecodes")) > 1, 10)
    shown = frames(d)
    wait_for("the title going on", lambda: frames(d) > shown + 20, 10)
    check(
        decodes[0][0] > 100 and decodes[0][1] > 100,
        "a picture decoded late goes through the page's decode and the title goes on: %r" % decodes,
    )


def play_with_chosen_keys(d, work):
    """A game started with Space and played with A and D, the arrows and Z pressed on the way
    (no longer the game's), until its first box. Returns how often A and D were pressed."""
    press(d, "z", 0.5)  # fire moved to Space: Z starts nothing
    shown = frames(d)
    ActionChains(d).key_down(Keys.SPACE).perform()
    wait_for("play", lambda: frames(d) > shown + 40, 20)
    presses = {"a": 0, "d": 0}
    start = time.time()
    noticed = False
    while message_box(d)[0] is None:
        if time.time() - start > 300:
            raise AssertionError("no game over within 300 s")
        for key, arrow in (("a", Keys.ARROW_LEFT), ("d", Keys.ARROW_RIGHT)):
            press(d, key, 0.6)
            presses[key] += 1
            press(d, arrow)
            press(d, "z")
        if not noticed:
            noticed = True
            before = sound(d)
            mute_notice(d, work)
            muted = sound(d)
            press(d, "m")  # M is no longer the mute key
            press(d, "p")  # play on, fire held: shots but no sound
            time.sleep(1.0)
            check(
                not before["muted"]
                and muted["muted"]
                and sound(d)["muted"]
                and muted["button"] == "Sound off"
                and muted["pressed"] == "true"
                and sound(d)["started"] == muted["started"],
                "the chosen mute key silences the page, M does not, the sound button says so: %r -> %r -> %r"
                % (before, muted, sound(d)),
            )
            end = time.time() + 10  # IndexedDB is written in the background
            while time.time() < end and not re.search(
                rb"^mute=1$", kept_file(d, "settings.ini") or b"", re.M
            ):
                time.sleep(0.2)
            check(
                mute_setting(d) == 1
                and re.search(rb"^mute=1$", kept_file(d, "settings.ini") or b"", re.M) is not None,
                "muting is written to the page's settings.ini and kept in the browser",
            )
    ActionChains(d).key_up(Keys.SPACE).perform()
    print("     game over after %.0f s" % (time.time() - start), flush=True)
    return presses


def main():
    site, replay, demos, work = sys.argv[1:5]
    if not os.path.exists(os.path.join(site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    page_test.SITE, page_test.REPLAY = site, replay
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    server = serve(site)
    url = "http://127.0.0.1:%d/" % server.server_port
    d = browser(tempfile.mkdtemp(dir=work))
    log = []
    try:
        d.get(url)
        wait_for("the title", lambda: frames(d) > 0, 30)
        check(sound(d)["button"] == "Sound on", "the sound button says the sound is on at first")
        late_picture(d)
        d.find_element(By.CSS_SELECTOR, "#settings summary").click()
        d.execute_script("document.getElementById('settings-text').value = arguments[0]", SETTINGS)
        d.find_element(By.ID, "settings-save").click()
        # kept as the player wrote it
        wait_for("the settings kept", lambda: b"fire = Space" in (kept_file(d, "settings.ini") or b""), 10)
        d.get_log("browser")
        d.refresh()
        wait_for("the title", lambda: frames(d) > 0, 30)
        said = [e["message"] for e in d.get_log("browser")]
        help_line = d.find_element(By.ID, "key-help").text
        check(
            "left A" in help_line
            and "fire Space" in help_line
            and "shield C" in help_line
            and "pause P, Pause, Escape" in help_line
            and "mute F2" in help_line,
            "the page's key help names the keys in force: %r" % help_line,
        )
        for w in WARNINGS:
            check(any(w in m for m in said), "the page says, as the window does: %s" % w)

        presses = play_with_chosen_keys(d, work)
        d.execute_script("window.orbilineBeforeEnd = 1")
        close_message_boxes(d, lambda: d.execute_script("return !window.orbilineBeforeEnd"))
        wait_for("the title again", lambda: frames(d) > 0, 30)

        # The recording holds the game's own keys: Space was Z, A and D were Left and Right;
        # Z, the arrows, M and P (pause only: shield keeps C) gave the game nothing.
        last = download(d, "last-demo")
        keys = re.findall(r"^\d+ down (\S+)$", (last or b"").decode(), re.M)
        counts = {k: keys.count(k) for k in set(keys)}
        check(
            counts.get("Z") == 1
            and presses["a"] - 1 <= counts.get("Left", 0) <= presses["a"]
            and presses["d"] - 1 <= counts.get("Right", 0) <= presses["d"]
            and counts.get("Left", 0) > 2
            and set(counts) <= {"Z", "Left", "Right"},
            "the game got Z from Space and Left, Right from A, D only: %r for %r" % (counts, presses),
        )
        path = os.path.join(work, "page-last.demo")
        with open(path, "wb") as f:
            f.write(last or b"")
        status, replayed, err = replay_score(path, work)
        table = save_file(d, "Dat.dat") or b""
        check(
            status == 0 and table.startswith(b"%d," % (replayed or -1)),
            "the recording replays natively (status %d) to the score kept, %s: %r %s"
            % (status, replayed, table, err.strip()),
        )

        # Mute was kept over the reload; the button switches it and that is kept too.
        check(sound(d)["muted"] and sound(d)["button"] == "Sound off", "muted after a reload: %r" % sound(d))
        d.find_element(By.ID, "mute").click()
        wait_for("the sound on", lambda: not sound(d)["muted"], 10)
        wait_for(
            "the setting kept", lambda: re.search(rb"^mute=0$", kept_file(d, "settings.ini") or b"", re.M), 10
        )
        d.refresh()
        wait_for("the title", lambda: frames(d) > 0, 30)
        check(
            not sound(d)["muted"] and sound(d)["button"] == "Sound on" and mute_setting(d) == 0,
            "the sound button unmutes, kept over a reload: %r" % sound(d),
        )
        log.extend(d.get_log("browser"))

        # A native recording watched in the page: silent until the viewer's first key, as
        # browsers want, then the demo's sounds; its mute key switches them for the watch only.
        source = open(os.path.join(demos, "recorded_gameover.demo")).read()
        table = open(os.path.join(demos, "recorded_gameover.Dat.dat")).read().strip().split(",")
        recording = os.path.join(work, "recorded_gameover.demo")
        with open(recording, "w") as f:
            f.write(source + "scores %s %s %s\n" % tuple(table))
        d.execute_script("window.orbilineBeforeWatch = 1")
        d.find_element(By.ID, "watch").send_keys(recording)
        wait_for(
            "the watch", lambda: d.execute_script("return !window.orbilineBeforeWatch") and frames(d) > 50, 30
        )
        silent = sound(d)
        press(d, Keys.SHIFT)
        wait_for("the watch's sounds", lambda: sound(d)["started"] > 3, 30)
        heard = sound(d)
        check(
            silent["ctx"] is None and silent["started"] == 0 and heard["ctx"] == "running",
            "the watch is silent until a key, then plays the demo's sounds: %r then %r" % (silent, heard),
        )
        press(d, Keys.F2)
        time.sleep(0.3)
        muted = sound(d)
        time.sleep(1.5)
        quiet = sound(d)
        press(d, Keys.F2)
        wait_for("the watch's sounds again", lambda: sound(d)["started"] > quiet["started"], 30)
        check(
            muted["muted"] and quiet["started"] == muted["started"] and mute_setting(d) == 0,
            "the mute key silences the watch and sounds it again, the settings unchanged: %r, %r, then %r"
            % (muted, quiet, sound(d)),
        )
        press(d, Keys.F2)  # muted again as the watch ends
        d.execute_script("window.orbilineBeforeEnd = 1")
        press(d, Keys.ESCAPE)
        wait_for(
            "the page after the watch",
            lambda: d.execute_script("return !window.orbilineBeforeEnd") and frames(d) > 0,
            30,
        )
        check(not sound(d)["muted"], "after the watch the page sounds as its settings say")

        # The page asks its own origin whether a board serves it: without one, a 404.
        severe = [
            e
            for e in log + d.get_log("browser")
            if e["level"] == "SEVERE"
            and not re.search(r"/api/info - Failed to load resource: .* 404", e["message"])
        ]
        check(not severe, "no console errors: %r" % severe)
    finally:
        d.quit()
        server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
