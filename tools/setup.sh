#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libsqlite3-dev
  libexpat1-dev libpugixml-dev libicu-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  liblcms2-dev libpoppler-cpp-dev libhwy-dev libpixman-1-dev libcairo2-dev
  # Workspace archives (ZIP).
  libarchive-dev
  # Crash reports sent, when the user agrees, to the configured collector.
  libcurl4-openssl-dev
  # The page frames' layout engine (the welcome pages).
  liblitehtml-dev
  # Movie files of other programs: read and written through the codec libraries.
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  python3 clang-format clang-tidy
  clang libclang-rt-dev libomp-dev
  # Run time of printing: PostScript to PDF for PDF files and previews.
  ghostscript
  # Test-only: outside readers and fixture makers of the image-format tests.
  libtiff-tools imagemagick python3-pil
  pngcheck libjpeg-turbo-progs libimage-exiftool-perl libgif-dev
  # The X11 display: Xlib, MIT-SHM, XInput2 and XRender (colour cursors);
  # its tests run on Xvfb and drive it with XTest, which the latency
  # benchmark moves the pointer with.
  libx11-dev libxext-dev libxi-dev libxrender-dev libxtst-dev
  xvfb xauth xdotool x11-utils x11-apps
  # Benchmarks: /usr/bin/time -v reports the peak memory of a program.
  time
)

# Benchmark-only peers: the libraries some benchmarks compare our codecs and
# dab merge against. The build and every test work without them (those
# benchmarks then skip their peer rows), so a machine that cannot fetch them
# still builds and tests.
OPTIONAL_PACKAGES=(libtiff-dev libmypaint-dev)

# One query for all packages; a package dpkg does not know is missing too.
declare -A installed=()
while read -r name status; do
  [[ "$status" == "install ok installed" ]] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" "${OPTIONAL_PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

optional=()
for p in "${OPTIONAL_PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || optional+=("$p")
done
if ((${#optional[@]})); then
  echo "setup: installing the benchmark peers ${optional[*]} (optional)"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  if ! { timeout 300 $SUDO apt-get update -qq && timeout 300 $SUDO apt-get install -y -qq --no-install-recommends "${optional[@]}"; }; then
    echo "setup: the benchmark peers could not be installed; their benchmark rows will be skipped"
  fi
fi
