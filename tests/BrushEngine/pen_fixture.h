// Pen images and dab positions for the engine tests.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/dabs/PenMaker.h"

namespace enginetest {

// A round pen image of radius r with its origin at the centre: full coverage
// there, falling by about `rim_loss` towards the rim, none outside.
inline std::vector<uint8_t> RoundPen(int r, int rim_loss) {
  const int n = 2 * r + 1;
  std::vector<uint8_t> bytes(sizeof(pen_image) + size_t(n * n));
  auto* pen = reinterpret_cast<pen_image*>(bytes.data());
  pen->rows = pen->columns = int16_t(n);
  pen->origin_row = pen->origin_column = int16_t(r);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int d2 = (x - r) * (x - r) + (y - r) * (y - r);
      pen->Coverage()[y * n + x] = d2 <= r * r ? uint8_t(255 - d2 * rim_loss / (r * r + 1)) : 0;
    }
  return bytes;
}

inline const pen_image* Pen(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const pen_image*>(bytes.data());
}

// A dab position: the column in the high half, the row in the low half.
inline uint32_t Pos(int32_t h, int32_t v) {
  return uint32_t(uint16_t(h)) << 16 | uint16_t(v);
}

}  // namespace enginetest
