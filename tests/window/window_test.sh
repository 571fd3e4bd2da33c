#!/bin/bash
# Runs the game in a real window on a private X server and checks, from screenshots,
# what a player sees: the white title cover with the red cursor, then the playfield
# after Z. Closing the window must end the process at once and write nothing.
# Usage: window_test.sh ORBILINE_BINARY ASSET_DIR WM_CLOSE_BINARY
set -u
game_bin=$1
asset_dir=$2
wm_close=$3

fail() {
    echo "FAIL: $*" >&2
    [ -n "${app:-}" ] && [ -f "$app/game.log" ] && sed 's/^/  game: /' "$app/game.log" >&2
    exit 1
}

. "$(dirname "$0")/xsession.sh"
x_session 640x480x24 xdotool xwininfo import convert

# Colour of one client pixel in the last screenshot, as "r,g,b".
pixel() {
    convert "$work/shot.png" -format "%[fx:int(255*p{$((wx + $1)),$((wy + $2))}.r+0.5)],%[fx:int(255*p{$((wx + $1)),$((wy + $2))}.g+0.5)],%[fx:int(255*p{$((wx + $1)),$((wy + $2))}.b+0.5)]" info:
}
expect_pixel() {  # x y r,g,b what
    local got
    got=$(pixel "$1" "$2")
    [ "$got" = "$3" ] || fail "$4: client pixel ($1, $2) is $got, expected $3"
}
# Number of pixels in a client box darker than mid-grey.
dark_pixels() {  # x y w h
    convert "$work/shot.png" -crop "$3x$4+$((wx + $1))+$((wy + $2))" +repage -colorspace Gray \
        -threshold 50% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}
screenshot() { import -window root "$work/shot.png" || fail "screenshot failed"; }

