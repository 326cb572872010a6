#!/usr/bin/env bash
# Screenshots of a passenger's trip in the real game: the order's first explanation, the briefing,
# the approach, the arrival and the payment, and the sitting in, the boarding and the moment after
# the payment in every camera mode (tools/play_shots.sh with trip_shots).
#   tools/trip_shots.sh OUTDIR [--seed N]
[ $# -ge 1 ] || { sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 2; }
exec "$(dirname "$0")/play_shots.sh" trip_shots "$@"
