#!/usr/bin/env bash
# Load-independent figures of a program's start-up and memory, for docs/performance.md:
# what the game costs above the floor of its libraries can be told apart on a busy machine.
# Each run gets its own Xvfb and a fresh HOME (as the side-by-side measurement does).
#
#   bench/profile.sh map PROGRAM [RUNS]   page faults, CPU and memory at the window's map
#   bench/profile.sh mem PROGRAM          resident memory by mapping on the title (4 s) and in
#                                         play (Z pressed, then held 6 s)
#   bench/profile.sh calls PROGRAM        system calls up to the map (strace -c -f)
#   bench/profile.sh instr PROGRAM        instructions up to the map (callgrind, dumped when
#                                         the window is shown or its surface first fetched;
#                                         callgrind_annotate reads it)
#   bench/profile.sh heap PROGRAM         heap profile over 25 s (massif; ms_print reads it)
#   bench/profile.sh idle PROGRAM [SECS]  instructions on the title, then in play with fire held
#                                         (callgrind, counters zeroed after the start; per
#                                         round of the wait loop), then the title's context
#                                         switches and system calls over SECS s (strace -c)
#   bench/profile.sh start N PROGRAM...  wall time from launch to the window's map, CPU and
#                                         page faults then: N rounds of the PROGRAMs in turn,
#                                         each launch on a fresh Xvfb; medians (min-max)
# PROGRAM is the built orbiline (pictures beside it) or any SDL program, e.g. the floor.
# Output files go to $OUT (default: a fresh folder, printed). Tools: tools/install-deps.sh bench.
set -euo pipefail
what=${1:?usage: profile.sh map|mem|calls|instr|heap|idle PROGRAM [RUNS] or start N PROGRAM...}
[ "$what" = start ] || prog=$(readlink -f "${2:?no program}")
here=$(cd "$(dirname "$0")" && pwd)
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
cc -O2 -shared -fPIC -o "$out/mapstat.so" "$here/mapstat.c" $(pkg-config --cflags sdl2) -ldl

xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT
start_x() {
    rm -f "$out/displayfd"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/displayfd" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 200); do [ -s "$out/displayfd" ] && break; sleep 0.05; done
    export DISPLAY=:$(cat "$out/displayfd")
}
stop_x() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; xvfb=""; }
fresh_home() { rm -rf "$out/home"; mkdir -p "$out/home"; export HOME=$out/home SDL_AUDIODRIVER=dummy; }
# Resident kB of each mapping (anonymous ones by address), largest first.
by_mapping() {
    awk '/^[0-9a-f]+-[0-9a-f]+ /{n=$6; if (n=="") n="[anon " $1 "]"} /^Rss:/{r[n]+=$2}
         END{for (n in r) if (r[n] >= 64) printf "%7d kB %s\n", r[n], n}' "$1" | sort -rn
}
status() { grep -E 'VmHWM|VmRSS|RssAnon|RssFile|RssShmem' "/proc/$1/status" | tr -s ' \t\n' ' '; echo; }

case $what in
map)
    start_x
    for _ in $(seq "${3:-3}"); do
        fresh_home
        MAPSTAT_EXIT=1 LD_PRELOAD="$out/mapstat.so" "$prog" 2>&1 >/dev/null | grep MAPSTAT || true
    done
    ;;
mem)
    start_x
    fresh_home
    "$prog" >/dev/null 2>&1 &
    game=$!
    sleep 4
    echo "title: $(status $game)"
    cp "/proc/$game/smaps" "$out/title.smaps"
    xdotool keydown z sleep 0.15 keyup z
    sleep 1
    xdotool keydown z
    sleep 6
    echo "play:  $(status $game)"
    cp "/proc/$game/smaps" "$out/play.smaps"
    xdotool keyup z
    by_mapping "$out/play.smaps" | head -30
    ;;
calls)
    start_x
    fresh_home
    MAPSTAT_EXIT=1 strace -f -c -o "$out/strace.txt" -E LD_PRELOAD="$out/mapstat.so" "$prog" >/dev/null 2>&1 || true
    cat "$out/strace.txt"
    ;;
instr)
    start_x
    fresh_home
    # A window created shown (the floor's) is mapped inside SDL_CreateWindow: its program
    # fetches the window's surface next.
    timeout 60 valgrind --tool=callgrind --dump-before=SDL_ShowWindow --dump-before=SDL_GetWindowSurface \
        --callgrind-out-file="$out/callgrind.%p" "$prog" >/dev/null 2>&1 &
    game=$!
    # The first dump (".1") is written when the window is shown.
    for _ in $(seq 600); do compgen -G "$out/callgrind.*.1" >/dev/null && break; sleep 0.1; done
    sleep 1
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=""
    for f in "$out"/callgrind.*.1; do grep -m1 '^summary:' "$f"; echo "callgrind_annotate --inclusive=yes $f"; done
    ;;
