// The rendered brush's ribbon: each stroke is one continuous textured ribbon
// through the stroke points. Its half-width, opacity and colour change
// smoothly from point to point; across it a profile shapes the coverage (u
// runs 0 on the left edge, 0.5 on the centre line, 1 on the right edge);
// along it the texture position v runs in units of the local width, so a
// gradient or a pattern can be laid along the stroke. Joins are mitred on
// the inner side and closed by a fan of at most 100 triangles on the outer
// side. Each extension lags one joint behind the input: the piece before
// the newest point is drawn once the next point fixes its join, and
// finish_rendered_ribbon draws the last piece and paints the triangles
// kept.
//
// One ribbon per rendered brush, used on the main thread.
#pragma once

#include <cstdint>

#include "BrushEngine/models/TexturedTriangles.h"

struct stroke_settings;

struct rendered_ribbon_state {
  EnginePixel colour = 0;
  float flatness = 0.1f;
  bool first = true;
  FloatPoint previous_point{0, 0}, current_point{0, 0};
  float previous_half_width = 0.5f, current_half_width = 0.5f;
  float previous_opacity = 0, current_opacity = 0;
  EnginePixel previous_colour = 0, current_colour = 0;
  float previous_v = 0, current_v = 0;
  FloatPoint previous_direction{1, 0}, current_direction{1, 0};
  float previous_length = 0;
  float turn = 0;
  // Where the next piece starts: left corner, centre, right corner, with
  // their u; all at the current texture position.
  FloatPoint kept_left{0, 0}, kept_centre{0, 0}, kept_right{0, 0};
  uint8_t fan_pending_left = 0, fan_pending_right = 0;
  float detail_levels[4] = {0, 0, 0, 0};
  uint8_t use_detail_levels = 1;
};

// What the shading procedures read of the ribbon: the piece being drawn,
// its values at its two points. A plain record, so that the rasteriser can
// keep a copy of it with the piece's triangles.
struct rendered_ribbon_shade {
  float piece_half_width[2] = {0.5f, 0.5f};
  float piece_opacity[2] = {0, 0};
  EnginePixel piece_colour[2] = {0, 0};
  float piece_v[2] = {0, 0};
  float piece_level[2] = {0, 0};
  uint8_t use_detail_levels = 1;
  PaintTarget* target = nullptr;  // the rasteriser's
};

struct rendered_ribbon {
  rendered_ribbon_state state;
  triangle_rasteriser rasteriser;
  PaintTarget* source = nullptr;
  bool depth_pass = false;
  rendered_ribbon_shade shade;
};

rendered_ribbon* create_rendered_ribbon(PaintTarget* target, PaintTarget* source,
                                        stroke_settings* settings, EnginePixel colour);
void destroy_rendered_ribbon(rendered_ribbon* ribbon);
void extend_rendered_ribbon(rendered_ribbon* ribbon, FloatPoint previous, FloatPoint next,
                            float previous_half_width, float next_half_width,
                            float previous_opacity, float next_opacity, EnginePixel previous_colour,
                            EnginePixel next_colour, IntRect* out, bool depth_pass);
void finish_rendered_ribbon(rendered_ribbon* ribbon, IntRect* out, bool depth_pass);

// Snapshots so that one segment can be drawn in two passes.
void save_ribbon_state(const rendered_ribbon* ribbon, rendered_ribbon_state* snapshot);
void restore_ribbon_state(rendered_ribbon* ribbon, const rendered_ribbon_state* snapshot);

// The coverage shape of a profile at q (0 at the edges, 1 on the centre
// line), k the half-width.
float ribbon_profile(int32_t profile, float q, float k);

// Shading procedures installed in the ribbon's rasteriser, `shade` its
// rendered_ribbon_shade; `v` is the fraction along the piece being drawn.
// A plain colour without a selection to weigh by reads nothing else but the
// pixel shaded, and the ribbon's triangles are then kept
// (TexturedTriangles.h).
void shade_rendered_pixel(void* shade, EnginePixel* pixel, float u, float a, int32_t x, int32_t y,
                          bool depth);
void shade_rendered_byte(void* shade, uint8_t* byte, float u, float a, int32_t x, int32_t y,
                         bool depth);
// One-pixel depth stamp of the pattern-opacity source.
void stamp_rendered_depth(uint32_t* word, int32_t coverage, int32_t mask_mode, uint8_t mask_top);
