#!/usr/bin/env bash
# Runs the batch command over a fixed corpus and records the SHA-256 of every
# file it writes, with each run's exit code and messages, so that two builds
# can be compared byte for byte (a refactor must leave the file unchanged).
# Every PNG written also gets the SHA-256 of its pixels as ImageMagick
# decodes them to 8-bit RGBA, so that a change of compression alone shows as
# such.
#
# usage: bench/output_checksums.sh BINARY OUTFILE
#        bench/output_checksums.sh --compare A B
#
# Inputs are the bundled samples plus small images made here with ImageMagick
# (scripts/install-deps.sh installs it). Everything goes to build/checksums.
set -euo pipefail
export LC_ALL=C

usage() {
  echo "usage: $0 BINARY OUTFILE" >&2
  echo "       $0 --compare A B" >&2
  exit 2
}

# Exits 0 when the two records match, or when they differ only in the bytes
# of PNG files whose pixels are the same (a change of compression): those
# runs and files are listed. Otherwise lists the output files that differ,
# then the whole diff, and exits 1.
compare() {
  local a="$1" b="$2"
  [ -f "$a" ] || { echo "No such file: $a" >&2; exit 2; }
  [ -f "$b" ] || { echo "No such file: $b" >&2; exit 2; }
  if cmp -s "$a" "$b"; then
    echo "Same: $(grep -c '^[0-9a-f]\{64\}  ' "$a") output files, $(grep -c '^run ' "$a") runs."
    return 0
  fi
  # Byte hashes of PNG files whose pixel hashes match on both sides are left
  # out; if the rest is the same, only compression changed.
  local verdict
  verdict="$(awk '
    FNR == 1 { side++ }
    $1 == "pixels" { pixels[side, substr($0, 74)] = $2; next }
    length($1) == 64 && $1 ~ /^[0-9a-f]+$/ && substr($0, 65, 2) == "  " {
      bytes[side, substr($0, 67)] = $1; paths[substr($0, 67)] = 1; next
    }
    { other[side] = other[side] $0 "\n" }
    END {
      if (other[1] != other[2]) { print "DIFFERENT"; exit }
      for (p in paths) {
        if (bytes[1, p] == bytes[2, p]) continue
        if ((1, p) in pixels && (2, p) in pixels && pixels[1, p] == pixels[2, p]) { print "compression " p; continue }
        print "DIFFERENT"; exit
      }
      print "SAME"
    }' "$a" "$b")"
  if ! grep -q '^DIFFERENT' <<<"$verdict"; then
    local files
    files="$(grep '^compression ' <<<"$verdict" | sed 's/^compression //' | sort)"
    echo "Same pixels: $(grep -c '^[0-9a-f]\{64\}  ' "$a") output files, $(grep -c '^run ' "$a") runs."
    if [ -n "$files" ]; then
      echo "Bytes differ only by compression in $(wc -l <<<"$files") PNG files, runs:"
      sed 's#/.*##' <<<"$files" | sort | uniq -c | awk '{ printf "  %s (%d files)\n", $2, $1 }'
    fi
    return 0
  fi
  echo "DIFFERENT: $a vs $b"
  # Output files by path: changed, missing on one side.
  awk '
    FNR == 1 { side++ }
    length($1) == 64 && $1 ~ /^[0-9a-f]+$/ && substr($0, 65, 2) == "  " {
      path = substr($0, 67)
      if (side == 1) ha[path] = $1; else hb[path] = $1
    }
    END {
      for (p in ha) if (!(p in hb)) print "  only in A: " p; else if (ha[p] != hb[p]) print "  changed:   " p
      for (p in hb) if (!(p in ha)) print "  only in B: " p
    }' "$a" "$b" | sort -k3 | sed '1i Output files:' || true
  echo "Diff (- A, + B):"
  diff -u --label A --label B "$a" "$b" || true
  return 1
}

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || usage
  compare "$2" "$3"
  exit $?
