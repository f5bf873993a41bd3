#include "BrushEngine/models/BitmapBrush.h"

#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/TexturedTriangles.h"

CBitmapBrush::CBitmapBrush(int8_t type_code, engine_context* context)
    : CBrush(type_code, context) {}

CBitmapBrush::~CBitmapBrush() {
  Release();
}

void CBitmapBrush::Reset() {
  SetupRandom();
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && uses_deformable_model()) Configure(deformable_settings_of(*v));
}

void CBitmapBrush::StepMedia(CBrush* brush) {
  auto* self = static_cast<CBitmapBrush*>(brush);
  self->Update(&self->point_, self->first_update_);
  self->first_update_ = false;
}

void CBitmapBrush::PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                                uint8_t next_flag, uint8_t begin_flag) {
  if (to == nullptr) return;
  const bool media_on = uses_deformable_model() && media() != nullptr;
  auto report = [](const IntRect* rect, bool final_rect) {
    report_brush_rect(nullptr, rect, final_rect);
  };
  if (!media_on) {
    PaintSegmentInOrder(from, to, first, next_flag, begin_flag, false, nullptr, report);
    return;
  }
  // The media write the bent tip into the point; the segment then runs from
  // the previous tip.
  point_ = *to;
  first_update_ = first != 0;
  const stroke_point* start = first == 0 && has_previous_ ? &previous_ : from;
  PaintSegmentInOrder(start, &point_, first, next_flag, begin_flag, true, &CBitmapBrush::StepMedia,
                      report);
  previous_ = point_;
  has_previous_ = true;
}

void CBitmapBrush::EndStroke(IntRect*) {
  if (uses_deformable_model() && media() != nullptr) {
    Update(nullptr, false);
    Update(nullptr, false);
  }
  has_previous_ = false;
}
