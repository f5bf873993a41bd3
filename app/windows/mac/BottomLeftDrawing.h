// The drawing space of the window classes that lay out their pictures from
// the window's bottom-left corner with y growing upward, over images whose
// rows run top down: the one place where the two meet.
#pragma once

#include "platform/toolbox/cg/context.h"

namespace Quarn::Brushwerk::Framework::Mac {

inline constexpr double kDrawingPi = 3.14159265358979323846;

// From here on (0, 0) is the image's bottom-left corner and y goes up.
inline void FlipToBottomLeft(bw::platform::cg::Context& context) {
  context.Translate(0, context.Height());
  context.Scale(1, -1);
}

// Undoes FlipToBottomLeft, for images, which are drawn upright in the
// image's own space.
inline void UnflipForImage(bw::platform::cg::Context& context) {
  context.Scale(1, -1);
  context.Translate(0, -context.Height());
}

}  // namespace Quarn::Brushwerk::Framework::Mac
