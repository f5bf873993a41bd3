#!/usr/bin/env bash
# Set-up, optimised build, then the application's main job.
#   ./run.sh            the headless start-up with its trace, ending when idle,
#                       with a private home below the build folder
#   ./run.sh ARGS...    brushwerk ARGS... unchanged
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# Let the compiler cache serve clones in other folders too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF \
  -DBW_BENCH=ON -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null
cmake --build build/release -j "$(nproc)"
if [[ $# -eq 0 ]]; then
  exec ./build/release/brushwerk --headless --home "$PWD/build/release/home" \
    --trace-startup --quit-when-idle
fi
exec ./build/release/brushwerk "$@"
