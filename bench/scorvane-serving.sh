#!/usr/bin/env bash
# What scorvane's pages cost: over a made-up season of FILES match files (default 100000),
# how long /season.json takes once started (median of 20 requests), how long /matches.json takes
# (the newest page, one deep in the career, a name filter; 20 requests each), the processor time of the
# whole program idle for SECONDS (default 60) with a client on the overlay's event stream, how
# long after its file a new match's event reaches that client, how long the season takes to
# follow an old match written again (the season summed again from every file), and the
# resident memory before, halfway through and after 10,000 requests of the overlay and the
# season's JSON.
# Usage: bench/scorvane-serving.sh [BUILD_DIR [FILES [SECONDS]]]   (Linux; curl)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/default}/bin"
files="${2:-100000}"
seconds="${3:-60}"
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

game_port=$((20000 + RANDOM % 10000))
port=$((game_port + 1))
bench/make-season.sh "$work/season" "$files" dated
echo "season: $files files"

started=$(date +%s.%N)
"$bin/scorvane" --save-path "$work/season" --connect "127.0.0.1:$game_port" \
  --listen "127.0.0.1:$port" --no-browser >"$work/out" 2>"$work/err" &
program=$!
pids="$program"
until grep -q "every match at" "$work/err"; do
  kill -0 "$program"
  sleep 0.05
done
echo "serving after $(echo "$(date +%s.%N) - $started" | bc) s"
season_json() { curl -s "http://127.0.0.1:$port/season.json" | wc -c; }
# The pages are served at once; the season comes once it is read.
until [ "$(season_json)" -gt 10 ]; do
  sleep 0.05
done
echo "the season read after $(echo "$(date +%s.%N) - $started" | bc) s"

for i in $(seq 20); do
  curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/season.json"
done | sort -n | awk '{ t[NR] = $1 } END { printf "/season.json: median %.1f ms, slowest %.1f ms\n", t[int((NR + 1) / 2)] * 1000, t[NR] * 1000 }'

# The match list: the newest page, one deep in the career, a name in one match of all.
deep=$(find "$work/season" -name '*.csv' | sort | sed -n 10000p | sed 's|.*/\([0-9]\{8\}\)T\([0-9]\{2\}\)\([0-9]\{2\}\).*|\1+\2:\3:00|; s|^\(....\)\(..\)\(..\)|\1-\2-\3|')
for query in "" "before=$deep" "name=Mate%2C+%2212345%22"; do
  for i in $(seq 20); do
    curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/matches.json?$query"
  done | sort -n | awk -v q="${query:-newest}" '{ t[NR] = $1 } END { printf "/matches.json %s: median %.1f ms, slowest %.1f ms\n", q, t[int((NR + 1) / 2)] * 1000, t[NR] * 1000 }'
done

curl -s -N "http://127.0.0.1:$port/events" >"$work/events" &
pids="$pids $!"
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
echo "idle with the overlay's stream open: $(echo "scale=3; ($after - $before) * 100 / $ticks / $seconds" | bc)% of one core over $seconds s"

season_before=$(season_json)
# The made-up season has files of that name too: the new one is the one the recorder announces.
"$bin/scorvane-game" examples/ranked-doubles-win.stream --port "$game_port" >/dev/null 2>&1 &
pids="$pids $!"
until grep -q 'Doubles_Ranked_WIN_2-1\.csv' "$work/out"; do
  sleep 0.005
done
written=$(date +%s.%N)
until grep -q '^data: ' "$work/events"; do
  sleep 0.005
done
echo "a new match's event $(echo "($(date +%s.%N) - $written) * 1000" | bc | cut -d. -f1) ms after its file"

# The season's pages are made again after the event: memory is read once they are.
until [ "$(season_json)" != "$season_before" ]; do
  sleep 0.05
done
# An old match written again as a loss (sed -i, a rename over it): the season no longer only
# grows, so it is summed again from every file the watch keeps.
old=$(find "$work/season" -name '*_WIN_*.csv' | sort | sed -n 1p)
season_before=$(curl -s "http://127.0.0.1:$port/season.json" | md5sum)
edited=$(date +%s.%N)
sed -i '2s/,1,\([0-9.e+-]*\)$/,0,\1/' "$old"
until [ "$(curl -s "http://127.0.0.1:$port/season.json" | md5sum)" != "$season_before" ]; do
  sleep 0.02
done
echo "an old match rewritten: the season follows $(echo "($(date +%s.%N) - $edited) * 1000" | bc | cut -d. -f1) ms after"

rss() { awk '/VmRSS/ { print $2 }' "/proc/$program/status"; }
for i in $(seq 2500); do
  printf 'url = "http://127.0.0.1:%s/overlay"\noutput = "/dev/null"\n' "$port"
  printf 'url = "http://127.0.0.1:%s/season.json"\noutput = "/dev/null"\n' "$port"
done >"$work/urls"
first=$(rss)
curl -s -K "$work/urls"
middle=$(rss)
curl -s -K "$work/urls"
echo "resident memory: $first KiB before 10,000 requests, $middle KiB after 5,000, $(rss) KiB after"
kill -INT "$program"
wait "$program" || true
pids="${pids#"$program"}"
