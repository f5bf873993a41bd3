#!/usr/bin/env bash
# Set-up, optimised build, then the application's main job.
#   ./run.sh            the headless start-up with its trace, ending when idle,
#                       with a private home below the build folder; then the
#                       shipped script resources/scripts/first_strokes.txt
#                       (written by tools/make_first_strokes.py), which paints
#                       a landscape with the shipped brush library and saves
#                       it as build/release/first_strokes/first_strokes.rif,
#                       .png, .tif, .jpg, .psd, .bmp, .pcx, .tga and .pct; the
#                       native file is opened again
#                       and its pixels checked against the PNG's
#   ./run.sh ARGS...    brushwerk ARGS... unchanged
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# Let the compiler cache serve clones in other folders too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF -DBW_WERROR=ON \
  -DBW_BENCH=ON -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null
cmake --build build/release -j "$(nproc)"
if [[ $# -ne 0 ]]; then
  exec ./build/release/brushwerk "$@"
fi
./build/release/brushwerk --headless --home "$PWD/build/release/home" \
  --trace-startup --quit-when-idle
# The shipped script: a new document painted with the shipped brushes,
# saved in every format with a writer into a fresh folder, which is the
# run's working folder (played saves may write only below it).
root="$PWD"
out="$root/build/release/first_strokes"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && "$root/build/release/brushwerk" --headless --home "$root/build/release/home" \
  --script "$root/resources/scripts/first_strokes.txt" --quit-when-idle)
for f in first_strokes.{rif,png,tif,jpg,psd,bmp,pcx,tga,pct,gif}; do
  echo "$out/$f: $(stat -c %s "$out/$f") bytes"
done
# The native file opened again and written as PNG shows the very pixels of
# the PNG the script saved: both PNGs are read by the same reader.
"$root/build/release/fmtcli" convert "$out/first_strokes.rif" "$out/reopened.png" --format png \
  >/dev/null
pixels() { "$root/build/release/fmtcli" open "$1" --json | sed -n 's/.*"layers": \[[^]]*"colour": "\([0-9a-f]*\)".*/\1/p'; }
native="$(pixels "$out/reopened.png")"
saved="$(pixels "$out/first_strokes.png")"
if [[ -n "$native" && "$native" == "$saved" ]]; then
  echo "reopened $out/first_strokes.rif: its pixels equal the saved PNG's (SHA-256 $native)"
else
  echo "reopened $out/first_strokes.rif: its pixels differ from the saved PNG's" >&2
  exit 1
fi
