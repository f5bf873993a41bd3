#!/usr/bin/env bash
# A painter's whole session with the palettes, through X as a person makes
# it, on a 1280x1024 Xvfb screen in the default configuration:
#  - brushwerk starts with no document and shows the property bar, the
#    toolbox, the colours, the brush selectors and the layers;
#  - File > New (the menu, then Return) makes a white canvas;
#  - the brush selector's category drop-down chooses "Oils", its variant
#    drop-down "Bristle Oil"; a click on the colour wheel's ring and one in
#    its triangle make the colour red; two strokes paint it;
#  - the Layers palette's New adds a layer; the "Watercolour" category and
#    its "Wash Round" variant paint on a watercolour layer of their own;
#    the Layers palette's opacity slider, dragged down five notches, shows
#    the layer at half opacity;
#  - Effects > Tonal Control > Negative (answered OK) changes the picture,
#    and Command-Z shows it as before;
#  - Command-S saves the native file through the save dialog, Save As a
#    PNG beside it; the Colors palette is dragged elsewhere; Command-Q ends
#    the run with status 0;
#  - started again, the Colors palette is where it was dragged; Command-O
#    reopens the native file, which Save As writes again: its layers, their
#    opacity, methods and pixels are those saved (fmtcli's report of both
#    is the same), and its layers merged are the PNG's pixels.
# Every step's screen is kept in $BW_GUI_ARTEFACTS/painter; a failure keeps
# the run's outputs there too. Skipped (77) without xvfb-run, xdotool or
# ImageMagick.
#
#   x11_painter_session_test.sh BRUSHWERK XPROBE FMTCLI
set -euo pipefail

