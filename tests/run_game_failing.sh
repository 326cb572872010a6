#!/usr/bin/env bash
# Starts the game in a copy of the sample folder with one of its files damaged and checks that the
# start-up fails as the game's own failure: exit status 1, not a signal, and the message given.
set -euo pipefail
game=$1
folder=$2
damaged=$3
message=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/copy_game_folder.sh"
copy_game_folder "$folder" "$work"
printf 'damaged' >"$work/$damaged"
cd "$work"
status=0
"$game" --frames 2 >/dev/null 2>"$work/stderr" || status=$?
cat "$work/stderr"
if [ "$status" -ne 1 ]; then
  echo "exit status $status, not 1"
  exit 1
fi
grep -qF -- "$message" "$work/stderr"
