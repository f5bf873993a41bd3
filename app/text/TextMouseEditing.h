// Mouse editing of a text layer's attributes: the layer handles turn,
// resize and skew the text by changing its angle, size, aspect, slant and
// origin (never its pixels), and the shape tool edits the baseline curve of
// curved text (drag a handle or the whole curve, add a node and drag it,
// delete a node).
//
// Each tracker follows the pointer with TrackMouseLocation until the
// release, redrawing only the area that changed after every move. The
// transform trackers record no undo entry (the caller does); the curve
// trackers record one per gesture, before the curve changes.
//
// Resize handles are numbered counter-clockwise from the bottom-left
// corner: 0 bottom-left, 1 left middle, 2 top-left, 3 top middle,
// 4 top-right, 5 right middle, 6 bottom-right, 7 bottom middle. Each keeps
// the opposite point fixed; numbers from 8 on scale nothing. Skew takes the
// edge handles 1, 3, 5 and 7.
//
// Main thread only: the trackers poll the mouse synchronously.
#pragma once

#include <cstdint>

#include "app/document/model/FloaterKinds.h"
#include "app/text/TextEditing.h"

struct DocEventContext;
struct TextAttributes;
class text_cruiser;

// What the trackers hand to the text tool's palette and script records:
// the text settings' publishing and the "text_curve_change" writer unless a
// test puts counters in their place; a member left null is skipped (the
// drag itself is complete without it).
struct TextMouseEditingHooks {
  // The layer's size after a resize or skew (the palette's size field).
  void (*publish_point_size)(text_cruiser* layer) = nullptr;
  // The current text layer's angle, shown while it turns.
  void (*publish_angle)(bool live) = nullptr;
  // The "text_curve_change" record of a curve edit.
  void (*record_curve)(text_cruiser* layer) = nullptr;
};
void set_text_mouse_editing_hooks(const TextMouseEditingHooks& hooks);
// The real publishing and writer again.
void reset_text_mouse_editing_for_tests();

// The handle numbers the layer handles pass.
enum : int32_t {
  kTextHandleBottomLeft = 0,
  kTextHandleLeft = 1,
  kTextHandleTopLeft = 2,
  kTextHandleTop = 3,
  kTextHandleTopRight = 4,
  kTextHandleRight = 5,
  kTextHandleBottomRight = 6,
  kTextHandleBottom = 7,
};

// What the transform trackers answer: the release, or a stop on the pivot
// (the pointer exactly on the centre or the fixed point). Anything else is
// the error of the pointer tracking.
inline constexpr int16_t kTextTrackReleased = 2;
inline constexpr int16_t kTextTrackStopped = 1;

// The undo operations of the curve edits: a handle drag, a node added or
// deleted.
inline constexpr int16_t kUndoTextCurveHandle = 315;
inline constexpr int16_t kUndoTextCurveNode = 12;

// The cursors the trackers show.
inline constexpr int16_t kCursorTextRotate = 217;
inline constexpr int16_t kCursorSkewVertical = 123;    // handles 1 and 5
inline constexpr int16_t kCursorSkewHorizontal = 122;  // handles 3 and 7

// The press is `event` (in the view of event.document; null: view points
// are picture points). Rotation turns about the centre of the layer's
// bounds; Shift snaps the angle to multiples of 45 degrees.
int16_t track_text_rotation(TextAttributes* attributes, const TextClickEvent& event);
// Shift on a corner keeps the bounds' proportions (the longer side's scale
// is taken for both).
int16_t track_text_resize(TextAttributes* attributes, const TextClickEvent& event, int32_t handle);
int16_t track_text_skew(TextAttributes* attributes, const TextClickEvent& event, int32_t handle);

// The layer handles' side (the text kind's): the layout box's corners in
// the picture (top-left, top-right, bottom-right, bottom-left; false
// without a layout), and a press on handle 0..7 tracked by the rotation
// (corners), resize or skew tracker to the release, answering whether the
// text's size, aspect, angle, slant or origin changed.
bool text_layer_handle_corners(const TextAttributes* attributes, DTPoint corners[4]);
// The press as the text's trackers take it, its view points in
// `document`'s view (null: they are picture points).
TextClickEvent text_click_of(canvas* document, const DocEventContext& press);
bool drag_text_layer_handle(text_cruiser* layer, const DocEventContext& press, int32_t handle,
                            LayerHandleDrag drag);

// The shape tool on a curved text. A press off every handle drags the
// whole curve when it lies within the text's edit bounds with Command or
// Control held, and does nothing otherwise (false: the press is left to
// the caller). Moves of at most 3 view pixels from the press change nothing
// and record nothing.
bool track_curve_handle_drag(TextAttributes* attributes, const TextClickEvent& event);
// Adds a node at the press (ends when the press is on a handle or the curve
// cannot grow) and drags it.
void track_curve_node_add(TextAttributes* attributes, const TextClickEvent& event);
// Deletes the node under the press; nothing when no handle is hit.
void track_curve_node_delete(TextAttributes* attributes, const TextClickEvent& event);
// A shape tool's press (the text kind's): on a selected curved text layer
// the handle drag, node add or node delete above, answering true; false for
// any other layer and for a handle drag that took nothing, which the tool
// then handles as its own.
bool text_curve_click(text_cruiser* layer, const DocEventContext& press, TextCurveClick what);
