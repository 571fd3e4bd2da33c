#!/bin/bash
# Nothing of the game outlives it: a signal while the start-up error box is up (SDL's box of
# the system's own, drawn by a child process) takes the box and its process along; a window
# destroyed by another client in play is a close, every time: the game ends at once and
# keeps last.demo, which replays to that close.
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
x_session 640x480x24 xdotool xwininfo pgrep openbox xprop

# Top-level windows named Orbiline. xwininfo, not xdotool: xdotool's search never lists the
# start-up box (a window without WM_CLASS), though it names it when given its id.
game_windows() {
    xwininfo -root -children 2>/dev/null | grep -c '"Orbiline"'
}
# A process that is gone or only waits to be reaped.
ended() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    [[ $state == Z* ]]
}

# 1. A picture missing: the start-up error box comes up in a child process; SIGTERM ends the
#    game, the box and its process, each of several tries.
mkdir -p "$work/broken"
cp "$asset_dir"/title.gif "$asset_dir"/title2.gif "$work/broken/"
cp "$game_bin" "$work/broken/orbiline"
for try in 1 2 3; do
    (cd "$work/broken" && exec ./orbiline --save-dir "$work/broken" >"$work/broken$try.log" 2>&1) &
    game_pid=$!
    children=
    for _ in $(seq 150); do
        [ "$(game_windows)" = 1 ] && children=$(pgrep -P "$game_pid") && break
        kill -0 "$game_pid" 2>/dev/null || fail "try $try: the game ended without its start-up box: $(cat "$work/broken$try.log")"
        sleep 0.1
    done
    [ -n "$children" ] || fail "try $try: no start-up box in a process of its own appeared"
    grep -q 'wind.gif' "$work/broken$try.log" || fail "try $try: the missing picture is not named: $(cat "$work/broken$try.log")"
    kill -TERM "$game_pid"
    wait_end 2 "SIGTERM at the start-up box (try $try)"
    for _ in $(seq 20); do
        alive=
        for pid in $children; do ended "$pid" || alive="$alive $pid"; done
        [ -z "$alive" ] && [ "$(game_windows)" = 0 ] && break
        sleep 0.1
    done
    if [ -n "$alive" ]; then
        what=$(ps -o pid,stat,args -p "${alive# }" | tail -n +2)
        kill -KILL $alive 2>/dev/null
        fail "try $try: the box's process outlived the game:$alive ($what)"
    fi
    [ "$(game_windows)" = 0 ] || fail "try $try: the start-up box is still on the screen"
done

# 2. The window destroyed by another client in play, several times over (it ended only now
#    and then before), under a window manager as players have one: without it the hang did
#    not come here, with openbox it came by the second try.
x_window_manager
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
