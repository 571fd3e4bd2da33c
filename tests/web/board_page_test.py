#!/usr/bin/python3
"""Ranked play in the page (headless chromium through chromedriver) against a real
orbiline-board on 127.0.0.1 serving the built site, with the real verifier: a page served
without a board says its games are not ranked; the board view lists the board; the player's
name is asked once and kept in settings.ini; a ranked game played from the keyboard to its
end is verified by the board with the score the native replay gives its recording, the page
shows its rank, the board view lists it as the player's and its watch link plays it to the
same score; a board stopped mid-game leaves the recording kept in the page's store and
offered, a kept game past its ticket is dropped with a line, and the offered game is sent
and verified once the board is back.

    board_page_test.py SITE_DIR ORBILINE_BOARD VERIFIER ORBILINE_REPLAY WORK_DIR [MEMORY_LIMIT_MB]
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402  (the browser, the server and the page's helpers)
from page_test import (  # noqa: E402
    browser,
    close_message_boxes,
    frames,
    message_box,
    play_to_game_over,
    replay_score,
    save_file,
    serve,
    wait_for,
)

failures = []
NAME = "Ælfrida ★ 7"


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


class Board:
    """orbiline-board on 127.0.0.1 serving the site; started again on the same port."""

    def __init__(self, args, work, port=0):
        self.args, self.work = args, work
        self.log = os.path.join(work, "board.log")
        cmd = [args.board, "--db", os.path.join(work, "board.sqlite"), "--listen", "127.0.0.1:%d" % port]
        cmd += [
            "--replay",
            args.verifier,
            "--workers",
            "1",
            "--memory-limit",
            args.memory,
            "--site",
            args.site,
        ]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=open(self.log, "ab"), text=True)
        line = self.proc.stdout.readline()
        if "listening on" not in line:
            self.proc.wait(10)
            raise RuntimeError("the board did not start: " + open(self.log).read())
        self.port = int(line.rsplit(":", 1)[1])
        self.base = "http://127.0.0.1:%d" % self.port

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(30)
        self.proc.stdout.close()

    def get(self, path):
        try:
            with urllib.request.urlopen(self.base + path, timeout=30) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()

    def game(self, game_id):
        status, body = self.get("/api/games/%d" % game_id)
        return json.loads(body) if status == 200 else None


def text(d, element_id):
    return d.execute_script(
        "var e = document.getElementById(arguments[0]); return e.hidden ? '' : e.textContent", element_id
    )


def data(d, element_id, key):
    return d.execute_script(
        "return document.getElementById(arguments[0]).dataset[arguments[1]]", element_id, key
    )


def kept_files(d):
    return d.execute_script("return Module.FS.readdir('/save').filter(n => n.startsWith('ranked-'))")


def end_game(d):
    """Closes the boxes at the game's end until the page has started again."""
    d.execute_script("window.orbilineBeforeEnd = 1")
    close_message_boxes(d, lambda: d.execute_script("return !window.orbilineBeforeEnd"))
    wait_for("the title again", lambda: frames(d) > 0, 60)


def verdict_shown(d):
    try:
        return wait_for("the verdict in the page", lambda: data(d, "ranked-result", "verdict"), 90)
    except AssertionError:
        raise AssertionError("no verdict in the page, which says %r" % text(d, "ranked-result"))


def native_score(recording, work, name):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(recording)
    return replay_score(path, work)


def unranked_without_a_board(args):
    server = serve(args.site)
    d = browser(tempfile.mkdtemp(dir=args.work))
    try:
        d.get("http://127.0.0.1:%d/" % server.server_port)
        wait_for("the title", lambda: frames(d) > 0, 30)
        line = wait_for("the ranked line", lambda: text(d, "ranked"), 10)
        check(
            "not ranked" in line.lower() or "unranked" in line.lower(),
            "a page served without a board says its games are not ranked: %r" % line,
        )
    finally:
        d.quit()
        server.shutdown()


