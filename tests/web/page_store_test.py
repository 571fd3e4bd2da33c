#!/usr/bin/python3
"""The page's save folder in a real browser (headless chromium through chromedriver):
records in its IndexedDB store that the page did not write are refused with a line each
and set aside, the title comes and the game's own files are kept (a key that names a path
reaches nothing); a page reloaded at any point of a game keeps a recording that replays
natively to the table it kept (at the box after the save, just after OK on the box before
it, in play); a demo of 28 MB is watched to its end as the desktop watches it.

    page_store_test.py SITE_DIR ORBILINE_REPLAY DEMO_DIR WORK_DIR
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402  (the browser, the server and the page's helpers)
from page_test import (
    browser,
    close_message_boxes,
    frames,
    message_box,
    play_to_game_over,
    save_file,  # noqa: E402
    score_table,
    serve,
    wait_for,
)

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def put_records(d, records):
    """Writes records into the page's store as another program could: [key, kind, data]."""
    return d.execute_async_script(
        """
        var done = arguments[arguments.length - 1], records = arguments[0];
        var req = indexedDB.open('orbiline');
        req.onerror = function() { done('cannot open: ' + req.error); };
        req.onsuccess = function() {
          var tx = req.result.transaction('files', 'readwrite'), files = tx.objectStore('files');
          records.forEach(function(r) {
            var v = r[2];
            if (r[1] === 'bytes') v = Uint8Array.from(atob(v), function(c) { return c.charCodeAt(0); });
            if (r[1] === 'blob') v = new Blob([v]);
            files.put(v, r[0]);
          });
          tx.oncomplete = function() { req.result.close(); done('ok'); };
          tx.onerror = function() { req.result.close(); done('cannot write: ' + tx.error); };
        };""",
        records,
    )


def store_keys(d, store):
    return d.execute_async_script(
        """
        var done = arguments[arguments.length - 1], store = arguments[0];
        var req = indexedDB.open('orbiline');
        req.onsuccess = function() {
          var db = req.result;
          if (!db.objectStoreNames.contains(store)) { db.close(); done([]); return; }
          var keys = db.transaction(store, 'readonly').objectStore(store).getAllKeys();
          keys.onsuccess = function() { db.close(); done(keys.result.map(function(k) { return JSON.stringify(k); })); };
        };
        req.onerror = function() { done(null); };""",
        store,
    )


def b64(data):
    return base64.b64encode(data).decode()


def hostile_records(d, url, site):
    """Records the page did not write: refused one by one, the rest kept, the title reached."""
    d.get(url)
    wait_for("the title", lambda: frames(d) > 0, 30)
    table = b"450,120,0\r\n"
    other_picture = open(os.path.join(site, "title.gif"), "rb").read()
    hostile = [
        ["count", "number", 5],
        ["Dat.dat.bad", "object", {"scores": [1, 2, 3]}],
        ["best.demo", "blob", "orbiline-demo"],
        ["settings.ini", "string", "[game]\nlanguage=en\n"],
        ["", "bytes", b64(b"x")],
        ["a/b", "bytes", b64(b"x")],
        ["../game/wind.gif", "bytes", b64(other_picture)],
        ["/save/Dat.dat", "bytes", b64(b"999,0,0\r\n")],
    ]
    check(put_records(d, hostile + [["Dat.dat", "bytes", b64(table)]]) == "ok", "hostile records written")
    d.get_log("browser")
    d.refresh()
    try:
        wait_for("the title", lambda: frames(d) > 0, 30)
        reached = True
    except AssertionError:
        reached = False
    said = [e["message"].replace('\\"', '"') for e in d.get_log("browser")]
    refused = [k for k, _, _ in hostile if any('held "%s"' % k in m and "set aside" in m for m in said)]
    check(
        reached and save_file(d, "Dat.dat") == table,
        "the title comes with the high scores kept among hostile records: %r"
        % (reached and save_file(d, "Dat.dat")),
    )
    check(
        len(refused) == len(hostile),
        "each hostile record is refused with a line: %d of %d %r"
        % (len(refused), len(hostile), [m for m in said if "orbiline" in m][:3]),
    )
    wind = save_file(d, "../game/wind.gif")  # the game's picture, as the page's file system holds it
    check(
        reached and wind == open(os.path.join(site, "wind.gif"), "rb").read(),
        "a record named ../game/wind.gif replaces no picture (wind.gif %s bytes)" % (wind and len(wind)),
    )
    files, aside = store_keys(d, "files"), store_keys(d, "aside")
    check(
        files == ['"Dat.dat"'] and len(aside or []) == len(hostile),
        "the refused records are set aside, out of the save folder: files %r, %d aside"
        % (files, len(aside or [])),
    )
    d.refresh()
    wait_for("the title again", lambda: frames(d) > 0, 30)
    again = [e["message"] for e in d.get_log("browser") if "set aside" in e["message"]]
    check(not again, "the next visit finds nothing to refuse: %r" % again)


