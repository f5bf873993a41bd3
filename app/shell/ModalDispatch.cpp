#include "app/shell/ModalDispatch.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/menus/MenuDispatch.h"
#include "app/palettes/WindowList.h"
#include "app/services/EffectPreview.h"
#include "app/shell/ApplicationDelegate.h"
#include "app/shell/EventLoop.h"
#include "app/shell/ModalRouting.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Startup.h"
#include "app/shell/WindowMouse.h"
#include "app/views/DocWindowEvents.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/toolbox/menus.h"

namespace {

namespace pf = bw::platform;

constexpr uint16_t kUpdateMask = 1u << pf::kUpdateEvent;

pf::WindowRef modal_event_window(const pf::EventRecord& event) {
  return reinterpret_cast<pf::WindowRef>(event.message);
}

// The window an event concerns, as the routing decisions see it.
ModalTarget target_of(pf::WindowRef window, pf::WindowRef dialog, window_object** object) {
  ModalTarget t;
  t.no_window = window == nullptr;
  t.dialog_window = window != nullptr && window == dialog;
  *object = t.no_window || t.dialog_window ? nullptr : get_window_object(window);
  t.has_object = *object != nullptr;
  t.document = window_has_flags(*object, wk_document);
  t.frame_stack = window_has_flags(*object, wk_frame_stack);
  t.preview_open = t.dialog_window && preview_window() == dialog;
  return t;
}

// Runs one of a window object's slots with the modal flag raised.
template <typename Slot>
void in_modal(Slot&& slot) {
  in_modal_dispatch() = 1;
  slot();
  in_modal_dispatch() = 0;
}

void modal_null_event(const pf::EventRecord& event, pf::WindowRef dialog) {
  pf::WindowRef window = nullptr;
  const auto part = ModalWindowPart(pf::FindWindow(event.h, event.v, &window));
  window_object* o = nullptr;
  const ModalTarget target = target_of(window, dialog, &o);
  switch (modal_null_event_cursor(part, target)) {
    case ModalCursor::kRefused:
      set_document_cursor(kModalRefusedCursor);
      break;
    case ModalCursor::kObjectCursor: {
      pf::EventRecord local = event;
      pf::GlobalToLocal(window, &local.h, &local.v);
      in_modal([&] { o->adjust_cursor(o, local); });
      break;
    }
    case ModalCursor::kPreviewCursor:
      preview_adjust_cursor(event);
      break;
    case ModalCursor::kArrow:
      set_document_cursor(kArrowCursor);
      break;
  }
}

void modal_mouse_down(const pf::EventRecord& event, pf::WindowRef dialog) {
  pf::WindowRef window = nullptr;
  const pf::WindowPart part = pf::FindWindow(event.h, event.v, &window);
  window_object* o = nullptr;
  const ModalTarget target = target_of(window, dialog, &o);
  switch (modal_mouse_down_action(ModalWindowPart(part), target)) {
    case ModalAction::kPreviewClick:
      // A framework dialog's own controls take what the preview leaves.
      if (!preview_track_click(event))
        Quarn::Brushwerk::Shell::send_window_mouse_down(window, event);
      break;
    case ModalAction::kDragDialog:
      // A framework dialog's title bar goes to its standard window handler,
      // which drags it.
      Quarn::Brushwerk::Shell::send_window_mouse_down(window, event);
      break;
    case ModalAction::kNothing:
      break;
    case ModalAction::kBeep:
      Beep(1);
      break;
    case ModalAction::kMenuSelect: {
      set_document_cursor(kArrowCursor);
      const int32_t choice = pf::MenuSelect(event.h, event.v);
      switch (modal_menu_choice_action(int16_t(choice >> 16), int16_t(choice & 0xFFFF))) {
        case ModalMenuAction::kRunCommand:
          Quarn::Brushwerk::Menus::handle_menu_selection(choice, event.modifiers);
          break;
        case ModalMenuAction::kBeep:
          Beep(1);
          break;
        case ModalMenuAction::kNothing:
          break;
      }
      // A refused choice leaves its title lit otherwise.
      pf::HiliteMenu(0);
      break;
    }
    case ModalAction::kObjectClick: {
      pf::EventRecord local = event;
      pf::GlobalToLocal(window, &local.h, &local.v);
      current_click_object() = o;
      in_modal([&] { o->click(o, local); });
      // A click elsewhere may have changed what the effect works on.
      invalidate_preview();
      break;
    }
    case ModalAction::kObjectDrag:
      in_modal([&] { o->drag(o, event); });
      break;
    case ModalAction::kObjectGrow:
      in_modal([&] { o->grow(o, event); });
      break;
    case ModalAction::kArrowThenBeep:
      set_document_cursor(kArrowCursor);
      Beep(1);
      break;
    case ModalAction::kTrackZoom:
      // The headless zoom box is released where it was pressed.
      in_modal([&] {
        set_document_cursor(kArrowCursor);
        if (o != nullptr) o->zoom(o, part == pf::kInZoomOut);
      });
      break;
  }
}

void modal_update(const pf::EventRecord& event, pf::WindowRef dialog) {
  pf::WindowRef window = modal_event_window(event);
  if (window == nullptr) return;
  const pf::Region invalid = window->update_region;
  window_object* o = window != dialog ? get_window_object(window) : nullptr;
  pf::BeginUpdate(window);
  if (o != nullptr) o->update(o, event);
  pf::EndUpdate(window);
  // A document window draws as in the main loop, after its update region is
  // emptied; a live preview's tone tables show through it.
  if (window != dialog && o == nullptr) DocWindowDraw(window, invalid);
}

void modal_os_event(const pf::EventRecord& event) {
  LoopGlobals& g = loop_globals();
  if (pf::os_event_selector(event.message) != pf::kSuspendResumeMessage) return;
  if ((event.message & pf::kResumeFlag) != 0) {
    g.app_in_front = true;
    if ((event.message & pf::kConvertClipboardFlag) != 0) import_pasteboard();
    show_floating_palettes(false);
    application_delegate().applicationDidBecomeActive();
    return;
  }
  g.app_in_front = false;
  // Contents promised to the system but not handed over keep the
  // application in front.
  if (get_clipboard().own_content_promised && clipboard_conversion_allowed()) g.app_in_front = true;
  if (g.app_in_front) return;
  hide_floating_palettes(false);
  application_delegate().applicationDidResignActive();
}

}  // namespace

