#!/usr/bin/python3
"""The page's figures for the README, in headless chromium on this machine: the gzip size
of everything the page loads, the time from navigation to the title drawn (median of five
fresh profiles), and the CPU the browser spends per frame in play with fire held.

    tools/web_figures.py build-web/site"""
import gzip
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
sys.argv += ["", "", ""]  # page_test reads its own arguments at import
import page_test as P  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

site = sys.argv[1]
loaded = ["index.html", "page.css", "page.js", "orbiline.js", "orbiline.wasm", "caption.woff", "number.woff",
          "icon.png", "wind.gif", "title.gif", "title2.gif"]
raw = sum(os.path.getsize(os.path.join(site, f)) for f in loaded)
packed = sum(len(gzip.compress(open(os.path.join(site, f), "rb").read(), 9)) for f in loaded)
print("download: %d bytes, %d bytes gzip-compressed" % (raw, packed))

server = P.serve(site)
url = "http://127.0.0.1:%d/" % server.server_port
firsts = []
for _ in range(5):
    d = P.browser(tempfile.mkdtemp())
    d.get(url)
    P.wait_for("the title", lambda: P.frames(d) > 0, 30)
    firsts.append(int(d.execute_script("return +document.getElementById('game').dataset.firstFrameMs")))
    d.quit()
print("navigation to title drawn: median %d ms (%s)" % (statistics.median(firsts), ", ".join(map(str, firsts))))


def browser_ticks():
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if "chromium" not in open("/proc/%s/comm" % pid).read() and "chrome" not in open(
                    "/proc/%s/comm" % pid).read():
                continue
            fields = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


d = P.browser(tempfile.mkdtemp())
d.get(url)
P.wait_for("the title", lambda: P.frames(d) > 0, 30)
ActionChains(d).key_down("z").perform()
time.sleep(2)
secs = 10
f0, c0 = P.frames(d), browser_ticks()
time.sleep(secs)
f1, c1 = P.frames(d), browser_ticks()
d.quit()
cpu = (c1 - c0) / os.sysconf("SC_CLK_TCK")
print("play, fire held, %d s: %d frames (%.1f/s), browser CPU %.1f %% of one core, %.2f ms a frame" %
      (secs, f1 - f0, (f1 - f0) / secs, 100 * cpu / secs, 1000 * cpu / max(1, f1 - f0)))
