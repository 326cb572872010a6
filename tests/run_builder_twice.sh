#!/usr/bin/env bash
# Runs the data builder twice, each time into a fresh folder: the two game folders are the same,
# byte for byte.
set -euo pipefail
builder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$builder" "$work/first"
"$builder" "$work/second"
diff -r "$work/first" "$work/second"
