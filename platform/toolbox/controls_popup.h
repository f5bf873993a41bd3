// The pop-up button of the headless toolbox: a button showing the item of
// its menu that its value names (1-based; 0 shows none), its range 0 to the
// number of items. The button may own its menu
// (kControlPopupButtonOwnedMenuRefTag): a new owned menu replaces the old
// one, which is disposed of (and so leaves the menu list), and the owned
// menu goes with the button.
//
// A press on the button pops its menu up under it (PopUpMenuSelect,
// platform/toolbox/menus.h, which a display back end draws and headless runs answer
// from the queued choices). A chosen item becomes the value, and the button
// sends kEventCommandProcess with an HICommand naming the menu and the item
// to its own target (then to its window's, when its handlers leave it), and
// then kEventControlHit. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/menus.h"

namespace bw::platform {

inline constexpr uint32_t kControlPopupButtonOwnedMenuRefTag = 0x6F6D7266;  // 'omrf'
inline constexpr uint32_t kControlPopupButtonMenuRefTag = 0x6D68616E;       // 'mhan'
// The size of the menu tags' data: the menu reference itself.
// NOLINTNEXTLINE(bugprone-sizeof-expression)
inline constexpr size_t kPopupButtonMenuDataSize = sizeof(MenuRef);
// The menu id that asks for no menu from a resource.
inline constexpr int16_t kPopupButtonNoResourceMenu = -12345;

inline constexpr uint32_t kEventCommandProcess = 1;
inline constexpr uint32_t typeHICommand = 0x68636D64;  // 'hcmd'
inline constexpr uint32_t kHICommandFromMenu = 1;
struct HICommand {
  uint32_t attributes = 0;
  uint32_t commandID = 0;
  struct {
    MenuRef menuRef = nullptr;
    uint16_t menuItemIndex = 0;
  } menu;
};

struct PopupButtonState {
  MenuRef menu = nullptr;
  bool owned = false;
  int16_t title_width = -1;
  int16_t title_justification = 0;
  uint8_t title_style = 0;
  bool variable_width = false;
};

// With a menu id other than kPopupButtonNoResourceMenu the button shows the
// inserted menu of that id (not owned).
OSStatus CreatePopupButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int16_t menu_id, bool variable_width, int16_t title_width,
                                  int16_t title_justification, uint8_t title_style,
                                  ControlRef* out);
// The menu the button shows (null: none).
MenuRef popup_button_menu(ControlRef control);
// The text the button shows: its value's item, empty for value 0.
std::wstring popup_button_shown_text(ControlRef control);
// The standard tracking of a press (the window's standard handler).
OSStatus track_popup_button(Window* window, ControlRef control);

}  // namespace bw::platform
