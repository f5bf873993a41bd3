// Pen images and dab positions for the engine tests.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/EngineHost.h"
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

// A round pen of radius 3 at full coverage as the host's whole pen table (one
// size, angle and squeeze), for the tests that paint strokes through the
// engine. The table points into the object: keep it alive and in place.
struct OneRoundPenTable {
  std::vector<uint8_t> bytes = RoundPen(3, 0);
  pen_record pen{};
  pen_record* grid[4] = {};

  OneRoundPenTable() = default;
  OneRoundPenTable(const OneRoundPenTable&) = delete;
  OneRoundPenTable& operator=(const OneRoundPenTable&) = delete;

  void InstallIn(engine_host_variables& h) {
    pen.radius = 3 << 16;
    pen.phase_count = 1;
    pen.phases[0] = const_cast<pen_image*>(Pen(bytes));
    grid[0] = &pen;
    h.pen_table = reinterpret_cast<void**>(grid);
    h.pen_size_count = h.pen_angle_count = h.pen_squeeze_count = h.pen_count = 1;
  }
};

// A dab position: the column in the high half, the row in the low half.
inline uint32_t Pos(int32_t h, int32_t v) {
  return uint32_t(uint16_t(h)) << 16 | uint16_t(v);
}

}  // namespace enginetest
