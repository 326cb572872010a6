#!/usr/bin/env bash
# Screenshots of a passenger's trip in the real game: the order's first explanation, the briefing,
# the sitting in, the boarding, the payment and after it (tools/play_shots.sh with trip_shots).
#   tools/trip_shots.sh OUTDIR [--seed N]
[ $# -ge 1 ] || { sed -n '2,4s/^# \{0,1\}//p' "$0"; exit 2; }
exec "$(dirname "$0")/play_shots.sh" trip_shots "$@"
