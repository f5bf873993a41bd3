#include "app/tools/ModifierClicks.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/selection/LayerAdjuster.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoiceSeams.h"

namespace Quarn::Brushwerk::Tools {

namespace {

uint32_t Combination(const DocEventContext& event) {
  return event.modifiers & kToolModifierMask;
}

void SampleColour(const DocEventContext& event) {
  if (auto f = brush_tool_colour_services().sample_colour_at_event) f(&event, false);
}

}  // namespace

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

bool HandleTemporaryToolClick(CTool* tool, const DocEventContext& event) {
  DocEventContext copy = event;
  const ToolSelectionServices& h = tool_selection_services();
  if (h.drag_layer_handle != nullptr && h.hit_test_layer_handles != nullptr &&
      h.hit_test_layer_handles(&copy) != kNoHandle) {
    const bool handled = h.drag_layer_handle(&copy);
    tool->tracking = handled ? 1 : 0;
    return handled;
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
  auto hit = tool_selection_services().hit_test_selection_handles;
  const ToolHandle handle = hit != nullptr ? hit(&event) : kNoHandle;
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
  auto hit = tool_selection_services().hit_test_layer_handles;
  const ToolHandle handle = hit != nullptr ? hit(&event) : kNoHandle;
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
