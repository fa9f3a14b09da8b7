#!/bin/sh
# Runs a test program on a clock that starts at noon of a fixed day and then runs on, so that
# no run crosses local midnight. Usage: fixed-clock.sh PROGRAM [ARGUMENT...]
set -eu
# faketime's library is preloaded ahead of the sanitizer runtime, which then has to allow it.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec faketime -f '@2026-12-15 12:00:00' "$@"
