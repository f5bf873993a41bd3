// Textured triangles and the per-point helpers of the brush models.
//
// The textured-polygon rasteriser fills quadrilaterals given with texture
// coordinates: each quad is held as a bilinear patch and split adaptively
// (at most six levels, until both the picture and the texture patch are
// nearly parallelograms) into triangles, which are scanned tile by tile
// through the paint target; a shading procedure is called once per covered
// pixel. The rendered brush draws its ribbon with it.
//
// The per-point helpers turn a stroke point into the float inputs of the
// models, vary, resaturate and bleed colours, look up the gradient, sample
// the source at normalised coordinates, report a model's affected rectangle
// and step through the copies that wrap-around painting needs.
//
// Threads: the rasteriser runs on the calling thread, one thread per
// rasteriser. The helpers only read shared state and may be called from the
// bristle models' parallel regions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

class CBrush;
struct stroke_point;
struct stroke_segment;
struct stroke_settings;

// (user data, destination, u, v, picture x, picture y, depth pass).
using shade_pixel_proc_t = void (*)(void* user_data, EnginePixel* pixel, float u, float v,
                                    int32_t x, int32_t y, bool depth);
using shade_byte_proc_t = void (*)(void* user_data, uint8_t* byte, float u, float v, int32_t x,
                                   int32_t y, bool depth);

struct FloatPoint {
  float x, y;
};

struct triangle_rasteriser {
  PaintTarget* target = nullptr;
  PaintTarget* wrap_picture = nullptr;
  stroke_settings* settings = nullptr;
  EnginePixel* pixels = nullptr;  // rows of kTileSize words
  uint8_t top_byte_only = 0;
  uint8_t* bytes = nullptr;  // rows of kTileByteRow bytes
  int32_t shade_offset_x = 0, shade_offset_y = 0;
  IntRect clip{0, 0, 0, 0};
  float flatness = 0.1f;
  int16_t depth = 0;
  shade_pixel_proc_t shade_pixel = nullptr;
  shade_byte_proc_t shade_byte = nullptr;
  void* shader_user_data = nullptr;
  // Triangles drawn since set-up (diagnostics).
  int32_t triangles_drawn = 0;
};

void init_triangle_rasteriser(triangle_rasteriser* r);
void set_rasteriser_pictures(triangle_rasteriser* r, PaintTarget* target, PaintTarget* wrap_picture,
                             stroke_settings* settings, float flatness);
void set_rasteriser_shaders(triangle_rasteriser* r, void* user_data, shade_pixel_proc_t pixel,
                            shade_byte_proc_t byte);

// Quads are four corners P0..P3 around the quad. `out` grows by the pixel
// boxes drawn ({left, top, right, bottom}, right and bottom exclusive).
void draw_textured_quad(triangle_rasteriser* r, const FloatPoint picture_quad[4],
                        const FloatPoint texture_quad[4], IntRect* out, bool depth);
void draw_textured_triangle(triangle_rasteriser* r, const FloatPoint picture_points[3],
                            const FloatPoint texture_points[3], IntRect* out, bool depth);

// The next wrap-around copy of a position: false when the picture does not
// wrap or when the eight copies around the first position have been visited
// (counter from 0; the ninth call returns false).
bool next_wrap_copy(int16_t* counter, float* x, float* y, const PaintTarget* p);

// The float inputs of the models.
struct model_point {
  float x, y;
  float pressure, pressure_cubed;
  float bearing;  // radians, 0 .. 2 pi
  float tilt;     // radians
  float wheel;
  float rotation;  // radians, 0 .. 2 pi
};
// `point` is the stroke core's point record: eight 16.16 values (x, y, a
// value not read here, pressure, tilt, bearing, wheel, rotation).
void point_to_model_input(const int32_t point[8], model_point* out);

EnginePixel apply_colour_variability(EnginePixel colour);
// Resaturation and bleed mixing of a dab: `segment` is the dab's position
// record (its point, the stroke's speed and direction), handed to the
// variant's animator in mode 0; null gives 1.0 for the kinds that read it.
EnginePixel apply_resaturation(EnginePixel a, EnginePixel b, float amount,
                               const stroke_segment* segment);
EnginePixel apply_bleed(EnginePixel a, EnginePixel b, const stroke_segment* segment);
EnginePixel gradient_colour_at(float position);
EnginePixel sample_source_uv(float fy, float fx);
EnginePixel sample_source_uv_level(float fy, float fx, float level);
void report_brush_rect(CBrush* brush, const IntRect* rect, bool final_rect);
// The colour a bristle loads at a point (eight 16.16 values, as for
// point_to_model_input): with `clone` the clone source's pixel there (mapped
// through the clone geometry with `transform`); otherwise `colour`
// resaturated toward the paint under the point by the variant's "resat".
EnginePixel sample_bristle_colour(const CBrush* brush, const int32_t point[8], EnginePixel colour,
                                  bool clone, bool transform);

// The kind byte (0-4) of the stroke's channel entry (host slot 61): 0 (the
// composite) without one.
int8_t stroke_channel_kind();

// The one-byte plane of the mask the stroke paints into: its channel entry
// (host slot 61) when that is a mask (kind 2, 3 or 4). Null for any other
// stroke.
TilePicture* stroke_mask_plane();

// Grows `r` by `box` (an empty box changes nothing).
void union_int_rect(IntRect* r, const IntRect& box);

// A 32-bit value held to the 16-bit range.
inline int16_t clamp_to_int16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
// A 32-bit rectangle as a QuickDraw one, each side held to 16 bits.
inline QDRect clamped_qd_rect(const IntRect& r) {
  return {clamp_to_int16(r.top), clamp_to_int16(r.left), clamp_to_int16(r.bottom),
          clamp_to_int16(r.right)};
}
