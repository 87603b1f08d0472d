#!/usr/bin/env bash
# Takes screenshots of the real program under a virtual screen, so that two
# builds can be compared pixel by pixel (a refactor must draw nothing
# differently): the bundled sample open, a small textured model open, and
# each tool window open over them.
#
# usage: bench/window_screenshots.sh BINARY OUTDIR
#        bench/window_screenshots.sh --compare DIR_A DIR_B
#
# Every shot is a fresh start of the program on a 1920 x 1080 screen of its
# own (xvfb-run), with an empty user data folder whose settings ask for a
# window of the screen's size, so the positions the window tests use for
# menus hold here too. Nothing is a fixed sleep: each step waits on the
# frame log the program writes or on the screen itself, up to AWAIT_SECONDS
# (300) each. WINDOW_SHOTS="NAME ..." takes only those shots.
#
# What could change by itself is kept out of the shots:
# - the pointer rests over the status bar's empty right end, which
#   highlights nothing;
# - a shot is taken once the screen has stayed the same across frames
#   spanning 1.5 s of the program's clock (longer than a caret's blink);
# - a status message lives 10 s (30 s for warnings and errors): when one
#   shows, the shot waits until the program has drawn past that, so whether
#   one shows never depends on how fast the machine is;
# - the model has no animation and auto-rotate is off by default; the GIF
#   Export window's preview, which plays by itself, is paused and put back
#   on its first frame.
# Nothing is masked: with these, two runs of one binary give the same pixels.
#
# ImageMagick, xdotool, xwd and Xvfb come from scripts/install-deps.sh.
set -euo pipefail
export LC_ALL=C

usage() {
  echo "usage: $0 BINARY OUTDIR" >&2
  echo "       $0 --compare DIR_A DIR_B" >&2
  exit 2
}

# Lists the shots that differ, with their count of differing pixels, and
# those only one side has; exits 1 if any.
compare() {
  local a="$1" b="$2"
  [ -d "$a" ] || { echo "No such folder: $a" >&2; exit 2; }
  [ -d "$b" ] || { echo "No such folder: $b" >&2; exit 2; }
  local names different=0 same=0 name count size_a size_b
  names="$({ (cd "$a" && ls -1 -- *.png 2>/dev/null); (cd "$b" && ls -1 -- *.png 2>/dev/null); } | sort -u)"
  [ -n "$names" ] || { echo "No shots in $a or $b" >&2; exit 2; }
  while IFS= read -r name; do
    if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
      echo "  only in $([ -f "$a/$name" ] && echo A || echo B): $name"
      different=$((different + 1))
      continue
    fi
    size_a="$("$magick_identify" -format '%wx%h' "$a/$name" 2>/dev/null || echo unreadable)"
    size_b="$("$magick_identify" -format '%wx%h' "$b/$name" 2>/dev/null || echo unreadable)"
    if [ "$size_a" != "$size_b" ] || [ "$size_a" = unreadable ]; then
      echo "  differs: $name (size $size_a vs $size_b)"
      different=$((different + 1))
      continue
    fi
    # AE: the count of pixels that differ at all (no fuzz), on standard
    # error, in %g form when large; anything else is why it could not compare.
    count="$("$magick_compare" -metric AE "$a/$name" "$b/$name" null: 2>&1 >/dev/null || true)"
    if [ "$count" = "0" ]; then
      same=$((same + 1))
    elif [[ "$count" =~ ^[0-9.e+]+$ ]]; then
      echo "  differs: $name ($(awk -v n="$count" 'BEGIN { printf "%d", n }') pixels)"
      different=$((different + 1))
    else
      echo "  differs: $name (not comparable: $count)"
      different=$((different + 1))
    fi
  done <<<"$names"
  if [ "$different" -eq 0 ]; then
    echo "Same: $same shots."
    return 0
  fi
  echo "DIFFERENT: $different of $(wc -l <<<"$names") shots ($a vs $b)."
  return 1
}

# The real ImageMagick; another `convert` may stand in front of it on PATH.
magick="$(command -v convert-im6.q16 || true)"
magick_compare="$(command -v compare-im6.q16 || true)"
magick_identify="$(command -v identify-im6.q16 || true)"
if [ -z "$magick" ] || [ -z "$magick_compare" ] || [ -z "$magick_identify" ]; then
  echo "ImageMagick is missing: run scripts/install-deps.sh" >&2
  exit 2
