#!/usr/bin/python3
"""Replays one demo with the native orbiline-replay and with the WebAssembly one under node,
each with the same command line in a fresh copy of the pictures (and NAME.Dat.dat, if any),
and requires the same exit status, the same trace byte for byte, the same messages and the
same Dat.dat afterwards.

Usage: compare_replay.py NATIVE_REPLAY WEB_REPLAY_JS NODE ASSETS WORK DEMO
Exit 77 (a skipped test) when the WebAssembly tool is missing because emscripten is.
"""
import filecmp
import os
import shutil
import subprocess
import sys

import web_tool


def prepare(folder, assets, demo):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for picture in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copyfile(os.path.join(assets, picture), os.path.join(folder, picture))
    table = demo[: -len(".demo")] + ".Dat.dat"
    if os.path.exists(table):
        shutil.copyfile(table, os.path.join(folder, "Dat.dat"))


def node_command(node):
    # node 18 and later fetch the .wasm with their own fetch unless told not to.
    probe = subprocess.run([node, "--no-experimental-fetch", "-e", "0"], capture_output=True)
    return [node, "--no-experimental-fetch"] if probe.returncode == 0 else [node]


def main():
    native, web, node, assets, work, demo = sys.argv[1:7]
    if not os.path.exists(web):
        return web_tool.missing(web)
    runs = {}
    for name, command in (("native", [native]), ("web", node_command(node) + [web])):
        folder = os.path.join(work, name)
        prepare(folder, assets, demo)
        trace = os.path.join(work, name + ".trace.jsonl")
        with open(trace, "wb") as out:
            done = subprocess.run(
                command + ["--folder", folder, demo], stdout=out, stderr=subprocess.PIPE, timeout=600
            )
        runs[name] = (
            done.returncode,
            trace,
            done.stderr.decode("utf-8", "replace"),
            os.path.join(folder, "Dat.dat"),
        )
    (n_rc, n_trace, n_err, n_dat), (w_rc, w_trace, w_err, w_dat) = runs["native"], runs["web"]
    failures = []
    if n_rc != w_rc:
        failures.append("exit status: native %d, web %d" % (n_rc, w_rc))
    if not filecmp.cmp(n_trace, w_trace, shallow=False):
        failures.append("the traces differ: cmp %s %s" % (n_trace, w_trace))
    if n_err != w_err:
        failures.append("the messages differ:\n  native: %r\n  web:    %r" % (n_err, w_err))
    if os.path.exists(n_dat) != os.path.exists(w_dat) or (
        os.path.exists(n_dat) and not filecmp.cmp(n_dat, w_dat, shallow=False)
    ):
        failures.append("Dat.dat differs afterwards: %s %s" % (n_dat, w_dat))
    if failures:
        print("FAILED: %s\n" % demo + "\n".join(failures))
        return 1
    size = os.path.getsize(n_trace)
    print(
        "same: exit %d, %d bytes of trace, %s"
        % (n_rc, size, "Dat.dat equal" if os.path.exists(n_dat) else "no Dat.dat")
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
