#!/usr/bin/env bash
# pair.sh A B [ROUNDS=3] [SECONDS=15]: two games in play at the same time, each under its own
# private Xvfb (1920x1080), so that the machine's drift falls on both alike; prints each
# round's CPU of each (all threads, from /proc/PID/task/*/schedstat, in % of one core) and the
# median of the differences B - A. A and B are paths of games; xsoldier is started with Space
# and holds Shift, any other with Z, holding Z (the game's fire). ARGS_A and ARGS_B add
# arguments (ARGS_A="--scale 1"). Needs xvfb and xdotool (tools/install-deps.sh bench).
set -u
a=$(readlink -f "${1:?usage: pair.sh A B [ROUNDS] [SECONDS]}"); b=$(readlink -f "${2:?usage: pair.sh A B}")
rounds=${3:-3}; window=${4:-15}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

cpu_ns() {  # PID: CPU time of all its threads, in ns
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {print n + 0}'
}

one() {  # DISPLAY-NUMBER GAME ARGS OUT
  local d=$1 game=$2 args=$3 out=$4 start=z hold=z
  case $(basename "$game") in xsoldier) start=space hold=Shift_L ;; esac
  Xvfb :"$d" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & local xp=$!
  local tries=50; until xdpyinfo -display :"$d" >/dev/null 2>&1 || [ $((tries -= 1)) -eq 0 ]; do sleep 0.1; done
  mkdir -p "$work/home$d"
  # shellcheck disable=SC2086
  DISPLAY=:$d HOME=$work/home$d SDL_AUDIODRIVER=dummy "$game" $args >/dev/null 2>&1 & local gp=$!
  export DISPLAY=:$d
  timeout 30 xdotool search --sync --onlyvisible --pid "$gp" >/dev/null 2>&1 || { echo "no window from $game" >&2; kill "$gp" "$xp"; echo 0 > "$out"; return; }
  local wid; wid=$(xdotool search --onlyvisible --pid "$gp" | head -1)
  xdotool mousemove --window "$wid" 100 100 key "$start"; sleep 1
  xdotool keydown "$hold"; sleep 3
  local t0; t0=$(cpu_ns "$gp"); sleep "$window"; local t1; t1=$(cpu_ns "$gp")
  xdotool keyup "$hold"
  echo "$t0 $t1" | awk -v w="$window" '{printf "%.3f\n", ($2 - $1) / w / 1e7}' > "$out"
  kill "$gp" 2>/dev/null; sleep 0.5; kill -9 "$gp" 2>/dev/null; kill "$xp"; wait "$xp" 2>/dev/null
}

printf 'round\t%s\t%s\n' "$(basename "$a")" "$(basename "$b")"
for r in $(seq "$rounds"); do
  one 92 "$a" "${ARGS_A:-}" "$work/a" & p1=$!
  one 93 "$b" "${ARGS_B:-}" "$work/b" & p2=$!
  wait "$p1" "$p2"
  printf '%s\t%s\t%s\n' "$r" "$(cat "$work/a")" "$(cat "$work/b")" | tee -a "$work/rows"
done
awk '{printf "%.3f\n", $3 - $2}' "$work/rows" | sort -n | awk '{d[NR] = $1}
  END {m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2; printf "median B - A: %+.3f points over %d rounds\n", m, NR}'
