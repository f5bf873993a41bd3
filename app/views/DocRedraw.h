// The redraw of a document window and the display switches its overlays
// follow: the surround, the picture (app/document/render/ViewDraw.h draws it
// and the guides), then what is drawn over it: the marquee's view copy, the
// layer indicators, the frisket outlines. Also the tracing-paper switch, the
// painting cursor and the brush-size circle's drag.
//
// The indicators are drawn by inverting the window's pixels, so drawing
// them twice leaves the window as it was.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/views/BwrkEditArea.h"
#include "platform/toolbox/window.h"

class cruiser;

// The update of a window: draws its document when it shows one; false when
// the window shows no document. With the update region the window had
// (global coordinates) only the picture under it is drawn again when it
// lies inside the picture's area; an empty region (an exposure) or one that
// reaches the surround draws the whole window.
bool DocWindowUpdate(bw::platform::WindowRef window);
bool DocWindowUpdate(bw::platform::WindowRef window, const bw::platform::Region& invalid);

// The views' answers to the document's change signals (installed by the
// views' wiring):
// - a changed picture rectangle invalidates the view rectangle it covers in
//   the document's window (not the whole window), drawn by the next update;
// - a view rectangle (null: the whole area) is invalidated, and the
//   window's update drawn at once when `now`;
// - a stroke's painted rectangle (the stroke's own bounded refresh) is
//   invalidated and drawn at once: while the pen is down the tool tracks it
//   and no update event comes before it is lifted.
void invalidate_picture_in_views(canvas* document, const QDRect& picture_rect);
void invalidate_view(EditArea* area, const QDRect* view_rect, bool now);
void show_stroke_rect(const QDRect* picture_rect);
// Draws the window's pending update region now and empties it.
void update_document_window_now(BwrkEditArea& area);

// While a script plays through the event loop its records come one idle
// pass after another, and each stroke, layer drop or wash would redraw the
// window before the next record: the views' updates are held instead, each
// view's rectangles joined (picture coordinates, so a scroll or a zoom
// while held draws them where the picture now shows), and drawn together
// once every `kScriptDisplayTicks` and when the script ends, pauses or is
// stopped. The event loop paces it after every idle pass with whether a
// script still plays; a script played in one call (looks, movies) holds
// nothing. The window shows the same picture when the script ends as if
// every update had been drawn as it came. True when this pass showed what
// was held (the interval ran out, or the script ended, paused or stopped):
// the palettes' held updates follow it (app/shell/EventLoop.h).
inline constexpr uint32_t kScriptDisplayTicks = 6;
bool pace_script_display(bool playing);
// Whether updates are held now (a script plays and the loop paces it).
bool script_display_held();

// The whole redraw of the area's window, overlays included (see the source
// for the order), ending with the box where the rulers meet while the
// document shows its rulers.
void draw_document_window(BwrkEditArea& area);
// The area's whole view is invalidated and drawn at once.
void redraw_document_window(BwrkEditArea& area);

// Marks the selected layers under `parent` (the document for all): handles
// for text layers, shapes and groups of shapes, corner brackets for the
// others. A pixel layer whose transform is under way gets handles where the
// transform puts its corners, whatever the indicators switch, while fewer
// than two layers are selected. Nothing while the layer adjuster drags
// layers.
void draw_layer_boxes(BwrkEditArea& area, cruiser* parent);
// The selected tiles of the area's document's mosaic outlined red through
// their vertices (the Mosaic dialog's select mode shows its choice so).
void draw_mosaic_outlines(BwrkEditArea& area);
// The handle around a view point and the four brackets of a box; both
// invert pixels of the area's surface inside its visible rectangle.
void draw_handle(BwrkEditArea& area, int32_t h, int32_t v);
void draw_corner_brackets(BwrkEditArea& area, const QDRect& box);

// The view's visible rectangle, 15 pixels in at the top and the left when
// the document shows rulers.
QDRect get_edit_area_rect(const BwrkEditArea& area);

// The display switches of this file (the layer indicators are the layer
// switches' own, app/document/layers/LayerSwitches.h).
// Selected shapes are marked even with the indicators off, while the shape
// marquee is shown (app/shapes/ShapeMarquee.h).
struct RedrawSwitches {
  // The picture is drawn at once, never deferred to a later update.
  bool immediate = false;
};
RedrawSwitches& redraw_switches();

// Tracing paper on or off. Without `force` nothing happens while no clone
// source can be shown. Turning it on hides the perspective grid.
void toggle_tracing_paper(bool force);
// Every open document's whole view is invalidated.
void inval_all_document_views();
// Inverts one pixel of the area's surface, inside its visible rectangle
// only, so the marks never spill onto the rulers or the scroll bars;
// inverting it again puts it back.
void invert_pixel(BwrkEditArea& area, int32_t h, int32_t v);

// Shows or hides the current document's impasto depth, making its impasto
// map first when it has none; false without a current edit area or when
// the map cannot be made (its reason told). Recorded as "impasto_toggle".
bool toggle_impasto_display();

// The brush cursor ids by cursor shape (general preferences offset 2).
inline constexpr int32_t kBrushCursorShapes = 9;
inline constexpr int32_t kBrushGhostCursor = 155;
std::array<int32_t, kBrushCursorShapes>& brush_cursor_ids();
// Shows the brush cursor of the preferred shape (a shape out of range is
// stored back as 0), or the ghost cursor when the brush ghost is on and
// shown over the area.
void set_brush_cursor(EditArea* area);

// The brush-size circle: its frame (view pixels), the radius change the
// drag made (view pixels) and whether it shows.
struct BrushSizeFeedback {
  QDRect circle{0, 0, 0, 0};
  float radius_change = 0.0f;
  bool shown = false;
};
BrushSizeFeedback& brush_size_feedback();
// The circle's outline inside `circle` (view pixels), drawn by inverting
// pixels: drawing it again erases it.
void draw_brush_size_circle(BwrkEditArea& area, const QDRect& circle);
// Erases the circle when it shows, then applies the drag to the size of the
// variant it acts on (see the source); the new size is recorded as
// parameter command 105.
inline constexpr int16_t kParameterMaxSizeSlider = 105;
void resize_brush_feedback();

void reset_doc_redraw_for_tests();
