#!/usr/bin/env bash
# ThreadSanitizer run of the threaded tests (./test.sh --tsan): a separate
# build in build/tsan (-fsanitize=thread, no AddressSanitizer) of the test
# programs that hold them, then each program once with the filter below,
# with four OpenMP threads. Extra arguments go to every test program.
#
# Covered: the tests that compare one and several threads (names with
# Thread or Concurren), the tile store (TileStore, TileBudget,
# TilePictureRecord, LockedTiles), the canvas composite, the pen table, the
# bristle and liquid-ink renderers, the dab stamper, the row procedures and
# the tilt look-ups the engine's threads make.
# The OpenMP runtime's own synchronisation is made visible to the sanitizer
# by tools/tsan/omp_sync.cpp; tools/tsan/suppressions.txt only hides the
# runtime's own internal accesses.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DBW_TSAN=ON -DBW_WERROR=ON -DBW_TESTS=ON \
  -DBW_BENCH=OFF -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null

declare -A FILTER=(
  [test_rip]='*Thread*:*Concurren*:TileStoreTest.*:TileBudget.*:TilePictureRecord.*'
  [test_brushengine]='*Thread*:*Concurren*:PenMakerTest.*:BristleRenderersTest.*:BristlePixelRules.*:LiquidInkTest.*:LiquidInkBlur.*:LockedTilesTest.*:DabStampTest.*:RowProcsTest.*'
  [test_document]='*Thread*:*Concurren*:CanvasCompositeTest.*:ReducedTilesTest.*'
  [test_tools]='*Thread*:*Concurren*'
)
cmake --build build/tsan -j "$JOBS" --target "${!FILTER[@]}"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=7 suppressions=$PWD/tools/tsan/suppressions.txt"
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-4}
status=0
for program in "${!FILTER[@]}"; do
  echo "== $program --gtest_filter=${FILTER[$program]}"
  "./build/tsan/tests/$program" --gtest_brief=1 "--gtest_filter=${FILTER[$program]}" "$@" ||
    status=1
done
exit $status
