#!/usr/bin/env bash
# Builds and runs every test: the Linux build, then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz runs, a plain Release build as users make it, then the
# Windows build (MinGW-w64) with its tests under Wine. Prints the time of each step at the end.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh native
jobs=$(nproc)

# ccache, when installed, keeps its cache outside the checkout (in ~/.cache/ccache unless
# CCACHE_DIR says otherwise); the build hands it paths relative to the checkout, so a clone in
# another folder builds from what this one compiled.

timings=()
step() {
  local name=$1
  shift
  echo "== $name"
  local begun=$SECONDS
  "$@"
  timings+=("$(printf '%6d s  %s' $((SECONDS - begun)) "$name")")
}
trap 'echo "== time per step"; printf "%s\n" "${timings[@]}"' EXIT

configure() { cmake --preset "$1" >/dev/null; }

for preset in default asan; do
  step "$preset configure" configure "$preset"
  step "$preset build" cmake --build --preset "$preset" -j "$jobs"
  step "$preset tests" ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (clang, libFuzzer, ASan + UBSan), the match end, the report's CSV reader
# against libcsv, the recorder's stream and the local server's request routing: a bounded run
# of each from its seeds.
step "fuzz configure" configure fuzz
step "fuzz build" cmake --build --preset fuzz -j "$jobs"
# Each target runs on one core for a fixed time, so two run side by side.
step "fuzz runs (about two minutes)" ctest --preset fuzz -j "$jobs"

# The build users type, without presets: warnings are shown, not errors. The programs only;
# the tests above have run on the same sources.
plain_build() {
  cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DSCORVANE_TESTS=OFF \
        -DSCORVANE_BENCH=OFF >/dev/null
  cmake --build build/plain -j "$jobs"
}
step "plain Release build (no presets)" plain_build

step "windows packages" scripts/install-deps.sh windows
step "windows configure" configure windows
step "windows build" cmake --build --preset windows -j "$jobs"
step "windows tests (under Wine)" ctest --preset windows -j "$jobs"
step "windows package" bash -c 'cd build/windows && cpack'
