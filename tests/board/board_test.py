#!/usr/bin/env python3
"""orbiline-board against the real server on the loopback address.

    board_test.py --board BIN --verifier PROGRAM [--memory-limit MB] SUITE

SUITE: sqlite (the flow, the table of forged and hostile submissions, limits, restarts and
reverify on SQLite), postgres (the same flow and table on a PostgreSQL cluster the test
makes and removes), postgres-two (two servers on one database verify 200 games once each),
kill (a server SIGKILLed during a burst keeps every game it answered 202 for).
"""
import argparse
import concurrent.futures
import glob
import json
import os
import pwd
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = None


class Server:
    """One orbiline-board on 127.0.0.1, on a free port."""

    def __init__(self, db, *extra, workers=2, name=None, log=None):
        cmd = [
            ARGS.board,
            "--db",
            db,
            "--listen",
            "127.0.0.1:0",
            "--replay",
            ARGS.verifier,
            "--workers",
            str(workers),
            "--memory-limit",
            str(ARGS.memory_limit),
        ]
        if name:
            cmd += ["--worker-name", name]
        cmd += list(extra)
        self.log = log or tempfile.NamedTemporaryFile(prefix="board-", suffix=".log", delete=False).name
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=open(self.log, "ab"), text=True)
        line = self.proc.stdout.readline()
        if "listening on" not in line:
            self.proc.wait(10)
            raise RuntimeError("the server did not start: " + open(self.log).read())
        self.port = int(line.rsplit(":", 1)[1])
        self.base = "http://127.0.0.1:%d" % self.port

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(20)
        self.proc.stdout.close()

    def request(self, method, path, body=None, headers=None):
        """(status, headers, parsed JSON or text)"""
        req = urllib.request.Request(self.base + path, data=body, method=method, headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                status, hdrs, raw = r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            status, hdrs, raw = e.code, e.headers, e.read()
        if hdrs.get("Content-Type", "").startswith("application/json"):
            return status, hdrs, json.loads(raw)
        return status, hdrs, raw.decode("utf-8", "replace")

    def ticket(self, mode="normal"):
        status, _, t = self.request("POST", "/api/tickets", json.dumps({"mode": mode}).encode())
        assert status == 201, (status, t)
        return t

    def submit(self, body, name="Player"):
        return self.request("POST", "/api/games?name=" + urllib.parse.quote(name), body)

    def verdict(self, game_id, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            status, _, g = self.request("GET", "/api/games/%d" % game_id)
            assert status == 200, (status, g)
            if g["status"] != "pending":
                return g
            time.sleep(0.05)
        raise AssertionError("game %d still pending after %d s" % (game_id, seconds))

    def board(self, mode="normal"):
        status, _, b = self.request("GET", "/api/board?mode=%s&limit=100" % mode)
        assert status == 200
        return b["entries"]


def game(t, score=100, frames=10, end="gameover", keys=None, mode=None, seed=None, extra=""):
    """A recording the stand-in verifier judges (stand_in_verifier.py)."""
    keys = keys if keys is not None else ["%d down Z" % random.getrandbits(48)]
    lines = [
        "ticket %s %s %s" % (t["ticket"], seed or t["seed"], mode or t["mode"]),
        "mode " + (mode or t["mode"]),
        "seed " + (seed or t["seed"]),
        "score %d" % score,
        "frames %d" % frames,
        "end " + end,
    ]
    lines += ["key " + k for k in keys]
    return ("\n".join(lines) + "\n" + extra).encode()


class Database:
    """The board's database as the test sees it, to age tickets and count what was stored."""

    def __init__(self, url):
        self.url = url

    def run(self, sql):
        if self.url.startswith("postgresql://"):
            out = subprocess.run(
                [PG.bin("psql"), "-qAt", "-d", self.url, "-c", sql],
                check=True,
                capture_output=True,
                text=True,
            ).stdout
            return [tuple(line.split("|")) for line in out.splitlines() if line]
        with sqlite3.connect(self.url, timeout=10) as c:
            return [tuple(str(v) for v in row) for row in c.execute(sql).fetchall()]

    def age_ticket(self, ticket, seconds):
        """The ticket as if it had been issued `seconds` earlier."""
        ms = int(seconds * 1000)
        self.run(
            "UPDATE tickets SET issued = issued - %d, expires = expires - %d WHERE id = '%s'"
            % (ms, ms, ticket)
        )

    def count(self, table):
        return int(self.run("SELECT COUNT(*) FROM " + table)[0][0])


class Postgres:
    """A PostgreSQL cluster of the test's own: initdb in a temporary folder, its own socket
    folder and port, run as an unprivileged user when the test runs as root."""

    def __init__(self):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not bins:
            raise unittest.SkipTest("PostgreSQL is not installed (tools/install-deps.sh board)")
        self.bindir = os.path.dirname(bins[-1])
        self.dir = tempfile.mkdtemp(prefix="board-pg-")
        self.user = None
        if os.geteuid() == 0:
            self.user = "nobody"
            pw = pwd.getpwnam(self.user)
            os.chmod(self.dir, 0o755)
            os.chown(self.dir, pw.pw_uid, pw.pw_gid)
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.as_user(
            [
                self.bin("initdb"),
                "-D",
                self.dir + "/data",
                "-U",
                "board",
                "-A",
                "trust",
                "--no-sync",
                "-E",
                "UTF8",
            ]
        )
        self.as_user(
            [
                self.bin("pg_ctl"),
                "-D",
                self.dir + "/data",
                "-l",
                self.dir + "/log",
                "-w",
                "start",
                "-o",
                "-k %s -p %d -c listen_addresses='' -c fsync=off -c max_connections=100"
                % (self.dir, self.port),
            ]
        )
        self.as_user([self.bin("createdb"), "-h", self.dir, "-p", str(self.port), "-U", "board", "board"])
        self.url = "postgresql:///board?host=%s&port=%d&user=board" % (self.dir, self.port)

    def bin(self, name):
        return os.path.join(self.bindir, name)

    def as_user(self, cmd):
        if self.user:
            cmd = ["setpriv", "--reuid", self.user, "--regid", "nogroup", "--clear-groups", "--"] + cmd
        subprocess.run(cmd, check=True, capture_output=True, cwd="/")

    def remove(self):
        self.as_user([self.bin("pg_ctl"), "-D", self.dir + "/data", "-m", "immediate", "-w", "stop"])
        shutil.rmtree(self.dir, ignore_errors=True)


PG = None


class BoardCase(unittest.TestCase):
    backend = "sqlite"

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="board-test-")
        if self.backend == "postgres":
            # A database of its own for each test.
            name = "t%d" % random.getrandbits(40)
            PG.as_user([PG.bin("createdb"), "-h", PG.dir, "-p", str(PG.port), "-U", "board", name])
            self.db_url = PG.url.replace("///board?", "///%s?" % name)
        else:
            self.db_url = os.path.join(self.tmp, "board.sqlite")
        self.db = Database(self.db_url)
        self.servers = []

    def tearDown(self):
        for s in self.servers:
            s.stop(signal.SIGKILL)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, *extra, **kw):
        s = Server(self.db_url, *extra, **kw)
        self.servers.append(s)
        return s


