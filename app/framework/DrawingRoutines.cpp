#include "app/framework/DrawingRoutines.h"

namespace Quarn::Brushwerk::Utility {

namespace cg = bw::platform::cg;

namespace {

cg::ColorComponents Components(ColorARGB color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

}  // namespace

void DrawGradientRect(cg::Context& context, ColorARGB first, ColorARGB second, const Rect& rect,
                      const Rect& bounds) {
  const cg::ColorComponents from = Components(first), to = Components(second);
  if (rect.y == bounds.y && rect.height == bounds.height) {
    context.DrawLinearGradient(from, to, bounds.x, rect.y, bounds.x, rect.y + rect.height);
    return;
  }
  cg::Context whole(bounds.width, bounds.height);
  if (!whole.IsValid()) return;
  whole.DrawLinearGradient(from, to, 0, 0, 0, bounds.height);
  context.DrawContextRect(whole, rect.x - bounds.x, rect.y - bounds.y, rect.x, rect.y, rect.width,
                          rect.height);
}

void AddRoundedRectPath(cg::Context& context, double x, double y, double width, double height,
                        double cornerWidth, double cornerHeight) {
  if (cornerWidth == 0 || cornerHeight == 0) {
    context.AddRect(x, y, width, height);
    return;
  }
  // Unit circles under a scale by the corner sizes make elliptical corners.
  context.SaveState();
  context.Translate(x, y);
  context.Scale(cornerWidth, cornerHeight);
  const double fw = width / cornerWidth, fh = height / cornerHeight;
  context.MoveTo(fw, fh / 2);
  context.AddArcToPoint(fw, fh, fw / 2, fh, 1);
  context.AddArcToPoint(0, fh, 0, fh / 2, 1);
  context.AddArcToPoint(0, 0, fw / 2, 0, 1);
  context.AddArcToPoint(fw, 0, fw, fh / 2, 1);
  context.ClosePath();
  context.RestoreState();
}

}  // namespace Quarn::Brushwerk::Utility
