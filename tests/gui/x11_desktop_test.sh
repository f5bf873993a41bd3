#!/usr/bin/env bash
# A painter's whole session on the desktop, through X as a person makes it,
# on a 1280x1024 Xvfb screen, in the default configuration:
#  - brushwerk starts with no document; Command-N and Return make one whose
#    canvas shows the paper colour (white);
#  - a click on the File title opens its menu, which stays open, and Escape
#    closes it; a click on the title and a second one on New... choose the
#    item, and Escape cancels its dialog;
#  - a drag paints; Command-S shows the save dialog, a path typed over the
#    proposed name and Return write the native file there; Save As
#    (Command-Shift-S) opens in that folder, where a name ending in .png
#    saves a PNG; the native file read back has the PNG's pixels, and the
#    folder holds no temporary, hidden or not; Command-W closes the saved
#    document without a question;
#  - Command-O opens an ImageMagick PNG by its path typed into the open
#    dialog, then a PSD (run-length compressed) and the native file by
#    type-ahead in the folder the dialog remembers (its Open Numbered Files
#    toggle held in by a click and let out by the next); each shows its pixels,
#    and the native one shows exactly as the document did when it was saved;
#  - a stroke on it, then closing the X window asks about the change, and
#    Escape keeps the program running with the stroke on screen; so does
#    Ctrl-D, which presses the question's other button (Cancel), at a
#    second close; Command-Q asks again, and "No" ends the run with status 0.
# Every step's screen is kept in $BW_GUI_ARTEFACTS/desktop; a failure keeps
# the run's pictures and outputs there too. Skipped (77) without xvfb-run,
# xdotool or ImageMagick.
#
#   x11_desktop_test.sh BRUSHWERK XPROBE FMTCLI
set -euo pipefail

