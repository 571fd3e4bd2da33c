#!/bin/bash
# The board's Debian package and systemd unit.
# Usage: package_test.sh deb BUILD_DIR    made by cpack, lintian without errors, its files and Depends
#        package_test.sh unit BUILD_DIR   systemd-analyze verify passes on the unit
#        package_test.sh man BUILD_DIR    every option of --help is in the man page
set -u
mode=$1
build=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $mode in
deb)
    rm -f "$build"/orbiline-board_*_*.deb
    (cd "$build" && cpack --config CPackBoardConfig.cmake) || fail "cpack failed"
    pkg=$(ls "$build"/orbiline-board_*_*.deb | head -n1)
    [ -n "$pkg" ] || fail "no package"
    out=$(lintian --tag-display-limit 0 "$pkg" 2>&1 | grep -v 'running with root privileges')
    echo "$out"
    grep -q '^E:' <<<"$out" && fail "lintian reports errors"
    dpkg-deb -x "$pkg" "$work" || fail "cannot unpack $pkg"
    for f in usr/games/orbiline-board usr/share/man/man6/orbiline-board.6.gz \
             usr/games/orbiline-verify usr/share/man/man6/orbiline-verify.6.gz \
             usr/lib/systemd/system/orbiline-board.service \
             usr/share/doc/orbiline-board/copyright usr/share/doc/orbiline-board/changelog.gz; do
        [ -f "$work/$f" ] || fail "the package lacks /$f"
    done
    # The game's files stay in the game's package.
    [ -e "$work/usr/games/orbiline" ] && fail "the board's package holds the game"
    dpkg-deb -f "$pkg" Depends | grep -q 'orbiline (= ' || fail "Depends lacks the game (its verifier)"
    dpkg-deb -f "$pkg" Depends | grep -q 'libpq5' || fail "Depends lacks libpq"
    "$work/usr/games/orbiline-board" --version >/dev/null || fail "the packaged program does not run"
    ;;
unit)
    mkdir -p "$work/man/man6"
    cp "$build/packaging/board/orbiline-board.6" "$work/man/man6/"
    # The unit as installed, its program where the build has it.
    sed "s|/usr/games/orbiline-board|$build/orbiline-board|" "$src/packaging/orbiline-board.service" \
        >"$work/orbiline-board.service"
    for key in DynamicUser=yes StateDirectory=orbiline-board ProtectSystem=strict NoNewPrivileges=yes; do
        grep -qx "$key" "$work/orbiline-board.service" || fail "the unit lacks $key"
    done
    MANPATH="$work/man" systemd-analyze verify "$work/orbiline-board.service" || fail "systemd-analyze verify"
    ;;
man)
    page="$build/packaging/board/orbiline-board.6"
    options=$("$build/orbiline-board" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ')
    [ -n "$options" ] || fail "no options in --help"
    plain=$(sed 's/\\-/-/g' "$page")
    for o in $options; do
        grep -qF -- "$o" <<<"$plain" || fail "$o is not in the man page"
    done
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
