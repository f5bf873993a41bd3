// What the shape tools' drags share: a view position taken into the
// picture (as it is, or snapped to the grid and guides while they snap),
// and the loop that reads the pointer until the button is released.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/tools/DocEventContext.h"
#include "platform/toolbox/events.h"
#include "rip/GeometryTypes.h"

// The view position in the picture, in 16.16.
inline LongPoint shape_view_to_picture(const canvas* c, DocEventPosition where) {
  return canvas_view_to_picture_fixed(c, QDPoint{int16_t(where.v), int16_t(where.h)});
}

// Where the event's press lies in the picture.
inline LongPoint shape_click_point(const DocEventContext& e) {
  return shape_view_to_picture(e.document, e.where);
}

// The view position snapped to the grid or the guides while they snap.
inline LongPoint shape_tracked_point(const canvas* c, DocEventPosition where) {
  LongPoint p{0, 0};
  canvas_track_point(c, QDPoint{int16_t(where.v), int16_t(where.h)}, &p, nullptr);
  return p;
}

// Which pointer reports a drag follows: every drag report, or only those
// that moved; with `modifiers` also a change of the modifier keys alone.
// The release is passed on when it moved.
struct ShapeTrackOptions {
  bool modifiers = false;
  bool moves_only = false;
};

// Reads the pointer to the release, calling `move(view position,
// modifiers)` for each report the options take after the press.
template <typename F>
void track_shape_pointer(const DocEventContext& e, ShapeTrackOptions options, F&& move) {
  const int32_t dh = e.global_where.h - e.where.h, dv = e.global_where.v - e.where.v;
  DocEventPosition last = e.where;
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t r = bw::platform::TrackMouseLocation(&h, &v, &modifiers);
    const DocEventPosition now{v - dv, h - dh};
    const bool moved = now.h != last.h || now.v != last.v;
    const bool report = r == bw::platform::kMouseTrackDragged ||
                        (options.modifiers && r == bw::platform::kMouseTrackModifiersChanged) ||
                        (r == bw::platform::kMouseTrackReleased && moved);
    if (report && (moved || !options.moves_only)) {
      last = now;
      move(now, uint32_t(modifiers));
    }
    if (r == bw::platform::kMouseTrackReleased) return;
  }
}
