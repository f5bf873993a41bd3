#!/usr/bin/env bash
# Runs every fuzz target (fuzz/) under libFuzzer for SECONDS each.
#   ./test.sh --fuzz SECONDS [target ...]
# Builds the targets with clang in build/fuzz (AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage in every library), then
# runs each, seeded from its corpus (fuzz/corpus/<target>/ and its folders of
# tests/fixtures/bad/). New inputs it finds stay in build/fuzz/corpus/<target>/;
# a finding is written to build/fuzz/findings/ and makes the run fail. Add a
# finding's input to the target's corpus with the fix, so the test build's
# replay keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: ./test.sh --fuzz SECONDS [target ...]}
shift
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: SECONDS must be a whole number" >&2; exit 2; }
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
JOBS=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DBW_FUZZ=ON -DBW_TESTS=OFF -DBW_BENCH=OFF \
  -DBW_UNITY="${BW_UNITY:-ON}" >/dev/null
cmake --build build/fuzz -j "$JOBS" --target fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-1}
# Targets that read through files save with fsync: a folder in memory keeps
# them quick.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
mkdir -p build/fuzz/findings build/fuzz/logs
failed=()
summary=()
while read -r name seeds; do
  [[ -n "$name" ]] || continue
  if (($#)) && [[ " $* " != *" $name "* ]]; then continue; fi
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  log=build/fuzz/logs/$name.log
  echo "fuzz: $name for $seconds s"
  # shellcheck disable=SC2086  # the seed folders are separate words
  if build/fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" \
      "$corpus" $seeds >"$log" 2>&1; then
    result=clean
  else
    result="FINDING (see $log)"
    failed+=("$name")
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  summary+=("$(printf '%-14s %12s runs  %s' "$name" "${runs:-?}" "$result")")
done <build/fuzz/fuzz/targets.txt
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