fi

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || usage
  compare "$2" "$3"
  exit $?
fi

# --- On the virtual screen ---------------------------------------------------
# The script runs itself again under xvfb-run with these arguments.
if [ "${1:-}" = "--on-screen" ]; then
  binary="$2" outdir="$3" work="$4"
  AWAIT_SECONDS=${AWAIT_SECONDS:-300}
  pid=""
  trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT

  # The run's folder stays for a look (the caller keeps it on failure).
  fail() {
    echo "window_screenshots: $*" >&2
    if [ -n "${dir:-}" ] && [ -f "$dir/out.txt" ]; then
      echo "The program's last messages ($dir/out.txt):" >&2
      tail -n 20 "$dir/out.txt" >&2
    fi
    exit 1
  }
  await() {
    local until=$((SECONDS + AWAIT_SECONDS))
    until "$@"; do
      [ $SECONDS -ge $until ] && return 1
      sleep 0.1
    done
  }
  frames() { local lines=(); mapfile -t lines 2>/dev/null <"$QUORVEL_FRAME_LOG"; echo "${#lines[@]}"; }
  frames_reach() { [ "$(frames)" -ge "$1" ]; }
  await_frames() { await frames_reach $(($(frames) + $1)); }
  last_frame_start() { tail -n 1 2>/dev/null "$QUORVEL_FRAME_LOG" | cut -d ' ' -f 1; }
  drawn_since() {
    local now; now=$(last_frame_start)
    [ -n "$now" ] && awk -v from="$1" -v now="$now" -v s="$2" 'BEGIN { exit !(now - from >= s) }'
  }
  # Until a frame starts S seconds (program clock) after the last one now.
  await_drawn() { local from; from=$(last_frame_start); await drawn_since "${from:-0}" "$1"; }
  titled() { xdotool search --name "$1" >/dev/null 2>&1; }
  shown_or_ended() { titled "Quorvel Mosaicor" || ended "$pid"; }
  ended() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in '' | Z*) return 0 ;; esac; return 1; }

  # Input is held across frames, so that a slow frame cannot miss it.
  park() { xdotool mousemove 1910 1075 && await_frames 3; }
  press() { xdotool keydown "$1" && await_frames 3 && xdotool keyup "$1" && await_frames 3; }
  click() {
    xdotool mousemove "$1" "$2" && await_frames 3 &&
      xdotool mousedown 1 && await_frames 2 && xdotool mouseup 1 && await_frames 3
  }
  hover() { xdotool mousemove "$1" "$2" && await_frames 5; }

  screen_hash() { xwd -root -silent | md5sum | cut -d ' ' -f 1; }
  # The same screen in every frame drawn over 1.5 s of the program's clock,
  # looked at every few frames (the program draws at least 4 a second).
  still() {
    local first now from
    first=$(screen_hash)
    from=$(last_frame_start)
    until drawn_since "${from:-0}" 1.5; do
      await_frames 1 || return 1
      now=$(screen_hash)
      [ "$now" = "$first" ] || return 1
    done
  }
  # Nothing drawn at the right of the status bar, where a message ends.
  no_status() {
    xwd -root -silent | "$magick" xwd:- -crop 930x18+980+1059 +repage -format %k info: | grep -qx 1
  }
  settle() {
    park && await still || return 1
    # A message shown goes by itself: past its lifetime, then still again.
    no_status || { await_drawn 31 && await still; }
  }

  # shoot NAME FILE STEPS...: starts the program on FILE, settles, runs the
  # steps (shell functions), settles and saves the screen as OUTDIR/NAME.png.
  shoot() {
    local name="$1" file="$2"
    shift 2
    if [ -n "${WINDOW_SHOTS:-}" ] && [[ " $WINDOW_SHOTS " != *" $name "* ]]; then return 0; fi
    dir="$work/run/$name"
    mkdir -p "$dir/data"
    echo '{"window": {"width": 1920, "height": 1080}}' >"$dir/data/settings.json"
    export QUORVEL_MOSAICOR_DATA_DIR="$dir/data" QUORVEL_FRAME_LOG="$dir/frames.log"
    echo "  $name"
    "$binary" "$file" >"$dir/out.txt" 2>&1 </dev/null &
    pid=$!
    await shown_or_ended || fail "$name: no window"
    ended "$pid" && fail "$name: the program ended at its start"
    await_frames 3 || fail "$name: no frames"
    park || fail "$name: no frames"
    await still || fail "$name: the opened file never settled"
    local step
    for step in "$@"; do
      "$step" || fail "$name: step $step failed"
    done
    settle || fail "$name: the screen never settled"
    xwd -root -silent >"$dir/screen.xwd"
    "$magick" "xwd:$dir/screen.xwd" -strip "png:$outdir/$name.png"
    rm -f "$dir/screen.xwd"
    kill "$pid" 2>/dev/null || true
    await ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  }

  # Menus, at their places on the 1920 x 1080 window (as the window tests
  # click them).
  file_menu() { click 25 12; }
  edit_menu() { click 64 13; }
  view_menu() { click 108 13; }
  # Its preview plays by itself: paused, then back to the first frame.
  gif_export() { file_menu && click 60 244 && click 123 133 && click 46 133; }
  batch() { file_menu && click 42 292; }
  turntable() {
    file_menu && hover 60 268 && hover 313 268 && hover 313 388 && click 313 388
  }
  perspective_rip() { edit_menu && click 108 183; }
  crop_rotate() { edit_menu && click 108 210; }
  palette_editor() { edit_menu && click 104 238; }
  histogram() { view_menu && click 129 148; }
  budget() { view_menu && click 129 172; }
  batch_rules() { view_menu && click 133 196; }
  shortcuts() { press F1; }
  look_gallery() { click "$LOOKS_X" "$LOOKS_Y"; }
  LOOKS_X=1638 LOOKS_Y=113

  sample="$PWD/assets/samples/sample.png"
  model="$work/model/crate.obj"
  shoot sample "$sample"
  shoot model "$model"
  shoot gif-export "$sample" gif_export
  shoot shortcuts "$sample" shortcuts
  shoot histogram "$sample" histogram
  shoot budget "$sample" budget
  shoot batch "$sample" batch
  shoot batch-rules "$model" batch_rules
  shoot turntable "$model" turntable
  shoot image-tools-rip "$sample" perspective_rip
  shoot image-tools-crop "$sample" crop_rotate
  shoot palette-editor "$sample" palette_editor
  shoot look-gallery "$sample" look_gallery
  exit 0
