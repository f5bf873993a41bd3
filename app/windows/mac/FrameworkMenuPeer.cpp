#include "app/windows/mac/FrameworkMenuPeer.h"

#include "app/menus/MenuModel.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework::Mac {

Menu::Menu(int16_t identifier, const std::wstring& title) : Framework::Menu(identifier, title) {
  MenuRef menu = bw::platform::NewMenu(identifier, "");
  if (menu != nullptr) {
    menu->auto_disable = true;
    menu->title = WStringToSystemString(title);
  }
  SetMenuRef(menu);
}

void Menu::InsertItem(const std::wstring& text, uint16_t after_item) {
  MenuRef menu = GetMenuRef();
  if (menu == nullptr) return;
  bw::platform::InsertMenuItemText(menu, WStringToSystemString(text), after_item);
}

void Menu::SetItemShortcut(uint16_t item, uint32_t word) {
  MenuRef menu = GetMenuRef();
  if (word != 0) {
    uint8_t modifiers = 0;
    if (word & kShortcutWordShift) modifiers |= bw::platform::kMenuShiftModifier;
    if (word & kShortcutWordOption) modifiers |= bw::platform::kMenuOptionModifier;
    if (word & kShortcutWordControl) modifiers |= bw::platform::kMenuControlModifier;
    if (!(word & kShortcutWordCommand)) modifiers |= bw::platform::kMenuNoCommandModifier;
    bw::platform::SetMenuItemModifiers(menu, item, modifiers);
  }
  Menus::set_menu_item_key(menu, item, word);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
