// The bristle blend brush (type codes 19 and 20): the bristles of the
// bristle brush painted with an oil-like paint model. Every bristle holds a
// paint load that sets its opacity; it spends the load where the picture
// offers less paint than it holds and refills it where the picture offers
// more, blends its colour toward the colour it last picked up, and drifts
// along a noise field so that the bristles clump. A segment longer than
// half the radius is painted in shorter pieces. In dirty mode the brush
// hands its colours to the colour mixer at the end of a stroke as a grid of
// 100 x 100, from which the next stroke loads its bristles.
//
// Threads. Everything that draws random numbers, moves animator state or
// reads the picture for the paint model runs on the main thread in bristle
// order; the region only paints each bristle's hairline, so the picture is
// byte-identical at any thread count. The pick-up after painting reads the
// picture once the whole point is painted.
//
// With the deformable media on, every piece of a cut segment moves the
// media to the piece's end before it is painted, and each bristle's contact
// opacity scales its hairline's opacities.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/models/bristle/BristleBrush.h"
#include "rip/ValueNoise.h"

class CBristleBlendBrush : public CBristleBrush {
 public:
  CBristleBlendBrush(int8_t type_code, engine_context* context);

  // The bristle brush's attach; a stroke into a mask also keeps the mask's
  // plane, from which the bristles then pick up grey values.
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;

  // Loads the bristles: oil values from the variant, the stroke's own
  // place in the noise, per bristle its mix factor, paint load and colours.
  void PaintFirstPoint(const stroke_point* from, const stroke_point* to) override;
  // Cuts a long segment into pieces, each painted as one point.
  void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t sample,
                      IntRect* affected) override;
  // Dirty mode: the grid of bristle colours to the mixer; then a fresh
  // layout.
  void EndStroke(IntRect* affected) override;
  void SetNoisePosition(int32_t value) { noise_position_ = value; }
  // The noise walk back to its start: it goes on from stroke to stroke.
  void RestartRandom() override { SetNoisePosition(0); }

  // The paint colour of the bristle whose layout direction is nearest to
  // (x, y) in 0..1 each; 0 without bristles.
  EnginePixel NearestBristleColor(float x, float y) const;

  int32_t noise_position() const { return noise_position_; }
  double load() const { return load_; }
  double viscosity() const { return viscosity_; }
  double blend() const { return blend_; }
  double wetness() const { return wetness_; }
  double trail_off() const { return trail_off_; }
  // The regions painted since construction (one per piece).
  int32_t regions_painted() const { return regions_painted_; }

 private:
  struct BlendInputs {
    float w_from = 0, w_to = 0;
    EnginePixel old = 0;
    double load = 0;  // min(1, paint load) before the point
  };
  void PaintRegion(const stroke_point* from, const stroke_point* to, uint8_t sample,
                   IntRect* affected);
  EnginePixel PickColor(float x, float y, bool clone) const;
  double RandomMix(double value, double k);
  static void PaintOneBristle(void* user, bristle_paint_context* context, int32_t index,
                              IntRect* dirty);

  uint8_t dirty_mode_ = 0;
  double load_ = 0, viscosity_ = 0, blend_ = 0, wetness_ = 0, trail_off_ = 0;
  double subdivision_factor_ = 0.5;
  gCRandom noise_{0, 0};
  int32_t noise_position_ = 0;
  int32_t regions_painted_ = 0;
  uint8_t painting_sample_ = 0;
  std::vector<BlendInputs> inputs_;
  TilePicture* mask_plane_ = nullptr;
};

// The factory of the brush table: null when the pattern cannot be had.
CBrush* new_bristle_blend_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_bristle_blend_brush_model();
