#!/usr/bin/env bash
# A painter's session on the desktop, through X as a person makes it, on a
# 1280x1024 Xvfb screen: brushwerk starts with no document; Command-N and
# Return make one whose canvas shows the paper colour (white); a click on
# the File title opens its menu, which stays open, and Escape closes it; a
# click on the title and a second one on New... choose the item; a stroke
# dragged on the canvas changes the document; closing the X window asks
# about the change, and Escape keeps the program running with the stroke
# on screen; Command-Q asks again, and "No" ends the run with status 0.
# Every step's screen is kept in $BW_GUI_ARTEFACTS/desktop.
# Skipped (77) without xvfb-run or xdotool.
#
#   x11_desktop_test.sh BRUSHWERK XPROBE
set -euo pipefail

if [[ "${1:-}" == "--inside" ]]; then
  brushwerk=$2 xprobe=$3 shots=$4
  step=0
  # The screen as it is now, kept as the next numbered step.
  shot() {
    step=$((step + 1))
    last="$shots/$(printf '%02d' "$step")-$1.png"
    "$xprobe" capture "$last"
  }
  # Waits (up to 30 s: a loaded machine draws late) until the screen
  # differs from the picture `$2`, or shows it again when `$3` is "same";
  # then keeps it as step `$1`.
  shot_when() {
    local i
    for i in $(seq 1 150); do
      "$xprobe" capture "$shots/now.png"
      if [[ "${3:-}" == same ]]; then
        cmp -s "$2" "$shots/now.png" && break
      else
        cmp -s "$2" "$shots/now.png" || break
      fi
      sleep 0.2
    done
    rm -f "$shots/now.png"
    shot "$1"
  }
  alive() { kill -0 "$pid" 2>/dev/null; }
  fail() {
    echo "$1"
    cat "$shots/stderr.txt"
    alive && kill "$pid"
    exit 1
  }

  "$brushwerk" --home "$shots/home" --trace-startup --trace-input >"$shots/stdout.txt" \
    2>"$shots/stderr.txt" &
  pid=$!
  timeout 30 xdotool search --sync --name '^Brushwerk$' >/dev/null || fail "the window never appeared"
  sleep 1
  shot started
  started=$last

  # A new document: its canvas is the paper colour, white, nearly all of
  # its window (the canvas is 800 x 600 unless the New dialog says else).
  xdotool key ctrl+n
  sleep 1
  xdotool key Return
  shot_when new-document "$started"
  document=$last
  white=$("$xprobe" count ffffff)
  [[ $white -ge 400000 ]] || fail "the new canvas is not the white paper ($white white pixels)"

  # A click on the File title opens its menu and leaves it open.
  xdotool mousemove 111 10 click 1
  shot_when file-menu-open "$document"
  menu=$last
  sleep 1
  shot file-menu-still-open
  cmp -s "$menu" "$last" || fail "the menu a click opened did not stay open"
  cmp -s "$document" "$menu" && fail "a click on the File title opened no menu"
  # Escape closes it: the screen is the document's again.
  xdotool key Escape
  shot_when file-menu-closed "$document" same
  cmp -s "$document" "$last" || fail "Escape did not close the menu"
  # A second click, on New..., chooses it: the New dialog shows; Escape
  # cancels it.
  xdotool mousemove 111 10 click 1
  shot_when file-menu-again "$document"
  again=$last
  xdotool mousemove 140 31 click 1
  # The menu goes, then the dialog comes: the screen is awaited until it is
  # neither the open menu's nor the document's.
  for i in $(seq 1 150); do
    "$xprobe" capture "$shots/now.png"
    cmp -s "$again" "$shots/now.png" || cmp -s "$document" "$shots/now.png" || break
    sleep 0.2
  done
  rm -f "$shots/now.png"
  shot new-dialog
  if cmp -s "$document" "$last" || cmp -s "$again" "$last"; then
    fail "the click on New... chose nothing"
  fi
  xdotool key Escape
  shot_when new-dialog-cancelled "$document" same
  cmp -s "$document" "$last" || fail "the New dialog did not go"

  # A stroke on the canvas: unsaved changes.
  xdotool mousemove 300 300 mousedown 1
  for x in 320 340 360 380 400 420; do xdotool mousemove "$x" 320; done
  xdotool mouseup 1
  shot_when stroke "$document"
  stroke=$last
  # Closing the X window asks; Escape keeps everything as it was.
  "$xprobe" close Brushwerk
  shot_when close-question "$stroke"
  alive || fail "closing the window with a changed document did not ask"
  xdotool key Escape
  shot_when close-refused "$stroke" same
  cmp -s "$stroke" "$last" || fail "after Escape the document does not show as it was"
  sleep 2
  alive || fail "Escape at the question ended the program"

  # Command-Q asks again; "No" (left of the default button) quits.
  xdotool key ctrl+q
  shot_when quit-question "$stroke"
  alive || fail "Command-Q ended the program without asking"
  yes=$("$xprobe" locate 3d7bd9) || fail "the question shows no default button"
  read -r x y <<<"$yes"
  xdotool mousemove $((x - 90)) "$y" click 1
  status=0
  timeout 30 tail --pid="$pid" -f /dev/null || status=$?
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || fail "brushwerk exited with $status after the quit"
  for line in "input: close" "documents opened 0, saved 0" "; X errors 0"; do
    grep -qF -- "$line" "$shots/stdout.txt" || fail "no line '$line' in the run's output"
  done
  grep -q "X error" "$shots/stderr.txt" && fail "X errors"
  exit 0
fi

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: xvfb-run or xdotool is not installed (tools/setup.sh installs them)"
  exit 77
fi
brushwerk=$(realpath "$1") xprobe=$(realpath "$2")
shots="${BW_GUI_ARTEFACTS:-$PWD/gui-x11}/desktop"
rm -rf "$shots"
mkdir -p "$shots"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inside "$brushwerk" "$xprobe" "$shots" || status=$?
rm -rf "$shots/home"
[[ $status -ne 0 ]] && echo "the screens of each step are in $shots"
exit "$status"
