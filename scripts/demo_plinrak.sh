#!/usr/bin/env bash
# Renders a generated test sound through +plinrak with our test host.
# $1: the build directory.
set -euo pipefail
build="${1:?usage: demo_plinrak.sh <build dir>}"
host="$build/tools/vsthost/vsthost"
plugin="$build/plugin/+plinrak.so"
out="$build/plinrak-demo"
mkdir -p "$out"
"$host" --make-test-sound "$out/test-sound.wav" --seconds 3
# Program 0 as it ships.
"$host" --program 0 --tail 3 "$plugin" "$out/test-sound.wav" "$out/plinrak-program0.wav"
# Program 1 reshaped: short grains an octave apart, reversed, with feedback,
# the low-pass closed a little and a fifth added to the pitch set. The
# parameters go by the names the plug-in gives them.
"$host" --program 1 --tempo 120 --tail 3 \
  --param "time=0.45" --param "feedback=0.35" --param "grain size=0.12" --param "density=0.7" \
  --param "oct vari=0.6" --param "g reversal=0.5" --param "time lock=1" --param "filter freq=0.7" \
  --param "resonance=0.3" --param "mix=0.6" --param "pitch 8=1" \
  "$plugin" "$out/test-sound.wav" "$out/plinrak-program1.wav"
echo "demo: +plinrak renders are in $out:"
ls -1 "$out"/*.wav
