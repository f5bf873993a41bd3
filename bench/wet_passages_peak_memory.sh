#!/usr/bin/env bash
# Time and peak memory of the shipped script's wet passages (watercolour,
# impasto, liquid ink) on a 1,000 x 1,000 and an 8,000 x 8,000 canvas: each
# case of bench_wet_passages_bench in a process of its own (a process's peak
# is its own case's only then), three runs each, peak resident set measured
# by /usr/bin/time -v. For each passage and run: the time and peak on both
# sizes and the large canvas's ratios to the small one's (the target being at
# most 1.5 for both).
#
# usage: [MIN_TIME=s] bench/wet_passages_peak_memory.sh [BUILD_DIR] [RUNS]
#   (default build/release, 3 runs, each case timed over at least 0.3 s)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
runs="${2:-3}"
bench="$build/bench/bench_wet_passages_bench"
for tool in "$bench" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "wet_passages_peak_memory: $tool: not found" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One case: "<milliseconds> <peak KiB> <tile MB in use at its end>".
measure() {
  local filter="$1"
  /usr/bin/time -v "$bench" --benchmark_filter="^BM_WetPassage/${filter}/" \
    --benchmark_min_time="${MIN_TIME:-0.3}" --benchmark_format=csv >"$work/out" 2>"$work/err" || {
    echo "wet_passages_peak_memory: $filter: the benchmark failed" >&2
    cat "$work/err" >&2
    exit 1
  }
  local ms kib tiles
  read -r ms tiles <<<"$(awk -F, '/^name,/ { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i } }
    /^"BM_WetPassage/ { print $3, $col["tile_MB"] }' "$work/out")"
  kib="$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/err")"
  [[ -n "$ms" && -n "$kib" && -n "$tiles" ]] ||
    { echo "wet_passages_peak_memory: $filter: no figures" >&2; exit 1; }
  echo "$ms $kib $tiles"
}

echo "load: $(uptime)"
echo "threads: ${OMP_NUM_THREADS:-$(nproc)}"
printf '%-12s %3s %9s %9s %7s %9s %9s %7s %9s %9s\n' passage run "ms 1000" "ms 8000" "x time" \
  "KiB 1000" "KiB 8000" "x peak" "tileMB 1k" "tileMB 8k"
names=(watercolour impasto liquid_ink)
for passage in 0 1 2; do
  for ((run = 1; run <= runs; ++run)); do
    read -r ms_small kib_small tiles_small <<<"$(measure "passage:$passage/side:1000")"
    read -r ms_large kib_large tiles_large <<<"$(measure "passage:$passage/side:8000")"
    awk -v name="${names[$passage]}" -v run="$run" -v a="$ms_small" -v b="$ms_large" \
      -v ka="$kib_small" -v kb="$kib_large" -v ta="$tiles_small" -v tb="$tiles_large" 'BEGIN {
      printf "%-12s %3d %9.1f %9.1f %7.2f %9d %9d %7.2f %9.1f %9.1f\n", name, run, a, b, b / a,
             ka, kb, kb / ka, ta, tb }'
  done
done
