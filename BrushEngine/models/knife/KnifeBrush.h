// The palette-knife bristle brush (type codes 6, 11 and 16): the bristles
// stand in one straight row, like the edge of a knife, starting at the
// stroke point and running about the brush's diameter to one side at the
// angle of the angle animator. The per-point painting is the bristle
// brush's; the stroke start does not load from the colour mixer's grid.
#pragma once

#include <cstdint>

#include "BrushEngine/models/bristle/BristleBrush.h"

// The most bristles a knife holds: a large radius with a fine spacing is
// cut down to this many.
inline constexpr int32_t kKnifeMaxBristles = 32767;

class CKnifeBrush : public CBristleBrush {
 public:
  using CBristleBrush::CBristleBrush;

  // The row: one bristle per feature size (0.1 pixel when it is 0) over the
  // diameter, each with its opacity, colour, volume and size factors; the
  // engine generator and generator A are left as they were.
  void SetupRandom() override;
  // Lines the row up from `to` (the origin when null).
  void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) override;

 protected:
  bool LoadsFromMixerGrid() const override { return false; }
};

// The factory of the brush table: null only when memory is short.
CBrush* new_knife_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_knife_brush_model();