class Flow(BoardCase):
    def test_ticket_submit_verify_rank_and_page(self):
        s = self.start("--slack-ms", "5000")
        status, _, info = s.request("GET", "/api/info")
        self.assertEqual(status, 200)
        self.assertTrue(info["board"])
        self.assertEqual(info["modes"], ["normal", "endless"])

        t = s.ticket("normal")
        self.assertRegex(t["ticket"], "^[0-9a-f]{32}$")
        self.assertRegex(t["seed"], "^[0-9a-f]{16}$")
        self.assertEqual(t["mode"], "normal")
        self.assertNotEqual(s.ticket("normal")["ticket"], t["ticket"])

        names = ["Ann", "<b>&'\"</b>", "Zoë 星"]
        ids = []
        for score, name in zip([300, 500, 100], names):
            tk = s.ticket("normal")
            status, hdrs, answer = s.submit(game(tk, score=score), name)
            self.assertEqual(status, 202, answer)
            self.assertEqual(answer["status"], "pending")
            ids.append(answer["id"])
        endless = s.ticket("endless")
        status, _, answer = s.submit(game(endless, score=900), "Eve")
        endless_id = answer["id"]

        for i in ids + [endless_id]:
            s.verdict(i)
        verdicts = [s.verdict(i) for i in ids]  # ranks now that all are in
        for v, score in zip(verdicts, [300, 500, 100]):
            self.assertEqual(v["status"], "verified", v)
            self.assertEqual(v["score"], score)
            self.assertEqual(v["frames"], 10)
            self.assertEqual(v["ending"], "gameover")
            self.assertEqual(v["build"], "stand-in 1")
        self.assertEqual([v["rank"] for v in verdicts], [2, 1, 3])
        self.assertEqual(s.verdict(endless_id)["rank"], 1)

        entries = s.board("normal")
        self.assertEqual([e["name"] for e in entries], [names[1], names[0], names[2]])
        self.assertEqual([e["rank"] for e in entries], [1, 2, 3])
        self.assertEqual(set(entries[0]), {"id", "rank", "name", "score", "frames", "date"})
        self.assertEqual([e["name"] for e in s.board("endless")], ["Eve"])
        status, _, b = s.request("GET", "/api/board?limit=1")
        self.assertEqual(len(b["entries"]), 1)
        self.assertEqual(s.request("GET", "/api/board?limit=x")[2]["error"], "bad_request")
        self.assertEqual(s.request("GET", "/api/board?mode=hard")[2]["error"], "bad_mode")

        # The recording comes back as it went in; only verified games have one.
        status, hdrs, text = s.request("GET", "/api/games/%d/recording" % ids[0])
        self.assertEqual(status, 200)
        self.assertIn("score 300", text)
        self.assertEqual(s.request("GET", "/api/games/999/recording")[0], 404)
        self.assertEqual(s.request("GET", "/api/games/999")[2]["error"], "not_found")
        self.assertEqual(s.request("GET", "/api/games/x1")[2]["error"], "not_found")

        status, hdrs, page = s.request("GET", "/board")
        self.assertEqual(status, 200)
        self.assertIn("default-src 'none'", hdrs["Content-Security-Policy"])
        self.assertNotIn("<b>", page)
        self.assertIn("&lt;b&gt;&amp;&#39;&quot;&lt;/b&gt;", page)
        self.assertIn("Zoë 星", page)
        self.assertIn('href="/api/games/%d/recording"' % ids[1], page)

    def test_requests_refused_at_once_store_nothing(self):
        s = self.start()
        t = s.ticket()
        for name in [
            "",
            "A" * 17,
            "tab\there",
            "nul\0x",
            "bell\x07",
            "del\x7f",
            "c1\u0085",
            "rtl\u202eevil",
            "zw\u200bj",
            "bom\ufeff",
            "   ",
            "bad\udcff",
        ]:
            with self.subTest(name=repr(name)):
                raw = name.encode("utf-8", "surrogateescape")
                status, _, answer = s.request("POST", "/api/games?name=" + urllib.parse.quote(raw), game(t))
                self.assertEqual((status, answer["error"]), (400, "bad_name"))
        self.assertEqual(s.submit(b"", "Ann")[2]["error"], "bad_request")
        for body in [b"{}", b'{"mode":"hard"}', b'{"mode":1}']:
            self.assertEqual(s.request("POST", "/api/tickets", body)[2]["error"], "bad_mode")
        self.assertEqual(s.request("POST", "/api/tickets", b"not json")[2]["error"], "bad_request")
        self.assertEqual(self.db.count("games"), 0)
        # Sixteen characters of any script are a name.
        self.assertEqual(s.submit(game(t), "星" * 16)[0], 202)

    def test_stored_before_the_answer_and_verified_after_a_restart(self):
        # A server that only serves (no workers): nothing is verified while it runs.
        serve = self.start(workers=0)
        t = serve.ticket()
        status, _, answer = serve.submit(game(t, score=777), "Kim")
        self.assertEqual(status, 202)
        time.sleep(0.3)
        self.assertEqual(serve.request("GET", "/api/games/%d" % answer["id"])[2]["status"], "pending")
        serve.stop(signal.SIGKILL)
        again = self.start()
        self.assertEqual(again.verdict(answer["id"])["score"], 777)


