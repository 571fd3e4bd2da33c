#!/bin/bash
# Checks the Debian package the build makes, as a player would get it.
# Usage: package_test.sh build BUILD_DIR         make the package (cpack)
#        package_test.sh lint BUILD_DIR          lintian errors, the desktop entry, AppStream data
#        package_test.sh man BUILD_DIR           every option of --help is in the man page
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
    x_session 640x480x24 xdotool
    dpkg-deb -x "$pkg" "$work/root" || fail "cannot unpack $pkg"
    mkdir "$work/home"
    # As installed: no options, a fresh HOME, started from elsewhere.
    (cd / && exec env -u XDG_DATA_HOME -u SDL_VIDEODRIVER HOME="$work/home" "$work/root/usr/games/orbiline" \
        >"$work/game.log" 2>&1) &
    game_pid=$!
    x_wait_window
    sleep 0.5
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    # Windows already there (the server's own) are never touched: focusing one would pause the game.
    before=" $(xdotool search --onlyvisible --name '' 2>/dev/null | tr '\n' ' ') "
    xdotool key z
    # Left alone, the ship is shot down; each message box of the game over is dismissed.
    status=
    for _ in $(seq 1800); do
        if ! kill -0 "$game_pid" 2>/dev/null; then
            wait "$game_pid"; status=$?; game_pid=; break
        fi
        for box in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            [[ "$before" == *" $box "* ]] && continue
            xdotool windowfocus "$box" key Return 2>/dev/null
        done
        sleep 0.1
    done
    [ -n "$status" ] || fail "no game over within 3 minutes"
    [ "$status" = 0 ] || fail "the game ended with status $status"
    dat="$work/home/.local/share/orbiline/Dat.dat"
    [ -f "$dat" ] || fail "no $dat after the game over: $(find "$work/home" "$work/root/usr" -name 'Dat.dat*')"
    grep -Eq '^-?[0-9]+,0,0'$'\r''$' "$dat" || fail "Dat.dat holds \"$(cat -A "$dat")\""
    [ -z "$(find "$work/root" -name 'Dat.dat*')" ] || fail "the game wrote into its installed folders"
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
