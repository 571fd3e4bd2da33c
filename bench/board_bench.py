#!/usr/bin/env python3
"""Figures of orbiline-board on the loopback address (docs/performance.md, the board):

    bench/board_bench.py --build build [--maker BIN] [--games N]

- GET /api/board?limit=100 at about 200 requests a second for 20 s with wrk (3 connections,
  12 ms between requests each) against 1,000 verified games in SQLite: the latency p95 and
  the server's memory idle and after the load.
- With --maker (a program that plays a ranked game under a ticket: TICKET SEED MODE
  GIVE_UP_AT MAX_FRAMES OUT; --replay names the verifier): verifications a second with one worker (one core), the
  sandbox's cost against running the verifier directly, and submission to verdict with 10
  clients submitting at once (p95).
Every loop is bounded in count and time; the servers listen on 127.0.0.1 only.
"""
import argparse
import json
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))


REPLAY = []


def start(board, db, *extra):
    proc = subprocess.Popen(
        [board, "--db", db, "--listen", "127.0.0.1:0", *REPLAY, *extra],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
    )
    line = proc.stdout.readline()
    port = int(line.rsplit(":", 1)[1])
    return proc, "http://127.0.0.1:%d" % port


def memory_kb(pid, field):
    for line in open("/proc/%d/status" % pid):
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def call(base, method, path, body=None):
    req = urllib.request.Request(base + path, data=body, method=method)
    try:
        with urllib.request.urlopen(req, timeout=120) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())


def board_reads(args, tmp):
    db = os.path.join(tmp, "reads.sqlite")
    proc, base = start(args.board, db, "--workers", "0")
    now = int(time.time() * 1000)
    with sqlite3.connect(db) as c:
        c.executemany(
            "INSERT INTO games (name, ticket, submitted, body, status, mode, score, frames, ending, inputs,"
            " build) VALUES (?, '', ?, x'00', 'verified', 'normal', ?, ?, 'gameover', ?, 'bench')",
            [
                (
                    "Player %d" % i,
                    now - i * 1000,
                    random.randint(0, 10**6),
                    random.randint(500, 20000),
                    "%064x" % i,
                )
                for i in range(1000)
            ],
        )
    time.sleep(1)
    idle = memory_kb(proc.pid, "VmRSS")
    out = subprocess.run(
        [
            "wrk",
            "-t3",
            "-c3",
            "-d20s",
            "--timeout",
            "2s",
            "-s",
            os.path.join(HERE, "board_wrk.lua"),
            base + "/api/board?mode=normal&limit=100",
        ],
        capture_output=True,
        text=True,
        timeout=60,
    ).stdout
    peak = memory_kb(proc.pid, "VmHWM")
    after = memory_kb(proc.pid, "VmRSS")
    proc.terminate()
    proc.wait(10)
    print("GET /api/board?limit=100, 1,000 verified games, SQLite:")
    print("  " + [l for l in out.splitlines() if l.startswith("requests")][0])
    print(
        "  memory: idle %.1f MB; after the load %.1f MB (peak %.1f MB)"
        % (idle / 1024, after / 1024, peak / 1024)
    )


def make_game(args, tmp, ticket, give_up):
    path = os.path.join(tmp, "g-%s.demo" % ticket["ticket"][:8])
    r = subprocess.run(
        [args.maker, ticket["ticket"], ticket["seed"], ticket["mode"], str(give_up), "100000", path],
        capture_output=True,
        text=True,
        timeout=600,
    )
    info = json.loads(r.stdout)
    return open(path, "rb").read(), info


def age(db, ticket, seconds):
    with sqlite3.connect(db, timeout=10) as c:
        c.execute("UPDATE tickets SET issued = issued - ? WHERE id = ?", (int(seconds * 1000), ticket))


