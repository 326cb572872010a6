#!/usr/bin/env bash
# Screenshots of the real game played by one of the tools of tools/play (trip_shots,
# traffic_shots, contact_shots, straight_shots, sunlit_shots, realtime_rides): runs the tool in a
# copy of the sample game folder under a virtual X display and grabs the screen at each moment it
# names with a line "shot NAME", in the background so that a game playing on is grabbed at once;
# its other lines are shown.
# Needs Xvfb and ImageMagick's import.
#   tools/play_shots.sh TOOL OUTDIR [ARGUMENT...]
# BUILD names the build folder (build/default unless set).
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 2; }
name=$1; out=$(realpath -m "$2"); shift 2
mkdir -p "$out"
build=${BUILD:-build/default}
tool=$(realpath "$build/tools/play/$name"); folder=$(realpath "$build/sample-game")
tmp=$(mktemp -d); cp -r "$folder" "$tmp/game"
display=:$((300 + RANDOM % 100))
Xvfb $display -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
status=0
(cd "$tmp/game" && DISPLAY=$display ALSOFT_DRIVERS=null "$tool" "$@" 2>"$tmp/log") |
  { while read -r verb rest; do
      if [ "$verb" != shot ]; then echo "$verb $rest"; continue; fi
      DISPLAY=$display import -window root "$out/$rest.png" & echo "$out/$rest.png"
    done; wait; } || status=$?
kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true
rm -rf "$tmp/game"
echo "the game's output: $tmp/log"
exit $status
