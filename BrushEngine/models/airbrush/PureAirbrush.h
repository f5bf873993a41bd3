// The airbrush model (dab-type "Airbrush", type code 4): a nozzle held one
// brush radius above the start of each stroke segment, pointing along the
// pen's tilt and bearing, sprays a cone whose half-angle is the variant's
// spread. Every pixel whose direction from the nozzle lies inside the cone
// gets paint by the angle to the axis alone (the variant's profile) times
// the opacity: no droplets, no falloff with distance. Colour and depth are
// painted in separate passes. With a team of threads, the sprays of a plain
// colour that neither the selection weighs nor a clone source colours are
// kept from segment to segment (their tiles saved for undo and locked as
// they are thrown) and painted together, a picture row at a time by each
// thread, at the stroke's end, once they are many, and before anything
// else reads or writes a picture (set_kept_model_work, PaintTargets.h);
// every pixel is painted from itself alone and meets the sprays in the
// order they were thrown, so the bytes are the same at any team size. A
// batch full before the stroke ends is left painting on the team's helpers
// while the next sprays are thrown and their tiles walked; it is done
// before the next batch paints and before anything else reads or writes a
// picture.
#pragma once

#include <cstdint>

#include "BrushEngine/models/SprayCone.h"
#include "BrushEngine/stroke/CBrush.h"

class CPureAirbrush : public CBrush {
 public:
  using CBrush::CBrush;

  void Reset() override {}
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;
  // Paints nothing for the first point; `begin_flag` mirrors the spray's
  // direction in x and y.
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                    uint8_t next_flag, uint8_t begin_flag) override;
  void EndStroke(IntRect* affected) override;
  EnginePixel GetPaintColor() override;
  void ReloadColor() override {}

  // One spray from `nozzle` (x, y, height) along D at the nozzle position and
  // every wrap copy of the target; `rect` grows by what was painted (or is
  // kept to be painted, see above).
  void SprayAt(const spray_vec3& nozzle, const spray_vec3& D, float spread, float opacity,
               IntRect* rect, bool depth_pass);

  EnginePixel colour() const { return colour_; }

 private:
  EnginePixel colour_ = 0;
};

// Batches of sprays left painting behind so far (diagnostics, tests).
int64_t airbrush_batches_painted_behind();

CBrush* new_pure_airbrush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_pure_airbrush_model();
