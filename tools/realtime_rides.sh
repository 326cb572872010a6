#!/usr/bin/env bash
# Three rides of the real game driven in real time by a player's means, with the screen grabbed
# every 2 s and at each contact, red crossing, drop-off and payment; the per-ride and crossing
# tables and the frames per second are printed at the end (tools/play_shots.sh with realtime_rides).
#   tools/realtime_rides.sh OUTDIR [--trace FILE]
[ $# -ge 1 ] || { sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 2; }
exec "$(dirname "$0")/play_shots.sh" realtime_rides "$@"
