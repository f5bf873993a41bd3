// The zoom drag of the edit area: with Command and the space bar (and the
// hand and magnifier tools), a click zooms one ladder step about the
// clicked point, holding the button zooms continuously about the pointer,
// and a drag frames a rectangle that is zoomed to when the button comes up.
// The rotate drag (track_rotate_drag) lives beside the mouse routing
// (app/views/EditAreaMouse.h).
//
// The rubber-band rectangle is an outline on the window's overlay, so the
// picture under it is never touched. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "rip/GeometryTypes.h"

class BwrkEditArea;

namespace bw::views {

// The gesture's timing and sizes.
inline constexpr uint32_t kZoomDecisionTicks = 20;
// More than this many view pixels from the press, in either direction,
// within the decision time makes the drag a rectangle.
inline constexpr int32_t kZoomDragThreshold = 3;
// A rectangle narrower and lower than this does nothing.
inline constexpr int32_t kMinimumZoomRectangle = 15;
inline constexpr int16_t kCursorZoomRectangle = 2;

// Tracks the press of `context` to its release (see the header).
void track_zoom_drag(const DocEventContext& context, bool zoom_in);

// The rubber band's state: its corners as 16.16 view points, the rectangle
// (view pixels, the larger corner + 1) and whether it is on the overlay.
struct ZoomRectangleState {
  LongPoint start{0, 0};
  LongPoint current{0, 0};
  QDRect rect{0, 0, 0, 0};
  bool drawn = false;
};
const ZoomRectangleState& zoom_rectangle_state();
// Shows the stored rectangle on the window's overlay, clipped to the edit
// area, or takes it away when it is shown (each call toggles).
void draw_zoom_rectangle(BwrkEditArea& view);

// The click's limits: the Brush Creator's document (an edit area with an
// event handler of its own) stops at 800 % and 25 %, others at 1600 % and
// 1 %.
int32_t click_zoom_limit(const BwrkEditArea& view, bool zoom_in);

// Tests: the rectangle forgotten.
void reset_view_gestures_for_tests();

}  // namespace bw::views