def replayed_table(demo, work, site):
    """Replays a demo natively in a fresh folder: (status, score, the table it saved or None)."""
    folder = tempfile.mkdtemp(dir=work)
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(site, name), folder)
    path = os.path.join(folder, "game.demo")
    with open(path, "wb") as f:
        f.write(demo)
    run = subprocess.run([page_test.REPLAY, "--folder", folder, path], capture_output=True, text=True)
    scores = re.findall(r'"SCORE":(\d+)', run.stdout)
    saved = os.path.join(folder, "Dat.dat")
    table = score_table(open(saved, "rb").read()) if os.path.exists(saved) else None
    return run.returncode, int(scores[-1]) if scores else None, table, run.stderr.strip()[-200:]


def reload_during_a_game(d, url, work, site, when):
    """A game played, the page reloaded at `when`; the recording kept replays to the table kept."""
    d.get(url)
    wait_for("the title", lambda: frames(d) > 0, 30)
    if when == "in play":
        ActionChains(d).key_down("z").perform()
        wait_for("play", lambda: frames(d) > 200, 20)
        ActionChains(d).key_down(Keys.ARROW_LEFT).pause(0.5).key_up(Keys.ARROW_LEFT).perform()
        d.refresh()
    else:
        play_to_game_over(d)
        if when == "at the box after the save":
            ActionChains(d).send_keys(Keys.ENTER).perform()
            wait_for(
                "the box after the save", lambda: message_box(d)[1] >= 2 and message_box(d)[0] is not None, 30
            )
            d.refresh()
        else:  # a few milliseconds after OK on the box before the save
            d.execute_script(
                "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', code: 'Enter'}));"
                "setTimeout(function() { location.reload(); }, 15)"
            )
    time.sleep(1)
    wait_for("the title after the reload", lambda: frames(d) > 0, 30)
    table = score_table(save_file(d, "Dat.dat"))
    last, best = save_file(d, "last.demo"), save_file(d, "best.demo")
    if last is None:
        check(False, "reloaded %s: the page kept no recording (table %r)" % (when, table))
        return
    status, score, replayed, err = replayed_table(last, work, site)
    saved = table is not None and table[0] > 0
    nothing = [0, 0, 0]  # no table, or one that never held a score
    check(
        status == 0 and (replayed or nothing) == (table or nothing) and (not saved or table[0] == score),
        "reloaded %s: the recording kept replays (status %d) to score %s and table %r, the page kept %r %s"
        % (when, status, score, replayed, table, err),
    )
    if saved:
        check(
            best == last, "reloaded %s: the game that set the best score is kept as the best game too" % when
        )


def big_watch(d, url, work, demos):
    """A 28 MB demo (a recording padded with comment lines) is watched to its end."""
    source = open(os.path.join(demos, "recorded_gameover.demo")).read()
    table = open(os.path.join(demos, "recorded_gameover.Dat.dat")).read().strip().split(",")
    expected = int(re.search(r"# end: .* score (\d+)", source).group(1))
    path = os.path.join(work, "big.demo")
    line = "# " + "padding " * 12 + "\n"
    with open(path, "w") as f:
        f.write(source + "scores %s %s %s\n" % tuple(table))
        f.write(line * ((28 * 1000 * 1000) // len(line)))
    size = os.path.getsize(path)
    native = subprocess.run([page_test.REPLAY, "--check", path], capture_output=True, text=True)
    check(
        native.returncode == 0, "the desktop takes the %.1f MB demo: %s" % (size / 1e6, native.stderr.strip())
    )
    d.get(url)
    wait_for("the title", lambda: frames(d) > 0, 30)
    d.get_log("browser")
    log = []

    def watched_line():
        log.extend(d.get_log("browser"))
        return [e["message"] for e in log if "watched" in e["message"]]

    d.execute_script("window.orbilineBeforeWatch = 1")
    d.find_element(By.ID, "watch").send_keys(path)
    try:
        wait_for("the watch to start", lambda: d.execute_script("return !window.orbilineBeforeWatch"), 60)
        close_message_boxes(d, watched_line)
        watched = watched_line()
    except AssertionError as e:
        watched = [str(e) + " " + d.find_element(By.ID, "status").text]
    m = re.search(r"score (\d+)", watched[0])
    check(
        m is not None and int(m.group(1)) == expected,
        "a %.1f MB demo is watched in the page to its score %d: %s"
        % (size / 1e6, expected, watched[0][:200]),
    )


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
    try:
        for test in (
            lambda d: hostile_records(d, url, site),
            lambda d: reload_during_a_game(d, url, work, site, "at the box after the save"),
            lambda d: reload_during_a_game(d, url, work, site, "just after OK"),
            lambda d: reload_during_a_game(d, url, work, site, "in play"),
            lambda d: big_watch(d, url, work, demos),
        ):
            d = browser(tempfile.mkdtemp(dir=work))  # each from a fresh profile
            try:
                test(d)
            except AssertionError as e:
                check(False, str(e))
            finally:
                d.quit()
    finally:
        server.shutdown()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
