// The paint bucket's click and the fills it runs: what a click of the fill
// tool fills (the canvas, the current layer or the mask channel being
// edited; a region grown from the clicked pixel, the selection, a floating
// selection's rectangle or the whole canvas), the rectangle dragged about the
// click that limits a region, and the rectangle passes that write the fill
// source into a picture with an opacity.
//
// Every fill is one undo entry and is recorded as the script records that
// replay it. The options and the records' text forms are PaintBucket.h's;
// the region search and the region passes are FillRegion.h's.
//
// Main thread only; one fill at a time.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "app/tools/FillRegion.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

class canvas;
class picture;

namespace Quarn::Brushwerk::Tools {

// The undo entry and the script record of a click.
inline constexpr int16_t kUndoPaintBucket = 117;
// Cursors of the click: the wait for the release, the fill under way, the
// busy cursor and the arrow again.
inline constexpr int16_t kCursorFillTracking = 2;
inline constexpr int16_t kCursorFillRunning = 4;
inline constexpr int16_t kCursorFillBusy = 200;
inline constexpr int16_t kCursorFillReset = -1;
// The fill source is the clone source and no clone source is open.
inline constexpr int16_t kAlertFillWithoutCloneSource = 52;

// --- Rectangle passes ---
// `target` is the document's canvas or one of its layers; rectangles are in
// the target's coordinates and are clipped to it (and, for a layer, to the
// canvas). `opacity` is 0..1. Each saves what it changes under `undo_kind`
// before writing, and answers false when memory runs out (nothing written).

// The fill source over the rectangle, mixed by the opacity.
bool fill_rect(canvas* document, picture* target, const QDRect& rect, double opacity,
               int16_t undo_kind);
// The fill source through the selection mask of the canvas (the inverse
// of it with `invert`).
bool fill_rect_through_selection(canvas* document, picture* target, const QDRect& rect, bool invert,
                                 double opacity, int16_t undo_kind);
// The fill source's luminance into the mask channel being edited, through
// the selection; without a mask channel the target's pixels through the
// selection.
bool fill_rect_in_channel(canvas* document, picture* target, const QDRect& rect, double opacity,
                          int16_t undo_kind);
// The fill source over `bounds` except the hole.
bool fill_outside_rect(canvas* document, picture* target, const QDRect& bounds, const QDRect& hole,
                       int16_t undo_kind);

// A gradient source is fitted to the rectangle it is about to fill (target
// coordinates); nothing for another source.
void fit_fill_gradient_to_rect(canvas* document, picture* target, const QDRect& rect);

// The canvas's rectangle (held to it) takes `value`'s colour, each pixel
// keeping its mask byte; `through_selection` mixes it in by the selection
// mask. Invalidated afterwards. False without a canvas.
bool fill_canvas_rect_with_value(canvas* document, const QDRect& rect, uint32_t value,
                                 bool through_selection);

// The fill source's preview: for message 2 the rectangle's pixels of the
// current source (the colour; the middle of a 64 x 64 gradient; the clone
// source under the rectangle when it lies within it; the weave) into
// `buffer`, rows of `stride` words. False when nothing was drawn.
inline constexpr int16_t kFillPreviewDraw = 2;
bool draw_fill_source_preview(uint32_t* buffer, int32_t stride, const QDRect& rect,
                              int16_t message);

// --- The click ---

// Mouse-down of the fill tool. True: the fill waits for the release (the
// tool tracks the drag). In playback the event's `where` is the picture
// point itself.
bool fill_tool_click(const DocEventContext& event, bool playback);
// The dragged limit rectangle, symmetric about the click.
void fill_tool_drag(const DocEventContext& event);
// Fixes the limit rectangle, fills and records the fill.
void fill_tool_release(const DocEventContext& event);
// Fills at a point of the target (target coordinates) by the current mode.
// `pick_by_pixel` false is the old click record's rule for the selection
// modes (the selected outlines decide). False when nothing could be filled.
bool run_fill(int32_t x, int32_t y, bool pick_by_pixel);

// What the click holds between mouse-down and release.
struct PaintBucketClick {
  canvas* document = nullptr;
  picture* target = nullptr;  // the canvas or its current layer
  bool transparent_seed = false;
  int32_t x = 0, y = 0;            // the click in target coordinates
  int32_t view_h = 0, view_v = 0;  // the click in the view
  QDRect frame{0, 0, 0, 0};        // the frame in the view
  bool frame_shown = false;
};
const PaintBucketClick& paint_bucket_click();

// Plays the two click records: "paint_bucket_click_3" (x, y) through the
// fill tool as a temporary tool, "paint_bucket_click" (x, y) straight into
// run_fill with the old outline rule. False for a record that cannot run.
bool play_paint_bucket_click_3(int16_t x, int16_t y);
bool play_paint_bucket_click(int16_t x, int16_t y);

void reset_paint_bucket_click_for_tests();

}  // namespace Quarn::Brushwerk::Tools
