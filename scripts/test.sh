#!/usr/bin/env bash
# Builds and runs every test: the Linux build, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz runs, a plain Release build as users make it, then the
# Windows build (MinGW-w64) with its tests under Wine.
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

# The fuzz targets (clang, libFuzzer, ASan + UBSan), the match end, the report's CSV reader
# against libcsv and the recorder's stream: a bounded run of each from its seeds.
echo "== fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
echo "== fuzz runs (about three minutes)"
ctest --preset fuzz

# The build users type, without presets: warnings are shown, not errors. The programs only;
# the tests above have run on the same sources.
echo "== plain Release build (no presets)"
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DSCORVANE_TESTS=OFF \
      -DSCORVANE_BENCH=OFF >/dev/null
cmake --build build/plain -j "$jobs"

start=$SECONDS
scripts/install-deps.sh windows
echo "== windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== windows tests (under Wine)"
ctest --preset windows -j "$jobs"
echo "== windows package"
(cd build/windows && cpack)
echo "== windows build and tests took $((SECONDS - start)) s"
