#include "app/tools/ModifierClicks.h"

#include "app/document/commands/TransformHandles.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selectionops/PathAdjuster.h"
#include "app/document/view/EditArea.h"
#include "app/selection/LayerAdjuster.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/Tool.h"

namespace Quarn::Brushwerk::Tools {

namespace {

uint32_t Combination(const DocEventContext& event) {
  return event.modifiers & kToolModifierMask;
}

void SampleColour(const DocEventContext& event) {
  if (auto f = brush_tool_colour_services().sample_colour_at_event) f(&event, false);
}

}  // namespace

namespace modifier_clicks_detail {

QDPoint view_point(const DocEventContext& event) {
  return QDPoint{int16_t(event.where.v), int16_t(event.where.h)};
}

// A script's playback gives picture points, never a press on a handle.
bool over_document_view(const DocEventContext& event) {
  return event.document != nullptr && (event.flags & kToolEventPlayback) == 0;
}

// The handle numbers of the drags (0 bottom-left, counter-clockwise) as
// the cursor table's handles.
ToolHandle tool_handle_of(int index) {
  constexpr ToolHandle kHandles[8] = {kHandleBottomLeft,  kHandleLeftOrRight, kHandleTopLeft,
                                      kHandleTopOrBottom, kHandleTopRight,    kHandleLeftOrRight,
                                      kHandleBottomRight, kHandleTopOrBottom};
  return index >= 0 && index < 8 ? kHandles[index] : kNoHandle;
}

}  // namespace modifier_clicks_detail

int16_t handle_cursor(ToolHandle handle, bool command) {
  switch (handle) {
    case kHandleTopLeft:
      return command ? kCursorRotate : kCursorResizeTopLeft;
    case kHandleTopRight:
      return command ? kCursorRotate : kCursorResizeTopRight;
    case kHandleBottomLeft:
      return command ? kCursorRotate : kCursorResizeBottomLeft;
    case kHandleBottomRight:
      return command ? kCursorRotate : kCursorResizeBottomRight;
    case kHandleLeftOrRight:
      return command ? kCursorSkewHorizontal : kCursorResizeHorizontal;
    case kHandleTopOrBottom:
      return command ? kCursorSkewVertical : kCursorResizeVertical;
    case kNoHandle:
      break;
  }
  return 0;
}

ToolHandle hit_test_selection_handles(const DocEventContext& event) {
  EditArea* view = event.view;
  if (view == nullptr || view->document == nullptr) return kNoHandle;
  const LongPoint at = canvas_view_fixed_to_picture_fixed(
      view->document, LongPoint{event.where.h * 65536, event.where.v * 65536});
  // The boxes' handles in the order they are drawn: down the left side,
  // along the bottom, up the right side, then the top's middle.
  static constexpr ToolHandle kDrawnOrder[8] = {
      kHandleTopLeft,     kHandleLeftOrRight, kHandleBottomLeft, kHandleTopOrBottom,
      kHandleBottomRight, kHandleLeftOrRight, kHandleTopRight,   kHandleTopOrBottom};
  const int16_t h = hit_frisket_handle(view, at);
  return h >= 0 && h < 8 ? kDrawnOrder[h] : kNoHandle;
}

bool HandleTemporaryToolClick(CTool* tool, const DocEventContext& event) {
  namespace d = modifier_clicks_detail;
  DocEventContext copy = event;
  if (d::over_document_view(copy)) {
    HandlePress press;
    press.document = copy.document;
    press.where = d::view_point(copy);
    press.global_where = QDPoint{int16_t(copy.global_where.v), int16_t(copy.global_where.h)};
    press.modifiers = copy.modifiers;
    press.tool_event = &copy;
    if (transform_handle_mouse_down(press)) {
      tool->tracking = 1;
      return true;
    }
  }
  const uint32_t m = Combination(copy);
  if (tool->temporary != 0 && (m == kModifierCommand || m == (kModifierCommand | kModifierShift) ||
                               m == (kModifierCommand | kModifierOption))) {
    // The layer adjuster then sees shift or option alone.
    tool->temporary = 0;
    copy.modifiers &= ~kModifierCommand;
  } else if (m == (kModifierShift | kModifierOption)) {
    SampleColour(copy);
    tool->tracking = 1;
    return true;
  }
  if (m == (kModifierShift | kModifierOption | kModifierControl))
    copy.modifiers &= ~kToolModifierMask;
  const bool handled =
      layer_adjuster_click_at(copy, (copy.modifiers & kModifierOption) != 0, false);
  tool->tracking = handled ? 1 : 0;
  return handled;
}

bool layer_adjuster_click_at(const DocEventContext& event, bool duplicate, bool inside) {
  LayerAdjusterClick click;
  click.view_point = {event.where.h, event.where.v};
  click.global_point = {event.global_where.h, event.global_where.v};
  click.modifiers = event.modifiers;
  click.when = event.when;
  click.duplicate = duplicate;
  click.inside = inside;
  return layer_adjuster_click(event.document, click);
}

bool option_click_samples_colour(CTool* tool, const DocEventContext& event) {
  if (Combination(event) != kModifierOption) return false;
  SampleColour(event);
  tool->tracking = 1;
  return true;
}

void ChooseToolCursor(CTool*, const DocEventContext& event, bool lasso) {
  const uint32_t m = Combination(event);
  const ToolHandle handle = hit_test_selection_handles(event);
  if (handle != kNoHandle) {
    set_document_cursor(handle_cursor(handle, (m & kModifierCommand) != 0));
  } else if ((m & kModifierOption) != 0) {
    set_document_cursor(lasso ? kCursorLassoSubtract : kCursorSelectionSubtract);
  } else if (m == kModifierShift) {
    if (lasso) set_document_cursor(kCursorLassoAdd);
  } else {
    set_document_cursor(kCursorSelection);
  }
}

void choose_layer_handle_cursor(CTool* tool, const DocEventContext& event) {
  const uint32_t m = Combination(event);
  namespace d = modifier_clicks_detail;
  int index = -1;
  if (d::over_document_view(event))
    find_transform_handle(event.document, d::view_point(event), &index);
  const ToolHandle handle = d::tool_handle_of(index);
  if (handle == kNoHandle) {
    if (tool->temporary != 0) {
      set_document_cursor(m == (kModifierCommand | kModifierOption) ? kCursorLayerDuplicate
                                                                    : kCursorLayerAdjuster);
      tool->temporary = 0;
    } else if (m == (kModifierShift | kModifierOption)) {
      set_document_cursor(kCursorSampleColour);
    } else {
      set_document_cursor(m == kModifierOption ? kCursorLayerDuplicate : kCursorLayerAdjuster);
    }
    return;
  }
  if ((m & kModifierCommand) != 0 && tool->temporary == 0) {
    set_document_cursor(handle_cursor(handle, true));
    return;
  }
  set_document_cursor(handle_cursor(handle, false));
  tool->temporary = 0;
}

}  // namespace Quarn::Brushwerk::Tools
