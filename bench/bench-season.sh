#!/usr/bin/env bash
# Times scorvane-report over a made-up season of match files against cat reading the same
# files once, warm cache, best of several runs.
# Usage: bench-season.sh PROGRAM [FILES] [RUNS]   (default: 10000 files, 5 runs)
set -euo pipefail

program=$(realpath "$1")
files=${2:-10000}
runs=${3:-5}
season=$(mktemp -d)
scratch=$(mktemp -d) # beside the season, so that find does not see it
trap 'rm -rf "$season" "$scratch"' EXIT

"$(dirname "$0")/make-season.sh" "$season" "$files"

count=$(find "$season" -name '*.csv' | wc -l)
bytes=$(find "$season" -name '*.csv' -exec cat {} + | wc -c)
echo "season: $count files, $bytes bytes, in $(find "$season" -type d | wc -l) folders"

errors="$scratch/errors"

# Runs "$@" with its output thrown away; a failure stops the script with the command's own
# message, since a time of a failed run is no figure at all.
run() {
  if ! "$@" >/dev/null 2>"$errors"; then
    echo "bench-season.sh: failed: $*" >&2
    cat "$errors" >&2
    exit 1
  fi
}

best() { # best wall time in ms of running "$@" $runs times, after one warm-up run
  run "$@"
  local best=""
  for ((r = 0; r < runs; ++r)); do
    local start end
    start=$(date +%s%N)
    run "$@"
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

# cat gets the files listed beforehand, so it reads and nothing else; the report also has to
# find them. xargs splits a list longer than one command line may be over a few cat runs.
list="$scratch/list"
find "$season" -name '*.csv' -print0 | sort -z >"$list"
cat_ms=$(best xargs -0 -a "$list" cat)
find_cat_ms=$(best find "$season" -name '*.csv' -exec cat {} +)
report_ms=$(best "$program" "$season")
json_ms=$(best "$program" --json "$season")
html_ms=$(best "$program" --html "$scratch/page.html" "$season")
echo "cat over the list:     ${cat_ms} ms"
echo "find + cat:            ${find_cat_ms} ms"
echo "scorvane-report:       ${report_ms} ms"
echo "scorvane-report --json ${json_ms} ms"
echo "scorvane-report --html ${html_ms} ms"
awk -v r="$report_ms" -v c="$cat_ms" 'BEGIN { printf "ratio report / cat:    %.2f\n", r / (c > 0 ? c : 1) }'
