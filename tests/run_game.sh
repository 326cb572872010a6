#!/usr/bin/env bash
# Starts the game in a copy of the sample folder, lets it run, ends it with SIGTERM and checks
# that it exits 0 and leaves settings.bin intact.
set -euo pipefail
game=$1
folder=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$folder"/. "$work"
cp "$work/settings.bin" "$work/settings.expected"
cd "$work"
"$game" &
pid=$!
sleep 2
kill -0 "$pid"  # still running
kill -TERM "$pid"
wait "$pid"
cmp settings.bin settings.expected
