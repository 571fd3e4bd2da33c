#!/bin/bash
# Ranked games in the real window (xdotool under a private X server) against a real
# orbiline-board on the loopback address: an endless game played to game over is sent at its
# end, its verdict is in the last box, and the board ranks it with the score the replay tool
# gives; a board that cannot be reached leaves an ordinary game, said once.
# Usage: ranked_window_test.sh ORBILINE ORBILINE_REPLAY ORBILINE_BOARD ASSET_DIR [MEMORY_LIMIT_MB]
set -u
game_bin=$1
replay_bin=$2
board_bin=$3
asset_dir=$4
memory_limit=${5:-256}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
. "$(dirname "$0")/xsession.sh"
x_session 640x480x24 xdotool import convert curl python3
board_pid=
trap 'x_session_end; [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null' EXIT

"$board_bin" --db "$work/board.sqlite" --listen 127.0.0.1:0 --replay "$replay_bin" --workers 1 \
    --memory-limit "$memory_limit" --scratch "$work" >"$work/board.log" 2>&1 &
board_pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/.*listening on \(127\.0\.0\.1:[0-9]*\).*/http:\/\/\1/p' "$work/board.log" | head -n1)
    [ -n "$url" ] && break
    kill -0 "$board_pid" 2>/dev/null || fail "the board did not start: $(cat "$work/board.log")"
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not say where it listens: $(cat "$work/board.log")"

wait_box() {  # NAME: the box's picture kept as $work/NAME.png
    for _ in $(seq 900); do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before box $1: $(cat "$work/game.log")"
        if box_up; then
            cp "$work/box.png" "$work/$1.png"
            return 0
        fi
        sleep 0.1
    done
    fail "box $1 never appeared"
}

json() {  # PATH EXPR: a field of a board answer
    curl -sf "$url$1" | python3 -c "import json,sys; d=json.load(sys.stdin); print($2)"
}

# 1. A ranked endless game, in English: moves, fire, a dust shot, then nobody dodges to game over.
save="$work/save"
mkdir -p "$save"
"$game_bin" --save-dir "$save" --language en --board "$url" --name "Window Ace" --mode endless \
    >"$work/game.log" 2>&1 &
game_pid=$!
x_wait_window '^Orbiline$'
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key z
xdotool keydown Left; sleep 0.4; xdotool keyup Left
xdotool keydown z; sleep 1; xdotool keyup z
xdotool key x
xdotool keydown z; sleep 1; xdotool keyup z
wait_box saving
xdotool key Return
sleep 0.5
wait_box verdict
cp "$work/verdict.png" "${RANKED_SHOT:-/dev/null}" 2>/dev/null
xdotool key Return
wait_end 10 "the ranked game's end"
[ "$status" = 0 ] || fail "the ranked game ended with status $status: $(cat "$work/game.log")"
grep -q "^ticket " "$save/last.demo" || fail "the recording names no ticket: $(head -n5 "$save/last.demo")"
grep -q "^rand " "$save/last.demo" && fail "a ranked recording carries rand values"
check=$("$replay_bin" --check "$save/last.demo" 2>&1) || fail "the ranked recording does not replay: $check"
score=$(sed -n 's/.*game over, score \([0-9]*\),.*/\1/p' <<<"$check")
[ -n "$score" ] || fail "replayed: $check"
grep -q "the board's game 1: Ranked #1 on the endless board (score $score)" "$work/game.log" ||
    fail "the game was not ranked with the replay's score $score: $(cat "$work/game.log"; tail -n3 "$work/board.log")"
[ "$(json '/api/board?mode=endless' 'd["entries"][0]["name"], d["entries"][0]["score"]')" = "Window Ace $score" ] ||
    fail "the board's endless table: $(curl -s "$url/api/board?mode=endless")"
echo "ranked: game 1, score $score; the verdict box is $work/verdict.png"

# 2. No board where the game looks: one line says so, and the game is an ordinary one.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$game_bin" --save-dir "$save" --board "http://127.0.0.1:$port" --name "Window Ace" >"$work/game.log" 2>&1 &
game_pid=$!
x_wait_window '^Orbiline$'
sleep 0.5
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key z
sleep 1
kill -TERM "$game_pid"
wait_end 5 "the unranked game"
[ "$(grep -c 'could not be reached' "$work/game.log")" = 1 ] || fail "the unreachable board: $(cat "$work/game.log")"
grep -q "^ticket " "$save/last.demo" && fail "a game without a board names a ticket"
grep -q "^rand " "$save/last.demo" || fail "the unranked game's recording: $(head -n5 "$save/last.demo")"
echo "unranked without a board: $(cat "$work/game.log")"
exit 0
