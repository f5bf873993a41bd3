#!/usr/bin/env bash
# Writes docs/desktop_session.png, the picture of a desktop session the
# README shows: brushwerk on a 1024x768 Xvfb screen paints a few strokes
# into a new document from a script (pen, acrylic, oil and chalk, with the
# pressure ramps of a tablet), saves it, pulls the Edit menu down, and the
# root window is captured as a person would see it (xprobe; ImageMagick's
# convert, when installed, packs the file tighter). Needs xvfb-run, xdotool
# and a build with the X11 display (./run.sh makes one in build/release).
#
#   tools/session_screenshot.sh [BUILD_FOLDER] [OUT.png]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
if [[ "${1:-}" == "--inside" ]]; then
  brushwerk=$2 xprobe=$3 work=$4 out=$5
  (cd "$work" && "$brushwerk" --home "$work/home" --trace-startup --script strokes.txt \
    >stdout.txt 2>stderr.txt) &
  pid=$!
  for _ in $(seq 1 600); do
    grep -qx "script played" "$work/stdout.txt" 2>/dev/null && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "session_screenshot: brushwerk ended before its script had played" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    fi
    sleep 0.2
  done
  if ! grep -qx "script played" "$work/stdout.txt"; then
    echo "session_screenshot: the script did not play in two minutes" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 1
  # The Edit menu pulled down, as a person looks into it: pressed on its
  # title and held over its items; released on the title, it chooses nothing.
  xdotool mousemove 152 10 mousedown 1
  sleep 0.3
  xdotool mousemove 175 111
  sleep 0.5
  "$xprobe" capture "$out"
  xdotool mousemove 152 10
  sleep 0.2
  xdotool mouseup 1
  # The same pixels, packed tighter for the repository.
  if command -v convert >/dev/null; then
    convert "$out" -define png:compression-level=9 "$out.packed.png" && mv "$out.packed.png" "$out"
  fi
  # The script saved the document: the close asks nothing.
  "$xprobe" close Brushwerk
  timeout 30 tail --pid="$pid" -f /dev/null
  wait "$pid"
  exit 0
fi

build=$(realpath "${1:-$here/build/release}")
out=$(realpath -m "${2:-$here/docs/desktop_session.png}")
for program in brushwerk xprobe; do
  if [[ ! -x "$build/$program" ]]; then
    echo "session_screenshot: no $build/$program (./run.sh builds it)" >&2
    exit 2
  fi
done
if ! command -v xvfb-run >/dev/null; then
  echo "session_screenshot: xvfb-run is not installed (tools/setup.sh installs it)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Strokes as a tablet reports them: a point every three pixels along a
# wave, the pressure rising to the middle and falling again.
stroke() {  # x0 y0 length amplitude waves
  awk -v x0="$1" -v y0="$2" -v len="$3" -v amp="$4" -v waves="$5" 'BEGIN {
    print "stroke_start"
    n = int(len / 3)
    for (i = 0; i <= n; i++) {
      t = i / n
      printf "pnt x %.2f y %.2f time %d prs %.2f tlt 0.30 brg 0.25\n",
        x0 + t * len, y0 + amp * sin(t * waves * 6.2832), i * 8, 0.25 + 0.7 * sin(t * 3.1416)
    }
    print "stroke_end"
  }'
}
{
  echo 'new width 760 height 520 resolution 72.00000 width_unit 1 height_unit 1' \
    'resolution_unit 1 paper_color red 246 green 240 blue 226'
  echo 'start_random 1234567 7654321'
  echo 'new_tool 1'
  echo 'variant "Brushwerk Brushes" "Acrylics" "Flat Acrylic"'
  echo 'color red 70 green 120 blue 180'
  stroke 60 110 620 30 1
  stroke 60 170 620 24 1.5
  echo 'variant "Brushwerk Brushes" "Oils" "Oil Filbert"'
  echo 'color red 196 green 120 blue 52'
  stroke 80 280 580 40 2
  echo 'variant "Brushwerk Brushes" "Pens" "Round Pen"'
  echo 'color red 40 green 40 blue 56'
  stroke 90 380 560 50 3
  echo 'variant "Brushwerk Brushes" "Pencils and Chalk" "Square Chalk"'
  echo 'color red 164 green 82 blue 60'
  stroke 100 450 540 16 4
  echo 'save_as "session.rif" type 1 flags 0'
} >"$work/strokes.txt"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash "$0" --inside "$build/brushwerk" "$build/xprobe" "$work" "$out"
echo "session_screenshot: wrote $out"
