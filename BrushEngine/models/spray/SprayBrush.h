// The spray bristle brush (type codes 7, 12 and 17): the bristles are rays
// from a nozzle held above the canvas, so tilting the pen moves the
// footprint toward the bearing and stretches it that way. The layout and
// the per-point painting are the bristle brush's; only the placement at a
// point differs.
#pragma once

#include <cstdint>

#include "BrushEngine/models/bristle/BristleBrush.h"

class CSprayBrush : public CBristleBrush {
 public:
  using CBristleBrush::CBristleBrush;

  // Projects every bristle's ray from the nozzle onto the canvas. The tilt
  // is held just above 45 degrees; `flag` set mirrors the nozzle axis
  // through the point.
  void BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) override;
};

// The factory of the brush table: null when the pattern cannot be had.
CBrush* new_spray_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_spray_brush_model();
