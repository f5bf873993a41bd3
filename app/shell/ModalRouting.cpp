#include "app/shell/ModalRouting.h"

ModalAction modal_mouse_down_action(ModalWindowPart part, const ModalTarget& target) {
  // The window object is looked up for every window but the dialog's own.
  const bool object = target.has_object && !target.dialog_window && !target.no_window;
  switch (part) {
    case ModalWindowPart::kMenuBar:
      return ModalAction::kMenuSelect;
    case ModalWindowPart::kSystemWindow:
      return ModalAction::kBeep;
    case ModalWindowPart::kContent:
      if (!object) return target.dialog_window ? ModalAction::kPreviewClick : ModalAction::kBeep;
      if (target.document) return ModalAction::kNothing;
      if (target.frame_stack) return ModalAction::kBeep;
      return ModalAction::kObjectClick;
    case ModalWindowPart::kTitleBar:
      if (object) return ModalAction::kObjectDrag;
      return target.dialog_window ? ModalAction::kDragDialog : ModalAction::kBeep;
    case ModalWindowPart::kGrowBox:
      return object ? ModalAction::kObjectGrow : ModalAction::kNothing;
    case ModalWindowPart::kCloseBox:
      return ModalAction::kArrowThenBeep;
    case ModalWindowPart::kZoomIn:
    case ModalWindowPart::kZoomOut:
      return ModalAction::kTrackZoom;
    case ModalWindowPart::kDesktop:
      break;
  }
  return ModalAction::kBeep;
}

ModalMenuAction modal_menu_choice_action(int16_t menu, int16_t item) {
  if (menu == 0) return ModalMenuAction::kNothing;
  // Only menu 1's items after its first run while a dialog is up; every
  // other choice is refused.
  if (menu == 1 && item != 1) return ModalMenuAction::kRunCommand;
  return ModalMenuAction::kBeep;
}

ModalCursor modal_null_event_cursor(ModalWindowPart part, const ModalTarget& target) {
  if (part != ModalWindowPart::kContent || target.no_window) return ModalCursor::kArrow;
  if (target.dialog_window)
    return target.preview_open ? ModalCursor::kPreviewCursor : ModalCursor::kArrow;
  if (!target.has_object) return ModalCursor::kArrow;
  if (target.document || target.frame_stack) return ModalCursor::kRefused;
  return ModalCursor::kObjectCursor;
}