if [[ "${1:-}" == "--inside" ]]; then
  brushwerk=$2 xprobe=$3 fmtcli=$4 work=$5 shots=$6
  pictures="$work/pictures"
  step=0
  pid=0
  alive() { kill -0 "$pid" 2>/dev/null; }
  fail() {
    echo "$1"
    cat "$work/stderr.txt"
    if alive; then
      # Asked to end, the program first asks about a changed picture, which
      # nobody here answers: it has a few seconds, then it is killed.
      kill "$pid"
      timeout 10 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
      wait "$pid" || true
    fi
    exit 1
  }
  # The screen as it is now, kept as the next numbered step `$1`.
  shot() {
    step=$((step + 1))
    last="$shots/$(printf '%02d' "$step")-$1.png"
    "$xprobe" capture "$last"
  }
  # Waits (up to 60 s: a loaded machine draws late) until the screen
  # differs from the picture `$2` and keeps it as step `$1`; fails when it
  # never does.
  shot_when() {
    local i
    for i in $(seq 1 300); do
      "$xprobe" capture "$work/now.png"
      cmp -s "$2" "$work/now.png" || break
      sleep 0.2
    done
    shot "$1"
    cmp -s "$2" "$last" && fail "step $1: the screen did not change"
    return 0
  }
  # As shot_when, for a screen drawn over a while (a stroke's dabs, a wet
  # layer's drying): kept once two captures a second apart agree.
  shot_settled() {
    local i
    shot_when "$1" "$2"
    for i in $(seq 1 120); do
      sleep 1
      "$xprobe" capture "$work/now.png"
      cmp -s "$last" "$work/now.png" && return 0
      mv "$work/now.png" "$last"
    done
    fail "step $1: the screen never settled"
  }
  # A question or dialog shows its default button in 3d7bd9, which nothing
  # else on this screen has.
  wait_for_file() {
    local i
    for i in $(seq 1 300); do
      [[ -s "$1" ]] && return 0
      sleep 0.2
    done
    fail "$1 was never written"
  }
  # Drags the mouse with the button held from `$1,$2` to `$3,$4`.
  drag() {
    local i
    xdotool mousemove "$1" "$2" mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
      xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8))
      sleep 0.05
    done
    xdotool mouseup 1
  }
  # The pixel of the screenshot `$1` at `$2` (X,Y) as RRGGBB.
  pixel() { convert "$1" -format "%[hex:p{$2}]" info:; }
  # The strokes are of bristles, which leave streaks between them: a part of
  # a stroke says what one pixel of it may not. The mean colour of the part
  # `$2` (WxH+X+Y) of the screenshot `$1` as RRGGBB, and how many of its
  # pixels, in percent, are red (red above 192, green below 96).
  mean_in() { convert "$1" -crop "$2" +repage -scale '1x1!' -format "%[hex:p{0,0}]" info:; }
  red_in() {
    convert "$1" -crop "$2" +repage -fx "r > 0.753 && g < 0.376" -format "%[fx:int(100*mean)]" info:
  }
  # How many colours the part `$2` (WxH+X+Y) of the screenshot `$1` has.
  colours_in() { convert "$1" -crop "$2" +repage -format %k info:; }
  start() {
    "$brushwerk" --home "$work/home" --trace-startup --trace-input >"$work/stdout.txt" \
      2>"$work/stderr.txt" &
    pid=$!
    timeout 60 xdotool search --sync --name '^Brushwerk$' >/dev/null ||
      fail "the window never appeared"
    for _ in $(seq 1 300); do
      grep -qx "event loop" "$work/stdout.txt" && break
      sleep 0.2
    done
    sleep 1
    # The welcome dialog start-up shows (no document) holds the menus off
    # until Escape closes it.
    xdotool key Escape
    sleep 1
  }
  quit() {
    xdotool key ctrl+q
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || status=$?
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "brushwerk exited with $status after the quit"
    grep -q "X error" "$work/stderr.txt" && fail "X errors"
    return 0
  }
  # The palettes' places on this screen (the default arrangement): the
  # brush selectors' two menu buttons and their drop-downs' rows, the
  # colour wheel, the Layers palette's New button and opacity thumb.
  open_categories() { xdotool mousemove 1130 308 click 1; }
  open_variants() { xdotool mousemove 1190 308 click 1; }
  choose_row() { xdotool mousemove 1110 $((343 + 21 * $1)) click 1; }
  wheel_colours="170x175+1085+82"

  # --- No document; the palettes show.
  start
  shot started
  started=$last
  [[ $(colours_in "$started" "$wheel_colours") -ge 500 ]] || fail "no colour wheel shows"
  # The toolbox, the property bar, the brush selectors and the layers: not
  # the desktop's colour.
  for place in 40,97 200,50 1100,350 1115,470; do
    [[ $(pixel "$started" "$place") != 5A6E82 ]] || fail "no palette shows at $place"
  done

  # --- File > New, Return: the white paper.
  xdotool mousemove 111 10 click 1
  shot_when file-menu "$started"
  xdotool mousemove 140 31 click 1
  shot_when new-dialog "$last"
  xdotool key Return
  shot_when new-document "$started"
  document=$last
  [[ $("$xprobe" count ffffff) -ge 400000 ]] || fail "the new canvas is not the white paper"

  # --- Oils, Bristle Oil, red; two strokes.
  # Parts in the middle of the second oil stroke and of the watercolour one.
  stroke_part="40x12+380+319"
  wet_part="40x12+455+574"
  open_categories
  shot_when categories "$document"
  choose_row 9
  shot_when oils-chosen "$last"
  open_variants
  shot_when oil-variants "$last"
  choose_row 0
  shot_when bristle-oil-chosen "$last"
  xdotool mousemove 1094 150 click 1
  shot_when red-hue "$last"
  xdotool mousemove 1212 177 click 1
  shot_when red "$last"
  before=$last
  drag 200 200 600 250
  shot_settled first-stroke "$before"
  drag 200 300 600 350
  shot_settled second-stroke "$last"
  red=$(red_in "$last" "$stroke_part")
  [[ $red -ge 30 ]] || fail "the strokes are not red ($red % of $stroke_part)"

  # --- A layer from the Layers palette; a watercolour stroke on it; the
  # layer at half opacity.
  xdotool mousemove 1083 682 click 1
  shot_when new-layer "$last"
  open_categories
  shot_when categories-again "$last"
  choose_row 15
  shot_when watercolour-chosen "$last"
  open_variants
  shot_when watercolour-variants "$last"
  choose_row 2
  shot_when wash-round-chosen "$last"
  drag 250 560 700 600
  shot_settled watercolour-stroke "$last"
  wet=$last
  full=$(mean_in "$wet" "$wet_part")
  drag 1265 515 1265 590
  shot_settled half-opacity "$wet"
  half=$(mean_in "$last" "$wet_part")
  [[ $((16#${half:2:2})) -gt $((16#${full:2:2})) ]] ||
    fail "the layer at half opacity does not show lighter ($full, then $half)"
  painted=$last

  # --- Effects > Tonal Control > Negative, then Command-Z.
  xdotool mousemove 460 10 click 1
  shot_when effects-menu "$painted"
  xdotool mousemove 491 94
  sleep 0.5
  xdotool mousemove 650 94
  shot_when tonal-control "$last"
  # Negative is the seventh item, after Match Palette.
  xdotool mousemove 650 202 click 1
  # The watercolour layer draws itself: a question to convert it first,
  # whose default answer goes on. The negative shows on the layer's stroke.
  answered=0
  for _ in $(seq 1 300); do
    if [[ $answered -eq 0 ]] && "$xprobe" locate 3d7bd9 >/dev/null 2>&1; then
      shot convert-question
      xdotool key Return
      answered=1
    fi
    "$xprobe" capture "$work/now.png"
    [[ $(mean_in "$work/now.png" "$wet_part") != "$half" ]] && break
    sleep 0.2
  done
  shot_settled negative "$painted"
  [[ $(mean_in "$last" "$wet_part") != "$half" ]] || fail "the negative did not change the layer"
  xdotool key ctrl+z
  shot_settled negative-undone "$last"
  [[ $(mean_in "$last" "$wet_part") == "$half" ]] || fail "Command-Z did not take the negative back"
  undone=$last

  # --- Saving: the native file, then a PNG beside it.
  xdotool key ctrl+s
  shot_when save-dialog "$undone"
  xdotool type --delay 30 "$pictures/session.rif"
  xdotool key Return
  wait_for_file "$pictures/session.rif"
  shot saved-native
  xdotool key ctrl+shift+s
  shot_when save-as-dialog "$last"
  xdotool type --delay 30 "session.png"
  xdotool key Return
  # A layered picture saved flat may ask first: the default answer saves.
  # (The dialog's own default button shows until it has gone.)
  sleep 2
  for _ in $(seq 1 300); do
    [[ -s "$pictures/session.png" ]] && break
    if "$xprobe" locate 3d7bd9 >/dev/null 2>&1; then
      shot png-question
      xdotool key Return
      sleep 2
    fi
    sleep 0.2
  done
  wait_for_file "$pictures/session.png"
  shot saved-png
  # The Colors palette dragged by its title to the free screen below.
  drag 1150 78 650 700
  shot_when colours-moved "$last"

  quit

  # --- Started again: the palette where it was left; the native file
  # reopens with what was saved.
  start
  shot started-again
  again=$last
  [[ $(colours_in "$again" "500x180+520+700") -ge 500 ]] ||
    fail "the Colors palette is not where it was dragged"
  [[ $(colours_in "$again" "$wheel_colours") -lt 50 ]] ||
    fail "the Colors palette is still at its first place"
  xdotool key ctrl+o
  shot_when open-dialog "$again"
  xdotool type --delay 30 "$pictures/session.rif"
  xdotool key Return
  shot_settled reopened "$last"
  xdotool key ctrl+shift+s
  shot_when save-as-reopened "$last"
  xdotool type --delay 30 "reopened.rif"
  xdotool key Return
  wait_for_file "$pictures/reopened.rif"
  shot saved-reopened
  quit
  for f in session reopened; do
    ASAN_OPTIONS=detect_leaks=0 "$fmtcli" open "$pictures/$f.rif" --json >"$work/$f.json"
  done
  cmp -s "$work/session.json" "$work/reopened.json" ||
    fail "the reopened file holds other layers, opacity or pixels: $(cat "$work"/*.json)"
  python3 - "$work/session.json" <<'CHECK' || fail "the saved layers: $(cat "$work/session.json")"
import json, sys
layers = json.load(open(sys.argv[1]))["layers"]
opacities = sorted(layer["opacity"] for layer in layers)
# Layer 1 and the watercolour layer, one of them at half opacity.
sys.exit(0 if len(layers) >= 2 and opacities[0] < 40000 else 1)
CHECK
  # The PNG is the picture as the save with alpha writes it: the layers over
  # the canvas, which holds the oil strokes (not plain paper), so it is
  # opaque.
  ASAN_OPTIONS=detect_leaks=0 "$fmtcli" convert "$pictures/reopened.rif" "$work/reopened.png" \
    --format png --with-alpha >/dev/null
  differing=$(compare -metric AE "$pictures/session.png" "$work/reopened.png" null: 2>&1 || true)
  [[ "$differing" == "0" ]] ||
    fail "the reopened file's layers merged are not the PNG's pixels ($differing differ)"
  [[ $(convert "$pictures/session.png" -alpha extract -format %k info:) -eq 1 ]] ||
    fail "the saved PNG left the canvas's strokes out"
  [[ $(convert "$pictures/session.png" -format %k info:) -ge 3 ]] ||
    fail "the saved PNG holds no stroke"
  exit 0
fi

for program in xvfb-run xdotool convert compare; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done
brushwerk=$(realpath "$1") xprobe=$(realpath "$2") fmtcli=$(realpath "$3")
work=$(mktemp -d)
shots="${BW_GUI_ARTEFACTS:-$PWD/gui-x11}/painter"
rm -rf "$shots"
mkdir -p "$shots" "$work/pictures"
finish() {
  local status=$?
  if [[ $status -ne 0 && $status -ne 77 ]]; then
    rm -rf "${work:?}/home"
    cp -r "$work" "$shots/outputs"
    echo "the screens of each step and the outputs are in $shots"
  fi
  rm -rf "$work"
}
trap finish EXIT
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inside "$brushwerk" "$xprobe" "$fmtcli" "$work" "$shots"
