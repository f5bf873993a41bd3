#!/usr/bin/env bash
# Set-up, optimised build, then the application's main job.
#   ./run.sh            the headless start-up with its trace, ending when idle,
#                       with a private home below the build folder; then the
#                       shipped script resources/scripts/first_strokes.txt,
#                       which paints a new document and saves it as
#                       build/release/first_strokes/first_strokes.rif and .png
#   ./run.sh ARGS...    brushwerk ARGS... unchanged
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# Let the compiler cache serve clones in other folders too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF \
  -DBW_BENCH=ON -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null
cmake --build build/release -j "$(nproc)"
if [[ $# -ne 0 ]]; then
  exec ./build/release/brushwerk "$@"
fi
./build/release/brushwerk --headless --home "$PWD/build/release/home" \
  --trace-startup --quit-when-idle
# The shipped script: a new document, a few strokes, saved as a native file
# and as PNG into a fresh folder, which is the run's working folder (played
# saves may write only below it).
root="$PWD"
out="$root/build/release/first_strokes"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && "$root/build/release/brushwerk" --headless --home "$root/build/release/home" \
  --script "$root/resources/scripts/first_strokes.txt" --quit-when-idle)
for f in first_strokes.rif first_strokes.png; do
  echo "$out/$f: $(stat -c %s "$out/$f") bytes"
done
