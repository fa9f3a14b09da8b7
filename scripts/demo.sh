#!/usr/bin/env bash
# Plays a bundled match through the simulated host in a fresh folder and shows what the
# plug-in logged and the file it wrote; then plays a bundled stream through the fake game into
# scorvane-recorder and shows what the recorder said and the file it wrote.
# Usage: scripts/demo.sh [examples/SCENARIO.json [examples/STREAM.stream]]
set -euo pipefail
cd "$(dirname "$0")/.."

scenario="${1:-examples/ranked-doubles-win.json}"
stream="${2:-examples/ranked-doubles-win.stream}"
# Only what the two plays need, without the tests.
scripts/install-deps.sh build
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DSCORVANE_TESTS=OFF -DSCORVANE_BENCH=OFF \
      >/dev/null
cmake --build build/demo -j "$(nproc)" \
      --target scorvane-host ScorvanePlugin scorvane-recorder scorvane-game >/dev/null
bin=build/demo/bin

show_files() {
  while IFS= read -r -d '' file; do
    echo "== ${file#"$1"/}"
    cat "$file"
  done < <(find "$1" -name '*.csv' -print0 | sort -z)
}

folder=$(mktemp -d)
echo "== console of scorvane-host -C $folder $scenario"
"$bin/scorvane-host" -C "$folder" "$PWD/$scenario"
show_files "$folder"

# The recorder's part. Every wait is for what the programs promise to print, bounded.
limit=30
saves=$(mktemp -d)
logs=$(mktemp -d)
game_pid=""
recorder_pid=""
cleanup() {
  for pid in $recorder_pid $game_pid; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

echo
echo "== scorvane-game $stream --port 0 (a free port, said on its first line)"
exec 3< <(exec "$bin/scorvane-game" "$stream" --port 0)
game_pid=$!
IFS= read -r -t "$limit" -u 3 line || { echo "demo: scorvane-game did not start" >&2; exit 1; }
echo "$line"
port=$(sed -n 's/.* on 127\.0\.0\.1:\([0-9]*\);.*/\1/p' <<<"$line")

echo "== scorvane-recorder --connect 127.0.0.1:$port --save-path $saves/"
coproc recorder { exec "$bin/scorvane-recorder" --connect "127.0.0.1:$port" \
                       --save-path "$saves/" 2>"$logs/recorder.err"; }
# shellcheck disable=SC2154 # coproc sets recorder_PID
recorder_pid=$recorder_PID
# Standard output names each file written, once it is closed.
written=""
while IFS= read -r -t "$limit" -u "${recorder[0]}" line; do
  echo "$line"
  if [[ $line == *.csv ]]; then
    written=$line
    break
  fi
done
kill -INT "$recorder_pid"
wait "$recorder_pid" || true
recorder_pid=""
echo "== the rest of scorvane-game's console"
cat <&3
game_pid=""
echo "== console of scorvane-recorder (standard error)"
cat "$logs/recorder.err"
if [ -z "$written" ]; then
  echo "demo: the recorder wrote no file within $limit s" >&2
  exit 1
fi
show_files "$saves"