fi

# --- Setting up --------------------------------------------------------------
[ $# -eq 2 ] || usage
# Both paths are taken relative to the caller's folder, before the cd.
binary="$(realpath "$1")"
outdir="$(realpath -m "$2")"
[ -x "$binary" ] || { echo "Not an executable: $1" >&2; exit 2; }
script="$(realpath "$0")"
cd "$(dirname "$0")/.."
for tool in xvfb-run xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/window-screenshots.XXXXXX")"
mkdir -p "$outdir" "$work/model"
rm -f "$outdir"/*.png

# A cube with a texture of four shaded quarters, each face the whole texture;
# large enough that the result is drawn in coarser pixels than the source.
"$magick" -size 64x64 gradient:'#d04030-#401010' gradient:'#30a050-#e0f0a0' +append \
  \( -size 64x64 radial-gradient:'#a0c0ff-#3050c0' pattern:checkerboard +append \) -append \
  -strip -define png:exclude-chunks=date,time "png32:$work/model/crate.png"
cat >"$work/model/crate.mtl" <<'EOF'
newmtl crate
Kd 1 1 1
map_Kd crate.png
EOF
cat >"$work/model/crate.obj" <<'EOF'
mtllib crate.mtl
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
vn 0 0 -1
vn 1 0 0
vn -1 0 0
vn 0 1 0
vn 0 -1 0
usemtl crate
f 1/1/1 2/2/1 3/3/1 4/4/1
f 6/1/2 5/2/2 8/3/2 7/4/2
f 2/1/3 6/2/3 7/3/3 3/4/3
f 5/1/4 1/2/4 4/3/4 8/4/4
f 4/1/5 3/2/5 7/3/5 8/4/5
f 5/1/6 6/2/6 2/3/6 1/4/6
EOF

echo "Shots of $binary:"
# No reset when the last client leaves: between two starts of the program
# the server would otherwise start over, and refuse whoever knocks then. No
# key repeat: a key held across slow frames must arrive once.
if ! xvfb-run -a -s "-screen 0 1920x1080x24 -noreset -r" bash "$script" --on-screen "$binary" "$outdir" "$work"; then
  echo "Failed; the runs are kept in $work" >&2
  exit 1
fi
rm -rf "$work"
echo "$(ls "$outdir"/*.png | wc -l) shots written to $outdir"
