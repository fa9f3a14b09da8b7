#!/usr/bin/env bash
# Measures scorvane-report --watch over a made-up season: the processor time it takes while
# nothing happens, its memory across that time, and how soon a new match file shows as a line
# on standard output and in the overlay page, and the processor time each new match costs.
# Usage: bench-watch.sh PROGRAM [FILES] [IDLE_SECONDS] [MATCHES] [dated|flat] [told|polled]
#        (default: 10000 60 10 dated told; flat puts every file in the save folder itself;
#        polled refuses every folder the system's notices, as past the inotify watch limit, by
#        running the program under strace, which fails each inotify_add_watch with ENOSPC)
set -euo pipefail

program=$(realpath "$1")
files=${2:-10000}
idle=${3:-60}
matches=${4:-10}
layout=${5:-dated}
notices=${6:-told}
work=$(mktemp -d)
season=$work/season
watch_pid=""
runner_pid=""
cleanup() {
  [ -z "$watch_pid" ] || kill "$watch_pid" 2>/dev/null || true
  [ -z "$runner_pid" ] || kill "$runner_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$(dirname "$0")/make-season.sh" "$season" "$files" "$layout"
echo "season: $(find "$season" -name '*.csv' | wc -l) files in $(find "$season" -type d | wc -l) folders"

runner=()
if [ "$notices" = polled ]; then
  runner=(strace -f -qq -o /dev/null --seccomp-bpf -e trace=inotify_add_watch
    -e inject=inotify_add_watch:error=ENOSPC)
fi
${runner[@]+"${runner[@]}"} "$program" --watch --json --player Nova7 \
  --overlay "$work/overlay.html" "$season" >"$work/lines" 2>"$work/err" &
watch_pid=$!
if [ "$notices" = polled ]; then
  runner_pid=$watch_pid
  until watch_pid=$(pgrep -P "$runner_pid"); do sleep 0.05; done
  echo "polled: every folder (inotify_add_watch refused by strace)"
fi
until grep -q watching "$work/err"; do
  kill -0 "$watch_pid" 2>/dev/null || { cat "$work/err" >&2; exit 1; }
  sleep 0.05
done
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$watch_pid/stat"; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$watch_pid/status"; }
sleep 3 # past the first listing's settling
echo "started; resident memory $(rss_kib) KiB"

# Idle: no file changes for a while.
before=$(cpu_ticks)
start=$(date +%s%N)
sleep "$idle"
after=$(cpu_ticks)
end=$(date +%s%N)
awk -v t=$((after - before)) -v hz="$ticks" -v ns=$((end - start)) 'BEGIN {
  printf "idle: %.2f s of processor time in %.1f s: %.3f%% of one core\n", t / hz, ns / 1e9, 100 * t / hz / (ns / 1e9) }'
echo "after ${idle} s idle: resident memory $(rss_kib) KiB"

# Latency: matches written as the plug-in does, one every 1.3 s, in a new date folder (or the
# save folder itself); from the file complete to its line on standard output and the overlay
# counting it.
latencies=()
page_latencies=()
matches_before=$(cpu_ticks)
for ((i = 1; i <= matches; ++i)); do
  stamp=$(date +%Y%m%dT%H%M%S)
  folder="$season/$(date +%Y-%m-%d)/Duel_Ranked"
  [ "$layout" != flat ] || folder=$season
  mkdir -p "$folder"
  lines_before=$(wc -l <"$work/lines")
  file="$folder/${stamp}_Duel_Ranked_WIN_3-$i.csv"
  printf 'Timestamp,Game mode,Team,Player,Score,Goals,Assists,Saves,Shots,Damage,MVP,Team Score,Win,MMR\n%s,Duel_Ranked,0,Nova7,400,2,1,1,4,0,1,3,1,%d\n%s,Duel_Ranked,1,Rival%d,200,%d,0,1,3,0,0,%d,0,990\n' \
    "$stamp" $((1000 + i)) "$stamp" "$i" "$i" "$i" >"$file"
  written=$(date +%s%N)
  until [ "$(wc -l <"$work/lines")" -gt "$lines_before" ]; do sleep 0.005; done
  shown=$(date +%s%N)
  until grep -q "class=\"sv-wins sv-win\">$i<" "$work/overlay.html"; do sleep 0.005; done
  paged=$(date +%s%N)
  latencies+=($(((shown - written) / 1000000)))
  page_latencies+=($(((paged - written) / 1000000)))
  sleep 1.3
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "median %d ms, max %d ms", v[int((NR + 1) / 2)], v[NR] }'; }
echo "new match to its line:   $(stats "${latencies[@]}") over $matches files"
echo "new match to the page:   $(stats "${page_latencies[@]}")"
awk -v t=$(($(cpu_ticks) - matches_before)) -v hz="$ticks" -v n="$matches" 'BEGIN {
  printf "processor time per new match (idle time between them included): %.0f ms\n", 1000 * t / hz / n }'
echo "at the end: resident memory $(rss_kib) KiB"

kill -INT "$watch_pid"
# Under strace the program is the tracer's child: its status comes through the tracer.
wait "${runner_pid:-$watch_pid}"
echo "stopped with status $?; overlay left: $(test -f "$work/overlay.html" && echo yes)"
nproc
lscpu | grep 'Model name' || true
