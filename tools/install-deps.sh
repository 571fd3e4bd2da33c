#!/bin/bash
# Installs the Debian packages the build, the game and the tests need, if any are
# missing: with apt-get when run as root, otherwise prints the one command to run.
# With --regen, also the tools that regenerate the committed sounds.
# The list lives here only; add to it rather than installing by hand.
set -euo pipefail

packages=(
    # build
    cmake g++ make pkg-config
    # the game: window, pictures, captions
    libsdl2-dev libsdl2-ttf-dev libgif-dev libpng-dev libfontconfig-dev fonts-ipafont-gothic libx11-dev
    # orbiline-replay --wav
    libsndfile1-dev
    # tests and benchmarks
    libgtest-dev libbenchmark-dev python3
    # the real-window test: a private X server, window control, screenshots
    # (SDL's X11 message box draws with the core X fonts, which Xvfb only recommends)
    xvfb xfonts-base xdotool x11-utils imagemagick python3-pil
    # the Debian package and its checks
    dpkg-dev file lintian desktop-file-utils appstream
    # sanitizer and fuzzing builds
    clang libclang-rt-14-dev
)

# --regen: also what regenerates the committed assets (tools/gen_sounds.sh)
if [ "${1:-}" = --regen ]; then
    packages+=(sox)
fi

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
