#!/usr/bin/env bash
# Screenshots of the taxi rammed into a litter bin standing and one lying at the kerb, into a
# kiosk, a bench and a lamp from across their streets, and at 30 degrees into traffic cars of the
# kinds named standing on the lane at the kerb (limoScn and microScn unless named): at each
# contact, a second later, after 5 s of throttle and after 2 s of reverse, with the metres the
# taxi went on and back and the thing moved (tools/play_shots.sh with contact_shots).
#   tools/contact_shots.sh OUTDIR [KIND...]
[ $# -ge 1 ] || { sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 2; }
exec "$(dirname "$0")/play_shots.sh" contact_shots "$@"
