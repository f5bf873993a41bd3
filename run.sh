#!/usr/bin/env bash
# Set-up, optimised build, then the application's main job.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
# Let the compiler cache serve clones in other folders too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBW_TESTS=OFF \
  -DBW_BENCH=ON -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null
cmake --build build/release -j "$(nproc)"
exec ./build/release/brushwerk "$@"
