// The path adjuster's press and the drag that follows it, tracked to the
// release inside the press: a handle of the active friskets' box scales
// them (Command: a corner rotates, a side skews), a click on an outline
// picks it and moves the active friskets (Option: active copies move and
// the originals stay), a click on nothing drags a rubber band, and without
// friskets a press inside the selection drags the marquee. The gesture is
// drawn with the exclusive-or pen of FrisketDisplay.h while the button is
// down and applied through PathAdjuster.h at the release, so each change is
// one undo entry and one "frisket_selection" record. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct EditArea;

// Cursors of the gestures.
inline constexpr int16_t kCursorRotateFriskets = 217;
inline constexpr int16_t kCursorMoveFriskets = 216;
inline constexpr int16_t kCursorDuplicateFriskets = 405;
inline constexpr int16_t kCursorSkewSides = 123;
inline constexpr int16_t kCursorSkewTopBottom = 122;
// The scale cursor of a handle 0 .. 7.
int16_t scale_handle_cursor(int16_t handle);

struct AdjusterPress {
  LongPoint view_point;    // the press in the view (whole pixels)
  LongPoint global_point;  // the same on the screen
  uint32_t modifiers = 0;  // bw::platform kModifier... bits
};

// Runs the press of the path adjuster (`handles`: its handles may be hit)
// or of a selection tool clicking into the selection, to the release. The
// pointer is read from the pending drags; the mouse-up stays queued for the
// view. True when it changed the friskets' picking or the selection.
bool path_adjuster_press(EditArea* view, const AdjusterPress& press, bool handles);
