// The record a stroke paints through: what it paints on, the variant it
// paints with, the engine's tables and installed procedures, and where its
// spacing walk stands. The host makes one when a stroke starts
// (engine_paint_context) and hands the same record to every call of that
// stroke (begin_dab_stroke, stroke_to_point, finish_stroke); the engine hands
// it on to each dab it places and to the brush model it attaches, so nothing
// below the stroke reads the host's stroke slots or a stroke kept by the
// engine.
//
// Main thread only, like the stroke it belongs to.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/StrokeRecords.h"

// Where the spacing walk and the brush model's hand-over of one stroke
// stand. begin_dab_stroke sets up what it uses.
struct dab_stroke_state {
  stroke_point last_point;   // where the spacing walk placed its last dab
  stroke_point model_point;  // the last sample handed to a brush model
  // The point of the previous segment handed to a brush model.
  stroke_point model_segment_point;
  int32_t distance_to_next_dab = 0;  // 16.16 pixels
  // The length of the previous input segment, interpolated along the walk:
  // the speed the "Velocity" animator sees.
  int32_t segment_length = 0;
  bool spacing_started = false;
  // 16.16 rows a, b, c, d: steps are measured under it.
  int32_t stroke_transform[4] = {0x10000, 0, 0, 0x10000};
  // The unit direction (16.16) of the last segment the pen moved along: a
  // dab deposited with the pen held still measures the spacing to the next
  // one along it.
  int32_t moving_dx = 0x10000;
  int32_t moving_dy = 0;
  int32_t taper_distance = 0;       // 16.16, painted so far (tapering resaturation)
  float stroke_direction = 100.0f;  // radians 0 .. 2 pi; 100.0 = none yet
  int32_t stroke_pressure = 0;      // 16.16, of the latest sample
  float resaturation_fade = 1.0f;   // the resaturation in force
};

struct paint_context {
  PaintTarget* target = nullptr;    // the layer the stroke paints on, or the canvas itself
  PaintTarget* document = nullptr;  // the stroke's document canvas
  brush_variant* variant = nullptr;
  engine_painting_state* engine = nullptr;
  dab_stroke_state stroke;
};

// A context for a stroke on what the host's slots name now: the stroke
// picture and canvas (slots 58, 59) and the current variant (64), with the
// engine's own state and a walk not yet begun.
paint_context engine_paint_context();