uint8_t& in_modal_dispatch() {
  static uint8_t flag = 0;
  return flag;
}

bool handle_event_during_modal_dialog(const pf::EventRecord& event, pf::WindowRef dialog,
                                      bool /*flag*/) {
  const ResFileRefNum saved = CurResFile();
  if (shell_globals().interface_res_file > 0) UseResFile(shell_globals().interface_res_file);
  dispatch_tablet_proximity(event);
  switch (event.what) {
    case pf::kNullEvent:
      modal_null_event(event, dialog);
      break;
    case pf::kMouseDownEvent:
      modal_mouse_down(event, dialog);
      break;
    case pf::kMouseUpEvent:
      Quarn::Brushwerk::Shell::send_window_mouse_up(event);
      break;
    case pf::kUpdateEvent:
      modal_update(event, dialog);
      break;
    case pf::kOSEvent:
      // Mouse-moved events carry only the drags of a press a framework
      // window took: tablet packets reach the tablet through the pointer
      // queue itself.
      if (pf::is_mouse_moved_event(event))
        Quarn::Brushwerk::Shell::send_window_mouse_dragged(event);
      modal_os_event(event);
      break;
    default:
      break;
  }
  if (dialog != nullptr && pf::FrontWindow() != dialog) pf::SelectWindow(dialog);
  if (saved > 0) UseResFile(saved);
  return true;
}

void pump_update_events() {
  UpdatePumpGuard guard;
  pf::EventRecord event;
  while (pf::wait_next_event(kUpdateMask, 0, nullptr, &event) && event.what == pf::kUpdateEvent) {
    pf::WindowRef window = modal_event_window(event);
    if (!guard.Admit(window)) break;
    pf::BeginUpdate(window);
    if (window_object* o = get_window_object(window)) o->update(o, pf::EventRecord{});
    pf::EndUpdate(window);
  }
}
