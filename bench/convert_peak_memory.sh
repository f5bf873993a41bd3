#!/usr/bin/env bash
# Peak memory of opening a 6,000 x 4,000 RGB PNG and saving it as TIFF:
# `fmtcli convert`, and `brushwerk --headless` playing a script that opens
# the PNG and saves it; three runs of each, measured by /usr/bin/time -v.
# Beside each peak: its ratio to the picture's 96 MB of pixels (6,000 x 4,000
# x 4 bytes, the target being 1.2), the same program's peak for a 16 x 16
# PNG (what the program takes before any picture: its code, libraries and
# start-up), and the ratio of the difference to the 96 MB. Last, the idle
# footprints: `brushwerk --headless` playing an empty script, `fmtcli --help`.
#
# usage: bench/convert_peak_memory.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
for tool in "$build/fmtcli" "$build/brushwerk" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "convert_peak_memory: $tool: not found" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An RGB PNG of the size: a diagonal pattern, level-1 deflate.
make_png() {
  python3 - "$1" "$2" "$3" <<'EOF'
import struct, sys, zlib
path, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
base = bytes((x * 7 + c * 85) & 255 for x in range(w) for c in range(3))
deflate = zlib.compressobj(1)
parts = []
for y in range(h):
    s = (y * 3) % (3 * w)
    parts.append(deflate.compress(b"\x00" + base[s:] + base[:s]))
parts.append(deflate.flush())
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
    f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
    f.write(chunk(b"IDAT", b"".join(parts)))
    f.write(chunk(b"IEND", b""))
EOF
}

# Peak resident set of one command, in KiB.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/^\s*Maximum resident set size (kbytes): //p'
}

# Peak of one way of converting `name`.png into `name`.tif, run in a fresh
# folder (a played save writes below the working folder only).
convert_peak() {
  local how="$1" name="$2" run="$work/run"
  rm -rf "$run"
  mkdir -p "$run"
  cp "$work/$name.png" "$run/"
  if [[ "$how" == fmtcli ]]; then
    (cd "$run" && peak_kib "$build/fmtcli" convert "$name.png" "$name.tif" --format tiff)
  else
    printf 'open "%s.png"\nsave_as "%s.tif" type 2 flags 0\n' "$name" "$name" >"$run/save.txt"
    (cd "$run" && peak_kib "$build/brushwerk" --headless --home "$work/home" \
      --script save.txt --quit-when-idle)
  fi
  [[ -s "$run/$name.tif" ]] || { echo "convert_peak_memory: $how wrote no $name.tif" >&2; exit 1; }
}

make_png "$work/large.png" 6000 4000
make_png "$work/small.png" 16 16
pixels=96000000
echo "load: $(uptime)"
printf '%-10s %3s %12s %8s %7s %12s %13s\n' program run "peak KiB" "peak MB" "x 96MB" "idle KiB" "(peak-idle)/96MB"
for how in fmtcli brushwerk; do
  idle="$(convert_peak "$how" small)"
  for run in 1 2 3; do
    peak="$(convert_peak "$how" large)"
    awk -v how="$how" -v run="$run" -v peak="$peak" -v idle="$idle" -v px="$pixels" 'BEGIN {
      printf "%-10s %3d %12d %8.1f %7.3f %12d %13.3f\n", how, run, peak, peak * 1024 / 1e6,
             peak * 1024 / px, idle, (peak - idle) * 1024 / px }'
  done
done

# What each program holds with no picture at all.
mkdir -p "$work/idle"
: >"$work/idle/empty.txt"
idle_brushwerk="$(cd "$work/idle" && peak_kib "$build/brushwerk" --headless --home "$work/home" \
  --script empty.txt --quit-when-idle)"
idle_fmtcli="$(peak_kib "$build/fmtcli" --help)"
printf 'idle: brushwerk --headless, empty script %d KiB (%.1f MB); fmtcli --help %d KiB (%.1f MB)\n' \
  "$idle_brushwerk" "$(awk -v k="$idle_brushwerk" 'BEGIN { print k * 1024 / 1e6 }')" \
  "$idle_fmtcli" "$(awk -v k="$idle_fmtcli" 'BEGIN { print k * 1024 / 1e6 }')"