idle)
    # Instructions per timer tick do not depend on the machine's load; the number of ticks
    # in SECS seconds does a little, hence per tick.
    secs=${3:-10}
    start_x
    fresh_home
    valgrind --tool=callgrind --compress-strings=no --compress-pos=no --callgrind-out-file="$out/idle.%p" "$prog" >/dev/null 2>&1 &
    game=$!
    for _ in $(seq 600); do xdotool search --name . >/dev/null 2>&1 && break; sleep 0.1; done
    sleep 8
    callgrind_control -z "$game" >/dev/null
    sleep "$secs"
    callgrind_control -d title "$game" >/dev/null
    xdotool keydown z sleep 0.3 keyup z
    sleep 3
    xdotool keydown z
    callgrind_control -z "$game" >/dev/null
    sleep "$secs"
    callgrind_control -d fire "$game" >/dev/null
    xdotool keyup z
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=""
    for f in "$out"/idle.*.[12]; do
        total=$(awk '/^summary:/{print $2}' "$f")
        calls() { awk -v f="$1" '$0 ~ "^cfn=.*" f {t=1; next} t && /^calls=/{split($1,a,"="); n+=a[2]} {t=0} END{print n+0}' "$2"; }
        rounds=$(calls TickDueTimers "$f")
        shown=$(calls 'SdlDisplay::Present' "$f")
        echo "$(basename "$f"): $total instructions, $rounds timer rounds, $shown presents," \
            "$((total / (shown ? shown : 1))) a present"
        echo "  callgrind_annotate --inclusive=yes $f"
    done
    # System calls over SECS seconds on the title, without valgrind in the way.
    fresh_home
    "$prog" >/dev/null 2>&1 &
    game=$!
    sleep 4
    switches() { cat /proc/"$game"/task/*/status | awk '/^voluntary_ctxt_switches/{n+=$2} END{print n}'; }
    s0=$(switches)
    sleep "$secs"
    echo "wakeups (voluntary context switches, all threads) on the title: $(( ($(switches) - s0) / secs )) a second"
    timeout -s INT "$secs" strace -f -c -o "$out/idle.strace" -p "$game" >/dev/null 2>&1 || true
    head -20 "$out/idle.strace"
    ;;
heap)
    start_x
    fresh_home
    timeout 25 valgrind --tool=massif --threshold=2 --massif-out-file="$out/massif.out" "$prog" >/dev/null 2>&1 || true
    echo "ms_print $out/massif.out"
    ;;
start)
    # As the side-by-side measurement runs them (C locale, SDL's dummy audio); the machine's
    # load shows in the times: compare programs within one run, and look at the spread.
    cc -O2 -o "$out/maptime" "$here/maptime.c" -lX11
    rounds=${2:?no number of rounds}
    shift 2
    export LC_ALL=C SDL_AUDIODRIVER=dummy
    for _ in $(seq "$rounds"); do
        for p in "$@"; do
            start_x
            sleep 0.5
            rm -rf "$out/home" && mkdir -p "$out/home"
            t=$("$out/maptime" "$(readlink -f "$p")" "$out/home") && printf '%s\t%s\n' "$p" "$t" >>"$out/start.tsv"
            stop_x
        done
    done
    awk -F'\t' '{ n[$1]++; t[$1] = t[$1] " " $2; c[$1] = c[$1] " " $3; f[$1] = f[$1] " " $4; if (!($1 in o)) o[$1] = ++k }
        function med(s, range, div,   a, m, i, j, x) {
            m = split(s, a, " ")
            for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] + 0 < a[i] + 0) { x = a[i]; a[i] = a[j]; a[j] = x }
            x = (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
            return range ? sprintf("%.1f (%.1f-%.1f)", x / div, a[1] / div, a[m] / div) : sprintf("%.1f", x / div)
        }
        END { for (p in o) q[o[p]] = p
              for (i = 1; i <= k; i++) { p = q[i]
                  printf "%s: %d launches, to the map %s ms, CPU %s ms, minor faults %s\n", p, n[p], med(t[p], 1, 1000), med(c[p], 0, 1000), int(med(f[p], 0, 1)) } }' "$out/start.tsv"
    ;;
*)
    echo "profile.sh: unknown measure '$what' (map, mem, calls, instr, heap, idle, start)" >&2
    exit 2
    ;;
esac
stop_x
echo "files in $out"
