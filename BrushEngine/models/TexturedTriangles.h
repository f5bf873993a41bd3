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
// Kept triangles: a rasteriser whose shading reads nothing but a small
// record of its own (kept_shade_bytes at shader_user_data) and the pixel it
// shades may keep its triangles instead of painting each as it comes, when
// the engine has a team. Each kept triangle carries a copy of the record as
// it was, its tiles are saved for undo and locked the first time a kept
// triangle reaches them, and the batch is painted a band of picture rows at
// a time by each member of the engine's standing team, every band applying
// every triangle in drawing order to its own rows: each pixel meets the
// same triangles in the same order as when each is painted as it comes, so
// the bytes are the same at any team size. The batch is painted when a
// triangle of another picture, plane or shading comes, before any other
// writer addresses a picture or the stroke is shown (set_kept_model_work,
// PaintTargets.h), and at paint_kept_triangles. A batch that is full or
// covers enough pixels before then is left painting on the team's helpers
// while the next triangles are kept; it is done before the next batch
// paints and whenever the batch kept is painted.
//
// Threads: the rasteriser runs on the calling thread, one thread per
// rasteriser; kept triangles are kept and painted from the main thread.
// The helpers only read shared state and may be called from the bristle
// models' parallel regions.
#pragma once

#include <cstdint>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/stroke/CBrush.h"
#include "rip/GeometryTypes.h"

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
  // Non-zero: the shading procedures read only these many bytes at
  // shader_user_data besides the pixel they shade, and the triangles may be
  // kept (see above). The caller sets it for each piece it draws.
  uint32_t kept_shade_bytes = 0;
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
// Paints the kept triangles, if any, and lets their tiles go. Main thread.
void paint_kept_triangles();
// Triangles kept and not yet painted (tests).
int32_t kept_triangle_count();
// Batches of kept triangles left painting behind so far (diagnostics, tests).
int64_t triangle_batches_painted_behind();

// The float inputs of the models (model_point, StrokeRecords.h). `point` is
// the stroke core's point record: eight 16.16 values (x, y, a value not read
// here, pressure, tilt, bearing, wheel, rotation).
void point_to_model_input(const int32_t point[8], model_point* out);

// Resaturation and bleed mixing of a dab: `segment` is the dab's position
// record (its point, the stroke's speed and direction), handed to the
// variant's animator in mode 0; null gives 1.0 for the kinds that read it.
EnginePixel apply_resaturation(EnginePixel a, EnginePixel b, float amount,
                               const stroke_segment* segment);
EnginePixel apply_bleed(EnginePixel a, EnginePixel b, const stroke_segment* segment);
EnginePixel sample_source_uv(float fy, float fx);
EnginePixel sample_source_uv_level(float fy, float fx, float level);
// The colour a bristle loads at a point (eight 16.16 values, as for
// point_to_model_input): with `clone` the clone source's pixel there (mapped
// through the clone geometry with `transform`); otherwise `colour`
// resaturated toward the paint under the point by the variant's "resat".
EnginePixel sample_bristle_colour(const CBrush* brush, const int32_t point[8], EnginePixel colour,
                                  bool clone, bool transform);
