#include "app/text/GlyphOutlineSink.h"

#include <new>

#include "foundation/FixedPoint.h"

namespace glyph_outline_sink_detail {

GlyphOutlineSink* Sink(void* context) {
  return static_cast<GlyphOutlineSink*>(context);
}

void Discard(GlyphOutlineSink* s) {
  delete s->current;
  s->current = nullptr;
}

int32_t CubicTo(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                void* context) {
  GlyphOutlineSink* s = Sink(context);
  if (s->current != nullptr)
    contour_add_cubic(s->current, glyph_sink_point(*s, c1), glyph_sink_point(*s, c2),
                      glyph_sink_point(*s, end));
  s->point = end;
  return 0;
}

int32_t MoveTo(const TVXFloatPoint& p, int32_t, void* context) {
  GlyphOutlineSink* s = Sink(context);
  Discard(s);
  s->current = new (std::nothrow) CShape;
  // Glyph contours keep the nonzero rule.
  if (s->current != nullptr) contour_start(s->current, glyph_sink_point(*s, p));
  s->point = p;
  return 0;
}

int32_t LineTo(const TVXFloatPoint& p, void* context) {
  const TVXFloatPoint from = Sink(context)->point;
  return CubicTo(from, p, p, context);
}

int32_t QuadTo(const TVXFloatPoint& q, const TVXFloatPoint& e, void* context) {
  const TVXFloatPoint c = Sink(context)->point;
  constexpr double kTwoThirds = 2.0 / 3.0;
  const TVXFloatPoint c1{float(c.x + kTwoThirds * (double(q.x) - c.x)),
                         float(c.y + kTwoThirds * (double(q.y) - c.y))};
  const TVXFloatPoint c2{float(e.x + kTwoThirds * (double(q.x) - e.x)),
                         float(e.y + kTwoThirds * (double(q.y) - e.y))};
  return CubicTo(c1, c2, e, context);
}

int32_t Close(void* context) {
  GlyphOutlineSink* s = Sink(context);
  if (s->current == nullptr) return 0;
  CShape* c = s->current;
  s->current = nullptr;
  close_contour(c);
  contour_bounds(c);
  if (s->target != nullptr)
    insert_contour(s->target, c, 0);
  else
    delete c;
  return 0;
}

constexpr TVXGlyphCallbacks kCallbacks{&MoveTo, &LineTo, &QuadTo, &CubicTo, &Close};

}  // namespace glyph_outline_sink_detail

const TVXGlyphCallbacks& glyph_outline_sink_callbacks() {
  return glyph_outline_sink_detail::kCallbacks;
}

void glyph_outline_sink_finish(GlyphOutlineSink* sink) {
  glyph_outline_sink_detail::Discard(sink);
}

LongPoint glyph_sink_point(const GlyphOutlineSink& sink, TVXFloatPoint p) {
  return {double_to_fixed(double(p.x * sink.scale)), double_to_fixed(double(-p.y * sink.scale))};
}
