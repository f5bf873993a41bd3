#!/usr/bin/env bash
# A session on an X display, checked the way a person would look at it: on a
# 1280x1024 Xvfb screen, brushwerk opens a document; the root window must
# show exactly the desktop a headless run of the same session writes as its
# screenshot, before and after xdotool has moved, clicked and typed (each
# input traced as the display posted it), through MIT-SHM and through
# XPutImage. Command-N typed through X, answered with Return, then shows a new
# document window; the X window resized keeps sending frames the way the
# run chose. The window manager's close ends the run with status 0 and no
# X error. A stroke
# dragged with the brush on a native copy of the document then shows in the
# window by itself, Command-Z restores the window's pixels from before the
# stroke, Command-Shift-Z brings the stroke back, and Command-S writes it
# into the file; after a Command-Z, closing the window shows the save
# question on the desktop, and Return saves. The stroke as the automatic
# session recorded it, played headless from a script on the same document,
# saves the very pixels Command-S saved. A window resize by its grow box,
# a zoom and scrolls with the wheel each show on the root window what the
# same input, played into a headless run by session_replay, showed there.
# Skipped (77) without xvfb-run or xdotool.
#
#   x11_session_test.sh BRUSHWERK XPROBE DOCUMENT FMTCLI SCRIPTTOOL SESSION_REPLAY
set -euo pipefail

