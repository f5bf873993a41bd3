// The rendered brush (type code 5): every stroke segment goes to the
// rendered ribbon (RenderedRibbon.h) with the brush size and opacity at both
// ends, and the brush keeps one paint well like a single bristle's: the
// fresh colour (or the clone colour) it is refilled toward by "resat", the
// colour it lays down, and the colour it carries after "bleed" soiled it
// with the picture under the pen.
#pragma once

#include <cstdint>

#include "BrushEngine/models/BitmapBrush.h"
#include "BrushEngine/models/rendered/RenderedRibbon.h"

class CRenderedBrush : public CBitmapBrush {
 public:
  CRenderedBrush(int8_t type_code, engine_context* context);
  ~CRenderedBrush() override;

  // A freshly varied colour, the ribbon, the dab opacity and grain.
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override;
  // The ribbon finishes the stroke's end into `affected`; then the media
  // are lifted. Without a stroke `affected` is only emptied.
  void EndStroke(IntRect* affected) override;
  // The engine's current colour.
  EnginePixel GetPaintColor() override;
  // A rendered brush's colour changes only with Reset and Attach.
  void ReloadColor() override {}
  // A new fresh colour.
  void SetupRandom() override;
  // Fills the well from the picture (or clone) under the first point; the
  // stroke's first segment starts at the size of this point.
  void PaintFirstPoint(const stroke_point* from, const stroke_point* to) override;
  void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t sample,
                      IntRect* affected) override;

  const rendered_ribbon* ribbon() const { return ribbon_; }
  float previous_size() const { return previous_size_; }
  EnginePixel paint_color() const { return paint_color_; }
  EnginePixel loaded_color() const { return loaded_color_; }
  EnginePixel carried_color() const { return carried_color_; }

 private:
  float SizeAt(const stroke_point* from, const stroke_point* to) const;
  void DeleteRibbon();

  float previous_size_ = 0;
  rendered_ribbon* ribbon_ = nullptr;
  EnginePixel paint_color_ = 0;
  EnginePixel loaded_color_ = 0;
  EnginePixel carried_color_ = 0;
};

// The factory of the brush table: null only when memory is short.
CBrush* new_rendered_brush(int8_t type_code, engine_context* context);
// Registers the model, by the brush types it serves, in the brush model
// registry (BrushModelRegistry.h).
void register_rendered_brush_model();
