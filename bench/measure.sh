#!/usr/bin/env bash
# Measures the real game under Xvfb: time from launch to the window being mapped,
# CPU (utime + stime, % of one core) over a fixed window on the title and in play with
# Z held, and peak memory (VmHWM). Usage: bench/measure.sh [BUILD_DIR] [SECONDS]
# SCREEN=1920x1080 measures on a 1080p screen, where the window opens at scale 2.
set -euo pipefail
build=${1:-build}
secs=${2:-10}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/$build/orbiline"
[ -x "$bin" ] || { echo "no game binary at $bin (build it first)" >&2; exit 1; }

work=$(mktemp -d)
cp "$bin" "$here/assets/wind.gif" "$here/assets/title.gif" "$here/assets/title2.gif" "$work/"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${SCREEN:-1024x768}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$game" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# One X client listens for the map, so the figure is not the polling of a search tool.
cc -O2 "$here/bench/mapwait.c" -o "$work/mapwait" -lX11
coproc MAPWAIT { "$work/mapwait" Orbiline; }
read -r ready <&"${MAPWAIT[0]}"
start=$(date +%s%N)
"$work/orbiline" 2>/dev/null &
game=$!
read -r mapped <&"${MAPWAIT[0]}"
echo "window mapped after: $(( (mapped - start) / 1000000 )) ms"
win=$(xdotool search --onlyvisible --name '^Orbiline$' | head -n1)

sleep 1
c0=$(cpu_ticks "$game"); sleep "$secs"; c1=$(cpu_ticks "$game")
awk -v d=$((c1 - c0)) -v t="$ticks" -v s="$secs" 'BEGIN { printf "title CPU: %.2f %% of one core\n", 100 * d / t / s }'

xdotool windowfocus "$win" 2>/dev/null || true
xdotool key --window "$win" z
sleep 1
xdotool keydown --window "$win" z
c0=$(cpu_ticks "$game"); sleep "$secs"; c1=$(cpu_ticks "$game")
xdotool keyup --window "$win" z
awk -v d=$((c1 - c0)) -v t="$ticks" -v s="$secs" 'BEGIN { printf "play CPU: %.2f %% of one core\n", 100 * d / t / s }'

echo "peak memory: $(awk '/VmHWM/ {print $2, $3}' "/proc/$game/status")"
