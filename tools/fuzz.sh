#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build side by side, FUZZ_SECONDS each (default 60), at most
# FUZZ_JOBS at once (default: every core), and prints one line per harness: runs, coverage,
# findings. Crashes, undefined behaviour, leaks, hangs (over 2 s) and memory use (over 2048 MB)
# are findings; their inputs are kept under <build>/findings/<harness>/.
#
# Each harness starts from its corpus (<build>/corpus/<harness>, kept between campaigns), the seeds
# written from the sample game folder (<build>/seeds/<harness>) and the regression corpus
# (tests/data/fuzz/<harness>).
#   tools/fuzz.sh build/fuzz [harness...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: tools/fuzz.sh <fuzz build folder> [harness...]}" && pwd)
shift
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}

if [[ $# -gt 0 ]]; then
  harnesses=("$@")
else
  harnesses=()
  for program in "$build"/fuzz/*_fuzz; do
    name=$(basename "$program")
    harnesses+=("${name%_fuzz}")
  done
fi

# Harnesses write their inputs to files, as the game reads them: on a RAM disk when there is one.
scratch=$(mktemp -d /dev/shm/fuzz-campaign-XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/sample-game" "$build/seeds"
mkdir -p "$build/findings" "$build/logs"

# Runs the harness in its scratch folder with libFuzzer's arguments.
run_fuzzer() {
  local name=$1
  shift
  (cd "$scratch/$name" && TMPDIR="$scratch/$name/tmp" ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen \
    "$build/fuzz/${name}_fuzz" -timeout=2 -rss_limit_mb=2048 -close_fd_mask=3 "$@")
}

# One harness for the campaign's time. A timeout is a hang only when the input hangs again on its
# own (after an empty input has made the harness's set-up): on a busy machine a slow run is not
# one, so such an input is set aside in unreproduced/ and the run goes on for the time left.
run_harness() {
  local name=$1
  local findings="$build/findings/$name" log="$build/logs/$name.log"
  mkdir -p "$scratch/$name/tmp" "$build/corpus/$name" "$build/seeds/$name" "$findings/unreproduced"
  local seedFolders=("$build/seeds/$name")
  [[ -d "$root/tests/data/fuzz/$name" ]] && seedFolders+=("$root/tests/data/fuzz/$name")
  local empty="$scratch/$name/empty"
  : >"$empty"
  local deadline=$((SECONDS + seconds))
  : >"$log"
  while ((SECONDS < deadline)); do
    local marker="$scratch/$name/started"
    touch "$marker"
    run_fuzzer "$name" -max_total_time=$((deadline - SECONDS)) -print_final_stats=1 \
      -artifact_prefix="$findings/" "$build/corpus/$name" "${seedFolders[@]}" >>"$log" 2>&1 || true
    local new=() timeoutsOnly=1
    mapfile -t new < <(find "$findings" -maxdepth 1 -type f -newer "$marker")
    [[ ${#new[@]} -gt 0 ]] || break
    for finding in "${new[@]}"; do
      if [[ $(basename "$finding") == timeout-* ]] &&
        ! run_fuzzer "$name" "$empty" "$finding" >/dev/null 2>&1; then
        timeoutsOnly=0
      elif [[ $(basename "$finding") != timeout-* ]]; then
        timeoutsOnly=0
      fi
    done
    ((timeoutsOnly)) || break
    mv "${new[@]}" "$findings/unreproduced/"
  done
}
export -f run_fuzzer run_harness
export build root seconds scratch
marker="$build/findings/.campaign"
touch "$marker"
printf '%s\n' "${harnesses[@]}" | xargs -P "$jobs" -I{} bash -c 'run_harness "$@"' _ {}

status=0
for name in "${harnesses[@]}"; do
  log="$build/logs/$name.log"
  runs=$(grep -o 'number_of_executed_units: [0-9]*' "$log" | awk '{runs += $2} END {print runs + 0}')
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  mapfile -t findings < <(find "$build/findings/$name" -maxdepth 1 -type f -newer "$marker" | sort)
  unreproduced=$(find "$build/findings/$name/unreproduced" -type f -newer "$marker" | wc -l)
  note=""
  [[ $unreproduced -gt 0 ]] && note="  ($unreproduced timeout(s) under load did not reproduce)"
  printf '%-16s runs %10s  coverage %6s  findings %d%s\n' "$name" "${runs:-0}" "${coverage:-0}" \
    "${#findings[@]}" "$note"
  if [[ ${#findings[@]} -gt 0 ]]; then
    status=1
    grep -m1 -E '^(SUMMARY: |==[0-9]+==ERROR: )' "$log" | sed 's/^/    /' || true
    printf '    %s\n' "${findings[@]}"
  fi
done
exit $status