# Starts the game from a fresh folder holding only the program and its pictures.
start_game() {
    app="$work/app-$1"
    mkdir -p "$app"
    cp "$game_bin" "$app/orbiline"
    cp "$asset_dir"/wind.gif "$asset_dir"/title.gif "$asset_dir"/title2.gif "$app/"
    [ -n "${with_sounds:-}" ] && cp "$asset_dir"/*.wav "$app/"
    (cd "$app" && exec ./orbiline >"$app/game.log" 2>&1) &
    game_pid=$!
    x_wait_window
    # No window manager: the window's absolute position is its client's.
    local info
    info=$(xwininfo -id "$win")
    wx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    local ww wh
    ww=$(awk '/^  Width:/ {print $2}' <<<"$info")
    wh=$(awk '/^  Height:/ {print $2}' <<<"$info")
    [ "$ww" = 292 ] && [ "$wh" = 366 ] || fail "client area is ${ww}x${wh}, expected 292x366"
    # Wait for the first presented frame: the cover's white at the top-left.
    for _ in $(seq 50); do
        screenshot
        [ "$(pixel 2 2)" = "255,255,255" ] && return
        sleep 0.1
    done
    fail "the title cover never appeared"
}

# Waits up to 2 s for the game to end after `cause` and expects a clean end: status 0, no Dat.dat.
expect_prompt_end() {  # what cause
    local status=
    for _ in $(seq 20); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"
            status=$?
            break
        fi
        sleep 0.1
    done
    [ -n "$status" ] || fail "$1: the game was still running 2 s after $2"
    game_pid=
    [ "$status" = 0 ] || fail "$1: the game ended with status $status after $2"
    [ -e "$app/Dat.dat" ] && fail "$1: $2 wrote Dat.dat"
    return 0
}

# Closes the window like a window manager's close button and expects a prompt, clean end.
close_and_expect_end() {
    "$wm_close" "$win" || fail "could not send the close request"
    expect_prompt_end "$1" "the window was closed"
}

# Sends a termination signal and expects the same prompt end as a close.
signal_and_expect_end() {  # SIGNAL what
    kill -s "$1" "$game_pid" || fail "$2: could not send $1"
    expect_prompt_end "$2" "$1"
}

# 1. The title as it opens, then closed on the title.
start_game title
expect_pixel 61 251 255,0,0 "cursor centre"
expect_pixel 56 251 255,0,0 "cursor left edge"
expect_pixel 54 251 255,255,255 "left of the cursor"
for xy in "2 2" "289 2" "2 363" "289 363" "250 330" "150 320"; do
    expect_pixel $xy 255,255,255 "title cover"
done
dark=$(dark_pixels 70 240 160 64)
[ "$dark" -gt 200 ] || fail "the menu items show only $dark dark pixels: no text drawn?"
close_and_expect_end "on the title"

# 2. Down moves the cursor to the second item; Z, even with Shift held, starts play: the
#    cover goes, the playfield and side frames show. Then closed during play.
start_game play
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key Down
for _ in $(seq 30); do
    screenshot
    [ "$(pixel 61 291)" = "255,0,0" ] && break
    sleep 0.1
done
expect_pixel 61 291 255,0,0 "cursor after Down"
expect_pixel 61 251 255,255,255 "old cursor place after Down"
xdotool key shift+z
for _ in $(seq 50); do
    screenshot
    [ "$(pixel 2 2)" != "255,255,255" ] && break
    sleep 0.1
done
expect_pixel 0 0 128,128,128 "playfield border, outer top-left"
expect_pixel 191 319 255,255,255 "playfield border, outer bottom-right"
expect_pixel 289 2 0,0,0 "window background beside the frames"
expect_pixel 197 60 128,128,128 "score frame, etched line"
expect_pixel 198 60 255,255,255 "score frame, etched line's light side"
sleep 0.5
close_and_expect_end "during play"

# 2b. Termination signals end the game like a close: on the title and during play.
start_game sigterm-title
signal_and_expect_end TERM "SIGTERM on the title"
start_game sigint-play
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key z
sleep 0.5
signal_and_expect_end INT "SIGINT during play"

# 2c. Keys of the player's choosing: fire on Space. Z no longer starts play, Space does; a
#     bad name is named on stderr and leaves its action alone; M mutes and is remembered.
mkdir -p "$XDG_CONFIG_HOME/orbiline"
printf '[keys]\nfire = Space\ndust = Banana\n' >"$XDG_CONFIG_HOME/orbiline/settings.ini"
with_sounds=1 SDL_AUDIODRIVER=dummy start_game remapped
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key z
sleep 0.5
screenshot
expect_pixel 2 2 255,255,255 "the title after Z with fire on Space"
xdotool key space
for _ in $(seq 50); do
    screenshot
    [ "$(pixel 2 2)" != "255,255,255" ] && break
    sleep 0.1
done
expect_pixel 0 0 128,128,128 "play after Space, the chosen fire key"
xdotool key m
sleep 0.3
close_and_expect_end "with remapped keys"
grep -q 'dust: no key is called "Banana"' "$app/game.log" || fail "the bad key name was not named on stderr"
grep -q 'no sound' "$app/game.log" && fail "no sound on the dummy audio driver"
grep -q '^mute=1' "$XDG_CONFIG_HOME/orbiline/settings.ini" || fail "M was not remembered"
grep -q '^fire = Space' "$XDG_CONFIG_HOME/orbiline/settings.ini" || fail "the [keys] lines were not kept"
rm -f "$XDG_CONFIG_HOME/orbiline/settings.ini"

# 3. A missing picture: a message box without a parent window (the game window is not
#    shown yet) titled as the window, a line on stderr naming the file and the folder,
#    status 1 once dismissed.
app="$work/app-missing"
mkdir -p "$app"
cp "$game_bin" "$app/orbiline"
cp "$asset_dir"/title.gif "$asset_dir"/title2.gif "$app/"
before=$(xdotool search --onlyvisible --class '' 2>/dev/null | sort)
(cd "$app" && exec ./orbiline >"$app/game.log" 2>&1) &
game_pid=$!
box=
for _ in $(seq 100); do
    box=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --class '' 2>/dev/null | sort) | head -n1)
    [ -n "$box" ] && grep -q "wind.gif" "$app/game.log" && break
    kill -0 "$game_pid" 2>/dev/null || fail "missing picture: the game ended without waiting for its message box"
    sleep 0.1
done
[ -n "$box" ] || fail "missing picture: no message box appeared"
[ -z "$(xdotool search --name '^Orbiline$' 2>/dev/null)" ] || fail "missing picture: the game window was shown"
grep -q "wind.gif.*$app" "$app/game.log" || fail "missing picture: stderr does not name wind.gif and $app"
xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
xdotool key Return
status=
for _ in $(seq 20); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        wait "$game_pid"
        status=$?
        break
    fi
    sleep 0.1
done
[ -n "$status" ] || fail "missing picture: still running 2 s after the message box was dismissed"
game_pid=
[ "$status" = 1 ] || fail "missing picture: exit status $status, expected 1"

# 4. The same message box, ended by SIGHUP while it is shown.
app="$work/app-missing-hup"
mkdir -p "$app"
cp "$game_bin" "$app/orbiline"
before=$(xdotool search --onlyvisible --class '' 2>/dev/null | sort)
(cd "$app" && exec ./orbiline >"$app/game.log" 2>&1) &
game_pid=$!
box=
for _ in $(seq 100); do
    box=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --class '' 2>/dev/null | sort) | head -n1)
    [ -n "$box" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "SIGHUP: the game ended without waiting for its message box"
    sleep 0.1
done
[ -n "$box" ] || fail "SIGHUP: no message box appeared"
signal_and_expect_end HUP "SIGHUP while a message box is shown"

echo "PASS"
