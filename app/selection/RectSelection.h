// The rectangle and oval selection drags: from a press in the view the
// dashed outline follows the pointer (the drag outline of the window,
// DragOutlines.h) to the release, and the rectangle or oval then replaces
// (style 0), extends (1) or cuts (2) the selection. Shift squares the
// rectangle and Option draws it from the centre; a modifier already held
// at the press acts only after it has been released and pressed again.
//
// Both points are kept to the picture less one screen pixel and the final
// rectangle to the picture. A drag no larger than max(4, the zoom) screen
// pixels is a click: it ends an active selection undoably (30). Main
// thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;
struct AdjusterPress;
struct EditArea;

// Tracks the press on the document to the release (the release stays
// queued for the view); true when a selection was made or dropped. The
// outline shows in `view`; without one the document's view transform maps
// the pointer and nothing is drawn.
bool track_rect_selection(canvas* document, EditArea* view, const AdjusterPress& press,
                          int16_t style);
bool track_oval_selection(canvas* document, EditArea* view, const AdjusterPress& press,
                          int16_t style);

// A replacing rectangle selection, undoable, of the part of the current
// view's picture that shows; false (nothing done) without a current view,
// while the document's undo group is open or when nothing of the picture
// shows.
// No command of the built menus selects the visible area yet.
bool select_visible_area();

// The line between two picture points in exclusive-or in the view, clipped
// to its drawing rectangle: drawing it again erases it (the polygon
// lasso's edges).
void draw_xor_line(EditArea* view, QDPoint from, QDPoint to);

// The point kept to 0 .. height - margin and 0 .. width - margin.
QDPoint clamp_point_to_picture(const canvas* document, QDPoint point, int32_t margin);
// The view rectangle is wider or higher than max(4, screen pixels per
// picture pixel).
bool marquee_is_large_enough(const canvas* document, const QDRect& view_rect);
// The rectangle from the anchor toward the point (with from_centre as far
// on both sides of the anchor) whose width over height is `aspect`: the
// larger extent is cut to the smaller, each extent first limited to the
// bounds less the margin on the side it grows toward.
QDRect constrain_rect_to_aspect(QDPoint anchor, QDPoint point, const QDRect& bounds, int32_t margin,
                                double aspect, bool from_centre);
