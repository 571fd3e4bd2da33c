#!/usr/bin/python3
"""The page's figures for the README, on this machine, in one run:
  - the gzip size of everything the title needs, and of the whole site;
  - the time from navigation to the title drawn in headless chromium (median of five fresh
    profiles), and where it went in the fastest of them (the browser's resource and paint
    timeline, with the page's own marks);
  - the CPU per frame in play with fire held: the native game in a window under Xvfb, then
    the page in headless chromium (the whole browser, and the share of it that is the page's
    own script: the game's WebAssembly and the page's JavaScript).

    tools/web_figures.py build-web/site [build/orbiline]

The native game is skipped when its binary or Xvfb is missing. With `--ranked`, only the
longest frame of a ranked game in the page against an unranked one, in one run, against a
real orbiline-board on 127.0.0.1 serving the site (its ticket, submission and verdict
requests on the way):

    tools/web_figures.py build-web/site --ranked build/orbiline-board build/orbiline-verify"""
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
site = sys.argv[1]
ranked = sys.argv[3:5] if len(sys.argv) > 4 and sys.argv[2] == "--ranked" else None
native = (
    sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "build", "orbiline")
)
sys.argv[1:] = [site, "", "", ""]  # page_test reads its own arguments at import
import page_test as P  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

SECONDS = 10
TICK = os.sysconf("SC_CLK_TCK")
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def family(root):
    """root and every process under it."""
    children = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                ppid = int(open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(ppid, []).append(int(pid))
    out, todo = [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def last_frame(demo):
    """The last frame number the recording has written so far (into a temporary beside it
    until the game ends)."""
    frame = 0
    folder = os.path.dirname(demo)
    for name in os.listdir(folder):
        if not name.startswith(os.path.basename(demo)):
            continue
        try:
            for line in open(os.path.join(folder, name), errors="replace"):
                m = re.match(r"(\d+) ", line)
                if m and line.endswith("\n"):
                    frame = max(frame, int(m.group(1)))
        except OSError:
            pass
    return frame


def native_play():
    """The window game under Xvfb, fire held: (frames, CPU seconds of the game, of the X server)."""
    if not os.access(native, os.X_OK) or not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("native game: skipped (no %s, Xvfb or xdotool)" % native)
        return None
    work = tempfile.mkdtemp()
    for name in ("wind.gif", "title.gif", "title2.gif"):
        shutil.copy(os.path.join(ASSETS, name), work)
    shutil.copy(native, work)
    display = ":%d" % (150 + os.getpid() % 100)
    xvfb = subprocess.Popen(
        ["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    env = dict(os.environ, DISPLAY=display, HOME=work)
    game = None
    try:
        time.sleep(1)
        demo = os.path.join(work, "play.demo")
        game = subprocess.Popen(
            [os.path.join(work, "orbiline"), "--save-dir", work, "--record", demo],
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        win = subprocess.run(
            ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orbiline$"],
            env=env,
            capture_output=True,
            text=True,
            timeout=30,
        ).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", win], env=env)
        time.sleep(1)
        subprocess.run(["xdotool", "key", "--window", win, "z"], env=env)
        time.sleep(1)
        subprocess.run(["xdotool", "keydown", "--window", win, "z"], env=env)
        time.sleep(2)
        f0, g0, x0 = last_frame(demo), cpu_ticks([game.pid]), cpu_ticks([xvfb.pid])
        time.sleep(SECONDS)
        f1, g1, x1 = last_frame(demo), cpu_ticks([game.pid]), cpu_ticks([xvfb.pid])
        subprocess.run(["xdotool", "keyup", "--window", win, "z"], env=env)
        return f1 - f0, (g1 - g0) / TICK, (x1 - x0) / TICK
    finally:
        if game:
            game.kill()
            game.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    loaded = [
        "index.html",
        "page.css",
        "page.js",
        "orbiline.js",
        "orbiline.wasm",
        "caption.woff",
        "number.woff",
        "icon.png",
        "wind.gif",
        "title.gif",
        "title2.gif",
    ]
    raw = sum(os.path.getsize(os.path.join(site, f)) for f in loaded)
    packed = sum(len(gzip.compress(open(os.path.join(site, f), "rb").read(), 9)) for f in loaded)
    print("download: %d bytes, %d bytes gzip-compressed" % (raw, packed))
    # Everything the site can load (the sound clips, the app's icons, the worker), each file
    # compressed on its own as a server would.
    every = [os.path.join(root, f) for root, _, files in os.walk(site) for f in files]
    print(
        "the whole site: %d files, %d bytes, %d bytes gzip-compressed (%d of them the sound clips)"
        % (
            len(every),
            sum(os.path.getsize(f) for f in every),
            sum(len(gzip.compress(open(f, "rb").read(), 9)) for f in every),
            sum(len(gzip.compress(open(f, "rb").read(), 9)) for f in every if "/sounds/" in f),
        )
    )

    server = P.serve(site)
    url = "http://127.0.0.1:%d/" % server.server_port
    firsts, fastest = [], None
    for _ in range(5):
        d = P.browser(tempfile.mkdtemp())
        d.get(url)
        P.wait_for("the title", lambda: P.frames(d) > 0, 30)
        first = int(d.execute_script("return +document.getElementById('game').dataset.firstFrameMs"))
        timeline = d.execute_script(
            """return performance.getEntries()
            .filter(e => e.entryType == 'resource' || e.entryType == 'paint' || e.entryType == 'mark')
            .map(e => [e.name.replace(location.origin + '/', ''), Math.round(e.startTime),
                       Math.round(e.responseEnd || e.startTime)])"""
        )
        d.quit()
        firsts.append(first)
        if fastest is None or first < fastest[0]:
            fastest = (first, timeline)
    print(
        "navigation to title drawn: median %d ms (%s)"
        % (statistics.median(firsts), ", ".join(map(str, firsts)))
    )
    print("  the fastest, ms from navigation (start-end):")
    for name, start, end in sorted(fastest[1], key=lambda e: e[1]):
        print("    %5d-%5d %s" % (start, end, name))

    n = native_play()
    if n:
        frames, game, x = n
        print(
            "native game, fire held, %d s: %d frames (%.1f/s), game %.2f ms a frame (%.1f %% of a core), "
            "with its X server %.2f ms a frame"
            % (
                SECONDS,
                frames,
                frames / SECONDS,
                1000 * game / max(1, frames),
                100 * game / SECONDS,
                1000 * (game + x) / max(1, frames),
            )
        )

    d = P.browser(tempfile.mkdtemp())
    try:
        d.get(url)
        P.wait_for("the title", lambda: P.frames(d) > 0, 30)
        size = d.execute_script(
            "var c = document.getElementById('game');"
            "return [c.width, c.height, c.style.width, c.style.height]"
        )
        d.execute_cdp_cmd("Performance.enable", {})
        ActionChains(d).key_down("z").perform()
        time.sleep(2)
        pids = family(d.service.process.pid)[1:]  # chromium, not its driver

        def script_seconds():
            metrics = d.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
            return {m["name"]: m["value"] for m in metrics}["ScriptDuration"]

        f0, c0, s0 = P.frames(d), cpu_ticks(pids), script_seconds()
        time.sleep(SECONDS)
        f1, c1, s1 = P.frames(d), cpu_ticks(pids), script_seconds()
        frames = max(1, f1 - f0)
        rate = max(1, round(frames / SECONDS))
        cpu = (c1 - c0) / TICK
        print(
            "page, fire held, %d s: %d frames (%.1f/s), whole browser %.2f ms a frame (%.1f %% of a core), "
            "of it the page's script (game and page) %.2f ms a frame"
            % (
                SECONDS,
                f1 - f0,
                (f1 - f0) / SECONDS,
                1000 * cpu / frames,
                100 * cpu / SECONDS,
                1000 * (s1 - s0) / frames,
            )
        )
    finally:
        d.quit()
        server.shutdown()

    # The browser's own floor: a canvas of the game's size, enlarged the same way, that gets
    # a whole new image at the same rate from a few lines of script.
    d = P.browser(tempfile.mkdtemp())
    try:
        d.get(
            "data:text/html,<body style='margin:0;background:black'><canvas id=game width=%d height=%d "
            "style='width:%s;height:%s;image-rendering:pixelated'></canvas><script>"
            "var c=document.getElementById('game'),x=c.getContext('2d'),i=x.createImageData(c.width,c.height),"
            "p=new Uint32Array(i.data.buffer),n=0;window.Module={framesShown:0};setInterval(function(){n++;"
            "for(var k=0;k<p.length;k++)p[k]=0xff000000|(k*7+n)&0xffffff;x.putImageData(i,0,0);"
            "Module.framesShown=n},%d)</script>" % (size[0], size[1], size[2], size[3], 1000 // rate)
        )
        time.sleep(2)
        pids = family(d.service.process.pid)[1:]
        f0, c0 = P.frames(d), cpu_ticks(pids)
        time.sleep(SECONDS)
        f1, c1 = P.frames(d), cpu_ticks(pids)
        cpu = (c1 - c0) / TICK
        print(
            "the browser alone, a %dx%d canvas shown at %s x %s, a new image %.1f times a second: "
            "%.2f ms a frame (%.1f %% of a core)"
            % (
                size[0],
                size[1],
                size[2],
                size[3],
                (f1 - f0) / SECONDS,
                1000 * cpu / max(1, f1 - f0),
                100 * cpu / SECONDS,
            )
        )
    finally:
        d.quit()


def ranked_frames(board_bin, verifier):
    """The longest frame of a game in the page, in play and on the title after it (where a
    ranked game's verdict is asked for), unranked then ranked, against one board."""
    import board_page_test as B

    class Args:
        pass

    args = Args()
    args.board, args.verifier = os.path.abspath(board_bin), os.path.abspath(verifier)
    args.site, args.memory, args.work = site, "256", tempfile.mkdtemp()
    P.SITE, P.WORK = site, args.work
    board = B.Board(args, args.work)
    d = P.browser(tempfile.mkdtemp(dir=args.work))
    # Every frame's interval, on the page's own clock.
    probe = """
        window.orbGaps = []; let last = 0; const shown = Module.onPresent;
        Module.onPresent = () => { const t = performance.now(); if (last) orbGaps.push(t - last); last = t; shown(); };"""
    try:
        d.get(board.base + "/")
        P.wait_for("the title", lambda: P.frames(d) > 0, 30)
        d.execute_script(
            "const at = Module.allocateUTF8('Figures'); Module._orb_settings_board_name(at); Module._free(at);"
            "return Module.keepSaves()"
        )
        for mode in ("unranked", "ranked"):
            if mode == "ranked":
                d.execute_script("sessionStorage.setItem('orbiline-ranked', 'normal')")
            d.refresh()
            P.wait_for("the title", lambda: P.frames(d) > 0, 30)
            time.sleep(1)
            d.execute_script(probe)
            P.play_to_game_over(d)
            play = d.execute_script("return orbGaps")
            B.end_game(d)
            d.execute_script(probe)
            time.sleep(10)  # the title, where a ranked game's verdict comes
            title = d.execute_script("return orbGaps")
            verdict = B.text(d, "ranked-result") or "(no verdict: unranked)"
            play.sort()
            print(
                "%s: in play %d frames, median / p99 / longest %.1f / %.1f / %.1f ms; on the title after it "
                "(10 s): longest %.1f ms; %s"
                % (
                    mode,
                    len(play),
                    statistics.median(play),
                    play[int(0.99 * (len(play) - 1))],
                    play[-1],
                    max(title),
                    verdict,
                ),
                flush=True,
            )
    finally:
        d.quit()
        board.stop()


if ranked:
    ranked_frames(*ranked)
else:
    main()
