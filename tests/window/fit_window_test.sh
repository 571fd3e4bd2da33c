#!/bin/bash
# Fullscreen on a private 1920 x 1080 X server with a window manager (openbox, as players
# have one): by default the picture is twice the game's size with wide black borders; with
# [window] fit=sharp it fills the height, 861 x 1080, centred. In play the sharp picture
# follows the game (the field changes, P shows PAUSE over it).
# Usage: fit_window_test.sh ORBILINE_BINARY ASSET_DIR   (FIT_SHOTS=DIR keeps the screenshots)
set -u
game_bin=$1
asset_dir=$2

fail() {
    echo "FAIL: $*" >&2
    [ -f "${app:-}/game.log" ] && sed 's/^/  game: /' "$app/game.log" >&2
    exit 1
}
. "$(dirname "$0")/xsession.sh"
x_session 1920x1080x24 xdotool import convert openbox xprop
x_window_manager

app="$work/app"
mkdir -p "$app" "$XDG_CONFIG_HOME/orbiline"
cp "$game_bin" "$app/orbiline"
cp "$asset_dir"/wind.gif "$asset_dir"/title.gif "$asset_dir"/title2.gif "$app/"

start_game() {
    (cd "$app" && exec ./orbiline --fullscreen >"$app/game.log" 2>&1) &
    game_pid=$!
    x_wait_window
}
stop_game() {
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=
}
shot() {  # NAME
    import -window root "$work/shot.png" || fail "screenshot failed"
    [ -n "${FIT_SHOTS:-}" ] && cp "$work/shot.png" "$FIT_SHOTS/$1.png"
    return 0
}
# The colour at x,y of the last screenshot: "R,G,B".
pixel() {
    convert "$work/shot.png" -crop "1x1+$1+$2" -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:
}
# Screenshots (as NAME) until each "x,y=colour" (colour: white or black) holds; the window
# manager takes its time to make the window fullscreen on a busy machine. Fails after 15 s.
await_pixels() {  # NAME WHAT x,y=colour...
    local name=$1 what=$2 spec x y want got miss
    shift 2
    for _ in $(seq 60); do
        shot "$name"
        miss=
        for spec in "$@"; do
            IFS=',=' read -r x y want <<<"$spec"
            got=$(pixel "$x" "$y")
            case $want in
                white) [ "$got" = "255,255,255" ] ;;
                black) [ "$got" = "0,0,0" ] ;;
            esac || { miss="at $x,$y $got, expected $want"; break; }
        done
        [ -z "$miss" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "$what: the game ended"
        sleep 0.25
    done
    fail "$what: $miss"
}
# Non-black pixels in a rectangle of the last screenshot: x y w h.
lit_pixels() {
    convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fill white +opaque black \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The default: twice the game's size (584 x 732 at 668,174), black around it. The title's
# white cover reaches every edge of the picture.
start_game
await_pixels whole-title "whole fit" 667,540=black 668,540=white 1251,540=white 1252,540=black \
    960,173=black 960,174=white 960,905=white 960,906=black
stop_game

# The sharp fit: 861 x 1080 at 529,0.
printf '[window]\nfit=sharp\n' >"$XDG_CONFIG_HOME/orbiline/settings.ini"
start_game
await_pixels sharp-title "sharp fit" 528,540=black 529,540=white 1389,540=white 1390,540=black \
    960,0=white 960,1079=white 529,0=white 1389,1079=white
grep -q settings "$app/game.log" && fail "the settings were refused: $(cat "$app/game.log")"

# Play: the field (image 2,2 to 190,318, on the screen about 535,6 to 560,938) shows the stars
# and the ship; the borders stay black.
xdotool key z
sleep 2
shot sharp-play
kill -0 "$game_pid" 2>/dev/null || fail "the game ended in play"
field=$(lit_pixels 540 20 500 900)
[ "$field" -gt 50 ] || fail "the field shows nothing in play: $field lit pixels"
[ "$(lit_pixels 0 0 528 1080)" = 0 ] || fail "the left border is not black in play"
[ "$(lit_pixels 1390 0 530 1080)" = 0 ] || fail "the right border is not black in play"
xdotool key p
sleep 0.7
shot sharp-pause
paused_white=$(convert "$work/shot.png" -crop "400x150+560+400" +repage -fill black +opaque white \
    -fill white -opaque white -format "%[fx:int(mean*w*h+0.5)]" info:)
[ "$paused_white" -gt 1000 ] || fail "no PAUSE caption over the sharp field: $paused_white white pixels"
[ "$(lit_pixels 0 0 528 1080)" = 0 ] || fail "the left border is not black while paused"
echo "PASS"
