#!/usr/bin/env bash
# What the page a player keeps open costs on a long career: over a made-up season of FILES
# match files (default 100000), the bytes of / and of the JSON it asks for, how long a page of
# /matches.json takes (median of 20 requests), and, in headless Chromium, the first paint of /
# and when tonight's block and the first 50 matches are drawn (scorvane-page-bench, LOADS loads,
# default 10). The machine's load average is printed beside the figures.
# Usage: bench/scorvane-page.sh [BUILD_DIR [FILES [LOADS]]]   (Linux; curl, chromium)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/default}/bin"
files="${2:-100000}"
loads="${3:-10}"
work=$(mktemp -d)
program=""
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

game_port=$((20000 + RANDOM % 10000))
port=$((game_port + 1))
bench/make-season.sh "$work/season" "$files" dated
echo "season: $files files"

"$bin/scorvane" --save-path "$work/season" --connect "127.0.0.1:$game_port" \
  --listen "127.0.0.1:$port" --no-browser >"$work/out" 2>"$work/err" &
program=$!
until grep -q "every match at" "$work/err"; do
  kill -0 "$program"
  sleep 0.05
done
list() { curl -s "http://127.0.0.1:$port/matches.json$1"; }
# The list is there once the season is read.
until list "?limit=1" | grep -q '"file"'; do
  sleep 0.1
done
size() { curl -s -o /dev/null -w '%{size_download}' "http://127.0.0.1:$port$1"; }
echo "/: $(size /) bytes; /tonight.json: $(size /tonight.json) bytes; /game.json: $(size /game.json) bytes; /matches.json (50): $(size /matches.json) bytes"
for i in $(seq 20); do
  curl -s -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/matches.json"
done | sort -n | awk '{ t[NR] = $1 } END { printf "/matches.json: median %.1f ms, slowest %.1f ms\n", t[int((NR + 1) / 2)] * 1000, t[NR] * 1000 }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bin/scorvane-page-bench" "$port" "$loads"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
kill -INT "$program"
wait "$program" || true
program=""
