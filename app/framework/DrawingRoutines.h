// The two drawing routines of framework looks: a vertical two-colour
// gradient of which a rectangle shows its part (backgrounds that span a
// larger area), and the path of a rectangle with elliptical corners
// (frames). Both draw into the caller's context. Main thread only.
#pragma once

#include "app/framework/DrawingTraits.h"
#include "app/framework/UnitValue.h"
#include "platform/toolbox/cg/context.h"

namespace Quarn::Brushwerk::Utility {

// Fills `rect` with its part of the vertical gradient from `first` at the
// top of `bounds` to `second` at its bottom. A rectangle with the bounds' y
// and height is painted directly; any other is cut from the whole gradient
// drawn off screen (nothing when that image cannot be made).
void DrawGradientRect(bw::platform::cg::Context& context, ColorARGB first, ColorARGB second,
                      const Rect& rect, const Rect& bounds);

// Adds a closed sub-path: the rectangle with quarter-ellipse corners of
// horizontal radius `cornerWidth` and vertical radius `cornerHeight`; a
// corner side of 0 gives the plain rectangle.
void AddRoundedRectPath(bw::platform::cg::Context& context, double x, double y, double width,
                        double height, double cornerWidth, double cornerHeight);

}  // namespace Quarn::Brushwerk::Utility
