#!/usr/bin/env bash
# Plays a bundled match through the simulated host in a fresh folder and shows what the
# plug-in logged and the file it wrote.
# Usage: scripts/demo.sh [examples/SCENARIO.json]
set -euo pipefail
cd "$(dirname "$0")/.."

scenario="${1:-examples/ranked-doubles-win.json}"
# Only what playing a scenario needs: the simulated host and the module, without the tests.
scripts/install-deps.sh build
cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=Release -DSCORVANE_TESTS=OFF -DSCORVANE_BENCH=OFF \
      >/dev/null
cmake --build build/demo -j "$(nproc)" --target scorvane-host ScorvanePlugin >/dev/null

folder=$(mktemp -d)
echo "== console of scorvane-host -C $folder $scenario"
build/demo/bin/scorvane-host -C "$folder" "$PWD/$scenario"
while IFS= read -r -d '' file; do
  echo "== ${file#"$folder"/}"
  cat "$file"
done < <(find "$folder" -name '*.csv' -print0 | sort -z)