class Hostile(BoardCase):
    """Each forged or hostile submission is rejected with its own reason, and nothing else
    changes: the board keeps exactly the honest games."""

    def test_table(self):
        s = self.start("--slack-ms", "5000", "--ticket-lifetime", "3600", "--max-frames", "240000")
        honest_ticket = s.ticket()
        honest_keys = ["1 down Z", "5 up Z"]
        status, _, honest = s.submit(game(honest_ticket, score=1000, keys=honest_keys), "Honest")
        self.assertEqual(s.verdict(honest["id"])["status"], "verified")

        spent = s.ticket()
        s.verdict(s.submit(game(spent, score=10), "First")[2]["id"])
        expired = s.ticket()
        self.db.age_ticket(expired["ticket"], 3601)
        endless = s.ticket("endless")
        long_ago = s.ticket()
        self.db.age_ticket(long_ago["ticket"], 300 - 5 + 1)
        just_now = s.ticket()

        def fresh(**kw):
            return game(s.ticket(), **kw)

        forged = fresh(score=10)
        rows = [
            # (what, body, reason, frame)
            ("edited check", fresh(extra="reject check_failed 120\n"), "check_failed", 120),
            ("rand values not the seed's", fresh(seed="0123456789abcdef"), "seed_mismatch", None),
            ("reused ticket", game(spent, score=99999), "used_ticket", None),
            ("unknown ticket", game(dict(spent, ticket="f" * 32)), "unknown_ticket", None),
            ("expired ticket", game(expired), "expired_ticket", None),
            ("the other mode's ticket", game(endless, mode="normal"), "wrong_mode", None),
            ("too fast", game(just_now, frames=10000), "too_fast", None),
            ("a cut recording", fresh(end="cut"), "not_finished", None),
            ("a closed game", fresh(end="close"), "not_finished", None),
            ("a duplicate", fresh(score=1000, keys=honest_keys), "duplicate", None),
            ("10^9 frames claimed", fresh(frames=10**9), "too_long", None),
            ("no ticket line", b"frames 10\n1 down Z\n", "not_ranked", None),
            (
                "binary garbage",
                bytes(random.getrandbits(8) for _ in range(4096)) + b"\0",
                "bad_recording",
                None,
            ),
            ("a replay that never ends", fresh(extra="spin\n"), "limit_exceeded", None),
        ]
        if ARGS.memory_limit:
            rows.append(("a replay that eats memory", fresh(extra="eat\n"), "limit_exceeded", None))
        games_before = self.db.count("games")
        ids = {}
        for what, body, _, _ in rows:
            status, _, answer = s.submit(body, "Mallory")
            self.assertEqual(status, 202, (what, answer))
            ids[what] = answer["id"]
        # A game as long as the time since its ticket (less the slack) is not too fast.
        status, _, ok = s.submit(game(long_ago, frames=10000, score=5), "Patient")
        for what, _, reason, frame in rows:
            with self.subTest(what):
                v = s.verdict(ids[what], 60)
                self.assertEqual((v["status"], v["reason"], v["frame"]), ("rejected", reason, frame))
                self.assertNotIn("rank", v)
        self.assertEqual(s.verdict(ok["id"])["status"], "verified")
        self.assertEqual(self.db.count("games"), games_before + len(rows) + 1)
        entries = s.board()
        self.assertEqual(
            [(e["name"], e["score"]) for e in entries], [("Honest", 1000), ("First", 10), ("Patient", 5)]
        )
        # A rejected game's recording is not served.
        self.assertEqual(s.request("GET", "/api/games/%d/recording" % ids["binary garbage"])[0], 404)
        # The forged ticket that was never submitted is still good.
        self.assertEqual(s.verdict(s.submit(forged, "Late")[2]["id"])["status"], "verified")


