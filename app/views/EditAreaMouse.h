// Who gets a mouse event over a document window: the space-bar view
// gestures (zoom with Command, rotate with Option, the temporary hand tool
// otherwise), the ruler band (guides) or the current tool. The same place
// keeps the cursor and the Info palette's cursor position up to date while
// the pointer moves over a document, and answers whether drawing is busy.
//
// Points are the context's window-local point; the hit rectangle is the
// window's content less the scroll bars (15 pixels right and bottom) and,
// with the rulers shown, less the rulers (15 pixels top and left).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/document/model/ViewCoordinates.h"
#include "app/tools/DocEventContext.h"
#include "app/views/ViewTree.h"

class BwrkEditArea;
struct EditArea;

namespace bw::views {

// Cursor ids of the space-bar gestures and of sampling from a background
// document.
inline constexpr int16_t kCursorSpaceRotate = 140;
inline constexpr int16_t kCursorSpaceZoomIn = 208;
inline constexpr int16_t kCursorSpaceZoomOut = 209;
inline constexpr int16_t kCursorSampleOtherDocument = 204;

// Whether the colour area's dropper is sampling, from a press that begins it
// to the release (DropperSamplingServices, DocWindowSeams.h).
bool dropper_sampling();

// True while the dropper samples or the current tool tracks a stroke or
// drag (its busy flag).
bool is_drawing_busy();

// Ends the editing of the palette text field that has the keyboard, so that
// a value being typed is in effect before a press on a document acts or
// another document becomes current (the shell's, DocWindowShellServices).
void commit_palette_field();

// Where a mouse-down went.
enum class MouseDownRoute {
  kIgnored,   // busy, or not over a document
  kConsumed,  // a view gesture or the ruler took it to its release
  kTool,      // the current tool's MouseDown ran: its drag and up follow
};
// While a modal dialog holds the menus off, the click goes to the edit
// area's event delegate (kConsumed) or nowhere (kIgnored). Otherwise it is
// counted on "painting-focus-count" and routed. The caller
// tracks a kTool click with document_mouse_drag and document_mouse_up.
MouseDownRoute route_document_mouse_down(const DocEventContext& context);
inline bool document_mouse_down(const DocEventContext& context) {
  return route_document_mouse_down(context) != MouseDownRoute::kIgnored;
}
// The tool's MouseDrag (with the button up too: a pointer move over the
// window); then, while the dropper samples, its sampling step.
void document_mouse_drag(const DocEventContext& context);
// The tool's MouseUp; a click that ended a stroke or drag puts the brush on
// the tracker list; the dropper's sampling ends; then the tool's click state
// is reset (its busy flag cleared).
void document_mouse_up(const DocEventContext& context);
// The cursor and the Info position for a pointer over a document window:
// the current one (the tool's cursor inside, the arrow outside) or a
// background one (the sampling cursor where a click would sample colour).
void document_mouse_moved(const DocEventContext& context);

// With the space bar held: Command zooms (out with Option too), Option
// rotates, otherwise the (temporary hand) tool gets the click. False when
// the space bar is up.
bool space_bar_mouse_down(const DocEventContext& context);
// The space bar's cursor (the hand tool pushed when neither Command nor
// Option is held); space bar up: the hand tool pushed by it leaves, false.
bool space_bar_cursor(const DocEventContext& context);

// The view's rotation drag about the view centre: 5.4 degree snapping to
// 0, with Shift to the nearest quarter turn; a quick still click resets a
// rotated view.
void track_rotate_drag(const DocEventContext& context);
// The snapping of a rotation angle in [0, 2 pi).
double snap_rotation(double angle, bool quarter_turns);

// The handle of a picture rectangle under a view point, `handle_size` view
// pixels wide (the rectangle in 16.16 picture units): 0 outside, 1 top-left, 2 top, 3 top-right, 4
// right, 5 bottom-right, 6 bottom, 7 bottom-left, 8 left, 9 inside.
int16_t hit_test_rect_handles(const BwrkEditArea& view, QDPoint view_point,
                              const LongRect& picture_rect, int32_t handle_size);

// The layer adjuster as the temporary tool of a click (pushed for the
// click and its drag, then taken back), and its cursor.
void temporary_tool_click(const DocEventContext& context);
void temporary_tool_cursor(const DocEventContext& context);

// The last cursor position and the Info position forgotten (tests).
void reset_edit_area_mouse_for_tests();

}  // namespace bw::views
