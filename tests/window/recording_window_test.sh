#!/bin/bash
# Games played in the real window (xdotool under a private X server) and recorded:
# an endless game to game over replays through every check to the same Dat.dat; one
# closed mid-game replays without error; --watch shows the replay tool's frames.
# Usage: recording_window_test.sh ORBILINE ORBILINE_REPLAY ASSET_DIR WM_CLOSE
set -u
game_bin=$1
replay_bin=$2
asset_dir=$3
wm_close=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
. "$(dirname "$0")/xsession.sh"
x_session 640x480x24 xdotool xwininfo import compare convert

pictures() {  # a fresh folder holding the pictures only
    mkdir -p "$1"
    cp "$asset_dir"/wind.gif "$asset_dir"/title.gif "$asset_dir"/title2.gif "$1/"
}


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

# Starts play in endless mode (Down, then Z) in a game that keeps its scores in $1.
start_game() {  # SAVE_DIR RECORDING
    "$game_bin" --save-dir "$1" --record "$2" >"$work/game.log" 2>&1 &
    game_pid=$!
    x_wait_window '^Orbiline$'
    sleep 0.5
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    xdotool key Down
    xdotool key z
}

# 1. An endless game on the table 50,20,10: moves, fire held and released, the dust shot,
#    the shield; then nobody dodges until game over.
save="$work/save"
mkdir -p "$save"
printf '50,20,10\r\n' >"$save/Dat.dat"
before=$(xdotool search --name '' 2>/dev/null | sort)
start_game "$save" "$work/over.demo"
xdotool keydown Left; sleep 0.4; xdotool keyup Left
xdotool keydown z; sleep 0.8; xdotool keyup z
xdotool keydown Right; xdotool keydown Up; sleep 0.3; xdotool keyup Up; xdotool keyup Right
xdotool key x
sleep 0.3
xdotool key c
xdotool keydown z; sleep 1; xdotool keyup z
# Game over brings message boxes: only windows that did not exist before are answered
# (focusing another window would pause the game).
for _ in $(seq 600); do
    kill -0 "$game_pid" 2>/dev/null || break
    for box in $(comm -13 <(echo "$before") <(xdotool search --name '' 2>/dev/null | sort)); do
        [ "$box" = "$win" ] && continue
        xdotool windowfocus "$box" 2>/dev/null && xdotool key --window "$box" Return 2>/dev/null
    done
    sleep 0.1
done
wait_end 5 "game over"
[ "$status" = 0 ] || fail "the game ended with status $status: $(cat "$work/game.log")"
grep -q '^# end: game over' "$work/over.demo" || fail "the recording does not end in game over: $(tail -n3 "$work/over.demo")"
frames=$(sed -n 's/^# end: game over at frame \([0-9]*\).*/\1/p' "$work/over.demo")
echo "game over at frame $frames"
# Replayed in a folder with no Dat.dat: the recording brings its table.
pictures "$work/r1"
"$replay_bin" --folder "$work/r1" "$work/over.demo" >"$work/over.trace" 2>"$work/r1.err" ||
    fail "the game-over recording does not replay (status $?): $(cat "$work/r1.err")"
cmp -s "$save/Dat.dat" "$work/r1/Dat.dat" ||
    fail "the replay saved $(cat -v "$work/r1/Dat.dat"), the window $(cat -v "$save/Dat.dat")"
[ -s "$save/last.demo" ] || fail "no last.demo kept"

# 2. A game closed mid-play replays without error up to its close.
start_game "$save" "$work/closed.demo"
xdotool keydown Right; sleep 0.5; xdotool keyup Right
xdotool keydown z; sleep 1.5; xdotool keyup z
"$wm_close" "$win" || fail "could not close the window"
wait_end 5 "close"
grep -q '^# end: window closed' "$work/closed.demo" || fail "the closed game's recording has no end line"
pictures "$work/r2"
"$replay_bin" --folder "$work/r2" "$work/closed.demo" >/dev/null 2>"$work/r2.err" ||
    fail "the closed game does not replay (status $?): $(cat "$work/r2.err")"

# 3. Watched up to frame 50 (a frame limit added to the recording): the window's last
#    picture is the replay tool's 000050.png, pixel for pixel; the player's files stay.
cp "$work/closed.demo" "$work/watch.demo"
echo "frames 50" >>"$work/watch.demo"
pictures "$work/r3"
"$replay_bin" --folder "$work/r3" --png "$work/png" --png-every 50 "$work/watch.demo" >/dev/null ||
    fail "the replay tool could not draw frame 50"
sum_before=$(cat "$save"/* | md5sum)
"$game_bin" --save-dir "$save" --scale 1 --watch "$work/watch.demo" >"$work/watch.log" 2>&1 &
game_pid=$!
x_wait_window '^Orbiline: watch\.demo \(end\)$'
sleep 0.3
info=$(xwininfo -id "$win")
wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
import -window root "$work/shot.png" || fail "screenshot failed"
convert "$work/shot.png" -crop "292x366+$wx+$wy" +repage "$work/watched.png"
differ=$(compare -metric AE "$work/watched.png" "$work/png/000050.png" null: 2>&1)
[ "$differ" = 0 ] || fail "the watched frame 50 differs from the replay's in $differ pixels"
xdotool key --window "$win" Escape
wait_end 5 "Esc while watching"
[ "$status" = 0 ] || fail "watching ended with status $status: $(cat "$work/watch.log")"
[ "$(cat "$save"/* | md5sum)" = "$sum_before" ] || fail "watching changed the player's files"

# 4. A recording of another format is refused with a message, before any window.
sed 's/^recording 1 /recording 99 /' "$work/closed.demo" >"$work/other.demo"
"$game_bin" --watch "$work/other.demo" >/dev/null 2>"$work/other.err"
status=$?
[ "$status" = 2 ] && grep -q "format 99" "$work/other.err" || fail "another format: status $status, $(cat "$work/other.err")"
echo "PASS"
