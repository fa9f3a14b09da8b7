#!/usr/bin/env bash
# Builds and runs every test: the Linux build, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the Windows build (MinGW-w64) with its tests under Wine.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native
jobs=$(nproc)

for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (clang, libFuzzer, ASan + UBSan), the match end and the report's CSV reader
# against libcsv: a bounded run of each from its seeds.
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "== fuzz runs (about two minutes)"
ctest --preset fuzz

start=$SECONDS
scripts/install-deps.sh windows
echo "== windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== windows tests (under Wine)"
ctest --preset windows -j "$jobs"
echo "== windows build and tests took $((SECONDS - start)) s"
