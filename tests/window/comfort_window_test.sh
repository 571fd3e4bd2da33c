#!/bin/bash
# On a private 1920 x 1080 X server: the window opens at twice the size, centred, the start
# hint under the title's menu; --scale asks for another size, clamped to what fits; P in play
# shows the dimmed PAUSE picture, and P again the whole window as it was.
# Usage: comfort_window_test.sh ORBILINE_BINARY ASSET_DIR
set -u
game_bin=$1
asset_dir=$2

fail() {
    echo "FAIL: $*" >&2
    [ -f "${app:-}/game.log" ] && sed 's/^/  game: /' "$app/game.log" >&2
    exit 1
}
. "$(dirname "$0")/xsession.sh"
x_session 1920x1080x24 xdotool xwininfo import convert

app="$work/app"
mkdir -p "$app"
cp "$game_bin" "$app/orbiline"
cp "$asset_dir"/wind.gif "$asset_dir"/title.gif "$asset_dir"/title2.gif "$app/"

# Starts the game with the given options; sets win and its geometry "x y w h".
start_game() {
    (cd "$app" && exec ./orbiline "$@" >"$app/game.log" 2>&1) &
    game_pid=$!
    x_wait_window
    sleep 0.5
    geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}')
}
stop_game() {
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=
}
# White pixels in a client rectangle of the last screenshot: x y w h.
white_pixels() {
    read -r gx gy _ _ <<<"$geometry"
    convert "$work/shot.png" -crop "$3x$4+$((gx + $1))+$((gy + $2))" +repage -fill black +opaque white \
        -fill white -opaque white -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_game
[ "$geometry" = "668 174 584 732" ] || fail "opened at $geometry, expected 584x732 centred (668 174)"
# The start hint under the menu: the title's cover is white there but for it.
import -window root "$work/shot.png" || fail "screenshot failed"
hint=$(white_pixels 40 620 504 100)
[ "$hint" -lt $((504 * 100 - 200)) ] || fail "no start hint under the title's menu: $hint of $((504 * 100)) pixels white"
stop_game
start_game --scale 1
[ "$geometry" = "814 357 292 366" ] || fail "--scale 1 opened at $geometry"
stop_game
start_game --scale 9
[ "$geometry" = "668 174 584 732" ] || fail "--scale 9 was not clamped to 2: $geometry"

xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key z
sleep 1
import -window root "$work/shot.png" || fail "screenshot failed"
before=$(white_pixels 80 280 230 80)
scores_before=$(white_pixels 400 360 170 170)  # the high-score frame
xdotool key p
sleep 0.5
import -window root "$work/shot.png" || fail "screenshot failed"
cp "$work/shot.png" "${COMFORT_SHOT:-/dev/null}" 2>/dev/null
paused=$(white_pixels 80 280 230 80)
[ "$paused" -gt $((before + 1000)) ] || fail "no PAUSE caption: $paused white pixels over the field, $before before"
[ "$(white_pixels 400 360 170 170)" -lt "$scores_before" ] || fail "the high scores are not dimmed while paused"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while paused"
# Resumed, the whole window is drawn again: nothing stays dimmed.
xdotool key p
sleep 0.5
import -window root "$work/shot.png" || fail "screenshot failed"
resumed=$(white_pixels 400 360 170 170)
[ "$resumed" = "$scores_before" ] || fail "the high scores after the pause: $resumed white pixels, $scores_before before"
echo "PASS"
