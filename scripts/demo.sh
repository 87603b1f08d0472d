#!/usr/bin/env bash
# Runs the batch command over the bundled sample images: PICO-8 colours with
# Floyd-Steinberg dithering, written 4x larger so the pixels are easy to see.
set -euo pipefail
binary="$1"
mkdir -p out
"$binary" --batch assets/samples --out out --palette PICO-8 --dither floyd-steinberg --scale 4
echo "Processed images are in $(pwd)/out:"
ls -1 out
