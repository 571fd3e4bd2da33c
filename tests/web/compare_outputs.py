#!/usr/bin/python3
"""Runs a native program and its WebAssembly build under node; their outputs must be equal.

Usage: compare_outputs.py NATIVE WEB_JS NODE      (exit 77, skipped, without emscripten)
"""
import difflib
import os
import subprocess
import sys

import web_tool


def main():
    native, web, node = sys.argv[1:4]
    if not os.path.exists(web):
        return web_tool.missing(web)
    a = subprocess.run([native], capture_output=True, text=True, check=True).stdout
    b = subprocess.run([node, web], capture_output=True, text=True, check=True).stdout
    if a != b:
        print("FAILED: the outputs differ")
        sys.stdout.writelines(
            list(difflib.unified_diff(a.splitlines(True), b.splitlines(True), "native", "web"))[:40]
        )
        return 1
    print("same: %d lines" % a.count("\n"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
