#!/usr/bin/env bash
# Plays a bundled match through the simulated host in a fresh folder and shows what the
# plug-in logged and the file it wrote.
# Usage: scripts/demo.sh [examples/SCENARIO.json]
set -euo pipefail
cd "$(dirname "$0")/.."

scenario="${1:-examples/ranked-doubles-win.json}"
scripts/install-deps.sh native
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

folder=$(mktemp -d)
echo "== console of scorvane-host -C $folder $scenario"
build/default/bin/scorvane-host -C "$folder" "$PWD/$scenario"
while IFS= read -r -d '' file; do
  echo "== ${file#"$folder"/}"
  cat "$file"
done < <(find "$folder" -name '*.csv' -print0 | sort -z)
