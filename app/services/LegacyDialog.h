// The older core's dialogs as their own code sees them: numbered items
// (push buttons, check boxes, radio buttons, controls of their own kind,
// editable and static texts, user items) with rectangles in the window's
// local coordinates, an enabled flag and a control highlight (255: the
// control is inactive), the text editing of the focused text field, the
// platform window and the drawing port. Over it: the standard key filter
// of the modal loops, the event handling of the modeless dialogs, placing
// a dialog on the main screen, and the tick helpers.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/LegacyPort.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

enum class LegacyItemKind {
  kPushButton,
  kCheckBox,
  kRadioButton,
  kOwnControl,
  kEditText,
  kStaticText,
  kUserItem,
};

inline constexpr uint8_t kInactiveHilite = 255;

struct LegacyDialog;
// Draws a user item; installed as the item's procedure.
using UserItemProc = void (*)(LegacyDialog* dialog, int16_t item);

struct LegacyDialogItem {
  LegacyItemKind kind = LegacyItemKind::kStaticText;
  QDRect rect{0, 0, 0, 0};
  bool enabled = true;
  uint8_t hilite = 0;
  std::string text;
  // A control of its own kind that pops a menu up: its value, its maximum,
  // the menu it shows and that menu's id (null and 0: none).
  int16_t control_value = 0;
  int16_t control_maximum = 0;
  bw::platform::MenuRef control_menu = nullptr;
  int16_t control_menu_id = 0;
  uint32_t control_draw_count = 0;   // how often the control was redrawn
  UserItemProc user_proc = nullptr;  // user items: draws it; null draws nothing
};

// The focused field's text editing: which item (1-based; 0 none), the
// selection [start, end), whether it is active and the caret's blink.
struct LegacyTextEdit {
  int16_t item = 0;
  int32_t selection_start = 0;
  int32_t selection_end = 0;
  bool active = true;
  bool caret_shown = false;
};

struct LegacyDialog {
  bw::platform::WindowRef window = nullptr;
  LegacyPort* port = nullptr;
  std::vector<LegacyDialogItem> items;  // item n is items[n - 1]
  LegacyTextEdit text_edit;
};

// Item `number` (1-based); null when there is none.
LegacyDialogItem* find_dialog_item(LegacyDialog& dialog, int16_t number);

// The modal loops' key filter: a key-down of Return (any modifiers) or of
// Enter without Control means item 1, Escape (key code 0x35, character 27)
// item 2, each only when that item is a push button that is not inactive.
bool dialog_default_key_filter(const bw::platform::EventRecord& event, LegacyDialog* dialog,
                               int16_t* item_hit);

// A modeless dialog's event: activation and idle go to the focused field,
// an update redraws, Tab moves the focus (true), other keys edit the
// focused field (true), a mouse-down finds its item (the last one hit
// wins; a tracked control answers whether the button came up inside it).
bool modeless_dialog_event(const bw::platform::EventRecord& event, LegacyDialog* dialog,
                           int16_t* item_hit);

// Moves the dialog's window to the front at (left, top), kept right of 0
// and below the menu bar first, then within the main screen's right and
// bottom edges (a dialog larger than the screen may end above or left of
// it).
void move_dialog_on_screen(LegacyDialog* dialog, int16_t left, int16_t top);

// Draws the items into the port (frames, texts, the focused field's
// selection).
void draw_legacy_dialog(LegacyDialog& dialog);

void get_global_mouse(int32_t* h, int32_t* v);
// Seconds as whole ticks: seconds x 60 + 0.5, truncated.
int32_t seconds_to_ticks(double seconds);
