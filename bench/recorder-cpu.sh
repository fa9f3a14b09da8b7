#!/usr/bin/env bash
# What scorvane-recorder costs as a whole program while the game streams: scorvane-game serves a
# 4v4 match at 120 states a second over loopback for SECONDS (default 60), then its end and the
# podium; the recorder records it with --structure. Prints the recorder's processor time from
# its start to the file written (from /proc), its share of one core, and its peak memory.
# Usage: bench/recorder-cpu.sh [BUILD_DIR [SECONDS]]      (Linux; BUILD_DIR default build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/default}/bin"
seconds="${2:-60}"
rate=120
work=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

guid=7C1E4B9A2F6D11EFA3B80242AC120002
names=(Nova7 Quill "Wavedash Wes" kestrel. "=Halcyon" Pinecone "turbo_taco, jr" lowkeyloki)
# One message as the game sends it: Data is the payload's JSON text, as a string. Built with
# printf -v throughout: a subshell a state would take minutes to make the file.
message() {
  local data=${2//\\/\\\\}
  printf '{"Event":"%s","Data":"%s"}\n' "$1" "${data//\"/\\\"}"
}
# A state of the full lobby with the spectator fields the game sends; tick moves the figures.
state() {
  local tick=$1 players="" player payload i
  for i in 0 1 2 3 4 5 6 7; do
    printf -v player '{"Name":"%s","PrimaryId":"Steam|7656119800000000%d|0","Shortcut":%d,"TeamNum":%d,"Score":%d,"Goals":%d,"Shots":%d,"Assists":%d,"Saves":%d,"Touches":%d,"CarTouches":3,"Demos":1,"bHasCar":true,"Speed":%d,"Boost":%d,"bBoosting":true,"bOnGround":true,"Attacker":{"Name":"","Shortcut":0,"TeamNum":0}},' \
      "${names[i]}" "$i" $((i + 1)) $((i / 4)) $((100 + 37 * i + tick / 600)) $((i % 4)) \
      $((i % 7)) $((i % 3)) $((i % 5)) $((20 + tick / 400)) $((1234 + tick % 100)) $((tick % 101))
    players+=$player
  done
  printf -v payload '{"MatchGuid":"%s","Players":[%s],"Game":{"Teams":[{"Name":"Blue","TeamNum":0,"Score":3,"ColorPrimary":"1873FF"},{"Name":"Orange","TeamNum":1,"Score":1,"ColorPrimary":"C26418"}],"TimeSeconds":%d,"bOvertime":false,"Ball":{"Speed":42.5,"TeamNum":0},"bReplay":false,"bHasWinner":false,"Winner":"","Arena":"Stadium_P","bHasTarget":true,"Target":{"Name":"Nova7","Shortcut":1,"TeamNum":0},"PlaylistId":13}}' \
    "$guid" "${players%,}" $((300 - tick / rate % 300))
  message UpdateState "$payload"
}
states=$((seconds * rate))
{
  message MatchCreated "{\"MatchGuid\":\"$guid\"}"
  for ((tick = 0; tick < states; ++tick)); do
    state "$tick"
  done
  message MatchEnded "{\"MatchGuid\":\"$guid\",\"WinnerTeamNum\":0}"
  message PodiumStart "{\"MatchGuid\":\"$guid\"}"
} >"$work/match.stream"
state_bytes=$(sed -n 2p "$work/match.stream" | wc -c)

exec 3< <(exec "$bin/scorvane-game" "$work/match.stream" --port 0 --rate "$rate")
pids+=" $!"
IFS= read -r -t 30 -u 3 line || { echo "recorder-cpu: scorvane-game did not start" >&2; exit 1; }
port=$(sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\);.*/\1/p' <<<"$line")

start=$(date +%s.%N)
coproc recorder { exec "$bin/scorvane-recorder" --connect "127.0.0.1:$port" --structure \
                       --save-path "$work/saves/" 2>"$work/recorder.err"; }
# shellcheck disable=SC2154 # coproc sets recorder_PID
pid=$recorder_PID
pids+=" $pid"
written=""
while IFS= read -r -t $((seconds + 60)) -u "${recorder[0]}" line; do
  if [[ $line == *.csv ]]; then
    written=$line
    break
  fi
done
end=$(date +%s.%N)
if [ -z "$written" ] || [ ! -f "$written" ]; then
  echo "recorder-cpu: no file written" >&2
  cat "$work/recorder.err" >&2
  exit 1
fi
# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks. The name, field 2,
# holds no space here.
read -r -a stat <"/proc/$pid/stat"
peak=$(awk '/^VmHWM:/ { print $2 " " $3 }' "/proc/$pid/status")
kill -INT "$pid"
wait "$pid" || true
awk -v user="${stat[13]}" -v sys="${stat[14]}" -v hz="$(getconf CLK_TCK)" -v from="$start" \
    -v to="$end" -v states="$states" -v bytes="$state_bytes" -v rate="$rate" -v peak="$peak" 'BEGIN {
  cpu = (user + sys) / hz; wall = to - from
  printf "recorder: %d states of 8 players (%d bytes each) at %d a second, over %.1f s to the file\n",
         states, bytes, rate, wall
  printf "processor time %.2f s (user %.2f, system %.2f): %.2f%% of one core; peak resident %s\n",
         cpu, user / hz, sys / hz, 100 * cpu / wall, peak
}'
