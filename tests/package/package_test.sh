#!/bin/bash
# Checks the Debian package the build makes, as a player would get it.
# Usage: package_test.sh build BUILD_DIR         make the package (cpack)
#        package_test.sh lint BUILD_DIR          lintian errors, the desktop entry, AppStream data
#        package_test.sh man BUILD_DIR           every option of --help is in the man page
#        package_test.sh replay BUILD_DIR        unpacked, orbiline-replay run as an ordinary user
#        package_test.sh run BUILD_DIR           unpacked into a scratch folder, played to game over
#                                                under Xvfb with a scratch HOME
set -u
mode=$1
build=$2
fail() { echo "FAIL: $*" >&2; [ -n "${work:-}" ] && [ -f "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2; exit 1; }

deb() {
    local d
    d=$(ls "$build"/orbiline_*_*.deb 2>/dev/null | head -n1)
    [ -n "$d" ] || fail "no package in $build (the package.build test makes it)"
    echo "$d"
}

case $mode in
build)
    rm -f "$build"/orbiline_*_*.deb
    (cd "$build" && cpack -G DEB) || fail "cpack failed"
    deb >/dev/null
    ;;
lint)
    pkg=$(deb)
    out=$(lintian --tag-display-limit 0 "$pkg" 2>&1 | grep -v 'running with root privileges')
    echo "$out"
    grep -q '^E:' <<<"$out" && fail "lintian reports errors"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$pkg" "$work" || fail "cannot unpack $pkg"
    desktop-file-validate "$work"/usr/share/applications/orbiline.desktop || fail "desktop entry"
    appstreamcli validate --no-net "$work"/usr/share/metainfo/*.metainfo.xml || fail "AppStream data"
    for size in 32 64 128 256; do
        [ -f "$work/usr/share/icons/hicolor/${size}x${size}/apps/orbiline.png" ] || fail "no ${size} px icon"
    done
    for f in usr/games/orbiline usr/games/orbiline-replay usr/share/games/orbiline/wind.gif \
             usr/share/man/man6/orbiline.6.gz usr/share/man/man6/orbiline-replay.6.gz \
             usr/share/doc/orbiline/copyright usr/share/doc/orbiline/changelog.gz; do
        [ -f "$work/$f" ] || fail "the package lacks /$f"
    done
    dpkg-deb -f "$pkg" Depends | grep -q 'fonts-ipafont-gothic' || fail "Depends lacks the font"
    dpkg-deb -f "$pkg" Depends | grep -q 'libsdl2-2.0-0' || fail "Depends lacks SDL"
    ;;
run)
    pkg=$(deb)
    . "$(dirname "$0")/../window/xsession.sh"
    x_session 640x480x24 xdotool import convert
    dpkg-deb -x "$pkg" "$work/root" || fail "cannot unpack $pkg"
    mkdir "$work/home"
    # As installed: no options, a fresh HOME, started from elsewhere.
    (cd / && exec env -u XDG_DATA_HOME -u SDL_VIDEODRIVER HOME="$work/home" "$work/root/usr/games/orbiline" \
        >"$work/game.log" 2>&1) &
    game_pid=$!
    x_wait_window
    sleep 0.5
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    xdotool key z
    # Left alone, the ship is shot down. The first box of the game over (drawn in the window,
    # its title bar blue) is answered with Enter, which saves; a SIGTERM at the second ends
    # the game at once.
    status=
    boxes=0
    for _ in $(seq 1800); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"; status=$?; game_pid=; break
        fi
        if import -window "$win" "$work/shot.png" 2>/dev/null &&
            [ "$(convert "$work/shot.png" -fill black +opaque "rgb(10,36,106)" -fill white -opaque "rgb(10,36,106)" \
                 -format "%[fx:int(mean*w*h+0.5)]" info: 2>/dev/null)" -gt 1000 ]; then
            boxes=$((boxes + 1))
            if [ "$boxes" = 1 ]; then
                xdotool key Return
                sleep 0.5
            else
                kill -TERM "$game_pid"
            fi
        fi
        sleep 0.1
    done
    [ -n "$status" ] || fail "no game over within 3 minutes"
    [ "$status" = 0 ] || fail "the game ended with status $status"
    [ "$boxes" -ge 2 ] || fail "the game ended after $boxes message boxes"
    dat="$work/home/.local/share/orbiline/Dat.dat"
    [ -f "$dat" ] || fail "no $dat after the game over: $(find "$work/home" "$work/root/usr" -name 'Dat.dat*')"
    grep -Eq '^-?[0-9]+,0,0'$'\r''$' "$dat" || fail "Dat.dat holds \"$(cat -A "$dat")\""
    [ -z "$(find "$work/root" -name 'Dat.dat*')" ] || fail "the game wrote into its installed folders"
    ;;
replay)
    # As a player would run it: an ordinary user, the package unpacked where that user cannot
    # write, a recording from the player's data folder. Nothing is written beside the program.
    pkg=$(deb)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$pkg" "$work/root" || fail "cannot unpack $pkg"
    demos=$(cd "$(dirname "$0")/../demos" && pwd)
    mkdir -p "$work/home/.local/share/orbiline" "$work/tmp"
    # As the game writes it now: with the table it started from.
    sed '2a scores 50 20 10' "$demos/recorded_gameover.demo" >"$work/home/.local/share/orbiline/best.demo"
    cp "$demos/recorded_gameover.Dat.dat" "$work/fresh.Dat.dat"
    user=nobody
    as_user() { (cd / && exec setpriv --reuid="$user" --regid=nogroup --clear-groups \
        env -u XDG_DATA_HOME HOME="$work/home" TMPDIR="$work/tmp" "$@"); }
    if [ "$(id -u)" = 0 ]; then
        chmod 755 "$work"
        chown -R "$user" "$work/home" "$work/tmp"
    else
        as_user() { (cd / && exec env -u XDG_DATA_HOME HOME="$work/home" TMPDIR="$work/tmp" "$@"); }
        chmod -R a-w "$work/root"
    fi
    before=$(find "$work/root" | sort)
    out=$(as_user "$work/root/usr/games/orbiline-replay" --check "$work/home/.local/share/orbiline/best.demo" 2>&1)
    status=$?
    echo "$out"
    [ "$status" = 0 ] || fail "orbiline-replay --check exited $status: $out"
    grep -Eq '^[^ ]*best\.demo: [0-9]+ frames, game over, score [0-9]+, ([0-9]+) of \1 checks passed$' <<<"$out" ||
        fail "orbiline-replay --check printed \"$out\""
    trace=$(as_user "$work/root/usr/games/orbiline-replay" "$work/home/.local/share/orbiline/best.demo" | wc -l)
    [ "$trace" -gt 100 ] || fail "the trace has $trace lines"
    # A folder of the player's own, without pictures, gets the recording's high scores.
    mkdir "$work/home/scores"
    cp "$work/fresh.Dat.dat" "$work/home/scores/Dat.dat"
    [ "$(id -u)" = 0 ] && chown -R "$user" "$work/home/scores"
    as_user "$work/root/usr/games/orbiline-replay" --check --folder "$work/home/scores" \
        "$work/home/.local/share/orbiline/best.demo" >/dev/null || fail "--folder without pictures"
    cmp -s "$work/fresh.Dat.dat" "$work/home/scores/Dat.dat" && fail "the game over saved nothing into --folder"
    [ "$(find "$work/root" | sort)" = "$before" ] || fail "orbiline-replay wrote beside the program"
    [ -z "$(ls -A "$work/tmp")" ] || fail "orbiline-replay left $(ls -A "$work/tmp")"
    ;;
man)
    # Every option in a program's --help is in its man page, and the version agrees.
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    for prog in orbiline orbiline-replay; do
        help=$("$build/$prog" --help) || fail "$prog --help failed"
        [ "$("$build/$prog" --version)" = "$prog $version" ] || fail "$prog --version does not say $version"
        page="$build/packaging/$prog.6"
        grep -q "Orbiline $version" "$page" || fail "$page does not name version $version"
        for opt in $(grep -oE '^  --[a-z-]+' <<<"$help"); do
            grep -qF -- "$(sed 's/-/\\-/g' <<<"$opt")" "$page" || fail "$prog: $opt is not in $page"
        done
    done
    ;;
*) fail "unknown mode $mode" ;;
esac
echo PASS
