#!/bin/bash
# Games played in the real window (xdotool under a private X server) and recorded:
# an endless game to game over replays through every check to the same Dat.dat; one
# closed at its game-over box ends at once and replays to that close; one closed mid-game
# replays without error; --watch shows the replay tool's frames, and a signal at a watched
# box ends the watch at once.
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



# Waits (up to a minute) for a box, keeps its picture as $work/boxN.png; sets boxes.
boxes=0
last_count=none
wait_box() {
    for _ in $(seq 600); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            echo "the program ended with status $? before a box" >&2
            return 1
        fi
        if box_up; then
            boxes=$((boxes + 1))
            cp "$work/box.png" "$work/box$boxes.png"
            return 0
        fi
        sleep 0.1
    done
    echo "no box; the last picture had $last_count title-bar pixels" >&2
    return 1
}

answer_boxes() {  # N: each box seen is dismissed with Enter
    local i
    for i in $(seq "$1"); do
        wait_box || fail "message box $i of $1 never appeared"
        xdotool key Return
        sleep 0.5
    done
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
start_game "$save" "$work/over.demo"
xdotool keydown Left; sleep 0.4; xdotool keyup Left
xdotool keydown z; sleep 0.8; xdotool keyup z
xdotool keydown Right; xdotool keydown Up; sleep 0.3; xdotool keyup Up; xdotool keyup Right
xdotool key x
sleep 0.3
xdotool key c
xdotool keydown z; sleep 1; xdotool keyup z
# Game over brings its two message boxes, drawn in the window over the last frame; each is
# captured and answered with Enter.
answer_boxes 2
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

# 2. The window closed while the first box of a game over is up: the game ends at once,
#    saves nothing, and its recording replays to the same close.
cp "$save/Dat.dat" "$work/dat.before"
start_game "$save" "$work/atbox.demo"
wait_box || fail "close at the box: no message box appeared"
"$wm_close" "$win" || fail "could not close the window"
wait_end 2 "close at the box"
[ "$status" = 0 ] || fail "closed at the box: status $status"
cmp -s "$save/Dat.dat" "$work/dat.before" || fail "closed at the box, yet the scores were saved: $(cat -v "$save/Dat.dat")"
grep -q '^# end: window closed' "$work/atbox.demo" || fail "the recording does not end in the close: $(tail -n3 "$work/atbox.demo")"
out=$("$replay_bin" --check "$work/atbox.demo" 2>&1) || fail "the close at the box does not replay: $out"
grep -Eq 'window closed, score [0-9]+, ([0-9]+) of \1 checks passed$' <<<"$out" || fail "replayed: $out"

# 3. The window destroyed by another client (xdotool windowclose) mid-play: a close, not an
#    X error; the recording is finished and kept.
rm -f "$save/last.demo"
start_game "$save" "$work/destroyed.demo"
sleep 1
xdotool windowclose "$win" 2>/dev/null
wait_end 3 "window destroyed"
[ "$status" = 0 ] || fail "the destroyed window ended the game with status $status: $(cat "$work/game.log")"
grep -q '^# end: window closed' "$work/destroyed.demo" || fail "the destroyed window's recording: $(tail -n2 "$work/destroyed.demo")"
[ -s "$save/last.demo" ] || fail "no last.demo after the window was destroyed"
[ -z "$(find "$save" -name '*.part*')" ] || fail "left behind: $(find "$save" -name '*.part*')"

# 4. A game closed mid-play replays without error up to its close.
start_game "$save" "$work/closed.demo"
xdotool keydown Right; sleep 0.5; xdotool keyup Right
xdotool keydown z; sleep 1.5; xdotool keyup z
"$wm_close" "$win" || fail "could not close the window"
wait_end 5 "close"
grep -q '^# end: window closed' "$work/closed.demo" || fail "the closed game's recording has no end line"
pictures "$work/r2"
"$replay_bin" --folder "$work/r2" "$work/closed.demo" >/dev/null 2>"$work/r2.err" ||
    fail "the closed game does not replay (status $?): $(cat "$work/r2.err")"

# 5. Watched up to frame 50 (a frame limit added to the recording): the window's last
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
# Esc, pressed through the server to the focused window and let go only once the watch has
# ended: sent to the window itself, the release would meet a window already gone (xdotool
# then fails with BadWindow before letting go), and a key left down reaches the next
# watch's window as a fresh Esc when it gets the focus.
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool keydown Escape
wait_end 5 "Esc while watching"
xdotool keyup Escape
[ "$status" = 0 ] || fail "watching ended with status $status: $(cat "$work/watch.log")"
[ "$(cat "$save"/* | md5sum)" = "$sum_before" ] || fail "watching changed the player's files"

# 6. A game over watched: its first box comes up in the window; a SIGTERM there ends the
#    watch at once, and its scratch folder goes with it.
mkdir -p "$work/tmp"
TMPDIR="$work/tmp" "$game_bin" --save-dir "$save" --scale 1 --watch "$(dirname "$0")/../demos/endings_gameover.demo" \
    >"$work/watch2.log" 2>&1 &
game_pid=$!
x_wait_window '^Orbiline: endings_gameover\.demo$'
wait_box || fail "watching the game over: no message box appeared: $(cat "$work/watch2.log")"
kill -TERM "$game_pid"
wait_end 2 "SIGTERM at a watched box"
[ "$status" = 0 ] || fail "SIGTERM at a watched box: status $status: $(cat "$work/watch2.log")"
[ -z "$(ls -A "$work/tmp")" ] || fail "the watch left $(ls -A "$work/tmp")"
[ "$(cat "$save"/* | md5sum)" = "$sum_before" ] || fail "watching changed the player's files"

# 7. A recording of another format is refused with a message, before any window.
sed 's/^recording 1 /recording 99 /' "$work/closed.demo" >"$work/other.demo"
"$game_bin" --watch "$work/other.demo" >/dev/null 2>"$work/other.err"
status=$?
[ "$status" = 2 ] && grep -q "format 99" "$work/other.err" || fail "another format: status $status, $(cat "$work/other.err")"
echo "PASS"
