#!/usr/bin/env bash
# Times the batch command against ImageMagick on the same large photo-like
# images and the same 16-colour palette: a box downscale to a quarter of the
# size, Floyd-Steinberg dithering and a remap to the palette.
#
# usage: bench/batch_vs_imagemagick.sh [COUNT] [SIZE] [png|jpg]
# Defaults: 8 images of 4096 x 4096, PNG. Everything goes to build/batch-bench.
set -euo pipefail
cd "$(dirname "$0")/.."

count="${1:-8}"
size="${2:-4096}"
kind="${3:-png}"
work="build/batch-bench"
build="$work/build"

# The real ImageMagick; another `convert` may stand in front of it on PATH.
magick="$(command -v convert-im6.q16 || command -v convert)"

bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_TOOLS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvel-mosaicor bench_photo_gen >/dev/null

photos="$work/photos-$size-$kind"
if [ "$(find "$photos" -name "photo_*.$kind" 2>/dev/null | wc -l)" -ne "$count" ]; then
  rm -rf "$photos"
  mkdir -p "$photos"
  echo "Generating $count photo-like images of ${size}x${size} ($kind)..."
  "$build/tools/bench_photo_gen" "$photos" "$count" "$size" "$kind" >/dev/null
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

rm -rf "$work/out-ours" "$work/out-magick"
mkdir -p "$work/out-ours" "$work/out-magick"

# Peak resident memory in KiB of each command, from GNU time; the largest of
# ImageMagick's per-image runs counts.
peak_ours="$work/peak-ours"
peak_magick="$work/peak-magick"
: >"$peak_magick"

echo "Quorvel Mosaicor: --pixel-size 4 --filter box --dither floyd-steinberg --palette palette.png"
start=$(now)
/usr/bin/time -f %M -o "$peak_ours" "$build/quorvel-mosaicor" --batch "${inputs[@]}" --out "$work/out-ours" \
  --pixel-size 4 --filter box --dither floyd-steinberg --palette "$palette" >/dev/null
ours=$(calc "$(now) - $start")

echo "ImageMagick: convert IN -filter box -resize 25% -dither FloydSteinberg -remap palette.png OUT"
start=$(now)
for input in "${inputs[@]}"; do
  name="$(basename "$input")"
  /usr/bin/time -f %M -a -o "$peak_magick" "$magick" "$input" -filter box -resize 25% -dither FloydSteinberg \
    -remap "$palette" "$work/out-magick/${name%.*}.png"
done
theirs=$(calc "$(now) - $start")

printf '%d images of %sx%s (%s), %d threads\n' "$count" "$size" "$size" "$kind" "$(nproc)"
printf 'Quorvel Mosaicor: %6.2f s (%.3f s per image)\n' "$ours" "$(calc "$ours / $count")"
printf 'ImageMagick:      %6.2f s (%.3f s per image)\n' "$theirs" "$(calc "$theirs / $count")"
printf 'Ratio: ImageMagick takes %.2fx as long (target: at least 3x for one image, 5x for eight)\n' \
  "$(calc "$theirs / $ours")"
ours_mb=$(calc "$(cat "$peak_ours") / 1024")
theirs_mb=$(calc "$(sort -n "$peak_magick" | tail -1) / 1024")
printf 'Peak memory: Quorvel Mosaicor %.0f MB, ImageMagick %.0f MB (%.2f of it; target: under 0.5 for one image)\n' \
  "$ours_mb" "$theirs_mb" "$(calc "$ours_mb / $theirs_mb")"
