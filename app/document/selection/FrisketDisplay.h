// How friskets show on screen: the selection mask refreshed from them, the
// eight handles of every active frisket's box, the outlines drawn while
// friskets are dragged, the view rectangles redrawn when they change, and
// the chooser of the frisket drawing mode.
//
// Handles and drag outlines are drawn straight into the edit area's surface
// with the exclusive-or pen (platform/toolbox/surface.h), clipped to the area's
// drawing rectangle, so drawing the same thing twice erases it. The handles
// are drawn only through show_frisket_outlines, which keeps one
// handles-shown state for the application, so that drawing and erasing
// always alternate. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class canvas;
struct EditArea;
struct frisket;

// Re-renders the document's selection mask inside its marquee rectangle
// from its friskets: the old mask there is cleared first, the marquee is
// shown afterwards (and the outlines-only state ends), the document is
// marked changed, and the feather (data source 257, of the first active
// row of the paths list) and the drawing mode (223) are published. Nothing
// for null.
void update_mask_from_friskets(canvas* document);

// The eight handle centres of a box {left, top, right, bottom}: left-top,
// left-middle, left-bottom, centre-bottom, right-bottom, right-middle,
// right-top, centre-top (middles by integer division).
void frisket_handle_points(const IntRect& box, QDPoint (&points)[8]);
// Draws (shown) or erases the handles of the current document's active
// friskets in the view when that differs from what is shown now; a closed
// group counts as one frisket with its own bounds.
void show_frisket_outlines(EditArea* view, bool shown);
bool frisket_handles_shown();
// The view's picture is about to be drawn again over the handles: they
// count as hidden, so the next show draws them rather than erasing.
void forget_frisket_handles_shown();
// Inverts the handle squares (x - 2, y - 2) .. (x + 3, y + 3) of every
// active frisket; only show_frisket_outlines calls it.
void draw_frisket_handles(EditArea* view);

// The outline of every selected path of the list (groups and holes
// recursed) moved by (dx, dy) 16.16 picture units, in exclusive-or. A point
// closer than 5 view pixels to the last point drawn is skipped, except the
// first and the closing point.
void draw_frisket_outlines_offset(EditArea* view, ListLinks* list, int32_t dx, int32_t dy);
// A picture rectangle moved by (dx, dy) 16.16 units, in exclusive-or with
// the pen pattern (every pixel unless told).
void draw_rect_outline_offset(EditArea* view, const QDRect& rect, int32_t dx, int32_t dy,
                              const uint8_t (&pattern)[8]);
void draw_rect_outline_offset(EditArea* view, const QDRect& rect, int32_t dx, int32_t dy);
// A closed polygon of 16.16 picture points, in exclusive-or with the 50 %
// grey pattern (the transform gestures' box).
void draw_polygon_outline(EditArea* view, const LongPoint* points, int32_t count);

// The frisket's bounds in view pixels, one more on the right and bottom and
// grown by 5 on every side; false when it has nothing to bound or the view
// shows no canvas.
bool frisket_view_rect(const EditArea* view, frisket* f, QDRect* out);
// The view rectangles of a frisket, of every active frisket, or of every
// top-level frisket that is not selected are drawn again (in the current
// document's edit area).
void invalidate_frisket_area(frisket* f);
void invalidate_active_frisket_areas();
void invalidate_unselected_frisket_areas(canvas* document);
// A 16.16 picture rectangle, in the view and grown by one pixel, is drawn
// again.
void invalidate_fixed_rect(EditArea* view, const IntRect& picture_fx);

// The chooser of the drawing mode: three cells 52 pixels wide; the cell
// under a pointer at x (from the chooser's left) is (x - 1) / 52, kept to
// 0 .. 2.
inline constexpr int32_t kDrawModeCellWidth = 52;
int16_t frisket_draw_mode_cell(int32_t x);
// The pointer's positions while the button is down, the last at release:
// the mode of the cell highlighted last (the first cell when there is none)
// becomes the document's drawing mode. Answers it.
int16_t choose_frisket_draw_mode(EditArea* view, const std::vector<int32_t>& pointer_x);

void reset_frisket_display_for_tests();
