#!/usr/bin/env bash
# Screenshots of a passenger's trip in the real game: runs trip_shots in a copy of the sample
# game folder under a virtual X display and grabs the screen at each moment it names (the
# briefing, the boarding, the payment and after it). Needs Xvfb and ImageMagick's import.
#   tools/trip_shots.sh OUTDIR [--seed N]
# BUILD names the build folder (build/default unless set).
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 2; }
out=$(realpath -m "$1"); shift
mkdir -p "$out"
build=${BUILD:-build/default}
tool=$(realpath "$build/tools/play/trip_shots"); folder=$(realpath "$build/sample-game")
tmp=$(mktemp -d); cp -r "$folder" "$tmp/game"
display=:$((300 + RANDOM % 100))
Xvfb $display -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
status=0
(cd "$tmp/game" && DISPLAY=$display ALSOFT_DRIVERS=null "$tool" "$@" 2>"$tmp/log") |
  while read -r verb name; do
    [ "$verb" = shot ] || continue
    DISPLAY=$display import -window root "$out/$name.png"; echo "$out/$name.png"
  done || status=$?
kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true
rm -rf "$tmp/game"
echo "the game's output: $tmp/log"
exit $status
