#!/bin/bash
# Synthesises the game's sound effects with sox into small WAV files (24000 Hz, mono,
# 16-bit), all from oscillators and noise; nothing is read from disk. Run it from the
# repository root (or pass the output folder):
#
#     tools/gen_sounds.sh [assets]
#
# The output is deterministic (repeatable noise, no dither): running it twice gives the
# same bytes. The ring notes ring_00..ring_11 rise a whole tone apart, one per chain link.
set -euo pipefail

out=${1:-assets}
if ! command -v sox >/dev/null; then
    echo "gen_sounds: sox is missing; run: tools/install-deps.sh regen" >&2
    exit 1
fi
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# -R: the same noise every run; -D: no dither, so the bytes repeat.
S() { sox -R -D "$@"; }
FMT=(-r 24000 -c 1 -b 16 -e signed-integer)

# One tone: name seconds shape freq[:freq2] fade-out [extra effects...]
tone() {
    local file=$1 len=$2 shape=$3 freq=$4 fadeout=$5
    shift 5
    S -n "${FMT[@]}" "$file" synth "$len" "$shape" "$freq" fade q 0.003 "$len" "$fadeout" "$@"
}

# Title: a short blip for the cursor, a rising three-note call for the start.
tone "$out/title_move.wav" 0.06 square 988 0.04 vol 0.25
tone "$tmp/s1.wav" 0.07 square 523 0.02 vol 0.3
tone "$tmp/s2.wav" 0.07 square 784 0.02 vol 0.3
tone "$tmp/s3.wav" 0.16 square 1047 0.12 vol 0.3
S "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/s3.wav" "$out/title_start.wav"

# Normal shot: a quick falling zap, quiet (it repeats every fifth frame).
tone "$out/shot.wav" 0.05 square 1400:500 0.03 vol 0.18

# Dust shot: a rising sweep over a breath of noise.
S -n "${FMT[@]}" "$tmp/d1.wav" synth 0.3 sine 220:880 fade q 0.01 0.3 0.15 vol 0.5
S -n "${FMT[@]}" "$tmp/d2.wav" synth 0.3 pinknoise fade q 0.01 0.3 0.2 vol 0.25 highpass 1500
S -m "$tmp/d1.wav" "$tmp/d2.wav" "$out/dust.wav"

# An enemy hit that does not kill: a short bright tick.
S -n "${FMT[@]}" "$out/enemy_hit.wav" synth 0.04 whitenoise fade q 0.001 0.04 0.03 vol 0.35 highpass 2500

# An enemy's explosion: a crunch of low noise.
S -n "${FMT[@]}" "$out/explode.wav" synth 0.35 brownnoise fade q 0.002 0.35 0.3 vol 0.6 lowpass 1800

# The ring notes: a bell-like tone (sine with a quieter octave), a whole tone apart from C5.
for k in $(seq 0 11); do
    f=$(awk -v k="$k" 'BEGIN { printf "%.3f", 523.251 * 2 ^ (2 * k / 12) }')
    f2=$(awk -v f="$f" 'BEGIN { printf "%.3f", 2 * f }')
    S -n "${FMT[@]}" "$tmp/r1.wav" synth 0.3 sine "$f" fade q 0.002 0.3 0.27 vol 0.45
    S -n "${FMT[@]}" "$tmp/r2.wav" synth 0.3 sine "$f2" fade q 0.002 0.3 0.2 vol 0.2
    S -m "$tmp/r1.wav" "$tmp/r2.wav" "$out/ring_$(printf %02d "$k").wav"
done

# The shield: a warbling rise.
S -n "${FMT[@]}" "$out/shield.wav" synth 0.25 sine 300:700 tremolo 30 60 fade q 0.005 0.25 0.1 vol 0.4

# The ship hit: a falling buzz with noise.
S -n "${FMT[@]}" "$tmp/h1.wav" synth 0.35 square 300:70 fade q 0.002 0.35 0.25 vol 0.3
S -n "${FMT[@]}" "$tmp/h2.wav" synth 0.35 brownnoise fade q 0.002 0.35 0.3 vol 0.5
S -m "$tmp/h1.wav" "$tmp/h2.wav" "$out/ship_hit.wav"

# The boss hit: a low metallic thud.
tone "$out/boss_hit.wav" 0.07 square 140:90 0.05 vol 0.35 lowpass 2000

# The boss's explosion: a long rumble with a falling undertone.
S -n "${FMT[@]}" "$tmp/b1.wav" synth 1.6 brownnoise fade q 0.005 1.6 1.3 vol 0.8 lowpass 900
S -n "${FMT[@]}" "$tmp/b2.wav" synth 1.6 sine 90:30 fade q 0.005 1.6 1.2 vol 0.5
S -m "$tmp/b1.wav" "$tmp/b2.wav" "$out/boss_explode.wav"

# Game over: three falling notes.
tone "$tmp/g1.wav" 0.22 triangle 392 0.06 vol 0.5
tone "$tmp/g2.wav" 0.22 triangle 311 0.06 vol 0.5
tone "$tmp/g3.wav" 0.5 triangle 196 0.4 vol 0.5
S "$tmp/g1.wav" "$tmp/g2.wav" "$tmp/g3.wav" "$out/game_over.wav"

# Stage clear: a rising fanfare ending on a held chord.
tone "$tmp/c1.wav" 0.12 square 523 0.03 vol 0.22
tone "$tmp/c2.wav" 0.12 square 659 0.03 vol 0.22
tone "$tmp/c3.wav" 0.12 square 784 0.03 vol 0.22
S -n "${FMT[@]}" "$tmp/c4.wav" synth 0.6 square 1047 fade q 0.003 0.6 0.4 vol 0.15
S -n "${FMT[@]}" "$tmp/c5.wav" synth 0.6 square 1319 fade q 0.003 0.6 0.4 vol 0.12
S -m "$tmp/c4.wav" "$tmp/c5.wav" "$tmp/c45.wav"
S "$tmp/c1.wav" "$tmp/c2.wav" "$tmp/c3.wav" "$tmp/c45.wav" "$out/stage_clear.wav"

# The page's copies: MP3, which every current browser decodes (lame; the window keeps the
# WAVs). Mono at the clips' own rate; lame writes the same bytes for the same input.
if ! command -v lame >/dev/null; then
    echo "gen_sounds: lame is missing; run: tools/install-deps.sh regen" >&2
    exit 1
fi
for wav in "$out"/*.wav; do
    lame --quiet --noreplaygain -m m -b 48 "$wav" "${wav%.wav}.mp3"
done
