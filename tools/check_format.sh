#!/usr/bin/env bash
# Fails when any C++ source differs from what clang-format makes of it (the
# repository's .clang-format). Run by the test suite; fix with `clang-format -i`.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
find platform foundation rip BrushEngine app tests bench tools fuzz -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
  sort -z | xargs -0 -n 40 -P 2 "$CLANG_FORMAT" --dry-run -Werror
