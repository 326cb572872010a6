#!/usr/bin/env bash
# Plays the built game as a player would, by a script of steps, under a virtual X display, and
# grabs the screen where told. Runs in a copy of the sample game folder; needs Xvfb, xdotool and
# ImageMagick's import.
#   tools/play.sh OUTDIR STEP...
# Steps: wait:SECONDS, key:NAME (xdotool key names: Escape, Return, Up, ...), hold:NAME:SECONDS,
# click:X:Y (window pixels of the 1024x768 screen), shot:NAME (saves OUTDIR/NAME.png).
# BUILD names the build folder (build/default unless set). Example, a new game to the garage:
#   tools/play.sh /tmp/shots key:Escape wait:2 click:106:552 wait:1 click:304:404 wait:3 \
#       key:Escape wait:4 shot:garage
set -eu
[ $# -ge 1 ] || { sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 2; }
out=$(realpath -m "$1"); shift
mkdir -p "$out"
build=${BUILD:-build/default}
game=$(realpath "$build/main/citytaxi"); folder=$(realpath "$build/sample-game")
tmp=$(mktemp -d); cp -r "$folder" "$tmp/game"
display=:$((200 + RANDOM % 100))
Xvfb $display -screen 0 1024x768x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
# exec: the game itself gets the TERM below, not a subshell around it.
(cd "$tmp/game" && DISPLAY=$display ALSOFT_DRIVERS=null exec "$game" >"$tmp/log" 2>&1) & player=$!
for step in "$@"; do
  IFS=: read -r verb first second <<<"$step"
  case $verb in
    wait) sleep "$first";;
    key) DISPLAY=$display xdotool key "$first";;
    hold) DISPLAY=$display xdotool keydown "$first"; sleep "$second"
          DISPLAY=$display xdotool keyup "$first";;
    click) DISPLAY=$display xdotool mousemove "$first" "$second"; sleep 0.3
           DISPLAY=$display xdotool click 1;;
    shot) DISPLAY=$display import -window root "$out/$first.png"; echo "$out/$first.png";;
    *) echo "unknown step \"$step\"" >&2;;
  esac
done
kill -TERM $player 2>/dev/null || true
for _ in $(seq 50); do kill -0 $player 2>/dev/null || break; sleep 0.1; done
kill -KILL $player 2>/dev/null || true; wait $player 2>/dev/null || true
kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true
rm -rf "$tmp/game"
echo "the game's output: $tmp/log"
