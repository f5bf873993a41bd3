// Pen images and dab positions for the engine tests.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"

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

// A merge that paints the dab's colour wherever the pen covers, keeping each
// pixel's top byte.
inline void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

// The host's brush as the stroke tests paint with it: an opaque round pen of
// radius 3 from `pens` in `colour`, stamped on the layer through the plain
// row procedure and PaintCovered (the dab spacing is left as it is). False
// when the dab threads' state cannot be made.
inline bool InstallRoundPenBrush(OneRoundPenTable& pens, EnginePixel colour) {
  engine_host_variables& h = engine_host_store();
  brush_variant& v = h.variant;
  v.pen_type = kPenOpacity;
  v.opacity = v.grain = v.max_grain = v.resat = v.thinness = 1.0f;
  v.radius = 3.0f;
  v.min_radius_fraction = 1.0f;
  h.current_colour = colour;
  h.dab.dab_colour = colour;
  h.dab.z_drawing_mask = 1;
  h.dab_proc = stamp_dab_on_layer;
  h.stroke_plane_flag = 1;
  pens.InstallIn(h);
  if (!alloc_dab_thread_state()) return false;
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = PaintCovered;
  return true;
}

// A dab position: the column in the high half, the row in the low half.
inline uint32_t Pos(int32_t h, int32_t v) {
  return uint32_t(uint16_t(h)) << 16 | uint16_t(v);
}

}  // namespace enginetest
