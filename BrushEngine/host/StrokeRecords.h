// The records the stroke input hands to the classic stroke path with every
// sample, as the engine's stroke routines (rake strokes, per-point helpers)
// read them, and the segment handed with every dab.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

// One stroke sample: eight 16.16 values. `x`, `y` are picture coordinates of
// the painted picture; `pressure` and `tilt` run 0..1 (tilt 1 = 90 degrees);
// `bearing` and `rotation` are fractions of a full turn.
struct stroke_point {
  int32_t x = 0;
  int32_t y = 0;
  int32_t time = 0;
  int32_t pressure = 0;
  int32_t tilt = 0;
  int32_t bearing = 0;
  int32_t wheel = 0;
  int32_t rotation = 0;
};
inline constexpr int kStrokePointValues = 8;
static_assert(sizeof(stroke_point) == kStrokePointValues * sizeof(int32_t));

// The per-call record of the stroke driver.
struct stroke_context {
  int32_t offset_x = 0;  // 16.16, added to the dab position when use_offset is set
  int32_t offset_y = 0;
  int32_t strand_dx = 0;  // 16.16, one strand's offset in units of the dab size
  int32_t strand_dy = 0;
  EnginePixel strand_colour = 0;
  int32_t* direction_out = nullptr;  // receives the stroke direction, 16.16 radians
  uint8_t use_offset = 0;
  uint8_t is_strand = 0;      // the call paints one strand
  uint8_t undo_prepared = 0;  // the driver has prepared the stroke's undo entry
};

// The dab position handed to every per-dab routine and animator: the point
// of the dab (interpolated along the stroke, not necessarily a sample), the
// distance between the last two samples interpolated along the stroke
// (16.16 pixels; the stroke's speed for the "Velocity" animator) and the
// unit direction of the current segment (16.16; both 0 when the pen did not
// move).
struct stroke_segment {
  const stroke_point* point = nullptr;
  int32_t length = 0;
  int32_t dx = 0;
  int32_t dy = 0;
};

// The image-hose description the stroke driver hands through the dab path:
// the engine's nozzle record (Nozzles.h).
struct nozzle_record;
using nozzle_info = nozzle_record;

// The float inputs of the models.
struct model_point {
  float x, y;
  float pressure, pressure_cubed;
  float bearing;  // radians, 0 .. 2 pi
  float tilt;     // radians
  float wheel;
  float rotation;  // radians, 0 .. 2 pi
};
