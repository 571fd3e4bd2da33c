#!/usr/bin/env bash
# Verifications per second per core for a typical ranked game (about 10,000 frames), and the
# replay's own speed on that game. CPU time (user + sys) of every run.
#   bench/verify.sh [BUILD_DIR] [RUNS]      (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
# BEFORE=PATH also times another orbiline-replay (an older build) on the unranked twin game.
set -euo pipefail
build=${1:-build-release}
runs=${2:-20}
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here/$build"
for p in orbiline-replay orbiline-verify bench/orbiline_make_ranked; do
    [ -x "$p" ] || { echo "verify.sh: no $build/$p (build it with -DORBILINE_TESTS=ON -DORBILINE_BENCH=ON)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed=5eed5eed5eed5eed

# The game: the tests' shot-dodging player in endless mode, giving up at frame 9000 (back at the start, it is shot down).
bench/orbiline_make_ranked "$seed" endless 9000 "$work/ranked.demo" >/dev/null
bench/orbiline_make_ranked --unranked "$seed" endless 9000 "$work/unranked.demo" >/dev/null
printf "0 down Z\n0 up Z\nframes 0\n" >"$work/empty.demo"
printf "ticket 00112233445566778899aabbccddeeff %s endless\n0 down Z\n0 up Z\nframes 0\n" "$seed" >"$work/empty-ranked.demo"

# Milliseconds of CPU (user + sys, from the kernel's accounting of the children) per run,
# over RUNS runs of the command.
cpu_ms() {
    python3 - "$runs" "$@" <<'PY'
import resource, subprocess, sys
runs, cmd = int(sys.argv[1]), sys.argv[2:]
before = resource.getrusage(resource.RUSAGE_CHILDREN)
for _ in range(runs):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
after = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
print(f"{1000 * cpu / runs:.1f}")
PY
}

verify_args=(--verify --seed "$seed" --mode endless --max-frames 240000 "$work/ranked.demo")
verdict=$(./orbiline-verify "${verify_args[@]}")
frames=$(sed -E 's/.*"frames":([0-9]+).*/\1/' <<<"$verdict")
echo "ranked game: $frames frames, $(sed -E 's/.*"ending":"([a-z]+)".*/\1/' <<<"$verdict"), verdict $(sed -E 's/.*"verdict":"([a-z]+)".*/\1/' <<<"$verdict")"
line=$(./orbiline-replay --check "$work/unranked.demo")
unranked=$(sed -E 's/.*: ([0-9]+) frames.*/\1/' <<<"$line")
echo "unranked game: $line"

start=$(cpu_ms ./orbiline-replay --check "$work/empty.demo")
check=$(cpu_ms ./orbiline-replay --check "$work/unranked.demo")
trace=$(cpu_ms ./orbiline-replay "$work/unranked.demo")
replay_verify=$(cpu_ms ./orbiline-replay "${verify_args[@]}")
lean_start=$(cpu_ms ./orbiline-verify --verify --seed "$seed" --mode endless "$work/empty-ranked.demo")
lean_verify=$(cpu_ms ./orbiline-verify "${verify_args[@]}")

fps() { awk -v f="$3" -v ms="$1" -v s="$2" 'BEGIN { printf "%.0f", f / ((ms - s) / 1000) }'; }
per_s() { awk -v ms="$1" 'BEGIN { printf "%.1f", 1000 / ms }'; }
echo
echo "| run ($runs each, CPU ms per run) | CPU ms | frames/s after start-up | runs/s per core |"
echo "|---|---|---|---|"
echo "| orbiline-replay, start-up only (0 frames) | $start | | |"
echo "| orbiline-replay FILE (unranked; trace to /dev/null) | $trace | $(fps "$trace" "$start" "$unranked") | $(per_s "$trace") |"
echo "| orbiline-replay --check FILE (unranked) | $check | $(fps "$check" "$start" "$unranked") | $(per_s "$check") |"
echo "| orbiline-replay --verify ... FILE | $replay_verify | $(fps "$replay_verify" "$start" "$frames") | $(per_s "$replay_verify") |"
if [ -n "${BEFORE:-}" ]; then
    b_start=$(cpu_ms "$BEFORE" --check "$work/empty.demo")
    b_check=$(cpu_ms "$BEFORE" --check "$work/unranked.demo")
    b_trace=$(cpu_ms "$BEFORE" "$work/unranked.demo")
    echo "| BEFORE, start-up only | $b_start | | |"
    echo "| BEFORE FILE (unranked; trace to /dev/null) | $b_trace | $(fps "$b_trace" "$b_start" "$unranked") | $(per_s "$b_trace") |"
    echo "| BEFORE --check FILE (unranked) | $b_check | $(fps "$b_check" "$b_start" "$unranked") | $(per_s "$b_check") |"
fi
echo "| orbiline-verify, start-up only (0 frames) | $lean_start | | |"
echo "| orbiline-verify ... FILE | $lean_verify | $(fps "$lean_verify" "$lean_start" "$frames") | $(per_s "$lean_verify") |"
