#!/usr/bin/env bash
# Starts the game in a copy of the sample folder, lets it run, ends it with SIGTERM and checks
# that it exits 0, leaves settings.bin intact and wrote nothing to its standard output: what it
# has to say goes to standard error.
set -euo pipefail
game=$1
folder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/copy_game_folder.sh"
copy_game_folder "$folder" "$work"
cp "$work/settings.bin" "$work/settings.expected"
cd "$work"
"$game" >"$work/stdout" &
pid=$!
# A slow start (sanitizers, a busy machine) must not meet SIGTERM before the game catches it: wait
# until it does (bit 15 of the caught-signal mask), at most 30 s, then let it run frames.
for _ in $(seq 300); do
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  (( (16#$caught >> 14) & 1 )) && break
  sleep 0.1
done
sleep 2
kill -0 "$pid"  # still running
kill -TERM "$pid"
wait "$pid"
cmp settings.bin settings.expected
if [ -s "$work/stdout" ]; then
  echo "the game wrote to its standard output:"
  cat "$work/stdout"
  exit 1
fi
