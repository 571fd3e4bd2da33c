#!/usr/bin/python3
"""Pins a long trace by a checksum per block of records, so that a changed trace names the
first block (and the frame) where it differs.

    tools/trace_pins.py write TRACE PINS   writes the pins of TRACE
    tools/trace_pins.py check TRACE PINS   exit 0 when TRACE matches, 1 naming the first difference

A pins file: a first line "records N block B", then one line per block: its first record's
index (from 0) and the SHA-256 of the block's bytes, newlines included.
"""
import hashlib
import json
import sys

BLOCK = 16


def records(path):
    with open(path, "rb") as f:
        return f.read().splitlines(keepends=True)


def blocks(recs, size):
    for i in range(0, len(recs), size):
        yield i, hashlib.sha256(b"".join(recs[i : i + size])).hexdigest()


def where(rec):
    try:
        r = json.loads(rec)
        return '"t":"%s"%s' % (r.get("t"), ', "n":%d' % r["n"] if "n" in r else "")
    except (ValueError, TypeError):
        return "an unreadable record"


def main(argv):
    if len(argv) != 4 or argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    recs = records(argv[2])
    if argv[1] == "write":
        with open(argv[3], "w") as out:
            out.write("records %d block %d\n" % (len(recs), BLOCK))
            for i, digest in blocks(recs, BLOCK):
                out.write("%d %s\n" % (i, digest))
        return 0

    with open(argv[3]) as f:
        lines = f.read().split("\n")
    head = lines[0].split()
    want_count, size = int(head[1]), int(head[3])
    want = [tuple(l.split()) for l in lines[1:] if l]
    for (i, digest), (wi, wdigest) in zip(blocks(recs, size), want):
        if digest != wdigest or str(i) != wi:
            last = min(i + size, len(recs)) - 1
            print(
                "the trace differs first in records %d-%d (from %s to %s)"
                % (i, last, where(recs[i]), where(recs[last]))
            )
            return 1
    if len(recs) != want_count:
        print("the trace has %d records, the pins %d; all the common blocks match" % (len(recs), want_count))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
