// Modifier-key behaviour most tools share: a command click acts for one
// click as the layer adjuster (a temporary-tool click, without switching
// tools); option-click samples a colour; and over the handles of a selected
// layer or of a selection outline the cursor shows that handle's resize,
// rotate or skew shape.
//
// Combinations are the event's modifiers under kToolModifierMask, so caps
// lock never matters.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "platform/os/seams.h"

namespace Quarn::Brushwerk::Tools {
class CTool;
}

// Where a pointer is over a bounding box's handles.
enum ToolHandle : int16_t {
  kNoHandle = 0,
  kHandleTopLeft = 1,
  kHandleTopRight = 2,
  kHandleBottomLeft = 3,
  kHandleBottomRight = 4,
  kHandleLeftOrRight = 5,  // the middle of the left or right edge
  kHandleTopOrBottom = 6,  // the middle of the top or bottom edge
};

namespace Quarn::Brushwerk::Tools {

// Cursor ids of the handle shapes and the click modes.
enum : int16_t {
  kCursorResizeTopRight = 116,
  kCursorResizeTopLeft = 117,
  kCursorResizeHorizontal = 118,
  kCursorResizeVertical = 119,
  kCursorResizeBottomLeft = 120,
  kCursorResizeBottomRight = 121,
  kCursorSkewVertical = 122,
  kCursorSkewHorizontal = 123,
  kCursorSampleColour = 204,
  kCursorSelection = 216,
  kCursorRotate = 217,
  kCursorLassoAdd = 220,
  kCursorLassoSubtract = 221,
  kCursorLayerAdjuster = 224,
  kCursorLayerDuplicate = 402,
  kCursorSelectionSubtract = 405,
};

// The handle of the active friskets' boxes under the event's point in its
// view; kNoHandle off them or without a view.
ToolHandle hit_test_selection_handles(const DocEventContext& event);
// The cursor of a handle; `command` picks the rotate and skew shapes.
int16_t handle_cursor(ToolHandle handle, bool command);

// The one-click layer adjuster. Answers whether the click was handled and
// stores that in the tool's `tracking`.
bool HandleTemporaryToolClick(CTool* tool, const DocEventContext& event);
// The layer adjuster's click at the event (app/document/selection/
// LayerAdjuster.h), run to the release: `duplicate` drags copies, `inside`
// counts the press as inside the selection (a selection tool hands its
// click inside the selection over so). False without a document.
bool layer_adjuster_click_at(const DocEventContext& event, bool duplicate, bool inside);
// Exactly option: samples the colour under the pointer, sets `tracking` and
// answers true; otherwise false and nothing happens.
bool option_click_samples_colour(CTool* tool, const DocEventContext& event);
// The cursor over selection outlines (`lasso` for the lasso tools).
void ChooseToolCursor(CTool* tool, const DocEventContext& event, bool lasso);
// The cursor over the handles of the selected layers.
void choose_layer_handle_cursor(CTool* tool, const DocEventContext& event);

}  // namespace Quarn::Brushwerk::Tools
