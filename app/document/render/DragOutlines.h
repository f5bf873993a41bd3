// Rubber-band outlines shown in a document window while a rectangle, an oval
// or a line is dragged out, through the geometry of the edit area
// (EditArea.h).
//
// The outlines go to the window's outline overlay (platform/toolbox/overlay.h): a new
// outline replaces the one shown before, erasing clears the overlay, and the
// picture underneath is never touched. One drag-outline state exists for the
// application: the outline drawn last and whether it is on screen.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/overlay.h"
#include "rip/GeometryTypes.h"

struct EditArea;

// Outline kinds.
enum : int16_t {
  kOutlineWindowRect = 100,  // a rectangle in window coordinates
  kOutlineViewRect = 101,    // a picture rectangle through the view
  kOutlineViewOval = 102,    // the oval in a picture rectangle, through the view
  kOutlineLine = 103,        // a line from (left, top) to (right, bottom), window coordinates
};

struct DragOutlineState {
  // In picture pixels for kinds 101 and 102, window coordinates otherwise.
  QDRect last_outline{0, 0, 0, 0};
  int16_t shown = 0;  // 1 while the last outline is on screen
};

const DragOutlineState& drag_outline_state();

// Erases the outline on screen (if any) and, unless erase_only, shows the new
// one and remembers it, in the area's window clipped to its drawing
// rectangle. An unknown kind, or a view kind in an area that shows no canvas,
// shows nothing.
void draw_drag_outline(const EditArea* view, const QDRect& rect, bool erase_only, int16_t kind);

// Where the single outline drawers below draw: a window and its clip
// rectangle (window coordinates).
struct OutlinePort {
  void* window = nullptr;
  QDRect clip{0, 0, 0, 0};
};

// Each shows one outline on the port's overlay (replacing what it held).
void draw_outline_rect(const OutlinePort& port, const QDRect& rect);
// The picture rectangle's four corners mapped to the view, joined; clears
// shown.
void draw_outline_view_rect(const OutlinePort& port, const EditArea* view, const QDRect& rect);
// 51 points of the oval one screen pixel inside the picture rectangle, mapped
// to the view and joined; clears shown.
void draw_outline_view_oval(const OutlinePort& port, const EditArea* view, const QDRect& rect);
void draw_outline_line(const OutlinePort& port, const QDRect& rect);

// The oval's points in picture 16.16 coordinates before mapping (centre plus
// radius times cosine and sine), for a view of that inverse zoom.
void drag_oval_points(const QDRect& rect, int32_t inverse_zoom, LongPoint (&points)[51]);

// Clears the drag-outline state (tests).
void reset_drag_outlines_for_tests();
