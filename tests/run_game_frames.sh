#!/usr/bin/env bash
# Runs the game for a number of frames in a copy of the sample folder and checks that it exits 0
# having said, each on a line of its own, first that its window is shown, then that those frames
# were presented.
set -euo pipefail
game=$1
folder=$2
frames=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/copy_game_folder.sh"
copy_game_folder "$folder" "$work"
cd "$work"
output=$("$game" --frames "$frames")
printf '%s\n' "$output"
diff <(printf 'window shown\n%s frames presented\n' "$frames") <(printf '%s\n' "$output")
