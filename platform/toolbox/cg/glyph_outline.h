// A font's glyph outlines (y up, in points from the pen) drawn as a drawing
// context's path (y down, from a baseline): the sink a glyph walk fills
// before the path is filled. Quadratic pieces become cubic ones, which the
// context draws.
#pragma once

#include "platform/os/fonts.h"
#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

class GlyphOutline : public GlyphPathSink {
 public:
  GlyphOutline(Context* context, double baseline) : context_(context), baseline_(baseline) {}
  // Where the next glyph's origin lies on the baseline.
  void set_pen(double pen) { pen_ = pen; }
  void MoveTo(float x, float y) override {
    at(x, y);
    context_->MoveTo(x_, y_);
  }
  void LineTo(float x, float y) override {
    at(x, y);
    context_->LineTo(x_, y_);
  }
  void QuadTo(float cx, float cy, float x, float y) override {
    const double x0 = x_, y0 = y_;
    const double qx = pen_ + cx, qy = baseline_ - cy;
    at(x, y);
    context_->CurveTo(x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0),
                      x_ + 2.0 / 3.0 * (qx - x_), y_ + 2.0 / 3.0 * (qy - y_), x_, y_);
  }
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    at(x, y);
    context_->CurveTo(pen_ + c1x, baseline_ - c1y, pen_ + c2x, baseline_ - c2y, x_, y_);
  }
  void Close() override { context_->ClosePath(); }

 private:
  void at(float x, float y) {
    x_ = pen_ + x;
    y_ = baseline_ - y;
  }
  Context* context_;
  double baseline_;
  double pen_ = 0;
  double x_ = 0, y_ = 0;
};

}  // namespace bw::platform::cg
