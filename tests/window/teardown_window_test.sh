#!/bin/bash
# A window destroyed by another client in play is a close, every time: the game ends at once
# and keeps last.demo, which replays to that close.
# Usage: teardown_window_test.sh ORBILINE ORBILINE_REPLAY ASSET_DIR
set -u
game_bin=$1
replay_bin=$2
asset_dir=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
. "$(dirname "$0")/xsession.sh"
x_session 640x480x24 xdotool pgrep

wait_end() {  # SECONDS what -> $status
    status=
    for _ in $(seq $((10 * $1))); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            game_pid=
            return 0
        fi
        sleep 0.1
    done
    fail "$2: still running after $1 s"
}

# The window destroyed by another client in play, several times over (it ended only now
#    and then before).
mkdir -p "$work/app"
cp "$asset_dir"/wind.gif "$asset_dir"/title.gif "$asset_dir"/title2.gif "$work/app/"
cp "$game_bin" "$work/app/orbiline"
for try in 1 2 3 4 5 6; do
    save="$work/save$try"
    mkdir -p "$save"
    (cd "$work/app" && exec ./orbiline --save-dir "$save" --scale 1 >"$work/game$try.log" 2>&1) &
    game_pid=$!
    x_wait_window
    sleep 0.5
    xdotool key --window "$win" z 2>/dev/null
    sleep 0.7
    xdotool windowclose "$win" 2>/dev/null
    wait_end 3 "window destroyed in play (try $try)"
    [ "$status" = 0 ] || fail "try $try: the destroyed window ended the game with status $status: $(cat "$work/game$try.log")"
    [ -s "$save/last.demo" ] || fail "try $try: no last.demo after the window was destroyed"
    "$replay_bin" --check "$save/last.demo" >"$work/check$try.log" 2>&1 ||
        fail "try $try: last.demo does not replay: $(cat "$work/check$try.log")"
done
echo "PASS"
