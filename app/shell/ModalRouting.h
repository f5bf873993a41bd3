// What happens to an event that a modal dialog's own loop does not take:
// the decisions of handle_event_during_modal_dialog, kept apart from the
// window system so that they are tested on their own. The dialog stays in
// front; other windows may be redrawn and may change the cursor, but only
// harmless clicks reach them, and refused ones beep once.
//
// The glue that finds the window under the mouse, calls the window object's
// slots and brings the dialog back to the front is built with the toolbox
// event queue and the headless windows. Main thread only.
#pragma once

#include <cstdint>

// The part of the screen a mouse-down hit (the classic FindWindow codes).
enum class ModalWindowPart : int16_t {
  kDesktop = 0,
  kMenuBar = 1,
  kSystemWindow = 2,
  kContent = 3,
  kTitleBar = 4,
  kGrowBox = 5,
  kCloseBox = 6,
  kZoomIn = 7,
  kZoomOut = 8,
};

// The window an event concerns.
struct ModalTarget {
  bool no_window = false;      // nothing under the mouse
  bool dialog_window = false;  // the dialog's own window
  bool has_object = false;     // a window object hangs on the window
  bool document = false;       // that object is a document window
  bool frame_stack = false;    // ... or a frame-stack window
  bool preview_open = false;   // an effect preview runs in the dialog
};

enum class ModalAction {
  kNothing,
  kBeep,
  kMenuSelect,     // arrow cursor, track the menu bar
  kPreviewClick,   // the effect preview takes the click
  kObjectClick,    // the window object's click slot (then the preview is invalidated)
  kObjectDrag,     // the window object's drag slot
  kDragDialog,     // drag the dialog's own window within the drag limits
  kObjectGrow,     // the window object's grow slot
  kArrowThenBeep,  // a close box: arrow cursor, then a beep
  kTrackZoom,      // arrow cursor, track the zoom box; the object zooms when it ends inside
};

ModalAction modal_mouse_down_action(ModalWindowPart part, const ModalTarget& target);

// The menu choice made while the dialog is up (menu id 0: no choice).
enum class ModalMenuAction { kNothing, kBeep, kRunCommand };
ModalMenuAction modal_menu_choice_action(int16_t menu, int16_t item);

// The cursor over a window during a null event.
enum class ModalCursor {
  kArrow,          // id -1
  kRefused,        // id 154: a window that takes no clicks now
  kPreviewCursor,  // the effect preview sets its own
  kObjectCursor,   // the window object's adjust_cursor slot
};
ModalCursor modal_null_event_cursor(ModalWindowPart part, const ModalTarget& target);

// The cursor id of kRefused.
inline constexpr int32_t kModalRefusedCursor = 154;

// pump_update_events stops at the first update of the window it has just
// updated, so a window whose update region stays non-empty cannot keep it
// going. Feed it each pending update's window; false means stop.
class UpdatePumpGuard {
 public:
  bool Admit(const void* window) {
    if (window == nullptr || window == last_) return false;
    last_ = window;
    return true;
  }

 private:
  const void* last_ = nullptr;
};