class Limits(BoardCase):
    def test_oversized_body(self):
        s = self.start("--max-body", "65536")
        t = s.ticket()
        status, _, answer = s.submit(game(t) + b"#" * 65536, "Big")
        self.assertEqual((status, answer["error"]), (413, "too_large"))
        # Without a length ahead: cut off where it passes the limit.
        conn = socket.create_connection(("127.0.0.1", s.port))
        conn.sendall(b"POST /api/games?name=Big HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")
        chunk = b"#" * 32768
        try:
            for _ in range(4):
                conn.sendall(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            conn.sendall(b"0\r\n\r\n")
        except OSError:
            pass
        conn.settimeout(10)
        reply = conn.recv(4096)
        conn.close()
        self.assertTrue(reply.startswith(b"HTTP/1.1 413"), reply[:100])
        self.assertEqual(self.db.count("games"), 0)
        self.assertEqual(s.submit(game(t), "Small")[0], 202)

    def test_slow_client_is_cut_off(self):
        s = self.start("--read-timeout", "1")
        conn = socket.create_connection(("127.0.0.1", s.port))
        conn.sendall(b"POST /api/games?name=Slow HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nticket")
        conn.settimeout(10)
        start = time.time()
        first = conn.recv(4096)
        # Answered at its read time-out, then closed by the idle time-out at the latest.
        self.assertLess(time.time() - start, 3)
        self.assertTrue(first.startswith(b"HTTP/1.1 408"), first[:100])
        try:
            while conn.recv(4096):
                pass
        except OSError:
            pass
        self.assertLess(time.time() - start, 9)
        conn.close()
        self.assertEqual(self.db.count("games"), 0)
        # ... and the server still serves everyone else.
        self.assertEqual(s.request("GET", "/api/info")[0], 200)

    def test_connections_are_bounded(self):
        # Two served at once and six waiting: twenty silent clients hold no more than that
        # inside the server, and it serves again once the read time-out has cut them off.
        s = self.start("--connections", "2", "--read-timeout", "1")
        fd_dir = "/proc/%d/fd" % s.proc.pid

        def sockets():
            links = [os.readlink(os.path.join(fd_dir, f)) for f in os.listdir(fd_dir)]
            return sum(link.startswith("socket:") for link in links)

        threads = lambda: len(os.listdir("/proc/%d/task" % s.proc.pid))
        self.assertEqual(s.request("GET", "/api/info")[0], 200)
        time.sleep(0.5)
        base_sockets, base_threads = sockets(), threads()
        silent = [socket.create_connection(("127.0.0.1", s.port)) for _ in range(20)]
        time.sleep(0.5)
        # The one more is the connection the accepting thread holds while the queue is full.
        self.assertIn(sockets() - base_sockets, [2 + 6, 2 + 6 + 1])
        self.assertEqual(threads(), base_threads)
        start = time.time()
        self.assertEqual(s.request("GET", "/api/info")[0], 200)
        # Served after the clients ahead of it, a second each on two threads.
        self.assertLess(time.time() - start, 25)
        for c in silent:
            c.close()

    def test_rate_limits_per_address(self):
        s = self.start("--ticket-rate", "3/3600", "--submit-rate", "2/3600")
        tickets = [s.ticket() for _ in range(3)]
        status, hdrs, answer = s.request("POST", "/api/tickets", b'{"mode":"normal"}')
        self.assertEqual((status, answer["error"]), (429, "rate_limited"))
        self.assertGreater(int(hdrs["Retry-After"]), 0)
        self.assertEqual(s.submit(game(tickets[0]))[0], 202)
        self.assertEqual(s.submit(game(tickets[1]))[0], 202)
        status, hdrs, answer = s.submit(game(tickets[2]))
        self.assertEqual((status, answer["error"]), (429, "rate_limited"))
        self.assertEqual(self.db.count("games"), 2)
        # Behind a trusted proxy, the client is the address it forwards.
        p = self.start("--ticket-rate", "1/3600", "--trusted-proxy", "127.0.0.1")
        for client in ["192.0.2.1", "192.0.2.2"]:
            hdr = {"X-Forwarded-For": "203.0.113.9, " + client}
            self.assertEqual(p.request("POST", "/api/tickets", b'{"mode":"normal"}', hdr)[0], 201)
        hdr = {"X-Forwarded-For": "192.0.2.1"}
        self.assertEqual(p.request("POST", "/api/tickets", b'{"mode":"normal"}', hdr)[0], 429)


class Reverify(BoardCase):
    def test_lists_changed_verdicts_with_their_frame(self):
        s = self.start()
        ids = []
        for score, extra in [(100, ""), (200, "fragile\n"), (300, "")]:
            ids.append(s.submit(game(s.ticket(), score=score, extra=extra), "R%d" % score)[2]["id"])
        for i in ids:
            self.assertEqual(s.verdict(i)["status"], "verified")
        s.stop()
        # The next build: the fragile game now fails its check at frame 42.
        upgraded = os.path.join(self.tmp, "upgraded-verifier")
        shutil.copy(ARGS.verifier, os.path.join(self.tmp, "stand-in"))
        with open(upgraded, "w") as f:
            f.write(
                """#!/usr/bin/env python3
import json, os, subprocess, sys
if b"fragile" in open(sys.argv[-1], "rb").read():
    print(json.dumps({"verdict": "rejected", "reason": "check_failed", "frame": 42, "score": 0, "frames": 50,
                      "ending": "cut", "ticket": None, "mode": None, "inputs": "", "build": "stand-in 2"}))
else:
    out = subprocess.run([os.path.join(os.path.dirname(sys.argv[0]), "stand-in")] + sys.argv[1:],
                         capture_output=True, text=True).stdout
    print(out.replace("stand-in 1", "stand-in 2"), end="")
"""
            )
        os.chmod(upgraded, 0o755)
        out = subprocess.run(
            [
                ARGS.board,
                "reverify",
                "--db",
                self.db_url,
                "--replay",
                upgraded,
                "--memory-limit",
                str(ARGS.memory_limit),
            ],
            capture_output=True,
            text=True,
            timeout=60,
        )
        self.assertEqual(out.returncode, 0, out.stderr)
        lines = out.stdout.splitlines()
        self.assertEqual(len(lines), 2, out.stdout)
        self.assertIn("%d R200: verified, score 200" % ids[1], lines[0])
        self.assertIn("rejected check_failed at frame 42", lines[0])
        self.assertEqual(lines[1], "1 verdict changed")
        s = self.start()
        self.assertEqual([e["name"] for e in s.board()], ["R300", "R100"])
        self.assertEqual(s.verdict(ids[0])["build"], "stand-in 2")
        self.assertEqual(s.verdict(ids[1])["reason"], "check_failed")


class Usage(unittest.TestCase):
    def test_usage_errors_exit_2(self):
        for args in [
            [],
            ["--db"],
            ["--db", "x", "--listen", "nowhere"],
            ["--db", "x", "--workers", "0x"],
            ["--db", "x", "--bogus"],
            ["--db", "x", "frobnicate"],
            ["--db", "x", "--ticket-rate", "3"],
        ]:
            with self.subTest(args=args):
                r = subprocess.run([ARGS.board] + args, capture_output=True, text=True, timeout=10)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn("usage:", r.stderr)
        r = subprocess.run([ARGS.board, "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 0)
        self.assertIn("--trusted-proxy", r.stdout)


class Kill(BoardCase):
    def test_sigkill_during_a_burst_loses_nothing_answered(self):
        s = self.start()
        tickets = [s.ticket() for _ in range(25)]
        s2 = s
        answered = []

        def one(t):
            try:
                status, _, a = s2.submit(game(t, score=random.randint(1, 10**6)), "Burst")
                if status == 202:
                    return a["id"]
            except Exception:
                return None

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = [pool.submit(one, t) for t in tickets]
            # Kill it once some have been answered, with others still on the way.
            while sum(f.done() for f in futures) < 8:
                time.sleep(0.002)
            s.stop(signal.SIGKILL)
            answered = [f.result() for f in futures if f.result() is not None]
        self.assertGreaterEqual(len(answered), 8)
        again = self.start()
        for i in answered:
            self.assertEqual(again.verdict(i)["status"], "verified")


class TwoServers(BoardCase):
    backend = "postgres"

    def test_200_games_verified_once_each(self):
        many = ("--ticket-rate", "1000/0", "--submit-rate", "1000/0")
        a = self.start(*many, name="alpha", workers=2)
        b = self.start(*many, name="beta", workers=2)
        tickets = [(a if i % 2 else b).ticket() for i in range(200)]

        def one(i):
            server = a if i % 2 else b
            status, _, answer = server.submit(game(tickets[i], score=i + 1), "P%d" % i)
            assert status == 202, answer
            return answer["id"]

        with concurrent.futures.ThreadPoolExecutor(10) as pool:
            ids = list(pool.map(one, range(200)))
        for i in ids:
            self.assertEqual(a.verdict(i, 120)["status"], "verified")
        rows = self.db.run("SELECT attempts, claimed_by FROM games")
        self.assertEqual(len(rows), 200)
        self.assertEqual({r[0] for r in rows}, {"1"})
        by = [r[1] for r in rows]
        self.assertGreater(by.count("alpha"), 0)
        self.assertGreater(by.count("beta"), 0)
        self.assertEqual(by.count("alpha") + by.count("beta"), 200)
        # Both serve the same board.
        self.assertEqual(a.board(), b.board())
        self.assertEqual(len(a.board()), 100)


def play(t, give_up=150, max_frames=100000):
    """A real ranked game under ticket t (board_make_ranked): (recording, {"frames", "score", "ended"})."""
    fd, path = tempfile.mkstemp(suffix=".demo")
    os.close(fd)
    try:
        out = subprocess.run(
            [ARGS.maker, t["ticket"], t["seed"], t["mode"], str(give_up), str(max_frames), path],
            check=True,
            capture_output=True,
            text=True,
            timeout=300,
        ).stdout
        return open(path, "rb").read(), json.loads(out)
    finally:
        os.unlink(path)


def with_lines(recording, keep=lambda line: True, replace=None, after_ticket=None):
    """The recording with lines dropped, replaced (a function of the line) or added after its ticket line."""
    out = []
    for line in recording.decode().splitlines():
        if not keep(line):
            continue
        out.append(replace(line) if replace else line)
        if after_ticket and line.startswith("ticket "):
            out.append(after_ticket)
    return ("\n".join(out) + "\n").encode()


class RealGames(BoardCase):
    """Recordings the game played under the board's tickets, judged by the real verifier."""

    def honest(self, s, mode="normal", **kw):
        t = s.ticket(mode)
        body, info = play(t, **kw)
        # As long ago as the game lasted, and a minute more.
        self.db.age_ticket(t["ticket"], info["frames"] * 0.03 + 60)
        return t, body, info

    def test_flow_and_forgeries(self):
        s = self.start("--slack-ms", "5000", "--ticket-lifetime", "7200")
        # (The player standing still survives endless mode: its games are the stand-in's.)
        games = [self.honest(s, give_up=g) for g in (100, 300)]
        ids = []
        for t, body, info in games:
            self.assertTrue(info["ended"], info)
            status, _, answer = s.submit(body, "Real")
            self.assertEqual(status, 202, answer)
            ids.append(answer["id"])
        for i, (t, body, info) in zip(ids, games):
            v = s.verdict(i, 120)
            self.assertEqual(v["status"], "verified", v)
            self.assertEqual((v["score"], v["frames"]), (info["score"], info["frames"]))
            self.assertIn(v["ending"], ("gameover", "clear"))
        normal = s.board("normal")
        self.assertEqual(sorted(e["id"] for e in normal), sorted(ids))
        self.assertEqual([e["score"] for e in normal], sorted((g[2]["score"] for g in games), reverse=True))

        base_t, base, base_info = games[0]

        def retarget(body, t):
            """The same keys under another ticket: checks, draws and frame counts dropped."""
            return with_lines(
                body,
                keep=lambda l: not l.startswith(("check ", "fields ", "frames ", "rand ")),
                replace=lambda l: "ticket %s %s %s" % (t["ticket"], t["seed"], t["mode"])
                if l.startswith("ticket ")
                else l,
            )

        def aged(mode="normal"):
            t = s.ticket(mode)
            self.db.age_ticket(t["ticket"], 3600)
            return t

        expired = s.ticket()
        self.db.age_ticket(expired["ticket"], 7201)
        fast_t = s.ticket()
        fast_body, _ = play(fast_t)
        endless_t = aged("endless")
        wrong_mode, _ = play(dict(endless_t, mode="normal"))
        closed_t = aged()
        closed, closed_info = play(closed_t, give_up=100000, max_frames=120)
        self.assertFalse(closed_info["ended"])
        cut_t, cut_full, _ = self.honest(s, give_up=200)
        lines = cut_full.decode().splitlines(True)
        cut = "".join(lines[: len(lines) // 2]).encode()
        dup_t, dup_first, _ = self.honest(s, give_up=1)
        self.assertEqual(s.verdict(s.submit(dup_first, "First")[2]["id"], 120)["status"], "verified")
        edited_t, edited, edited_info = self.honest(s)
        edited_score = with_lines(
            edited,
            replace=lambda l: l.split(" score ")[0] + " score 99999999" if l.startswith("# end:") else l,
        )
        rand_t, rand_body, _ = self.honest(s)
        check_t, check_body, _ = self.honest(s)

        rows = [
            ("edited check", self.edit_first_check(check_body), "check_failed", "first"),
            (
                "rand values not the seed's",
                with_lines(rand_body, after_ticket="rand 0.5"),
                "seed_mismatch",
                "any",
            ),
            ("reused ticket", base, "used_ticket", None),
            ("unknown ticket", retarget(base, dict(base_t, ticket="f" * 32)), "unknown_ticket", None),
            ("expired ticket", retarget(base, expired), "expired_ticket", None),
            ("the other mode's ticket", wrong_mode, "wrong_mode", "any"),
            ("too fast", fast_body, "too_fast", None),
            ("a cut recording", cut, "not_finished", "any"),
            ("a closed game", closed, "not_finished", "any"),
            ("a duplicate", retarget(dup_first, aged()), "duplicate", None),
            ("binary garbage", bytes(range(256)) * 8, "bad_recording", None),
        ]
        ids = {}
        for what, body, _, _ in rows:
            status, _, answer = s.submit(body, "Mallory")
            self.assertEqual(status, 202, (what, answer))
            ids[what] = answer["id"]
        status, _, answer = s.submit(edited_score, "Edited")
        for what, _, reason, frame in rows:
            with self.subTest(what):
                v = s.verdict(ids[what], 120)
                self.assertEqual((v["status"], v["reason"]), ("rejected", reason), v)
                if frame == "first":
                    self.assertEqual(v["frame"], self.first_check_frame)
        # An edited score in the file is not read: the board ranks the replay's.
        v = s.verdict(answer["id"], 120)
        self.assertEqual((v["status"], v["score"]), ("verified", edited_info["score"]))
        self.assertNotIn(99999999, [e["score"] for e in s.board()])
        # A claim of 10^9 frames on a fresh ticket is refused before any replay.
        huge_t = aged()
        huge, _ = play(huge_t)
        huge = with_lines(huge, replace=lambda l: "frames 1000000000" if l.startswith("frames ") else l)
        self.assertEqual(s.verdict(s.submit(huge, "Huge")[2]["id"])["reason"], "too_long")

    def edit_first_check(self, body):
        lines = body.decode().splitlines()
        for i, line in enumerate(lines):
            if line.startswith("check "):
                f, h = line.split()[1:3]
                self.first_check_frame = int(f)
                lines[i] = "check %s %s" % (f, ("0" if h[0] != "0" else "1") + h[1:])
                break
        return ("\n".join(lines) + "\n").encode()


def postgres_suite(cases):
    global PG
    PG = Postgres()
    try:
        for c in cases:
            c.backend = "postgres"
        return run(cases)
    finally:
        PG.remove()


def run(cases):
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c) for c in cases)
    return unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--board", required=True)
    p.add_argument("--verifier", default=os.path.join(HERE, "stand_in_verifier.py"))
    p.add_argument("--memory-limit", type=int, default=256)
    p.add_argument("--maker", help="board_make_ranked: the real suites' games")
    p.add_argument(
        "suite", choices=["sqlite", "postgres", "postgres-two", "kill", "real-sqlite", "real-postgres"]
    )
    ARGS = p.parse_args()
    if ARGS.suite == "sqlite":
        ok = run([Flow, Hostile, Limits, Reverify, Usage])
    elif ARGS.suite == "kill":
        ok = run([Kill])
    elif ARGS.suite == "postgres":
        ok = postgres_suite([Flow, Hostile])
    elif ARGS.suite == "real-sqlite":
        ok = run([RealGames])
    elif ARGS.suite == "real-postgres":
        ok = postgres_suite([RealGames])
    else:
        ok = postgres_suite([TwoServers])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
