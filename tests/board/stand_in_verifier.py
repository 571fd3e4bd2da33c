#!/usr/bin/env python3
"""Answers as `orbiline-replay --verify` does (docs/replay.md), from a plain description of a
game, so the board's own checks, queue and sandbox can be tested on cases the real replay
cannot make on demand (a verifier that spins or eats memory). Lines of the description:
ticket HEX, mode M, seed HEX, score N, frames N, end E, key TEXT, reject REASON [FRAME],
spin (loop until killed), eat (allocate until refused)."""
import hashlib
import sys

args = sys.argv[1:]
if len(args) < 2 or args[0] != "--verify":
    sys.exit(2)
opts = dict(zip(args[1:-1:2], args[2:-1:2]))
path = args[-1]
data = open(path, "rb").read()
answer = {
    "verdict": "verified",
    "reason": None,
    "frame": None,
    "score": 0,
    "frames": 0,
    "ending": "gameover",
    "ticket": None,
    "mode": None,
    "inputs": "",
    "build": "stand-in 1",
}


def reject(reason, frame=None):
    answer.update(verdict="rejected", reason=reason, frame=frame)


try:
    text = data.decode("utf-8")
    if "\0" in text:
        raise ValueError
except ValueError:
    text = None
keys = []
if text is None:
    reject("bad_recording")
else:
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        w = words[0]
        if w == "ticket":
            answer["ticket"] = words[1]
        elif w == "mode":
            answer["mode"] = words[1]
        elif w == "seed" and words[1] != opts.get("--seed"):
            reject("seed_mismatch")
        elif w == "score":
            answer["score"] = int(words[1])
        elif w == "frames":
            answer["frames"] = int(words[1])
        elif w == "end":
            answer["ending"] = words[1]
        elif w == "key":
            keys.append(line)
        elif w == "reject":
            reject(words[1], int(words[2]) if len(words) > 2 else None)
        elif w == "spin":
            while True:
                pass
        elif w == "eat":
            hoard = []
            while True:
                hoard.append(bytearray(16 << 20))
    if answer["verdict"] == "verified":
        if answer["ticket"] is None:
            reject("not_ranked")
        elif answer["mode"] != opts.get("--mode"):
            reject("wrong_mode")
        elif answer["ending"] not in ("gameover", "clear"):
            reject("not_finished")
        elif answer["frames"] > int(opts.get("--max-frames", "240000")):
            reject("too_long")
answer["inputs"] = hashlib.sha256("\n".join(keys).encode()).hexdigest()
print(__import__("json").dumps(answer))