def main():
    class Args:
        pass

    args = Args()
    args.site, args.board, args.verifier, page_test.REPLAY, args.work = sys.argv[1:6]
    args.memory = sys.argv[6] if len(sys.argv) > 6 else "256"
    # The board's sandbox runs the verifier from a folder of its own.
    args.board, args.verifier = os.path.abspath(args.board), os.path.abspath(args.verifier)
    page_test.SITE = args.site
    if not os.path.exists(os.path.join(args.site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    page_test.WORK = args.work

    unranked_without_a_board(args)

    board = Board(args, args.work)
    d = browser(tempfile.mkdtemp(dir=args.work))
    try:
        d.get(board.base + "/")
        wait_for("the title", lambda: frames(d) > 0, 30)
        # The board view beside the game, empty so far; ranked play offered.
        wait_for("the board view", lambda: d.find_element(By.ID, "board").is_displayed(), 10)
        note = wait_for("the board's note", lambda: text(d, "board-note"), 10)
        check(note == "No ranked game yet.", "the board view shows the empty board: %r" % note)
        offer = wait_for("the offer of ranked play", lambda: text(d, "ranked"), 10)
        check("Ranked normal" in offer, "a page served by a board offers ranked play: %r" % offer)

        # The name is asked once, kept in settings.ini, and the page starts again ranked.
        d.find_element(By.XPATH, "//span[@id='ranked']/button[text()='Ranked normal']").click()
        field = wait_for("the name asked", lambda: d.find_elements(By.ID, "ranked-name"), 5)[0]
        field.send_keys("   ")
        d.find_element(By.XPATH, "//span[@id='ranked']/button[text()='Play ranked']").click()
        check("not only spaces" in text(d, "ranked"), "a name of spaces is refused in the page")
        field.clear()
        d.execute_script("window.orbilineBeforeRanked = 1")
        field.send_keys(NAME + Keys.ENTER)
        wait_for("the ranked page", lambda: d.execute_script("return !window.orbilineBeforeRanked"), 20)
        wait_for("the title", lambda: frames(d) > 0, 30)
        wait_for("the ranked line", lambda: data(d, "ranked", "ranked") is not None, 10)
        settings = save_file(d, "settings.ini") or b""
        check(
            data(d, "ranked", "ranked") == "normal"
            and re.search(rb"^\[board\]\nname=" + NAME.encode() + rb"$", settings, re.M) is not None
            and NAME in text(d, "ranked"),
            "the name is kept in settings.ini and the game is ranked under it: %r, %r"
            % (text(d, "ranked"), settings),
        )

        # A ranked game to its end: the board verifies it with the native replay's score.
        play_to_game_over(d)
        end_game(d)
        last = save_file(d, "last.demo")
        status = verdict_shown(d)
        game_id = int(data(d, "ranked-result", "game"))
        game = board.game(game_id) or {}
        _, recording = board.get("/api/games/%d/recording" % game_id)
        replayed, score, err = native_score(recording, args.work, "board-game.demo")
        ticket = re.search(rb"^ticket ([0-9a-f]{32}) [0-9a-f]{16} normal$", recording, re.M)
        check(
            status == "verified"
            and game.get("status") == "verified"
            and game.get("name") == NAME
            and recording == last
            and ticket is not None
            and replayed == 0
            and game.get("score") == score,
            "the ranked game is verified with the native replay's score: board %r, replay %s %s (%s)"
            % (game, replayed, score, err.strip()),
        )
        shown = text(d, "ranked-result")
        check(
            "#%s on the normal board, score %s" % (game.get("rank"), game.get("score")) in shown
            and not kept_files(d),
            "the page shows the rank and keeps nothing: %r" % shown,
        )

        # The board view lists it, as the player's own, with its watch link.
        d.find_element(By.ID, "board-refresh").click()
        selector = "#board-rows tr[data-id='%d']" % game_id
        row = wait_for(
            "the game in the board view",
            lambda: d.execute_script(
                "var r = document.querySelector(arguments[0]);"
                "return r && [[...r.cells].map(c => c.textContent), r.className]",
                selector,
            ),
            10,
        )
        check(
            row[0][1] == NAME and row[0][2] == str(score) and "mine" in row[1],
            "the board view lists the game as the player's: %r" % row,
        )
        log = []

        def watched_line():
            log.extend(d.get_log("browser"))
            return [e["message"] for e in log if "watched" in e["message"]]

        d.execute_script("document.querySelector(arguments[0] + ' a').click()", selector)
        wait_for("the watch", lambda: "watch=%d" % game_id in d.current_url and frames(d) > 0, 30)
        close_message_boxes(d, watched_line)
        m = re.search(r"score (\d+)", watched_line()[0])
        check(
            m is not None and int(m.group(1)) == score,
            "its watch link plays it in the page to the score %s: %s" % (score, watched_line()[0]),
        )

        # The watch ends on the title, ranked again; the site is kept for offline play.
        close_message_boxes(d, lambda: "watch" not in d.current_url and frames(d) > 0)
        wait_for("a ranked ticket", lambda: data(d, "ranked", "ranked") == "normal", 20)
        wait_for(
            "the site kept offline",
            lambda: d.execute_script("return !!navigator.serviceWorker.controller"),
            30,
        )

        # The board stops mid-game: the recording is kept and offered.
        def stop_board(d):
            board.stop()

        play_to_game_over(d, in_play=stop_board)
        end_game(d)
        line = wait_for("the line of the kept game", lambda: text(d, "ranked-kept"), 30)
        kept = kept_files(d)
        check(
            len(kept) == 1
            and "could not be reached" in text(d, "ranked-result")
            and data(d, "ranked-kept", "kept") == "1"
            and "Send it" in line,
            "a board stopped mid-game leaves the game kept and offered: %r, %r, %r"
            % (kept, text(d, "ranked-result"), line),
        )
        kept_bytes = save_file(d, kept[0]) if kept else b""

        # A kept game past its ticket is dropped with a line; the board back, the offered
        # game is sent and verified.
        board = Board(args, args.work, board.port)
        d.execute_script(
            "Module.FS.writeFile('/save/ranked-' + '0123456789abcdef'.repeat(2) + '-1000000000.demo', 'x');"
            "return Module.keepSaves()"
        )
        d.refresh()
        wait_for("the title", lambda: frames(d) > 0, 30)
        line = wait_for(
            "the offer again", lambda: "Send it" in text(d, "ranked-kept") and text(d, "ranked-kept"), 30
        )
        check(
            "dropped" in line and kept_files(d) == kept,
            "an expired kept game is dropped with a line, the other offered: %r, %r" % (line, kept_files(d)),
        )
        d.find_element(By.XPATH, "//span[@id='ranked-kept']/button[text()='Send it']").click()
        status = verdict_shown(d)
        game_id = int(data(d, "ranked-result", "game"))
        game = board.game(game_id) or {}
        replayed, score, err = native_score(kept_bytes, args.work, "kept-game.demo")
        check(
            status == "verified"
            and game.get("status") == "verified"
            and game.get("score") == score
            and replayed == 0
            and not kept_files(d)
            and not text(d, "ranked-kept"),
            "the offered game is sent once the board is back and verified with the native score: %r, %s"
            % (game, score),
        )

        # A page closed at the game's last box (the scores saved) keeps the game for the board.
        wait_for("a ranked ticket", lambda: data(d, "ranked", "ranked") == "normal", 20)
        play_to_game_over(d)
        _, opened = message_box(d)
        ActionChains(d).send_keys(Keys.ENTER).perform()
        wait_for(
            "the last box", lambda: message_box(d)[1] == opened + 1 and message_box(d)[0] is not None, 30
        )
        log.extend(d.get_log("browser"))
        d.refresh()
        wait_for("the title", lambda: frames(d) > 0, 30)
        line = wait_for(
            "the offer", lambda: "Send it" in text(d, "ranked-kept") and text(d, "ranked-kept"), 30
        )
        kept = kept_files(d)
        d.find_element(By.XPATH, "//span[@id='ranked-kept']/button[text()='Send it']").click()
        status = verdict_shown(d)
        game = board.game(int(data(d, "ranked-result", "game"))) or {}
        check(
            len(kept) == 1
            and status == "verified"
            and game.get("status") == "verified"
            and not kept_files(d),
            "a page closed at the game's last box keeps it, offered and verified: %r, %r, %r"
            % (kept, line, game),
        )

        # A kept game the board rejects: the reason in the window's words (the game's table).
        d.execute_script(
            "Module.FS.writeFile('/save/ranked-' + 'fedcba9876543210'.repeat(2) + '-4000000000.demo', 'x');"
            "return Module.keepSaves()"
        )
        d.refresh()
        wait_for("the title", lambda: frames(d) > 0, 30)
        wait_for("the offer", lambda: "Send it" in text(d, "ranked-kept"), 30)
        d.find_element(By.XPATH, "//span[@id='ranked-kept']/button[text()='Send it']").click()
        status = verdict_shown(d)
        check(
            status == "rejected"
            and "not ranked: it is not a ranked game (no ticket)" in text(d, "ranked-result"),
            "a rejected game's reason is told in words: %r" % text(d, "ranked-result"),
        )
        log.extend(d.get_log("browser"))
        severe = [
            e
            for e in log + d.get_log("browser")
            if e["level"] == "SEVERE"
            and "Failed to load resource" not in e["message"]
            and "ERR_CONNECTION_REFUSED" not in e["message"]
        ]
        check(not severe, "no console errors: %r" % severe)
    finally:
        d.quit()
        board.stop()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
