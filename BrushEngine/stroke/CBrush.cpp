#include "BrushEngine/stroke/CBrush.h"

#include <climits>

CBrush::CBrush(int8_t type_code, engine_context* context)
    : type_code_(type_code), context_(context) {}

CBrush::~CBrush() = default;

void CBrush::BeginSegment(const stroke_point*, const stroke_point*, uint8_t) {}
void CBrush::PaintFirstPoint(const stroke_point*, const stroke_point*) {}
void CBrush::PaintNextPoint(const stroke_point*, const stroke_point*, uint8_t, IntRect*) {}

void CBrush::StoreAttachment(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  target_ = target;
  source_ = source;
  settings_ = settings;
}

IntRect empty_brush_rect() {
  return IntRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
}

void CBrush::PaintSegmentInOrder(const stroke_point* from, const stroke_point* to, uint8_t first,
                                 uint8_t next_flag, uint8_t begin_flag, bool media_on,
                                 void (*step_media)(CBrush*),
                                 void (*report)(const IntRect*, bool)) {
  IntRect affected = empty_brush_rect();
  BeginSegment(from, to, begin_flag);
  if (first) {
    if (media_on && step_media) {
      step_media(this);
      step_media(this);
    }
    PaintFirstPoint(from, to);
  } else {
    if (media_on && step_media) step_media(this);
    PaintNextPoint(from, to, next_flag, &affected);
  }
  if (report) report(&affected, false);
}

void report_brush_rect(CBrush*, const IntRect* rect, bool final_rect) {
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return;
  engine_painting_state& e = engine_state();
  const QDRect r = clamped_qd_rect(*rect);
  if (e.callbacks.accumulate_stroke_rect) e.callbacks.accumulate_stroke_rect(&r, true, final_rect);
  if (e.callbacks.notify_canvas_changed) e.callbacks.notify_canvas_changed();
}