def verifications(args, tmp):
    db = os.path.join(tmp, "verify.sqlite")
    fast = ("--ticket-rate", "1000/0", "--submit-rate", "1000/0")
    # Games made first, with a server that only issues tickets.
    proc, base = start(args.board, db, "--workers", "0", *fast)
    games = []
    for i in range(args.games):
        status, t = call(base, "POST", "/api/tickets", b'{"mode":"normal"}')
        body, info = make_game(args, tmp, t, args.give_up)
        age(db, t["ticket"], 7200)
        games.append((body, info))
    proc.terminate()
    proc.wait(10)
    frames = statistics.mean(info["frames"] for _, info in games)
    print(
        "%d games of %.0f frames on average (the dodging player giving up at frame %d)"
        % (len(games), frames, args.give_up)
    )

    # The verifier alone, then in the sandbox (through the server), one game at a time.
    replay = args.replay or os.path.join(os.path.dirname(args.board), "orbiline-replay")
    direct = []
    for body, _ in games[:10]:
        path = os.path.join(tmp, "one.demo")
        open(path, "wb").write(body)
        t = body.decode().split("\nticket ", 1)[1].split()
        start_t = time.perf_counter()
        subprocess.run(
            [replay, "--verify", "--seed", t[1], "--mode", t[2], "--max-frames", "240000", path],
            capture_output=True,
            check=True,
            timeout=120,
        )
        direct.append(time.perf_counter() - start_t)
    print("  the verifier run directly: median %.1f ms a game" % (statistics.median(direct) * 1000))

    # One worker: submissions queued first, then timed to the last verdict.
    proc, base = start(args.board, db, "--workers", "0", *fast)
    ids = [call(base, "POST", "/api/games?name=Bench", body)[1]["id"] for body, _ in games]
    proc.terminate()
    proc.wait(10)
    proc, base = start(args.board, db, "--workers", "1", *fast)
    t0 = time.perf_counter()
    deadline = time.time() + 600
    while time.time() < deadline:
        if call(base, "GET", "/api/games/%d" % ids[-1])[1]["status"] != "pending":
            break
        time.sleep(0.01)
    elapsed = time.perf_counter() - t0
    verdicts = [call(base, "GET", "/api/games/%d" % i)[1] for i in ids]
    ok = sum(v["status"] == "verified" for v in verdicts)
    proc.terminate()
    proc.wait(10)
    print(
        "  one worker: %d games in %.2f s, %.1f verifications a second (%d verified)"
        % (len(ids), elapsed, len(ids) / elapsed, ok)
    )
    print("  sandboxed, through the server: %.1f ms a game" % (elapsed / len(ids) * 1000))

    # Ten clients at once, each submitting one game and waiting for its verdict.
    db2 = os.path.join(tmp, "ten.sqlite")
    proc, base = start(args.board, db2, *fast)
    tickets = []
    for i in range(10):
        status, t = call(base, "POST", "/api/tickets", b'{"mode":"normal"}')
        body, info = make_game(args, tmp, t, args.give_up)
        age(db2, t["ticket"], 7200)
        tickets.append(body)
    import concurrent.futures

    def one(body):
        s = time.perf_counter()
        i = call(base, "POST", "/api/games?name=Ten", body)[1]["id"]
        end = time.time() + 300
        while time.time() < end:
            if call(base, "GET", "/api/games/%d" % i)[1]["status"] != "pending":
                break
            time.sleep(0.01)
        return time.perf_counter() - s

    with concurrent.futures.ThreadPoolExecutor(10) as pool:
        times = sorted(pool.map(one, tickets))
    proc.terminate()
    proc.wait(10)
    p95 = times[min(len(times) - 1, int(round(0.95 * len(times))) - 1)]
    print(
        "  10 clients at once, %d workers: submission to verdict median %.0f ms, p95 %.0f ms, max %.0f ms"
        % (os.cpu_count(), statistics.median(times) * 1000, p95 * 1000, times[-1] * 1000)
    )


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--maker")
    p.add_argument("--replay", help="the verifier (default: the server's own choice beside it)")
    p.add_argument("--games", type=int, default=20)
    p.add_argument("--give-up", type=int, default=10000)
    args = p.parse_args()
    args.board = os.path.abspath(os.path.join(args.build, "orbiline-board"))
    if args.replay:
        REPLAY.extend(["--replay", args.replay])
    with tempfile.TemporaryDirectory(prefix="board-bench-") as tmp:
        board_reads(args, tmp)
        if args.maker:
            verifications(args, tmp)


if __name__ == "__main__":
    main()
