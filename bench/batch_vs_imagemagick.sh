#!/usr/bin/env bash
# Times the batch command against ImageMagick on the same large photo-like
# images and the same 16-colour palette: a box downscale to a quarter of the
# size, Floyd-Steinberg dithering and a remap to the palette. A decode-only
# run of the same files (generators/bench_decode_only, the batch's own decoder)
# shows how close the batch comes to reading the files alone.
#
# usage: bench/batch_vs_imagemagick.sh [COUNT] [SIZE] [png|jpg]
# Defaults: 8 images of 4096 x 4096, PNG. Everything goes to build/batch-bench.
#
# Environment:
#   CPUS   the cores every run is pinned to (taskset -c), default 0-3
#   REPS   repetitions; the three commands take turns each round, so a
#          change in the machine's load hits all alike. Default 5.
#   BUILD  a Release build folder to use (tools on), default build/batch-bench/build
#   JOBS   build jobs, default nproc
#
# Prints the median wall time of each command, the ratios of the medians,
# and the largest peak resident memory each reached (GNU time).
set -euo pipefail
cd "$(dirname "$0")/.."

count="${1:-8}"
size="${2:-4096}"
kind="${3:-png}"
cpus="${CPUS:-0-3}"
reps="${REPS:-5}"
work="build/batch-bench"
build="${BUILD:-$work/build}"
jobs="${JOBS:-$(nproc)}"

# The real ImageMagick; another `convert` may stand in front of it on PATH.
magick="$(command -v convert-im6.q16 || command -v convert)"

bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_GENERATORS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target quorvel-mosaicor bench_photo_gen bench_decode_only >/dev/null

photos="$work/photos-$size-$kind"
if [ "$(find "$photos" -name "photo_*.$kind" 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$photos"
  mkdir -p "$photos"
  echo "Generating $count photo-like images of ${size}x${size} ($kind)..."
  "$build/generators/bench_photo_gen" "$photos" "$count" "$size" "$kind" >/dev/null
fi
inputs=("$photos"/photo_*."$kind")

# The 16 colours of the PICO-8 palette as a 16 x 1 image; both tools read it.
palette="$work/palette.png"
colors=(000000 1D2B53 7E2553 008751 AB5236 5F574F C2C3C7 FFF1E8 FF004D FFA300 FFEC27 00E436 29ADFF 83769C FF77A8 FFCCAA)
pixels=()
for c in "${colors[@]}"; do pixels+=("xc:#$c"); done
"$magick" "${pixels[@]}" +append -type TrueColor "PNG24:$palette"

now() { date +%s.%N; }
# Floating-point arithmetic without bc.
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pinned=(taskset -c "$cpus")
times="$work/times"
rm -rf "$times"
mkdir -p "$times"
: >"$times/peak-ours"
: >"$times/peak-magick"
: >"$times/peak-decode"

run_ours() {
  rm -rf "$work/out-ours" && mkdir -p "$work/out-ours"
  local start
  start=$(now)
  /usr/bin/time -f %M -a -o "$times/peak-ours" "${pinned[@]}" "$build/quorvel-mosaicor" --batch "${inputs[@]}" \
    --out "$work/out-ours" --pixel-size 4 --filter box --dither floyd-steinberg --palette "$palette" >/dev/null
  calc "$(now) - $start" >>"$times/ours"
}

# One ImageMagick process per image, as a script would run it; the largest
# peak among them counts.
run_magick() {
  rm -rf "$work/out-magick" && mkdir -p "$work/out-magick"
  local start input name
  start=$(now)
  for input in "${inputs[@]}"; do
    name="$(basename "$input")"
    /usr/bin/time -f %M -a -o "$times/peak-magick" "${pinned[@]}" "$magick" "$input" -filter box -resize 25% \
      -dither FloydSteinberg -remap "$palette" "$work/out-magick/${name%.*}.png"
  done
  calc "$(now) - $start" >>"$times/magick"
}

run_decode() {
  local start
  start=$(now)
  /usr/bin/time -f %M -a -o "$times/peak-decode" "${pinned[@]}" "$build/generators/bench_decode_only" "${inputs[@]}" \
    >/dev/null
  calc "$(now) - $start" >>"$times/decode"
}

echo "Quorvel Mosaicor: --pixel-size 4 --filter box --dither floyd-steinberg --palette palette.png"
echo "ImageMagick: convert IN -filter box -resize 25% -dither FloydSteinberg -remap palette.png OUT"
echo "Decode only: bench_decode_only IN..."
for ((r = 1; r <= reps; ++r)); do
  run_ours
  run_magick
  run_decode
done

ours=$(median <"$times/ours")
theirs=$(median <"$times/magick")
decode=$(median <"$times/decode")
printf '%d images of %sx%s (%s), %d runs each on CPUs %s (taskset), medians\n' "$count" "$size" "$size" "$kind" \
  "$reps" "$cpus"
printf 'Quorvel Mosaicor: %6.3f s (%.3f s per image)\n' "$ours" "$(calc "$ours / $count")"
printf 'ImageMagick:      %6.3f s (%.3f s per image)\n' "$theirs" "$(calc "$theirs / $count")"
printf 'Decode only:      %6.3f s (%.3f s per image)\n' "$decode" "$(calc "$decode / $count")"
printf 'Ratio: ImageMagick takes %.2fx as long (target: at least 3x for one image, 5x for eight)\n' \
  "$(calc "$theirs / $ours")"
printf 'Ratio: the batch takes %.2fx as long as decoding alone\n' "$(calc "$ours / $decode")"
ours_mb=$(calc "$(sort -n "$times/peak-ours" | tail -1) / 1024")
theirs_mb=$(calc "$(sort -n "$times/peak-magick" | tail -1) / 1024")
decode_mb=$(calc "$(sort -n "$times/peak-decode" | tail -1) / 1024")
printf 'Peak memory: Quorvel Mosaicor %.0f MB, ImageMagick %.0f MB (%.2f of it; target: under 0.5 for one image), decode only %.0f MB\n' \
  "$ours_mb" "$theirs_mb" "$(calc "$ours_mb / $theirs_mb")" "$decode_mb"
