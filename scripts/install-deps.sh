#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Usage: scripts/install-deps.sh [build] [native] [windows]   (default: native)
#   build: what building the programs and the module needs; native: that, and what the tests,
#   the fuzzing, the benchmarks and the page checks need; windows: the cross build and Wine.
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(native)

# The libraries, all used from their headers, so the MinGW build takes the same packages.
# Boost.JSON, which reads the recorder's stream, came with Boost 1.75; Debian 12's default
# Boost is 1.74, so its 1.81 headers are named.
libraries=(nlohmann-json3-dev libcli11-dev libfmt-dev libboost1.81-dev)
build_packages=(cmake make g++ "${libraries[@]}")
# The presets build with Ninja, which keeps both cores busy across targets; the compiler cache
# makes a rebuild after a small change, or a build in another clone, take minutes.
build_speed=(ccache ninja-build)
packages=()
for group in "${groups[@]}"; do
  case "$group" in
    build) packages+=("${build_packages[@]}") ;;
    native) packages+=("${build_packages[@]}" "${build_speed[@]}" libgtest-dev clang-format faketime
            libcsv-dev chromium zlib1g-dev
            clang libclang-rt-14-dev valgrind libbenchmark-dev) ;;
    windows) packages+=(cmake make "${build_speed[@]}" g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
                        libgtest-dev "${libraries[@]}") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
