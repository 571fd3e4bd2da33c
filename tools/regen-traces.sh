#!/bin/sh
# Rewrites the expected traces of the demos in tests/demos from the current game.
#
#   tools/regen-traces.sh [-b BUILD_DIR] [NAME...]     every demo with an expected trace, or the NAMEs
#   tools/regen-traces.sh [-b BUILD_DIR] --new NAME     first whole trace (NAME.trace.jsonl) for NAME.demo
#   tools/regen-traces.sh [-b BUILD_DIR] --new-pins NAME first block checksums (NAME.trace.pins) for NAME.demo
#
# BUILD_DIR defaults to build-replay; orbiline-replay is built there first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-replay"
new=""
kind=""
while [ $# -gt 0 ]; do
    case "$1" in
        -b) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
        --new) new="$2"; kind=jsonl; shift 2 ;;
        --new-pins) new="$2"; kind=pins; shift 2 ;;
        -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
        -*) echo "regen-traces: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target orbiline-replay >/dev/null

demos="$root/tests/demos"
regen() {  # NAME EXPECTED_FILE
    cmake -DMODE=regen -DREPLAY="$build/orbiline-replay" -DDEMO="$demos/$1.demo" -DEXPECTED="$2" \
          -DPINS_TOOL="$root/tools/trace_pins.py" -DASSETS="$root/assets" -DWORK="$build/regen-traces/$1" -P "$demos/run_demo.cmake"
}

if [ -n "$new" ]; then
    [ -f "$demos/$new.demo" ] || { echo "regen-traces: no $demos/$new.demo" >&2; exit 2; }
    regen "$new" "$demos/$new.trace.$kind"
    exit 0
fi

explicit=1
if [ $# -eq 0 ]; then
    explicit=0
    set -- $(cd "$demos" && ls *.demo | sed 's/\.demo$//')
fi
for name in "$@"; do
    if [ -f "$demos/$name.trace.jsonl" ]; then
        regen "$name" "$demos/$name.trace.jsonl"
    elif [ -f "$demos/$name.trace.pins" ]; then
        regen "$name" "$demos/$name.trace.pins"
    elif [ $explicit -eq 1 ]; then
        echo "regen-traces: $name has no expected trace yet (use --new or --new-pins)" >&2
        exit 2
    fi
done
