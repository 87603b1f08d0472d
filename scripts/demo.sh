#!/usr/bin/env bash
# Runs the batch command over the bundled sample images.
set -euo pipefail
binary="$1"
if ! "$binary" --version >/dev/null 2>&1; then
  echo "The batch command is not built yet. Run 'make test' to run the tests."
  exit 0
fi
mkdir -p out
"$binary" --batch assets/samples --out out --palette "builtin:pico-8" --dither floyd-steinberg
echo "Processed images are in $(pwd)/out"
