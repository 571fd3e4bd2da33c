#!/bin/bash
# The longest frame of a ranked game against an unranked one, in the window, in one run:
# both played to game over under a private X server, the ranked one against a real
# orbiline-board on the loopback address. A frame is the time from one frame's 30 ms sleep
# to the next, on the game's main thread (strace's time stamps; the same overhead for both).
# Usage: bench/ranked_frames.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy
"$build/orbiline-board" --db "$work/board.sqlite" --listen 127.0.0.1:0 --workers 1 --scratch "$work" \
    >"$work/board.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q listening "$work/board.log" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on \(127\.0\.0\.1:[0-9]*\).*/http:\/\/\1/p' "$work/board.log" | head -n1)

play() {  # NAME ARGS...: an endless game to its end, its frames' lengths in $work/NAME.ms
    local name=$1
    shift
    mkdir -p "$work/$name"
    strace -f -tt -e trace=nanosleep,clock_nanosleep -o "$work/$name.strace" \
        "$build/orbiline" --save-dir "$work/$name" --language en "$@" >"$work/$name.log" 2>&1 &
    local pid=$!
    local win=
    for _ in $(seq 150); do
        win=$(xdotool search --name '^Orbiline$' 2>/dev/null | head -n1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    sleep 0.5
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    [ "$name" = ranked ] || xdotool key Down
    xdotool key z
    # Game over comes by itself; its two boxes are answered until the game ends.
    for _ in $(seq 180); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
        xdotool key Return 2>/dev/null || true
    done
    wait "$pid" || true
    # The game's main thread: the one that sleeps the frames' 30 ms.
    local main
    main=$(grep 'tv_nsec=30000000' "$work/$name.strace" | awk '{print $1}' | sort | uniq -c | sort -rn |
        awk 'NR == 1 {print $2}')
    # The main thread's 30 ms sleeps: their start times, in ms, then the gaps between them.
    awk -v main="$main" '$1 == main && /tv_nsec=30000000/ {
            split($2, t, ":"); ms = (t[1] * 3600 + t[2] * 60 + t[3]) * 1000
            if (last) print ms - last; last = ms }' "$work/$name.strace" | sort -n >"$work/$name.ms"
    local n max p99 median
    n=$(wc -l <"$work/$name.ms")
    median=$(awk -v n="$n" 'NR == int(n / 2) + 1' "$work/$name.ms")
    p99=$(awk -v n="$n" 'NR == int(n * 0.99) + 1' "$work/$name.ms")
    max=$(tail -n1 "$work/$name.ms")
    printf '%-9s %6d frames  median %6.1f ms  p99 %6.1f ms  longest %6.1f ms\n' "$name" "$n" "$median" "$p99" "$max"
}

play unranked
play ranked --board "$url" --name Bench --mode endless
grep -h "board's game" "$work/ranked.log" || echo "(the ranked game got no verdict: $(cat "$work/ranked.log"))"
