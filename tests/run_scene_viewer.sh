#!/usr/bin/env bash
# Runs the scene viewer for a few frames in a copy of the sample folder (the engine writes its
# settings back on exit); the remaining arguments go to the viewer after the folder.
set -euo pipefail
viewer=$1
folder=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/copy_game_folder.sh"
copy_game_folder "$folder" "$work"
"$viewer" "$work" "$@"
