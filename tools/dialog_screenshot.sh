#!/usr/bin/env bash
# Writes docs/save_dialog.png, the picture of the save dialog the README
# shows: brushwerk on a 1024x768 Xvfb screen paints a few strokes into a new
# document from a script and saves it as "Harbour.rif" in a Pictures folder
# that holds a few more pictures and folders; Command-Shift-S (Save As) then
# shows the save dialog there, and the root window is captured as a person
# would see it (xprobe; ImageMagick's convert packs the file tighter).
# Needs xvfb-run, xdotool, ImageMagick and a build with the X11 display
# (./run.sh makes one in build/release). HOME_FOLDER, which must not exist,
# is made as the painter's home for the shot and removed after it, so that
# the dialog shows a tidy path (say /home/painter/Pictures); without it the
# home is in a temporary folder.
#
#   tools/dialog_screenshot.sh [BUILD_FOLDER] [OUT.png] [HOME_FOLDER]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
if [[ "${1:-}" == "--inside" ]]; then
  brushwerk=$2 xprobe=$3 work=$4 out=$5 home=$6
  pictures="$home/Pictures"
  (cd "$pictures" && "$brushwerk" --home "$home" --trace-startup \
    --script "$work/strokes.txt" >"$work/stdout.txt" 2>"$work/stderr.txt") &
  pid=$!
  for _ in $(seq 1 600); do
    grep -qx "script played" "$work/stdout.txt" 2>/dev/null && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "dialog_screenshot: brushwerk ended before its script had played" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    fi
    sleep 0.2
  done
  if ! grep -qx "script played" "$work/stdout.txt"; then
    echo "dialog_screenshot: the script did not play in two minutes" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 1
  xdotool key ctrl+shift+s
  # The dialog is drawn once it has read the folder; the picture is taken
  # when two captures in a row agree.
  last=""
  for _ in $(seq 1 100); do
    sleep 0.3
    "$xprobe" capture "$out"
    sum=$(md5sum <"$out")
    [[ "$sum" == "$last" ]] && break
    last=$sum
  done
  convert "$out" -define png:compression-level=9 "$out.packed.png" && mv "$out.packed.png" "$out"
  xdotool key Escape
  sleep 0.5
  # The script saved the document: the close asks nothing.
  "$xprobe" close Brushwerk
  timeout 30 tail --pid="$pid" -f /dev/null
  wait "$pid"
  exit 0
fi

build=$(realpath "${1:-$here/build/release}")
out=$(realpath -m "${2:-$here/docs/save_dialog.png}")
for program in brushwerk xprobe; do
  if [[ ! -x "$build/$program" ]]; then
    echo "dialog_screenshot: no $build/$program (./run.sh builds it)" >&2
    exit 2
  fi
done
for program in xvfb-run xdotool convert; do
  if ! command -v "$program" >/dev/null; then
    echo "dialog_screenshot: $program is not installed (tools/setup.sh installs it)" >&2
    exit 2
  fi
done
work=$(mktemp -d)
home="$work/home"
if [[ -n "${3:-}" ]]; then
  home=$(realpath -m "$3")
  if [[ -e "$home" ]]; then
    echo "dialog_screenshot: $home exists; name a folder to make for the shot" >&2
    exit 2
  fi
fi
trap 'rm -rf "$work" "$home"' EXIT

# A folder of pictures as a painter keeps one: a few studies, references
# and sketches beside the picture being saved; a dot-file, which the dialog
# does not list.
pictures="$home/Pictures"
mkdir -p "$pictures/References" "$pictures/Sketches" "$pictures/.thumbnails"
convert -size 240x160 gradient:khaki-sienna -depth 8 "$pictures/Dune study.png"
convert -size 240x160 gradient:skyblue-navy -depth 8 "$pictures/evening sky.tif"
convert -size 240x160 xc:ivory -depth 8 -compress RLE "$pictures/Harbour, first pass.psd"
convert -size 240x160 plasma:fractal -seed 7 -depth 8 "$pictures/Lichen.jpg"
{
  echo 'new width 640 height 420 resolution 72.00000 width_unit 1 height_unit 1' \
    'resolution_unit 1 paper_color red 246 green 240 blue 226'
  echo 'start_random 1234567 7654321'
  echo 'new_tool 1'
  echo 'variant "Brushwerk Brushes" "Acrylics" "Flat Acrylic"'
  echo 'color red 70 green 120 blue 180'
  # A wave of points a tablet would report, the pressure rising and falling.
  awk 'BEGIN {
    print "stroke_start"
    for (i = 0; i <= 180; i++) {
      t = i / 180
      printf "pnt x %.2f y %.2f time %d prs %.2f tlt 0.30 brg 0.25\n",
        60 + t * 520, 200 + 40 * sin(t * 9.42), i * 8, 0.25 + 0.7 * sin(t * 3.1416)
    }
    print "stroke_end"
  }'
  echo 'save_as "Harbour.rif" type 1 flags 0'
} >"$work/strokes.txt"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash "$0" --inside "$build/brushwerk" "$build/xprobe" "$work" "$out" "$home"
echo "dialog_screenshot: wrote $out"
