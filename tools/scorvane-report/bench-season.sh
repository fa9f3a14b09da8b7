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

# Four modes, 3v3 and smaller, about seventy matches a day on 28 days a month, in the dated
# folder layout;
# every fiftieth file is a foreign one, as a save folder may hold.
awk -v files="$files" -v root="$season" 'BEGIN {
  split("Standard_Ranked Doubles_Ranked Duel_Ranked Rumble", modes, " ");
  split("3 2 1 3", sizes, " ");
  header = "Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,Win,MMR";
  srand(7); mmr = 1000;
  for (i = 0; i < files; ++i) {
    day = int(i / 70); minute = (i % 70) * 12 + 480;
    year = 2026 + int(day / 336); month = 1 + int(day % 336 / 28); dom = 1 + day % 28;
    date = sprintf("%04d-%02d-%02d", year, month, dom);
    stamp = sprintf("%04d%02d%02dT%02d%02d00", year, month, dom, int(minute / 60), minute % 60);
    m = 1 + i % 4; mode = modes[m]; size = sizes[m];
    win = rand() < 0.52; mmr += win ? 9.5 : -9.25;
    own = 1 + int(rand() * 4); other = win ? own - 1 : own + 1;
    folder = root "/" date "/" mode;
    if (!(folder in made)) { system("mkdir -p \"" folder "\""); made[folder] = 1; }
    path = sprintf("%s/%s_%s_%s_%d-%d.csv", folder, stamp, mode, win ? "WIN" : "LOSS", own, other);
    if (i % 50 == 49) { print "Date,Note\n" date ",practice" > path; close(path); continue; }
    print header > path;
    printf "%s,%s,0,Nova7,%d,2,1,3,5,1,%d,%d,%d,%g\n", stamp, mode, 200 + int(rand() * 500), win, own, win, mmr > path;
    for (p = 1; p < 2 * size; ++p) {
      team = p < size ? 0 : 1;
      name = (p % 3 == 0) ? sprintf("\"Mate, \"\"%d\"\"\"", i) : sprintf("Player%d", int(rand() * 100000));
      printf "%s,%s,%d,%s,%d,1,0,2,4,0,0,%d,%d,%g\n", stamp, mode, team, name, int(rand() * 600),
             team ? other : own, team ? 1 - win : win, 600 + int(rand() * 1200000) / 1000 > path;
    }
    close(path);
  }
}'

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