if [[ "${1:-}" == "--inside" ]]; then
  shift
  brushwerk=$1 xprobe=$2 document=$3 work=$4 native=$5 scripttool=$6 fmtcli=$7
  # The window is found by its name before its first frame has come (a
  # loaded machine sends the whole desktop later still): a capture is taken
  # again until it shows the expected picture, for up to 30 s.
  capture_showing() {
    local i
    for i in $(seq 1 150); do
      "$xprobe" capture "$1"
      cmp -s "$2" "$1" && return 0
      sleep 0.2
    done
  }
  for mode in shm plain; do
    out="$work/$mode"
    mkdir -p "$out"
    no_shm=0
    [[ $mode == plain ]] && no_shm=1
    BRUSHWERK_X11_NO_SHM=$no_shm "$brushwerk" --home "$work/home-$mode" --trace-startup \
      --trace-input "$document" >"$out/stdout.txt" 2>"$out/stderr.txt" &
    pid=$!
    if ! timeout 30 xdotool search --sync --name '^Brushwerk$' >/dev/null; then
      echo "$mode: the window never appeared"
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    capture_showing "$out/opened.png" "$work/headless.png"
    # Empty desktop, clear of the document and of every palette.
    xdotool mousemove 600 900 click 1
    xdotool key a
    xdotool mousemove 610 920
    capture_showing "$out/after_input.png" "$work/headless.png"
    # Command-N (Ctrl) asks for the new document's settings; Return takes
    # them, and the new document window opens in front.
    xdotool key ctrl+n
    sleep 1
    xdotool key Return
    sleep 1
    "$xprobe" capture "$out/new_window.png"
    # A resized X window gets a new image of the desktop, sent the way the
    # run chose (the summary line names it).
    xdotool search --name '^Brushwerk$' windowsize --sync 1000 800
    "$xprobe" close Brushwerk
    status=0
    timeout 30 tail --pid="$pid" -f /dev/null || status=$?
    wait "$pid" || status=$?
    if [[ $status -ne 0 ]]; then
      echo "$mode: brushwerk exited with $status"
      cat "$out/stderr.txt"
      exit 1
    fi
    if cmp -s "$work/headless.png" "$out/new_window.png"; then
      echo "$mode: Command-N showed no new document window"
      exit 1
    fi
    for shot in opened after_input; do
      if ! cmp -s "$work/headless.png" "$out/$shot.png"; then
        echo "$mode: the root window $shot differs from the headless screenshot"
        exit 1
      fi
    done
    presenter=MIT-SHM
    [[ $mode == plain ]] && presenter=XPutImage
    for line in "input: pointer down 600 900" "input: pointer up 600 900" \
      "input: key down code 0 char 97 modifiers 0x0" "input: key up code 0 char 97" \
      "input: pointer move 610 920" "input: close" \
      "x11 display: $presenter, XInput2;" "; X errors 0" "documents opened 1"; do
      if ! grep -qF -- "$line" "$out/stdout.txt"; then
        echo "$mode: no line '$line' in the run's output"
        cat "$out/stdout.txt" "$out/stderr.txt"
        exit 1
      fi
    done
    if grep -q "X error" "$out/stderr.txt"; then
      cat "$out/stderr.txt"
      exit 1
    fi
  done

  # A stroke dragged through X shows in the window, without any other input
  # to redraw it. The sanitized build on a busy machine paints slower than
  # xdotool drags: a capture is taken once two in a row agree and, after
  # the drag, once the root window has changed at all (or 20 s have gone;
  # 60 s for the first stroke, which a loaded machine paints slowest).
  settle() {
    local last="" sum i
    for i in $(seq 1 "${3:-100}"); do
      "$xprobe" capture "$1.next.png"
      sum=$(md5sum <"$1.next.png")
      if [[ -z "${2:-}" ]] || ! cmp -s "$2" "$1.next.png"; then
        [[ "$sum" == "$last" ]] && break
        last=$sum
      fi
      sleep 0.2
    done
    mv "$1.next.png" "$1.png"
  }
  out="$work/stroke"
  mkdir -p "$out"
  # The brush script seeds the random numbers before it chooses the brush,
  # so that its replay below paints from the same sequences. (A seed played
  # after the variant is chosen paints differently from run to run.)
  printf '%s\n' 'start_random 1234567 7654321' 'new_tool 1' \
    'variant "Brushwerk Brushes" "Acrylics" "Flat Acrylic"' 'color red 30 green 30 blue 200' \
    >"$out/brush.txt"
  # The session saves what it paints: a native copy, never the fixture.
  cp "$native" "$out/document.rif"
  # The full configuration (the default) opens the native file and records
  # the run as its automatic session.
  (cd "$out" && "$brushwerk" --home "$work/home-stroke" --trace-startup --trace-input \
    --script brush.txt "$out/document.rif" >stdout.txt 2>stderr.txt) &
  pid=$!
  if ! timeout 30 xdotool search --sync --name '^Brushwerk$' >/dev/null; then
    echo "stroke: the window never appeared"
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  # Input that arrives while start-up still runs waits for the loop, which
  # takes it before the script (played a record per idle pass) has chosen
  # the brush: the drag waits until the run says the script has played.
  for i in $(seq 1 300); do
    grep -qx "script played" "$out/stdout.txt" 2>/dev/null && break
    sleep 0.2
  done
  sleep 1
  settle "$out/before"
  # The document opens beside the toolbox and below the property bar.
  xdotool mousemove 130 123 mousedown 1
  for h in 135 140 145 150 155 160; do xdotool mousemove "$h" 123; done
  xdotool mouseup 1
  # The brush ghost follows the pointer over the document: the pointer
  # leaves it, so that the pictures below show the document alone.
  xdotool mousemove 600 600
  settle "$out/stroke" "$out/before.png" 300
  # Command-Z shows the window as it was before the stroke, pixel for pixel
  # but for the close box's unsaved-changes dot, and Command-Shift-Z shows
  # the stroke again.
  xdotool key ctrl+z
  settle "$out/undone" "$out/stroke.png"
  xdotool key ctrl+shift+z
  settle "$out/redone" "$out/undone.png"
  # Command-S writes the stroke into the file.
  xdotool key ctrl+s
  for i in $(seq 1 100); do
    cmp -s "$native" "$out/document.rif" || break
    sleep 0.2
  done
  cp "$out/document.rif" "$out/saved.rif"
  # The file is renamed into place before the save has returned to the loop.
  sleep 1
  # Taking the stroke back leaves unsaved changes: closing the window asks
  # on the desktop, and Return answers Save.
  xdotool key ctrl+z
  settle "$out/second" "$out/redone.png"
  "$xprobe" close Brushwerk
  settle "$out/question" "$out/second.png"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "stroke: the run ended without asking to save the changed document"
    exit 1
  fi
  # On a loaded machine the question may not take keys yet when the screen
  # first changes: answer until the run has ended.
  for i in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool key Return
    sleep 1
  done
  status=0
  timeout 30 tail --pid="$pid" -f /dev/null || status=$?
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "stroke: brushwerk exited with $status"
    cat "$out/stderr.txt"
    exit 1
  fi
  if cmp -s "$out/before.png" "$out/stroke.png"; then
    echo "stroke: the stroke dragged through X does not show in the window"
    exit 1
  fi
  # The close box keeps its unsaved-changes dot: the stroke is taken back,
  # not the change. The Brushes palette's recent brushes keep the brush the
  # stroke painted with.
  if ! python3 "$(dirname "$0")/same_but_modified_mark.py" "$out/before.png" "$out/undone.png" \
    194x130+1082+331; then
    echo "stroke: Command-Z did not show the window as it was before the stroke"
    exit 1
  fi
  if ! cmp -s "$out/stroke.png" "$out/redone.png"; then
    echo "stroke: Command-Shift-Z did not show the stroke again"
    exit 1
  fi
  if cmp -s "$native" "$out/saved.rif"; then
    echo "stroke: Command-S did not write the file"
    exit 1
  fi
  if cmp -s "$out/second.png" "$out/question.png"; then
    echo "stroke: closing the changed document showed no question"
    exit 1
  fi
  if cmp -s "$out/saved.rif" "$out/document.rif"; then
    echo "stroke: answering Save did not write the file"
    exit 1
  fi
  for line in "input: pointer down 130 123" "input: pointer up 160 123" "input: close" \
    "input: key down code 36 char 13" "; X errors 0" "saved 2; alerts logged 0"; do
    if ! grep -qF -- "$line" "$out/stdout.txt"; then
      echo "stroke: no line '$line' in the run's output"
      cat "$out/stdout.txt" "$out/stderr.txt"
      exit 1
    fi
  done

  # The stroke as the automatic session recorded it (the points the brush
  # took, after the tracking loop and the point filter), played headless
  # on the same native copy after the same brush script, must save the
  # very pixels Command-S saved.
  sessions="$work/home-stroke/.local/share/brushwerk/Workspaces/Default/Brushwerk Sessions"
  name=$("$scripttool" dump "$sessions" | sed -n 's/^ *0  "\(.*\)"  length .*/\1/p')
  if [[ -z "$name" ]] || ! "$scripttool" export-session "$sessions" "$name" "$out/session.txt"; then
    echo "stroke: the run recorded no automatic session"
    exit 1
  fi
  replay="$work/replay"
  mkdir -p "$replay"
  cp "$native" "$replay/document.rif"
  { cat "$out/brush.txt"
    awk '/^stroke_start$/ { on = 1 } on { print } /^stroke_end$/ { exit }' "$out/session.txt"
    echo save
  } >"$replay/replay.txt"
  if ! grep -q '^pnt ' "$replay/replay.txt"; then
    echo "stroke: the automatic session holds no stroke"
    cat "$out/session.txt"
    exit 1
  fi
  if ! (cd "$replay" && "$brushwerk" --headless --home "$work/home-replay" \
    --script replay.txt --quit-when-idle document.rif >stdout.txt 2>stderr.txt); then
    echo "replay: the recorded stroke could not be played"
    cat "$replay/stderr.txt"
    exit 1
  fi
  for f in "$out/saved.rif" "$replay/document.rif"; do
    ASAN_OPTIONS=detect_leaks=0 "$fmtcli" open "$f" --json >"$f.json"
  done
  if ! cmp -s "$out/saved.rif.json" "$replay/document.rif.json"; then
    echo "replay: the stroke played from the script saved other pixels than the stroke dragged"
    cat "$out/saved.rif.json" "$replay/document.rif.json"
    exit 1
  fi

  # Zoom, scroll and a window resize through X: after each the root window
  # shows what the same input played into a headless run showed
  # (session_replay, run before the display was started). A loaded machine
  # draws late: each picture is awaited for up to 20 s.
  out="$work/view"
  mkdir -p "$out"
  "$brushwerk" --home "$work/home-view" --trace-input "$document" >"$out/stdout.txt" \
    2>"$out/stderr.txt" &
  pid=$!
  if ! timeout 30 xdotool search --sync --name '^Brushwerk$' >/dev/null; then
    echo "view: the window never appeared"
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  while read -r step; do
    if [[ $step == shot* ]]; then
      name=${step#shot }
      for i in $(seq 1 100); do
        "$xprobe" capture "$out/$name.png"
        cmp -s "$out/$name.png" "$work/view-headless/$name.png" && break
        sleep 0.2
      done
    else
      # shellcheck disable=SC2086 # a step is xdotool's words
      xdotool $step
    fi
  done <"$work/view-steps.txt"
  "$xprobe" close Brushwerk
  status=0
  timeout 30 tail --pid="$pid" -f /dev/null || status=$?
  wait "$pid" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "view: brushwerk exited with $status"
    cat "$out/stderr.txt"
    exit 1
  fi
  for name in $(sed -n 's/^shot //p' "$work/view-steps.txt"); do
    if ! cmp -s "$out/$name.png" "$work/view-headless/$name.png"; then
      echo "view: the root window $name differs from the headless run's picture"
      exit 1
    fi
  done
  if grep -q "X error" "$out/stderr.txt"; then
    cat "$out/stderr.txt"
    exit 1
  fi
  exit 0
fi

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: xvfb-run or xdotool is not installed (tools/setup.sh installs them)"
  exit 77
fi
brushwerk=$(realpath "$1") xprobe=$(realpath "$2") document=$(realpath "$3") fmtcli=$(realpath "$4")
scripttool=$(realpath "$5") session_replay=$(realpath "$6")
work=$(mktemp -d)
# The pictures and outputs of a failed run stay in the build's artefacts
# folder (BW_GUI_ARTEFACTS, which CTest sets), kept by CI; a passing run
# leaves none there from an earlier failure.
keep="${BW_GUI_ARTEFACTS:-$PWD/gui-x11-failure}/session"
rm -rf "$keep"
finish() {
  local status=$?
  if [[ $status -ne 0 && $status -ne 77 ]]; then
    mkdir -p "$(dirname "$keep")"
    cp -r "$work" "$keep"
    echo "the pictures and outputs are in $keep"
  fi
  rm -rf "$work"
}
trap finish EXIT

"$brushwerk" --headless --home "$work/home-headless" --screen 1280x1024 \
  --screenshot "$work/headless.png" --quit-when-idle "$document" >"$work/headless.txt"
ASAN_OPTIONS=detect_leaks=0 "$fmtcli" convert "$document" "$work/document.rif" --format native
# The view's session: the window's grow box dragged, three notches of the
# wheel (zoom in), the wheel with Command (down) and with Option (right).
# Each step must change what the desktop shows. The document opens beside
# the toolbox and below the property bar.
cat >"$work/view-steps.txt" <<'STEPS'
shot opened
mousemove 180 152 mousedown 1
mousemove 240 188
mousemove 300 228 mouseup 1
shot resized
mousemove 600 500 click 4 click 4 click 4
shot zoomed
keydown ctrl click 5 click 5 click 5 click 5 click 5 keyup ctrl
shot scrolled_down
keydown alt click 5 click 5 click 5 click 5 keyup alt
shot scrolled_right
STEPS
mkdir -p "$work/view-headless"
"$session_replay" "$work/view-steps.txt" "$work/view-headless" --home "$work/home-view-headless" \
  --screen 1280x1024 "$document" >"$work/view-headless/stdout.txt"
previous=""
for name in $(sed -n 's/^shot //p' "$work/view-steps.txt"); do
  if [[ -n "$previous" ]] && cmp -s "$work/view-headless/$previous.png" \
    "$work/view-headless/$name.png"; then
    echo "view: the step before '$name' changed nothing in the headless run"
    exit 1
  fi
  previous=$name
done
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$0" --inside "$brushwerk" "$xprobe" "$document" "$work" "$work/document.rif" "$scripttool" \
  "$fmtcli"