if [[ "${1:-}" == "--inside" ]]; then
  brushwerk=$2 xprobe=$3 fmtcli=$4 work=$5 shots=$6
  pictures="$work/pictures"
  step=0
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
  # differs from the picture `$2`, or shows it again when `$3` is "same",
  # and keeps it as step `$1`; fails when it never does.
  shot_when() {
    local i
    for i in $(seq 1 300); do
      "$xprobe" capture "$work/now.png"
      if [[ "${3:-}" == same ]]; then
        cmp -s "$2" "$work/now.png" && break
      else
        cmp -s "$2" "$work/now.png" || break
      fi
      sleep 0.2
    done
    shot "$1"
    if [[ "${3:-}" == same ]]; then
      cmp -s "$2" "$last" || fail "step $1: the screen does not show $(basename "$2") again"
    else
      cmp -s "$2" "$last" && fail "step $1: the screen did not change"
    fi
    return 0
  }
  # As shot_when, for a screen drawn over a while (a stroke's dabs, which a
  # loaded machine paints late): kept once two captures half a second apart
  # agree.
  shot_settled() {
    local i
    shot_when "$1" "$2"
    for i in $(seq 1 120); do
      sleep 0.5
      "$xprobe" capture "$work/now.png"
      cmp -s "$last" "$work/now.png" && return 0
      mv "$work/now.png" "$last"
    done
    fail "step $1: the screen never settled"
  }
  # A question shows its default button in this colour, which nothing else
  # on this screen has; "X Y" of the button once it shows (up to 60 s).
  question_shown() {
    local i
    for i in $(seq 1 300); do
      "$xprobe" locate 3d7bd9 2>/dev/null && return 0
      sleep 0.2
    done
    return 1
  }
  question_gone() {
    local i
    for i in $(seq 1 300); do
      "$xprobe" locate 3d7bd9 >/dev/null 2>&1 || return 0
      sleep 0.2
    done
    return 1
  }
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

  "$brushwerk" --home "$work/home" --trace-startup --trace-input >"$work/stdout.txt" \
    2>"$work/stderr.txt" &
  pid=$!
  timeout 60 xdotool search --sync --name '^Brushwerk$' >/dev/null || fail "the window never appeared"
  for _ in $(seq 1 300); do
    grep -qx "event loop" "$work/stdout.txt" && break
    sleep 0.2
  done
  sleep 1
  # Start-up with no document shows the welcome dialog, which holds the
  # menus off; Escape closes it.
  shot welcome
  xdotool key Escape
  sleep 1
  shot started
  started=$last

  # --- A new document: its canvas is the paper colour, white, nearly all
  # of its window (the canvas is 800 x 600 unless the New dialog says else).
  xdotool key ctrl+n
  sleep 1
  xdotool key Return
  shot_when new-document "$started"
  document=$last
  white=$("$xprobe" count ffffff)
  [[ $white -ge 400000 ]] || fail "the new canvas is not the white paper ($white white pixels)"

  # --- Menus. A click on the File title opens its menu and leaves it open.
  xdotool mousemove 111 10 click 1
  shot_when file-menu-open "$document"
  menu=$last
  sleep 1
  shot file-menu-still-open
  cmp -s "$menu" "$last" || fail "the menu a click opened did not stay open"
  # Escape closes it: the screen is the document's again.
  xdotool key Escape
  shot_when file-menu-closed "$document" same
  # A second click, on New..., chooses it: the New dialog shows; Escape
  # cancels it.
  xdotool mousemove 111 10 click 1
  shot_when file-menu-again "$document"
  again=$last
  xdotool mousemove 140 31 click 1
  # The menu goes, then the dialog comes: the screen is awaited until it is
  # neither the open menu's nor the document's.
  for i in $(seq 1 300); do
    "$xprobe" capture "$work/now.png"
    cmp -s "$again" "$work/now.png" || cmp -s "$document" "$work/now.png" || break
    sleep 0.2
  done
  shot new-dialog
  if cmp -s "$document" "$last" || cmp -s "$again" "$last"; then
    fail "the click on New... chose nothing"
  fi
  xdotool key Escape
  shot_when new-dialog-cancelled "$document" same

  # --- Painting and saving.
  drag 200 200 600 300
  shot_settled painted "$document"
  xdotool key ctrl+s
  shot_when save-dialog "$last"
  # What is typed replaces the proposed name, which starts selected.
  xdotool type --delay 30 "$pictures/painted.rif"
  shot_when save-path-typed "$last"
  xdotool key Return
  wait_for_file "$pictures/painted.rif"
  shot_when saved-native "$last"
  saved=$last
  # Save As opens in the document's folder: a bare name saves beside it, in
  # the format its extension names.
  xdotool key ctrl+shift+s
  shot_when save-as-dialog "$last"
  xdotool type --delay 30 "painted.png"
  xdotool key Return
  wait_for_file "$pictures/painted.png"
  shot_when saved-png "$last"
  # The native file reads back with the PNG's pixels, which are not the
  # blank paper alone; the folder holds the two files and what was there.
  ASAN_OPTIONS=detect_leaks=0 "$fmtcli" convert "$pictures/painted.rif" "$work/reread.png" \
    --format png >/dev/null
  differing=$(compare -metric AE "$pictures/painted.png" "$work/reread.png" null: 2>&1 || true)
  [[ "$differing" == "0" ]] ||
    fail "the native file does not reopen with the PNG's pixels ($differing differ)"
  [[ $(identify -format %k "$pictures/painted.png") -ge 2 ]] || fail "the saved picture holds no stroke"
  listing=$(ls -A "$pictures" | tr '\n' ' ')
  [[ "$listing" == "circle.psd gradient.png painted.png painted.rif " ]] ||
    fail "after the saves the folder holds: $listing"
  # Command-W closes the saved document without asking: the screen is the
  # first one again, but for the Brushes palette's recent brushes, which
  # keep the brush the stroke painted with.
  xdotool key ctrl+w
  recent_brushes=194x130+1082+331
  for i in $(seq 1 300); do
    "$xprobe" capture "$work/now.png"
    python3 "$(dirname "$0")/same_but_modified_mark.py" "$started" "$work/now.png" \
      "$recent_brushes" && break
    sleep 0.2
  done
  shot closed
  python3 "$(dirname "$0")/same_but_modified_mark.py" "$started" "$last" "$recent_brushes" ||
    fail "step closed: the screen does not show $(basename "$started") again"
  started=$last

  # --- Opening. A "/" typed in the list starts a path in the name field.
  xdotool key ctrl+o
  shot_when open-dialog "$started"
  xdotool type --delay 30 "$pictures/gradient.png"
  xdotool key Return
  shot_when opened-png "$last"
  # The gradient's first row is orange, its last navy.
  [[ $("$xprobe" count ffa500) -ge 320 ]] || fail "the PNG does not show its orange row"
  # The next open dialog starts in the folder of the last file opened.
  xdotool key ctrl+o
  shot_when open-dialog-remembers-folder "$last"
  # "Open Numbered Files" is a toggle: a click holds it in (a shade only a
  # toggle that is on has), the next lets it out, and the dialog then opens
  # one file as before. The dialog is centred: the button is at its left.
  xdotool mousemove 360 624 click 1
  shot_when numbered-files-on "$last"
  held=$("$xprobe" count b9cce8)
  [[ $held -ge 1000 ]] || fail "Open Numbered Files does not show that it is on ($held pixels)"
  xdotool mousemove 360 624 click 1
  shot_when numbered-files-off "$last"
  held=$("$xprobe" count b9cce8)
  [[ $held -eq 0 ]] || fail "Open Numbered Files still shows on after a second click"
  # The pointer goes back where the painting left it: the canvas draws the
  # brush's outline under it, and the reopened document is compared whole.
  xdotool mousemove 600 300
  xdotool type --delay 30 "circ"
  xdotool key Return
  shot_when opened-psd "$last"
  # A teal circle of radius 70 on khaki.
  teal=$("$xprobe" count 008080)
  [[ $teal -ge 15000 ]] || fail "the PSD does not show its teal circle ($teal teal pixels)"
  xdotool key ctrl+o
  shot_when open-dialog-in-folder "$last"
  xdotool type --delay 30 "painted.r"
  shot_when open-native-selected "$last"
  xdotool key Return
  # The native document's window takes the place the saved one had and
  # covers the smaller pictures: the screen is the saved document's again.
  shot_when opened-native "$saved" same

  # --- A change, then the window's close and Escape at the question keep
  # everything as it was. The question comes once the stroke's events are
  # taken (the close is queued behind them), so the screen after it shows
  # the whole stroke however late a loaded machine drew it.
  drag 300 400 700 450
  shot_when stroke "$saved"
  "$xprobe" close Brushwerk
  question_shown || fail "closing the window with a changed document did not ask"
  shot close-question
  alive || fail "the program ended at the close"
  xdotool key Escape
  question_gone || fail "Escape did not answer the question"
  shot_settled close-refused "$saved"
  refused=$last
  # Near its two ends (the bristles start and stop raggedly) and in the
  # middle: a first start paints in dark grey (0x2A) with a bristle brush,
  # whose hairlines leave streaks, so the patch of 12 x 6 pixels about each
  # point is dark grey on the whole.
  for point in 320,402 500,425 680,448; do
    ink=$(convert "$refused" -crop "12x6+$((${point%,*} - 6))+$((${point#*,} - 3))" +repage \
      -colorspace gray -format "%[fx:int(255*mean)]" info:)
    [[ $ink -le 80 ]] || fail "after Escape the stroke does not show at $point (grey $ink)"
  done
  sleep 2
  alive || fail "Escape at the question ended the program"
  # Ctrl-D (the Command-D of the question) presses its other button,
  # Cancel: the program runs on.
  "$xprobe" close Brushwerk
  question_shown >/dev/null || fail "the second close did not ask"
  xdotool key ctrl+d
  question_gone || fail "Ctrl-D did not answer the question"
  sleep 1
  alive || fail "Ctrl-D at the question ended the program"

  # Command-Q asks again, as the change is kept; "No" (left of the default
  # button) quits.
  xdotool key ctrl+q
  yes=$(question_shown) || fail "Command-Q did not ask about the changed document"
  shot quit-question
  alive || fail "Command-Q ended the program without asking"
  read -r x y <<<"$yes"
  xdotool mousemove $((x - 90)) "$y" click 1
  status=0
  timeout 60 tail --pid="$pid" -f /dev/null || status=$?
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || fail "brushwerk exited with $status after the quit"
  for line in "input: close" "documents opened 3, saved 2" "; X errors 0"; do
    grep -qF -- "$line" "$work/stdout.txt" || fail "no line '$line' in the run's output"
  done
  grep -q "X error" "$work/stderr.txt" && fail "X errors"
  exit 0
fi

for program in xvfb-run xdotool convert compare identify; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done
brushwerk=$(realpath "$1") xprobe=$(realpath "$2") fmtcli=$(realpath "$3")
work=$(mktemp -d)
shots="${BW_GUI_ARTEFACTS:-$PWD/gui-x11}/desktop"
rm -rf "$shots"
mkdir -p "$shots"
finish() {
  local status=$?
  if [[ $status -ne 0 && $status -ne 77 ]]; then
    rm -rf "$work/home"
    cp -r "$work" "$shots/outputs"
    echo "the screens of each step, the pictures and outputs are in $shots"
  fi
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/pictures"
convert -size 320x240 gradient:orange-navy -depth 8 "$work/pictures/gradient.png"
convert -size 300x200 xc:khaki -fill teal -draw "circle 150,100 150,30" -depth 8 -compress RLE \
  "$work/pictures/circle.psd"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inside "$brushwerk" "$xprobe" "$fmtcli" "$work" "$shots"
