# Sourced by the tests that run the game in a real window: a private X server and a scratch
# folder, both gone when the test ends. The sourcing script defines fail() first.
#
#   x_session WxHxD [TOOL...]   checks that Xvfb and the TOOLs are there, makes $work, starts
#                               Xvfb and exports DISPLAY; the game started later goes in
#                               $game_pid, which is killed at exit too.
#   x_window_manager            starts openbox and waits until it has taken the screen (a game
#                               mapped before the window manager runs is managed late, or not
#                               at all).
#   x_wait_window [PATTERN]     waits for a window; sets win.
#   wait_end SECONDS WHAT       waits for $game_pid to end; sets status.
#   box_up                      whether the game's message box shows in $win (its picture
#                               kept as $work/box.png, the blue pixels counted in last_count).

x_session_end() {
    [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

x_session() {
    local screen=$1 tool
    shift
    for tool in Xvfb "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh installs it)"
    done
    # In the sanitizer build: memory errors still abort the game, but the leak check at exit
    # is left to the unit tests; SDL unloads the X and D-Bus libraries on quit, and their
    # leftovers can then be neither attributed nor suppressed.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    work=$(mktemp -d)
    # The player's remembered window settings stay out of the test, and the test out of them.
    export XDG_CONFIG_HOME="$work/config"
    xvfb_pid=
    game_pid=
    wm_pid=
    trap x_session_end EXIT
    # A free display number, chosen by the server itself. -noreset: by default the server
    # resets whenever its last client leaves (a game ended, an xdotool call done), and a game
    # connecting during that reset is turned away and finds no display.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not report its display"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Waits up to 15 s for a window whose name matches PATTERN (default: the game's, "Orbiline")
# while $game_pid lives; sets win.
x_wait_window() {  # [PATTERN]
    local pattern=${1:-^Orbiline\$}
    win=
    for _ in $(seq 150); do
        win=$(xdotool search --name "$pattern" 2>/dev/null | head -n1)
        [ -n "$win" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its window \"$pattern\" appeared"
        sleep 0.1
    done
    fail "no window \"$pattern\" appeared"
}

x_window_manager() {
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(cat "$work/openbox.log")"
        sleep 0.1
    done
    fail "openbox did not take the screen"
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

# The game's message box is up in the window: its title bar's blue fills a strip of it.
box_up() {
    # A capture of a window that goes away meanwhile may never return.
    timeout 10 import -window "$win" "$work/box.png" 2>/dev/null || return 1
    local n
    n=$(convert "$work/box.png" -fill black +opaque "rgb(10,36,106)" -fill white -opaque "rgb(10,36,106)" \
        -format "%[fx:int(mean*w*h+0.5)]" info: 2>/dev/null)
    last_count=${n:-none}
    [ "${n:-0}" -gt 1000 ]
}
