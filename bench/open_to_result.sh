#!/usr/bin/env bash
# Times the window from opening a large photo to its processed result on
# screen (generators/bench_open_to_result: the real program, its first frame that
# draws the result) against the batch command doing the whole job on the
# same file with the same default settings, and prints the ratio.
#
# usage: bench/open_to_result.sh [SIZE] [png|jpg]
# Defaults: one 4096 x 4096 PNG. Everything goes to build/open-bench.
#
# Environment:
#   CPUS   the cores every run is pinned to (taskset -c), default 0-3
#   REPS   repetitions; the two take turns each round. Default 5.
#   BUILD  a Release build folder to use (tools on), default build/open-bench/build
#   JOBS   build jobs, default nproc
#   DRAWN  1: open once the window has drawn its first frame (a file opened
#          from a running window); default: as a file given on the command
#          line, the open overlapping the program's first frame
#
# The window runs on a virtual display (xvfb-run), so its textures go
# through the software renderer: a slower upload than a graphics card's.
set -euo pipefail
cd "$(dirname "$0")/.."

size="${1:-4096}"
kind="${2:-png}"
cpus="${CPUS:-0-3}"
reps="${REPS:-5}"
drawn=()
[ "${DRAWN:-0}" = 1 ] && drawn=(--drawn)
work="build/open-bench"
build="${BUILD:-$work/build}"
jobs="${JOBS:-$(nproc)}"

bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_GENERATORS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target quorvel-mosaicor bench_photo_gen bench_open_to_result >/dev/null
# The tool runs from its own folder and looks for the assets beside it.
ln -sfn ../assets "$build/generators/assets"

photos="$work/photos-$size-$kind"
if [ ! -f "$photos/photo_01.$kind" ]; then
  rm -rf "$photos"
  mkdir -p "$photos"
  "$build/generators/bench_photo_gen" "$photos" 1 "$size" "$kind" >/dev/null
fi
input="$photos/photo_01.$kind"
# An empty user data folder: both start from the default settings.
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export QUORVEL_MOSAICOR_DATA_DIR="$data"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pinned=(taskset -c "$cpus")
times="$work/times"
rm -rf "$times"
mkdir -p "$times"

run_batch() {
  rm -rf "$work/out" && mkdir -p "$work/out"
  local start
  start=$(now)
  "${pinned[@]}" "$build/quorvel-mosaicor" --batch "$input" --out "$work/out" >/dev/null
  calc "$(now) - $start" >>"$times/batch"
}

# The tool times itself from the open request, after the window is up.
run_window() {
  local line
  line="$(xvfb-run -a -s "-screen 0 1920x1080x24" "${pinned[@]}" "$build/generators/bench_open_to_result" "$input" "${drawn[@]}" 2>/dev/null |
    grep '^open_to_result_seconds')"
  awk '{ print $2 }' <<<"$line" >>"$times/window"
  awk '{ print $4 }' <<<"$line" >>"$times/committed"
}

for ((r = 1; r <= reps; ++r)); do
  run_batch
  run_window
done

batch=$(median <"$times/batch")
window=$(median <"$times/window")
committed=$(median <"$times/committed")
printf '%sx%s %s, default settings, %d runs each on CPUs %s (taskset), medians\n' "$size" "$size" "$kind" "$reps" "$cpus"
printf 'Batch, whole job:        %6.3f s\n' "$batch"
printf 'Window, open to result:  %6.3f s (image shown after %.3f s)%s\n' "$window" "$committed" \
  "$([ ${#drawn[@]} -gt 0 ] && echo ', opened after the first frame')"
printf 'Ratio: the window takes %.2fx as long as the batch (target: at most 1.5x)\n' "$(calc "$window / $batch")"
