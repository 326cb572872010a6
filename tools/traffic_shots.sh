#!/usr/bin/env bash
# Screenshots of the city's traffic in the real game, parked at the start and then driving round
# the city: every ten seconds and whenever a police car comes near on screen, with how long police
# cars were on screen (tools/play_shots.sh with traffic_shots).
#   tools/traffic_shots.sh OUTDIR [--park S] [--drive S]
[ $# -ge 1 ] || { sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 2; }
exec "$(dirname "$0")/play_shots.sh" traffic_shots "$@"
