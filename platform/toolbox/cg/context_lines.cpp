// The line state and the segment and ellipse operations of the drawing
// context, kept apart from the path and rectangle operations.
#include <cairo.h>

#include <cmath>

#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

void Context::SetLineWidth(double width) {
  if (IsValid()) cairo_set_line_width(cr_, width);
}

double Context::LineWidth() const {
  return IsValid() ? cairo_get_line_width(cr_) : 0;
}

void Context::SetLineCap(LineCap cap) {
  if (!IsValid()) return;
  cairo_set_line_cap(cr_, cap == LineCap::kRound    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::kSquare ? CAIRO_LINE_CAP_SQUARE
                                                    : CAIRO_LINE_CAP_BUTT);
}

void Context::SetLineJoin(LineJoin join) {
  if (!IsValid()) return;
  cairo_set_line_join(cr_, join == LineJoin::kRound   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::kBevel ? CAIRO_LINE_JOIN_BEVEL
                                                      : CAIRO_LINE_JOIN_MITER);
}

void Context::StrokeLineSegments(const std::vector<double>& points) {
  if (!IsValid()) return;
  const cairo_line_cap_t cairo_cap = cairo_get_line_cap(cr_);
  const LineCap cap = cairo_cap == CAIRO_LINE_CAP_ROUND    ? LineCap::kRound
                      : cairo_cap == CAIRO_LINE_CAP_SQUARE ? LineCap::kSquare
                                                           : LineCap::kButt;
  cairo_path_t* kept = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  for (size_t i = 0; i + 3 < points.size(); i += 4) {
    cairo_move_to(cr_, points[i], points[i + 1]);
    cairo_line_to(cr_, points[i + 2], points[i + 3]);
    if (recording_) {
      double x0 = points[i], y0 = points[i + 1], x1 = points[i + 2], y1 = points[i + 3];
      cairo_user_to_device(cr_, &x0, &y0);
      cairo_user_to_device(cr_, &x1, &y1);
      RecordedOperation op{RecordedOperation::kStrokeSegment, x0, y0, 0, 0, stroke_,
                           cairo_get_line_width(cr_)};
      op.x2 = x1;
      op.y2 = y1;
      op.line_cap = cap;
      operations_.push_back(op);
    }
  }
  cairo_set_source_rgba(cr_, stroke_.red, stroke_.green, stroke_.blue, stroke_.alpha);
  cairo_stroke(cr_);
  cairo_append_path(cr_, kept);
  cairo_path_destroy(kept);
}

void Context::FillEllipseInRect(double x, double y, double width, double height) {
  if (!IsValid()) return;
  Record(RecordedOperation::kFillEllipse, x, y, width, height, fill_, 0);
  if (width <= 0 || height <= 0) return;
  cairo_path_t* kept = cairo_copy_path(cr_);
  cairo_new_path(cr_);
  AddEllipseInRect(x, y, width, height);
  cairo_set_source_rgba(cr_, fill_.red, fill_.green, fill_.blue, fill_.alpha);
  cairo_fill(cr_);
  cairo_append_path(cr_, kept);
  cairo_path_destroy(kept);
}

}  // namespace bw::platform::cg
