#!/usr/bin/env bash
# Set-up, test build (sanitizers, warnings as errors) and the whole suite.
#   ./test.sh [ctest arguments]   ASan+UBSan build in build/test, every test
#                                 and one short run of each benchmark
#                                 (BW_BENCH=OFF leaves them out)
#   ./test.sh --tsan              ThreadSanitizer build in build/tsan, the
#                                 threaded tests only (tools/tsan_tests.sh)
#   ./test.sh --fuzz SECONDS      clang libFuzzer build in build/fuzz, each
#                                 fuzz target run that long (tools/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")"
t0=$(date +%s)
./tools/setup.sh
# Let the compiler cache serve clones in other folders too.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
JOBS=$(nproc)
if [[ "${1:-}" == --tsan ]]; then
  shift
  exec ./tools/tsan_tests.sh "$@"
fi
if [[ "${1:-}" == --fuzz ]]; then
  shift
  exec ./tools/fuzz.sh "$@"
fi
# Line tables (-g1) are all the sanitizer reports need; full debug
# information costs compile and link time.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DBW_SANITIZE=ON -DBW_WERROR=ON -DBW_TESTS=ON \
  -DBW_BENCH="${BW_BENCH:-ON}" -DBW_UNITY="${BW_UNITY:-ON}" -DBW_SHARED=ON >/dev/null
start=$(date +%s)
cmake --build build/test -j "$JOBS"
built=$(date +%s)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-4}
ctest --test-dir build/test -j "$JOBS" --output-on-failure --no-tests=error "$@"
echo "set-up: $((start - t0)) s, build: $((built - start)) s, tests: $(($(date +%s) - built)) s"
