#!/usr/bin/env bash
# Runs each libFuzzer target briefly over its seed corpus, several at once.
# The targets live in the sanitized test build (scripts/configure-test.sh);
# this builds them there first, which costs nothing after `make test`.
# Usage: run-fuzz.sh [build-dir]   (default build/asan)
# FUZZ_SECONDS sets the time per target (default 10); twice JOBS run at once,
# as each runs for its time whatever share of a core it gets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-10}"
jobs="${JOBS:-$(nproc)}"
at_once=$((jobs * 2))
build="${1:-build/asan}"
if ! grep -qs '^QUORVEL_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  bash scripts/configure-test.sh "$build"
fi
cmake --build "$build" -j "$jobs" --target quorvel_fuzz_targets

# One target: fuzz a scratch copy of its corpus; the log stays for reading.
fuzz_one() {
  local target="$1" name work
  name="$(basename "$target")"
  work="$(mktemp -d)"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  local rc=0
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/$name-" "$work" >"$build/$name.log" 2>&1 || rc=$?
  rm -rf "$work"
  return $rc
}

declare -A running=()
failed=()
finish_one() {
  local pid rc=0
  wait -n -p pid || rc=$?
  local name="${running[$pid]}"
  unset "running[$pid]"
  if [ $rc -ne 0 ]; then failed+=("$name"); fi
}
for target in "$build"/fuzz/*_fuzz; do
  while [ ${#running[@]} -ge "$at_once" ]; do finish_one; done
  echo "fuzzing $(basename "$target") for ${seconds}s"
  fuzz_one "$target" &
  running[$!]="$(basename "$target")"
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done

for name in "${failed[@]}"; do
  echo "$name failed; see $build/$name.log"
  tail -n 40 "$build/$name.log"
done
[ ${#failed[@]} -eq 0 ]
