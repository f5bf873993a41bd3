#include "app/tools/TransformOverlay.h"

#include <cmath>
#include <vector>

using bw::platform::cg::ColorComponents;
using bw::platform::cg::Context;

namespace {

const std::vector<double> kDash = {4, 4};

void draw_dashed_segments(Context& c, const ColorComponents& colour, double phase,
                          const double (&p)[4][2]) {
  c.SetLineDash(phase, kDash);
  c.MoveTo(p[0][0], p[0][1]);
  c.LineTo(p[1][0], p[1][1]);
  c.MoveTo(p[2][0], p[2][1]);
  c.LineTo(p[3][0], p[3][1]);
  c.StrokePath(colour, 1);
  c.SetLineDash(0, {});
}

}  // namespace

void draw_edge_with_midpoint_handle(Context& c, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length = std::hypot(dx, dy);
  if (length > 0) {
    // On an edge shorter than 8 pixels the halves run backwards and cairo
    // strokes them all the same; nothing divides by zero.
    const double t = kOverlayHandleHalfSize / length;
    const double p[4][2] = {{ax + t * dx, ay + t * dy},
                            {ax + (0.5 - t) * dx, ay + (0.5 - t) * dy},
                            {ax + (0.5 + t) * dx, ay + (0.5 + t) * dy},
                            {ax + (1 - t) * dx, ay + (1 - t) * dy}};
    draw_dashed_segments(c, kOverlayDark, 0, p);
    draw_dashed_segments(c, kOverlayLight, 4, p);
  }
  draw_overlay_handle(c, ax + dx / 2, ay + dy / 2, false);
}

void draw_overlay_handle(Context& c, double x, double y, bool round) {
  const double h = kOverlayHandleHalfSize;
  auto shape = [&](double grow) {
    if (round)
      c.AddEllipseInRect(x - h - grow, y - h - grow, 2 * (h + grow), 2 * (h + grow));
    else
      c.AddRect(x - h - grow, y - h - grow, 2 * (h + grow), 2 * (h + grow));
  };
  shape(0);
  c.FillPathKeeping(kOverlayFill);
  c.StrokePath(kOverlayDark, 1);
  shape(1);
  c.StrokePath(kOverlayLight, 1);
}

void draw_reference_point(Context& c, double x, double y) {
  draw_overlay_handle(c, x, y, true);
  c.MoveTo(x - 8, y);
  c.LineTo(x - 2, y);
  c.MoveTo(x + 2, y);
  c.LineTo(x + 8, y);
  c.MoveTo(x, y - 8);
  c.LineTo(x, y - 2);
  c.MoveTo(x, y + 2);
  c.LineTo(x, y + 8);
  c.StrokePath(kOverlayBlack, 1);
}

void draw_transform_overlay(Context& c, const TransformOverlayGeometry& g) {
  if (!c.IsValid()) return;
  c.Clear();
  double p[4][2];
  for (int k = 0; k < 4; ++k) {
    p[k][0] = g.corners[k][1];
    p[k][1] = g.corners[k][0];
  }
  for (int k = 0; k < 4; ++k)
    draw_edge_with_midpoint_handle(c, p[k][0], p[k][1], p[(k + 1) % 4][0], p[(k + 1) % 4][1]);
  for (int k = 0; k < 4; ++k) draw_overlay_handle(c, p[k][0], p[k][1], true);
  draw_reference_point(c, g.reference[0], g.reference[1]);
}
