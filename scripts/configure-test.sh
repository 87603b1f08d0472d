#!/usr/bin/env bash
# Configures the one sanitized build that the tests and the fuzz targets share:
# clang with AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer
# coverage on the library, warnings as errors. -O1 with line tables keeps the
# stack traces readable and compiles about twice as fast as -O2 -g.
# Usage: configure-test.sh [build-dir]   (default build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
cache="$build/CMakeCache.txt"
# A folder left by an older configuration (another generator or compiler)
# cannot be reconfigured in place.
if [ -f "$cache" ] && ! { grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache" &&
                          grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$cache"; }; then
  echo "Removing $build: configured for another generator or compiler"
  rm -rf "$build"
fi
flags="-O1 -gline-tables-only -DNDEBUG"
# A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld "${launcher[@]}" \
  -DQUORVEL_SANITIZE=ON -DQUORVEL_FUZZ=ON -DQUORVEL_WERROR=ON >/dev/null
