// Where the parts of a scroll bar lie, shared by its hit testing and
// tracking (platform/toolbox/controls_scroll.cpp) and its look
// (platform/toolbox/window_content.cpp). Positions run along the bar from its
// top (vertical) or left (horizontal) edge, in pixels.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"

namespace bw::platform {

struct ScrollBarGeometry {
  bool vertical = true;
  int32_t length = 0, thickness = 0;
  // Each arrow box is `arrow` long; the track lies between them.
  int32_t arrow = 0;
  int32_t track_start = 0, track_end = 0;
  // 0: no thumb (inactive, an empty range or a track too short).
  int32_t thumb_start = 0, thumb_length = 0;
};
ScrollBarGeometry scroll_bar_geometry(const Control* control);

}  // namespace bw::platform
