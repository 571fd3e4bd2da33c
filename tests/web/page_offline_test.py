#!/usr/bin/python3
"""The page offline and installed (headless chromium through chromedriver): loaded once, it
keeps every file of the site in its service worker's cache; with the server stopped a
reload still reaches the title; the board's requests (/api/) are never kept; the browser
finds the page installable (its manifest, icons and worker); the whole site stays under
500 KB compressed.

    page_offline_test.py SITE_DIR WORK_DIR
"""
import gzip
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_test import browser, frames, wait_for  # noqa: E402

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def kept_urls(d):
    return d.execute_async_script(
        """
        var done = arguments[arguments.length - 1];
        (async () => {
          const urls = [];
          for (const name of await caches.keys())
            for (const r of await (await caches.open(name)).keys()) urls.push(new URL(r.url).pathname);
          return urls;
        })().then(done, (e) => done(['error: ' + e]));"""
    )


def main():
    site, work = sys.argv[1:3]
    if not os.path.exists(os.path.join(site, "orbiline.wasm")):
        print("SKIPPED: the page is not built (emscripten is not installed)")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    # A server of its own process: stopping it closes every connection the browser holds.
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    server = subprocess.Popen(
        [sys.executable, "-m", "http.server", "-b", "127.0.0.1", "-d", site, str(port)],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    url = "http://127.0.0.1:%d/" % port

    def listening():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False

    wait_for("the server", listening, 10)
    d = browser(tempfile.mkdtemp(dir=work))
    try:
        d.get(url)
        wait_for("the title", lambda: frames(d) > 0, 30)
        try:
            wait_for(
                "the service worker",
                lambda: d.execute_async_script(
                    """
                var done = arguments[arguments.length - 1];
                navigator.serviceWorker.getRegistration().then(
                    (r) => done(!!(r && r.active && r.active.state === 'activated')), () => done(false));"""
                ),
                30,
            )
        except AssertionError as e:
            check(False, str(e))
        site_files = sorted(
            "/" + os.path.relpath(os.path.join(root, f), site).replace(os.sep, "/")
            for root, _, files in os.walk(site)
            for f in files
            if f != "sw.js"
        )
        # The whole site, everything it can load, compressed as a server would send it.
        packed = sum(
            len(gzip.compress(open(os.path.join(site, f.lstrip("/")), "rb").read(), 9)) for f in site_files
        )
        check(packed < 500 * 1000, "the whole site is under 500 KB gzip-compressed: %d bytes" % packed)
        kept = kept_urls(d)
        missing = [f for f in site_files if f not in kept]
        check(
            not missing and "/" in kept, "the site is kept whole: %d files, missing %r" % (len(kept), missing)
        )

        manifest = d.execute_cdp_cmd("Page.getAppManifest", {})
        installable = d.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        check(
            not manifest.get("errors")
            and manifest.get("url", "").endswith("orbiline.webmanifest")
            and not installable.get("installabilityErrors"),
            "the page can be installed: manifest errors %r, installability errors %r"
            % (manifest.get("errors"), installable.get("installabilityErrors")),
        )

        # The board's requests pass by: not answered from the cache, not kept in it.
        d.refresh()
        wait_for(
            "the title from the worker",
            lambda: frames(d) > 0 and d.execute_script("return !!navigator.serviceWorker.controller"),
            30,
        )
        status = d.execute_async_script(
            """
            var done = arguments[arguments.length - 1];
            fetch('api/info').then((r) => done(r.status), (e) => done('error'));"""
        )
        check(
            status == 404 and not [u for u in kept_urls(d) if "/api/" in u],
            "a request to /api/ reaches the server (%s) and is not kept" % status,
        )

        server.terminate()
        server.wait()
        d.refresh()
        try:
            wait_for("the title offline", lambda: frames(d) > 0, 30)
            offline = True
        except AssertionError:
            offline = False
        api = d.execute_async_script(
            """
            var done = arguments[arguments.length - 1];
            fetch('api/info').then((r) => done(r.status), (e) => done('unreachable'));"""
        )
        check(offline, "with the server stopped a reload still reaches the title")
        check(api == "unreachable", "offline, /api/ is unreachable, not answered from the cache: %s" % api)
        severe = [
            e for e in d.get_log("browser") if e["level"] == "SEVERE" and "api/info" not in e["message"]
        ]
        check(not severe, "no console errors offline: %r" % severe)
    finally:
        d.quit()
        if server.poll() is None:
            server.terminate()
            server.wait()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
