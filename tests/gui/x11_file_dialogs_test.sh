#!/usr/bin/env bash
# The file dialogs on an X display, used as a painter uses them: brushwerk
# starts on a 1280x1024 Xvfb screen with no document; Command-N and Return
# make one, a drag paints, Command-S shows the save dialog, a path typed
# over the proposed name and Return write the native file there; Save As
# (Command-Shift-S) opens in that folder, where a name ending in .png saves
# a PNG. The native file read back has the PNG's pixels. A second run opens
# an ImageMagick PNG by its path typed into the open dialog, then a PSD
# (run-length compressed) and the native file by type-ahead in the folder
# the dialog remembers. Each step's screen is kept in
# $BW_GUI_ARTEFACTS/dialogs; a failure keeps the run's outputs there too.
# Skipped (77) without xvfb-run, xdotool or ImageMagick.
#
#   x11_file_dialogs_test.sh BRUSHWERK XPROBE FMTCLI [--feature KEY]...
set -euo pipefail

if [[ "${1:-}" == "--inside" ]]; then
  shift
  brushwerk=$1 xprobe=$2 fmtcli=$3 work=$4 shots=$5
  shift 5
  features=("$@")
  pictures="$work/pictures"
  step=0
  # The screen once it shows something other than `$1` (the last step's
  # picture), kept as the next numbered step named `$2`; up to 60 s on a
  # loaded machine, then once two captures in a row agree.
  shot() {
    local previous=$1 name=$2 i last="" sum
    step=$((step + 1))
    local out
    out="$shots/$(printf '%02d' "$step")_$name.png"
    for i in $(seq 1 300); do
      "$xprobe" capture "$out"
      if [[ -z "$previous" ]] || ! cmp -s "$previous" "$out"; then
        sum=$(md5sum <"$out")
        [[ "$sum" == "$last" ]] && break
        last=$sum
      fi
      sleep 0.2
    done
    if [[ -n "$previous" ]] && cmp -s "$previous" "$out"; then
      echo "step $name: the screen did not change"
      exit 1
    fi
    latest=$out
  }
  wait_for_file() {
    local i
    for i in $(seq 1 300); do
      [[ -s "$1" ]] && return 0
      sleep 0.2
    done
    echo "$1 was never written"
    exit 1
  }
  start() {  # name
    "$brushwerk" --home "$work/home" --trace-startup "${features[@]}" \
      >"$work/$1.stdout.txt" 2>"$work/$1.stderr.txt" &
    pid=$!
    if ! timeout 60 xdotool search --sync --name '^Brushwerk$' >/dev/null; then
      echo "$1: the window never appeared"
      exit 1
    fi
    for _ in $(seq 1 300); do
      grep -qx "event loop" "$work/$1.stdout.txt" && break
      sleep 0.2
    done
    latest=""
    shot "" "$1_started"
  }
  finish_run() {  # name, summary words expected
    "$xprobe" close Brushwerk
    local status=0
    timeout 60 tail --pid="$pid" -f /dev/null || status=$?
    wait "$pid" || status=$?
    if [[ $status -ne 0 ]]; then
      echo "$1: brushwerk exited with $status"
      cat "$work/$1.stderr.txt"
      exit 1
    fi
    if ! grep -qF -- "$2" "$work/$1.stdout.txt"; then
      echo "$1: no '$2' in the summary"
      tail -n 3 "$work/$1.stdout.txt"
      exit 1
    fi
    if grep -q "X error" "$work/$1.stderr.txt"; then
      cat "$work/$1.stderr.txt"
      exit 1
    fi
  }

  # --- Painting and saving.
  start save
  xdotool key ctrl+n
  sleep 1
  xdotool key Return
  shot "$latest" new_document
  xdotool mousemove 200 200 mousedown 1
  for x in $(seq 200 25 600); do
    xdotool mousemove "$x" $((200 + (x - 200) / 4))
    sleep 0.05
  done
  xdotool mouseup 1
  shot "$latest" painted
  xdotool key ctrl+s
  shot "$latest" save_dialog
  # What is typed replaces the proposed name, which starts selected.
  xdotool type --delay 30 "$pictures/painted.rif"
  shot "$latest" save_path_typed
  xdotool key Return
  wait_for_file "$pictures/painted.rif"
  shot "$latest" saved_native
  # Save As opens in the document's folder: a bare name saves beside it,
  # in the format its extension names.
  xdotool key ctrl+shift+s
  shot "$latest" save_as_dialog
  xdotool type --delay 30 "painted.png"
  xdotool key Return
  wait_for_file "$pictures/painted.png"
  shot "$latest" saved_png
  finish_run save "saved 2"

  # The native file reopens with the pixels the PNG has, which are not the
  # blank paper alone.
  ASAN_OPTIONS=detect_leaks=0 "$fmtcli" convert "$pictures/painted.rif" "$work/reread.png" \
    --format png >/dev/null
  differing=$(compare -metric AE "$pictures/painted.png" "$work/reread.png" null: 2>&1 || true)
  if [[ "$differing" != "0" ]]; then
    echo "the native file does not reopen with the PNG's pixels ($differing differ)"
    exit 1
  fi
  if [[ $(identify -format %k "$pictures/painted.png") -lt 2 ]]; then
    echo "the saved picture holds no stroke"
    exit 1
  fi

  # --- Opening.
  start open
  # A "/" typed in the list starts a path in the location field.
  xdotool key ctrl+o
  shot "$latest" open_dialog
  xdotool type --delay 30 "$pictures/gradient.png"
  xdotool key Return
  shot "$latest" opened_png
  # The next open dialog starts in the folder of the last file opened.
  xdotool key ctrl+o
  shot "$latest" open_dialog_remembers_folder
  xdotool type --delay 30 "circ"
  xdotool key Return
  shot "$latest" opened_psd
  xdotool key ctrl+o
  sleep 1
  xdotool type --delay 30 "painted.r"
  shot "$latest" open_native_selected
  xdotool key Return
  shot "$latest" opened_native
  finish_run open "documents opened 3"
  exit 0
fi

for program in xvfb-run xdotool convert compare identify; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (tools/setup.sh installs it)"
    exit 77
  fi
done
brushwerk=$(realpath "$1") xprobe=$(realpath "$2") fmtcli=$(realpath "$3")
shift 3
work=$(mktemp -d)
shots="${BW_GUI_ARTEFACTS:-$PWD/gui-x11}/dialogs"
rm -rf "$shots"
mkdir -p "$shots"
finish() {
  local status=$?
  if [[ $status -ne 0 && $status -ne 77 ]]; then
    cp -r "$work" "$shots/outputs"
    echo "the pictures and outputs are in $shots"
  fi
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/pictures"
convert -size 320x240 gradient:orange-navy -depth 8 "$work/pictures/gradient.png"
convert -size 300x200 xc:khaki -fill teal -draw "circle 150,100 150,30" -depth 8 -compress RLE \
  "$work/pictures/circle.psd"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inside "$brushwerk" "$xprobe" "$fmtcli" "$work" "$shots" "$@"
