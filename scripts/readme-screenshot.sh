#!/usr/bin/env bash
# Makes docs/window.png, the README's picture: the program opens the bundled
# sample on a virtual screen and takes its own screenshot (F12), which is
# then made small enough to keep in the repository (half size, 128 colours).
# Usage: readme-screenshot.sh [program]   (default build/release/quorvel-mosaicor)
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(realpath "${1:-build/release/quorvel-mosaicor}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/shoot.sh" <<'EOF'
set -euo pipefail
# Waits up to 60 s for a command to succeed.
await() { for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done; echo "gave up waiting: $*" >&2; return 1; }
frames() { wc -l <"$QUORVEL_FRAME_LOG" 2>/dev/null || echo 0; }
drawn() { [ "$(frames)" -ge "$1" ]; }
shot_taken() { compgen -G "$QUORVEL_MOSAICOR_DATA_DIR/screenshots/*.png" >/dev/null; }
"$PROGRAM" assets/samples/sample.png &
pid=$!
await xdotool search --name "sample.png" >/dev/null
window=$(xdotool search --name "sample.png" | head -n 1)
# The preview is processed and shown within a few frames; some more settle it.
await drawn 60
xdotool windowfocus --sync "$window"
xdotool key F12
await shot_taken
kill "$pid"
wait "$pid" || true
EOF

QUORVEL_MOSAICOR_DATA_DIR="$work/data" QUORVEL_FRAME_LOG="$work/frames.log" PROGRAM="$program" \
  xvfb-run -a -s "-screen 0 1600x900x24" bash "$work/shoot.sh"
mkdir -p docs
convert "$(ls "$work"/data/screenshots/*.png | head -n 1)" -resize 50% -dither None -colors 128 \
  -define png:compression-level=9 docs/window.png
echo "docs/window.png: $(identify -format '%wx%h' docs/window.png), $(stat -c %s docs/window.png) bytes"