fi
[ $# -eq 2 ] || usage

# Both paths are taken relative to the caller's folder, before the cd.
binary="$(realpath "$1")"
outfile="$(realpath -m "$2")"
[ -x "$binary" ] || { echo "Not an executable: $1" >&2; exit 2; }
cd "$(dirname "$0")/.."

# The real ImageMagick; another `convert` may stand in front of it on PATH.
magick="$(command -v convert-im6.q16 || true)"
[ -n "$magick" ] || { echo "ImageMagick is missing: run scripts/install-deps.sh" >&2; exit 2; }

work="build/checksums"
in="$work/in"
rm -rf "$work"
mkdir -p "$in/gen" "$in/anim" "$in/pal" "$in/recipe" "$work/out" "$work/log" "$work/data"
# An empty user data folder, so the user's own palettes cannot change a run.
export QUORVEL_MOSAICOR_DATA_DIR="$PWD/$work/data"

# --- Inputs -----------------------------------------------------------------
# No metadata in the written files, so the same ImageMagick gives the same bytes.
im() { "$magick" "$@"; }
png_out() { local dst="$1"; shift; im "$@" -strip -define png:exclude-chunks=date,time "$dst"; }

png_out "$in/gen/gradient.png" -size 96x64 gradient:'#203060-#f0c040'
png_out "$in/gen/radial.png" -size 64x64 radial-gradient:'#ffffff-#102080'
png_out "$in/gen/bricks.png" -size 80x48 pattern:bricks
png_out "$in/gen/checker.png" -size 60x44 pattern:checkerboard
png_out "$in/gen/odd.png" -size 37x23 gradient:'#ff2060-#20ff90'
png_out "$in/gen/tiny.png" -size 3x2 gradient:'#000000-#ffffff'
# Soft edges and full transparency, for the alpha rule and outlines.
png_out "$in/gen/shape.png" -size 48x48 xc:none -fill '#2a9d8f' -draw 'circle 24,24 24,6' \
  -fill '#e76f51' -draw 'rectangle 4,30 20,44'
im -size 80x60 gradient:'#c03020-#2040c0' -swirl 90 -strip -quality 90 "$in/gen/photo.jpg"
im -size 64x32 gradient:'#f0e000-#600080' -rotate 90 -strip "BMP3:$in/gen/hues.bmp"
im -size 40x40 pattern:hexagons -fill '#30a040' -tint 100 -strip "$in/gen/hexagons.tga"
# Neither is picked up from a folder: not an image, and an earlier output.
echo "not an image" >"$in/gen/notes.txt"
cp "$in/gen/tiny.png" "$in/gen/old_processed.png"

# Animated GIFs: plain frames, and transparent frames with varied delays.
im -delay 10 -size 32x32 xc:red xc:blue xc:green -loop 0 "$in/anim/anim.gif"
im -loop 3 -dispose previous \
  -delay 8 \( -size 40x30 xc:none -fill '#e04040' -draw 'circle 10,15 10,5' \) \
  -delay 16 \( -size 40x30 xc:none -fill '#4040e0' -draw 'circle 20,15 20,5' \) \
  -delay 24 \( -size 40x30 gradient:'#20a020-#f0f0f0' \) "$in/anim/wave.gif"

# Palette files of each kind the reader takes; gpl, pal, act and hex are bundled.
colors=(1a1c2c 5d275d b13e53 ef7d57 ffcd75 a7f070 38b764 257179 29366f 3b5dc9 41a6f6 73eff7 f4f4f4 94b0c2 566c86 333c57)
{ echo "; paint.net palette"; for c in "${colors[@]}"; do echo "FF${c^^}"; done; } >"$in/pal/sweet.txt"
swatches=()
for c in "${colors[@]}"; do swatches+=("xc:#$c"); done
png_out "$in/pal/strip.png" "${swatches[@]}" +append -type TrueColor
# ACO version 1: RGB, RGB, HSB, CMYK, grey, and a Lab entry that is skipped.
printf '\x00\x01\x00\x06%b%b%b%b%b%b' \
  '\x00\x00\xff\xff\x00\x00\x00\x00\x00\x00' '\x00\x00\x2a\x2a\x9d\x9d\x8f\x8f\x00\x00' \
  '\x00\x01\x99\x99\xcc\xcc\xe6\x66\x00\x00' '\x00\x02\xff\xff\x80\x00\x40\x00\xff\xff' \
  '\x00\x08\x13\x88\x00\x00\x00\x00\x00\x00' '\x00\x07\x80\x00\x40\x00\x40\x00\x00\x00' >"$in/pal/swatches.aco"
# ASE: an RGB, a grey and a Lab colour.
printf 'ASEF\x00\x01\x00\x00\x00\x00\x00\x03%b%b%b' \
  '\x00\x01\x00\x00\x00\x18\x00\x02\x00\x61\x00\x00RGB \x3f\x80\x00\x00\x3f\x00\x00\x00\x3e\x80\x00\x00\x00\x00' \
  '\x00\x01\x00\x00\x00\x10\x00\x02\x00\x62\x00\x00Gray\x3f\x40\x00\x00\x00\x00' \
  '\x00\x01\x00\x00\x00\x18\x00\x02\x00\x63\x00\x00LAB \x42\x48\x00\x00\x41\xa0\x00\x00\xc1\xf0\x00\x00\x00\x00' \
  >"$in/pal/swatches.ase"

# Recipes. A file's first recipe is the one used; look.json has a second.
cat >"$in/recipe/look.json" <<'EOF'
[
  {"id": "look", "name": "Look", "paletteId": "builtin:endesga-32-hex", "paletteName": "Endesga 32",
   "paletteFilename": "endesga-32.hex",
   "settings": {"pixelSize": 4, "downscaleMethod": 3, "preSharpen": 0.3, "paletteEnabled": true,
     "colorMatch": 0, "ditherMode": 10, "ditherStrength": 0.7, "ditherPatternScale": 2,
     "brightness": 0.05, "contrast": 0.15, "exposure": 0.1, "saturation": 0.2, "blurRadius": 0.5,
     "tintColor": [1, 0.8, 0.6], "tintStrength": 0.2, "hueShift": 10, "gamma": 1.1,
     "blackPoint": 0.02, "whitePoint": 0.97,
     "outlineMode": 3, "outlineColor": [0.1, 0.05, 0.2], "outlineWidth": 1, "outlineDiagonals": true,
     "colorReplaceEnabled": true, "colorReplaceFrom": [1, 1, 1], "colorReplaceTo": [0.9, 0.8, 0.6],
     "colorReplaceTolerance": 0.2,
     "colorReplaceMore": [{"from": [0, 0, 0], "to": [0.1, 0.1, 0.2], "tolerance": 0.1}],
     "artifactBanding": 0.2, "artifactChannelBleed": 0.3, "artifactNoise": 0.1,
     "wearGrime": 0.3, "wearEdgeWear": 0.4, "wearSeed": 7, "wearScale": 1.5}},
  {"id": "unused", "name": "Unused", "settings": {"pixelSize": 1}}
]
EOF
cat >"$in/recipe/limit.json" <<'EOF'
[
  {"id": "limit", "name": "Limit", "settings": {"pixelSize": 3, "limitColorsEnabled": true, "limitColors": 12,
     "ditherMode": 1, "ditherSerpentine": false, "ditherShadows": 0.5, "ditherHighlights": 0.8,
     "colorMatch": 2, "outlineMode": 2, "outlineThreshold": 0.3, "alphaThreshold": 100}}
]
EOF
cat >"$in/recipe/grid.json" <<'EOF'
[
  {"id": "grid", "name": "Grid", "settings": {"pixelSize": 3, "pixelHeight": 5, "gridOffsetX": 1, "gridOffsetY": 2,
     "linearAverage": true, "smoothRadius": 1, "posterizeLevels": 5, "removeSpecks": 2,
     "seamlessMode": 1, "seamlessWidth": 20, "seamlessAxis": 0, "tileSafe": true, "outlineMode": 1,
     "preserveAlpha": false}}
]
EOF
cat >"$in/recipe/mask.json" <<'EOF'
[
  {"id": "mask", "name": "Mask", "paletteIndex": 1,
   "settings": {"pixelSize": 2, "paletteEnabled": true, "paletteImpact": 0.6, "ditherMode": 3,
     "maskEnabled": true, "maskSource": 1, "maskThreshold": 0.4, "maskInvert": true,
     "seamlessMode": 2, "seamlessAxis": 1, "outlineMode": 2, "outlineSelective": true}}
]
EOF

# Names its palette by name alone, which the batch command does not look up.
cat >"$in/recipe/name-only.json" <<'EOF'
[{"id": "named", "name": "Named", "paletteName": "Game Boy", "settings": {"pixelSize": 4, "paletteEnabled": true}}]
EOF

# --- Runs -------------------------------------------------------------------
samples=assets/samples
gen="$in/gen"
anim="$in/anim"
runs=()

# run NAME ARG...: one batch run, with --out NAME's own folder added last.
run() {
  local name="$1"
  shift
  local out="$work/out/$name"
  local args=("$@" --out "$out")
  mkdir -p "$out"
  runs+=("$name")
  printf '%q ' "${args[@]}" | sed 's/ $//' >"$work/log/$name.args"
  # Runs share nothing, so a few go at once; the record is put together in run order.
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  {
    local code=0
    "$binary" "${args[@]}" >"$work/log/$name.stdout" 2>"$work/log/$name.stderr" </dev/null || code=$?
    printf '%s\n' "$code" >"$work/log/$name.code"
  } &
}
parallel=$(( $(nproc) / 2 ))
[ "$parallel" -ge 1 ] || parallel=1
[ "$parallel" -le 4 ] || parallel=4

# The run `make demo` does.
run demo --batch "$samples" --palette PICO-8 --dither floyd-steinberg --scale 4
run defaults --batch "$samples" "$gen"

# Downscale methods alone: no palette, so the cells come out as averaged.
for filter in box nearest mode k-centroid detail; do
  run "filter-$filter" --batch "$samples" "$gen" --filter "$filter" --pixel-size 5
done

# Every dither mode, over a few palettes.
dithers=(none floyd-steinberg bayer-2 bayer-4 bayer-8 blue-noise atkinson sierra-lite stucki ps1
  clustered-dot checker lines burkes jarvis knoll)
palettes=(PICO-8 "DawnBringer 16" "Endesga 32" "Game Boy")
for i in "${!dithers[@]}"; do
  run "dither-${dithers[$i]}" --batch "$samples" "$gen/gradient.png" "$gen/shape.png" "$gen/odd.png" \
    --palette "${palettes[$((i % ${#palettes[@]}))]}" --dither "${dithers[$i]}" --pixel-size 3
done

# Formats with each palette side file.
run format-png --batch "$samples" "$gen" --palette "Sweetie 16" --format png --palette-file gpl
run format-indexed-gpl --batch "$samples" "$gen" --palette "DawnBringer 32" --dither bayer-4 \
  --format indexed-png --palette-file gpl
run format-tim-hex --batch "$samples" "$gen" --palette "Game Boy" --dither ps1 --format tim --palette-file hex
run format-aseprite-pal --batch "$samples" "$gen" --palette NES --dither atkinson --format aseprite \
  --palette-file pal
run format-aseprite --batch "$samples" --palette "Commodore 64" --format aseprite
# No palette: the many-coloured images fail, the few-coloured ones pass.
run format-indexed-nopalette --batch "$samples" "$gen" --format indexed-png --palette-file hex
run format-tim-nopalette --batch "$gen" --format tim --size 32

# Palettes named by id and read from each kind of file.
run palette-id --batch "$samples" --palette builtin:db16-hex --dither blue-noise
run palette-hex --batch "$samples" "$gen/gradient.png" --palette assets/palettes/nes.hex
run palette-gpl --batch "$samples" "$gen/gradient.png" --palette assets/palettes/web-safe.gpl --dither bayer-2
run palette-pal --batch "$samples" "$gen/gradient.png" --palette assets/palettes/master-system.pal
run palette-act --batch "$samples" "$gen/gradient.png" --palette assets/palettes/windows-16.act --dither stucki
run palette-txt --batch "$samples" "$gen/gradient.png" --palette "$in/pal/sweet.txt"
run palette-aco --batch "$samples" "$gen/gradient.png" --palette "$in/pal/swatches.aco" --dither floyd-steinberg
run palette-ase --batch "$samples" "$gen/gradient.png" --palette "$in/pal/swatches.ase"
run palette-image --batch "$samples" "$gen/gradient.png" --palette "$in/pal/strip.png" --dither jarvis

# Engine layouts: side files for png and indexed png, none for the others.
run layout-unity --batch "$samples" "$gen/shape.png" --layout unity --palette PICO-8
run layout-godot --batch "$samples" "$gen/shape.png" --layout godot --palette PICO-8 --format indexed-png
run layout-unreal --batch "$samples" --layout unreal --palette PICO-8 --format tim
run layout-blender --batch "$samples" --layout blender --palette PICO-8 --format aseprite --palette-file gpl
run layout-custom --batch "$samples" --layout custom --palette PICO-8

# Atlases.
run atlas --batch "$samples" "$gen" --atlas sheet --atlas-padding 2 --atlas-extrude 1 --palette PICO-8 --scale 2
run atlas-indexed-unity --batch "$samples" "$gen/shape.png" --atlas "my tiles" --format indexed-png \
  --palette-file hex --layout unity --palette "DawnBringer 16" --name "t_{name}" --atlas-padding 0
run atlas-godot --batch "$gen" --atlas sprites --layout godot --atlas-extrude 8 --atlas-padding 16
run atlas-with-gif --batch "$gen/shape.png" "$anim" --atlas mixed --palette PICO-8
run atlas-tim --batch "$gen/shape.png" --atlas refused --format tim

# Sizes and scales.
run scale-2 --batch "$samples" "$gen" --palette "Arne 16" --scale 2
run scale-8 --batch "$gen" --palette CGA --dither checker --scale 8 --pixel-size 4
run size-fit --batch "$samples" "$gen" --size 48 --palette PICO-8
run size-wh --batch "$samples" "$gen" --size 64x40 --filter k-centroid --palette MSX --dither lines
run export-source --batch "$samples" "$gen" --export-size source --pixel-size 8 --palette NES --dither bayer-8
run export-source-scale --batch "$gen" --export-size source --pixel-size 6 --scale 2
run pixel-size-1 --batch "$gen" --pixel-size 1 --palette "Grayscale 16" --dither floyd-steinberg

# Names.
run name-template --batch "$samples" "$gen" --name "px_{name}_x" --palette PICO-8
run suffix --batch "$samples" --suffix _out --palette 1-Bit --dither bayer-8
# The same name twice gets a numbered second output.
run name-clash --batch "$gen/tiny.png" "$gen/tiny.png" "$samples/potion.png" --name same

# Recipes, alone and under options.
run recipe-look --batch "$samples" "$gen" --recipe "$in/recipe/look.json"
run recipe-limit --batch "$samples" "$gen" --recipe "$in/recipe/limit.json" --format indexed-png --palette-file gpl
run recipe-grid --batch "$samples" "$gen" --recipe "$in/recipe/grid.json"
run recipe-mask --batch "$samples" "$gen" --recipe "$in/recipe/mask.json"
run recipe-name-only --batch "$samples" --recipe "$in/recipe/name-only.json"
run recipe-options --batch "$samples" "$gen" --recipe "$in/recipe/look.json" --pixel-size 2 \
  --palette "DawnBringer 32" --dither knoll --filter mode

# Animated GIFs: --format does not apply, delays and loop count are kept.
run gif-palette --batch "$anim" --palette PICO-8 --dither bayer-4 --scale 2 --format tim
run gif-source --batch "$anim" --export-size source --pixel-size 4
run gif-recipe --batch "$anim" --recipe "$in/recipe/limit.json" --pixel-size 2
run gif-size --batch "$anim/wave.gif" --size 16x12 --palette "Game Boy" --dither floyd-steinberg --scale 8

# Failures: the exit code and the message are part of the record.
run fail-missing-input --batch "$gen/tiny.png" "$in/none.png" --palette PICO-8
run fail-unknown-palette --batch "$samples" --palette "No Such Palette"
run fail-bad-dither --batch "$samples" --dither sideways
run fail-bad-recipe --batch "$samples" --recipe "$in/gen/notes.txt"
run fail-no-images --batch "$in/recipe"
run fail-both-sizes --batch "$samples" --size 32 --pixel-size 4

wait

# --- Record -----------------------------------------------------------------
# Each run's exit code, arguments and messages, in run order. One awk and one
# sed for all runs: starting processes is the slow part here.
run_section() {
  printf '%s\n' "${runs[@]}" | awk -v dir="$work/log" '
    function lines(file, prefix,   line) {
      while ((getline line < file) > 0) print prefix line
      close(file)
    }
    {
      code = "?"
      if ((getline code < (dir "/" $0 ".code")) <= 0) code = "?"
      close(dir "/" $0 ".code")
      print "run " $0 " exit=" code
      lines(dir "/" $0 ".args", "args " $0 " ")
      lines(dir "/" $0 ".stdout", "stdout " $0 ": ")
      lines(dir "/" $0 ".stderr", "stderr " $0 ": ")
    }'
}
# Messages lose anything that looks like a duration, and this checkout's path.
clean_messages() {
  sed -E '/^(stdout|stderr) /{
    s#'"$PWD"'/#<root>/#g
    s/(^|[^[:alnum:]_.])[0-9]+([.,][0-9]+)? ?(ns|us|µs|ms|s|sec|secs|seconds|min|minutes)([^[:alnum:]_]|$)/\1<time>\4/g
  }'
}

record="$work/record.txt"
{
  echo "# Batch output checksums: ${#runs[@]} runs, $(find "$work/out" -type f | wc -l) output files"
  (cd "$in" && find . -type f -printf '%P\n' | sort | xargs -d '\n' sha256sum | sed 's/^/input  /')
  run_section | clean_messages
  (cd "$work/out" && find . -type f -printf '%P\n' | sort | xargs -d '\n' sha256sum)
  # The decoded pixels of every PNG, as 8-bit RGBA whatever the file's layout.
  (cd "$work/out" && find . -type f -name '*.png' -printf '%P\n' | sort | while IFS= read -r f; do
    printf 'pixels %s  %s\n' "$("$magick" "$f" -depth 8 RGBA:- | sha256sum | cut -c1-64)" "$f"
  done)
} >"$record"
mkdir -p "$(dirname "$outfile")"
cp "$record" "$outfile"
head -1 "$record" | sed 's/^# //'
echo "Written to $outfile"
