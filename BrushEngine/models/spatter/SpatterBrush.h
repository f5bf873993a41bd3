// The spatter model (type codes 2, 3, 8, 13 and 18): a nozzle held above
// the canvas at a height from the brush size, pointing along the pen's tilt
// and bearing, throws droplets (as many as the flow says) through a cone
// whose half-angle is the spread. Each droplet lands where its ray meets
// the canvas and is painted there: a soft disc (2, 18), one pixel (3), a
// short streak (8) or a liquid-ink droplet (13). Colour and depth are
// painted in separate passes; a streak's depth pass is preceded, while the
// dab state smooths, by a pass that only samples the streak. A liquid-ink
// droplet lays its ink and colour in one deposit, once whichever passes
// are on.
//
// Droplets draw from the engine context's generator, in droplet order, on
// the main thread: the picture does not depend on the thread count. The
// colour discs, pixels and streaks of a stroke (without a clone source;
// streaks without bleed or selection, on a canvas that does not wrap) are
// kept as
// they are thrown, segment after segment, and painted together at the
// stroke's end, when the stroke is shown, before anything else reads or
// writes a picture, or once they are many, by the team when they cover
// enough pixels: discs and pixels cell by cell, each cell applying in order
// the droplets that reach it to its own pixels; streaks in stripes of
// columns or rows, each stripe's thread painting every streak that reaches
// it, in order, on its own pixels alone. The bytes are those of painting
// each droplet as it lands.
#pragma once

#include <cstdint>

#include "BrushEngine/models/SprayCone.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "BrushEngine/stroke/CBrush.h"

struct stroke_segment;

class CSpatterBrush : public CBrush {
 public:
  using CBrush::CBrush;
  // Paints the droplets a stroke keeps, if any are left.
  ~CSpatterBrush() override;

  void Reset() override {}
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;
  // The first point paints nothing; `begin_flag` mirrors the spray.
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                    uint8_t next_flag, uint8_t begin_flag) override;
  void EndStroke(IntRect* affected) override;
  EnginePixel GetPaintColor() override;
  void ReloadColor() override {}

  // One segment's droplets; `rect` receives what they painted.
  void SpatterSegment(const stroke_point* from, const stroke_point* to, bool mirror, IntRect* rect);
  // What the last sampling pass of a streak read (type code 8).
  EnginePixel renderer_sample() const { return renderer_sample_; }

 private:
  void PaintDroplet(float x, float y, float ground_x, float ground_y, EnginePixel colour,
                    float size, float opacity, IntRect* rect);

  // The nozzle's ray and the cone's basis of the last segment, by the tilt,
  // bearing, mirroring and spread they were made from (their bits): a
  // stroke's segments mostly repeat them.
  struct Cone {
    bool made = false;
    bool mirror = false;
    uint32_t tilt = 0, bearing = 0, spread = 0;
    spray_vec3 direction{}, across{}, down{};
    float k = 0;
  };
  const Cone& ConeOf(float tilt, float bearing, bool mirror, float spread);

  Cone cone_;
  PaintTarget* liquid_ink_layer_ = nullptr;
  bristle_paint_context renderer_{};
  bool has_renderer_ = false;
  EnginePixel bleed_sample_ = 0;
  EnginePixel renderer_sample_ = 0;
};

// A soft disc of diameter `size` or one pixel at (x, y), on the plane of
// the pass, at every wrap copy of the target; `rect` grows by the pixels
// painted. Each touched tile is saved for undo first and left alone when
// that fails.
void spatter_disc(CBrush* brush, float x, float y, EnginePixel colour, float size, float opacity,
                  IntRect* rect, bool depth_pass);
void spatter_pixel(CBrush* brush, float x, float y, EnginePixel colour, float opacity,
                   IntRect* rect, bool depth_pass);

// The coverage, in 65536ths and saturated at 2^31 - 1, that a soft disc of
// `radius` and `opacity` gives the pixel `dx`, `dy` from its centre (the
// same as (1 - 3 d^2 + 2 d^3) opacity of d = hypot(dx, dy) / radius), or -1
// outside the disc: what spatter_disc paints each pixel with (tests).
int32_t spatter_disc_coverage(double dx, double dy, float radius, float opacity);

// Segments whose droplets a team painted so far (diagnostics, tests).
int64_t spatter_batches_painted_by_teams();
// Throws of a stroke's kept segments left to the team while the stroke
// stepped on, so far (diagnostics, tests).
int64_t spatter_throws_left_behind();

CBrush* new_spatter_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_spatter_brush_model();
