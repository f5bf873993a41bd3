// The pop-up of the older dialogs: a framed box with a downward triangle
// that shows the text of the chosen item of a menu, bound to an int16 item
// number (from 1). Where the dialog item is a control of its own kind (a
// native pop-up), the same record drives the control instead: bit 0 of
// flags says so, and bit 1 that the control was given the record's menu
// (the control then owns that menu, and releasing leaves it alone).
//
// Ownership: the records belong to the caller (usually the dialog's own
// record) and must outlive the dialog's use of them. The pop-ups of one
// dialog are chained through the reference constant of its platform window:
// clear_dialog_refcon before the first new_dialog_popup, each new pop-up
// becomes the head, dispose_dialog_popups releases their menus and clears
// the reference constant. A dialog without a platform window keeps no
// chain. A pop-up of item -1 is not a dialog item: it is never chained and
// its owner sets box itself. Such a pop-up may live in a window that is not
// a dialog (a palette's): `dialog` null, `host` the window whose local
// coordinates box is in; its owner draws and invalidates it.
//
// Geometry: the drawn box is box less one pixel at the right and bottom;
// the shadow, the triangle and the text are placed from box itself. A box
// more than 15 pixels tall draws the large triangle and the text in the
// system font at 12 (baseline bottom - 6), a smaller one the small
// triangle and the text in the dialog font (baseline bottom - 4). A box
// whose height is not less than its width - 5 shows no text. A box is
// narrow when height * 3 / 2 (integer) is not less than its width: its menu
// pops up to its right, and its check marks are left alone.
//
// Main thread only; a click returns when the pop-up menu is dismissed.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/LegacyDialog.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/qd.h"

inline constexpr uint8_t kPopupIsControl = 1;
inline constexpr uint8_t kPopupControlHasMenu = 2;

struct DialogPopup {
  DialogPopup* next = nullptr;
  LegacyDialog* window = nullptr;
  int16_t item = -1;
  int16_t label_item = -1;
  QDRect box{0, 0, 0, 0};
  QDRect label_box{0, 0, 0, 0};
  bw::platform::MenuRef menu = nullptr;
  int16_t* value = nullptr;
  UserItemProc draw_procedure = nullptr;
  int16_t menu_id = -1;
  uint8_t enabled = 1;
  uint8_t flags = 0;
  // A pop-up outside a dialog: the window its menu pops up from.
  bw::platform::WindowRef host = nullptr;
};

// Starts the dialog's chain empty.
void clear_dialog_refcon(LegacyDialog* dialog);
// Fills `popup` for `item` of `dialog` (see the header). With `menu` null
// and a menu id given, the menu is loaded from 'MENU' `menu_id` of
// `resource_file` (the current file is restored afterwards). `draw` null
// installs draw_dialog_popup_item as the item's procedure.
void new_dialog_popup(DialogPopup* popup, int16_t resource_file, LegacyDialog* dialog, int16_t item,
                      int16_t label_item, int16_t menu_id, bw::platform::MenuRef menu,
                      int16_t* value, UserItemProc draw, bool draw_now);

void draw_dialog_popup(const DialogPopup* popup);
// The default user-item procedure: draws the dialog's pop-up of that item.
void draw_dialog_popup_item(LegacyDialog* dialog, int16_t item);
// The chained pop-up of that item, or null.
DialogPopup* find_dialog_popup(LegacyDialog* dialog, int16_t item);

// Tracks a click: true when the bound value changed.
bool dialog_popup_click(DialogPopup* popup);
// Shows the bound value (check marks, or the control's value); the box is
// invalidated when asked.
void dialog_popup_update(DialogPopup* popup, bool invalidate);
void dialog_popup_enable(DialogPopup* popup);
void dialog_popup_disable(DialogPopup* popup);
// After the menu's items changed.
void dialog_popup_refresh(DialogPopup* popup);
// The text of the chosen item (empty when there is none).
void dialog_popup_item_text(const DialogPopup* popup, TVXStringUTF8& text);

void dialog_popup_release_menu(DialogPopup* popup);

// Pop-ups whose menu is filled by code rather than a 'MENU' resource: the
// filler belongs to a command and is found by that command's name. It is
// called with the set-up pop-up and may replace its menu. Registered from
// the owning area's install function; a name without one answers null.
using PopupMenuInstaller = void (*)(DialogPopup* popup);
// A new menu read from 'MENU' `id`, not inserted; null when there is none
// or it is damaged.
bw::platform::MenuRef load_menu_resource(int16_t id);
void register_popup_menu_installer(const std::string& command_name, PopupMenuInstaller installer);
PopupMenuInstaller popup_menu_installer(const std::string& command_name);
void reset_popup_menu_installers_for_tests();
// Releases the menus of the dialog's chained pop-ups and clears the
// reference constant; the walk stops at a pop-up of another dialog or of a
// window that is gone.
void dispose_dialog_popups(LegacyDialog* dialog);
