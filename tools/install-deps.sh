#!/bin/bash
# Installs the Debian packages a job needs, if any are missing: with apt-get when run
# as root, otherwise prints the one command to run.
#
#   tools/install-deps.sh [PROFILE...]     PROFILE: play (the default), test, package, web, regen, bench, board
#
# The lists live here only; add to the profile that needs a package rather than
# installing it by hand. No name is tied to one Debian release.
set -euo pipefail

profile_packages() {
    case "$1" in
        play)
            # build, then the game: window, pictures, captions
            echo cmake g++ make pkg-config
            echo libsdl2-dev libsdl2-ttf-dev libgif-dev libpng-dev libfontconfig-dev fonts-ipafont-gothic
            # optional, found when present: the title's idle wait on the X connection
            echo libx11-dev
            # SDL's X11 message box draws with the core X fonts
            echo xfonts-base
            # optional, found when present: orbiline-replay --wav writes WAV files
            echo libsndfile1-dev
            # ranked play: HTTP to the board (libcurl, loaded only when a board is named), its JSON
            echo libcurl4-openssl-dev nlohmann-json3-dev
            # orbiline-replay --verify: the SHA-256 of a recording's key events
            echo nettle-dev
            ;;
        test)
            echo libgtest-dev libbenchmark-dev python3
            # a small board of the tests' own for the ranked client
            echo libcpp-httplib-dev
            # the real-window tests: a private X server, window control, screenshots
            echo xvfb xdotool x11-utils imagemagick python3-pil
            # a window manager for the fullscreen test, as players have one
            echo openbox
            # sanitizer and fuzzing builds
            echo clang libclang-rt-dev
            # the formatting check (C++ and the page's JavaScript; the Python tools) and the
            # static analysis
            echo clang-format black cppcheck
            ;;
        package)
            echo dpkg-dev file lintian desktop-file-utils appstream
            ;;
        bench)
            # the side-by-side measurement (vs-peer.sh): the peer game, a private X server,
            # map watching, keys and screenshots; then the profilers the notes use
            echo xsoldier xvfb x11-utils xdotool imagemagick
            echo valgrind heaptrack strace
            ;;
        web)
            # the WebAssembly build (offline, from its prebuilt system libraries); node runs
            # its replay tool in the tests; stb_image decodes the pictures there
            echo emscripten nodejs libstb-dev
            # the page's caption face, cut down (pyftsubset); the real-browser test
            echo fonttools chromium chromium-driver python3-selenium
            ;;
        board)
            # the scoreboard server: HTTP, JSON, its two databases; PostgreSQL itself and
            # the load tool for its tests and figures
            echo libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev postgresql wrk
            ;;
        regen)
            # tools/gen_sounds.sh: the committed sound effects (WAV for the window, MP3 for the page)
            echo sox lame
            ;;
        *)
            echo "install-deps: unknown profile '$1' (play, test, package, web, regen, bench, board)" >&2
            return 2
            ;;
    esac
}

[ $# -gt 0 ] || set -- play
packages=()
for profile in "$@"; do
    list=$(profile_packages "$profile") || exit 2
    read -r -a more <<<"$(echo $list)"
    packages+=("${more[@]}")
done

if ! command -v dpkg-query >/dev/null; then
    echo "install-deps: not a Debian system; make sure these are installed: ${packages[*]}" >&2
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
    echo "install-deps: missing packages. Run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
