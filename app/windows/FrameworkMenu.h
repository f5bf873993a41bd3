// The framework's wrapper around one toolbox menu: it remembers the menu's
// identifier and title, makes the menu (the platform class does, through
// Menu::Create), installs it in the menu bar or among the submenus, and
// offers the item operations the menu builders need. Every operation works
// on the toolbox menu the object holds; nothing else is cached. The menu is
// never disposed of by the wrapper: one installed in the bar stays there.
//
// Item numbers are 16-bit and count from 1; inserting after item 0 puts the
// item at the top. Texts cross to the toolbox as wide strings converted to
// the system encoding. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Framework {

using bw::platform::MenuRef;

// A shortcut word's modifier bits (the key itself is bits 0 to 15; the word
// 0 means no shortcut).
inline constexpr uint32_t kShortcutWordCommand = 1u << 24;
inline constexpr uint32_t kShortcutWordShift = 1u << 25;
inline constexpr uint32_t kShortcutWordOption = 1u << 27;
inline constexpr uint32_t kShortcutWordControl = 1u << 28;

class Menu {
 public:
  // A new platform menu; null when memory runs out.
  static Menu* Create(int16_t identifier, const std::wstring& title);
  // The display name of a shortcut key (high byte the virtual key code,
  // low byte its character): a plain character in upper case, a named key
  // through the "FunctionKeys" string table, the tables' placeholder for
  // an unnamed key.
  static std::wstring GetKeyName(uint16_t key);

  Menu(int16_t identifier, std::wstring title)
      : identifier_(identifier), title_(std::move(title)) {}
  virtual ~Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Lets a platform rename a key before it is localised.
  virtual void AdjustKeyName(uint16_t key, std::wstring& name) = 0;
  virtual void InsertSeparator(uint16_t after_item);
  virtual void InsertItem(const std::wstring& text, uint16_t after_item) = 0;
  // The 4 bytes as the item's property of creator 'QZPC', tag 'GUID'.
  virtual void SetItemGuid(uint16_t item, const uint8_t* guid);
  virtual void SetItemShortcut(uint16_t item, uint32_t word) = 0;
  virtual void SetItemCommandChar(uint16_t item, uint8_t character);
  virtual void SetItemMark(uint16_t item, uint8_t mark);
  virtual MenuRef GetMenuRef() { return menu_; }
  // The identifier widened without sign, so 0x8000 stays 32768.
  virtual std::pair<MenuRef, uint32_t> GetMenuRefAndId();

  // In the bar after its last menu, or (false) among the submenus only.
  void Install(bool into_menu_bar);
  int16_t GetIdentifier() const { return identifier_; }
  const std::wstring& GetTitle() const { return title_; }

 protected:
  void SetMenuRef(MenuRef menu) { menu_ = menu; }

 private:
  MenuRef menu_ = nullptr;
  int16_t identifier_;
  std::wstring title_;
};

// The menu's title; empty for a null menu.
std::wstring GetMenuTitleString(MenuRef menu);
// Clears `text`, then fills it when the item exists (status 0); else the
// toolbox's item-not-found status.
int32_t GetMenuItemText(MenuRef menu, uint16_t item, std::wstring& text);
int32_t SetMenuItemTextFromString(MenuRef menu, uint16_t item, const std::wstring& text);
// Inserts " " after `item` and gives item number `item` the text; callers
// pass the item count plus one, which appends.
void AppendMenuItemWithText(MenuRef menu, const std::wstring& text, uint16_t item);

}  // namespace Quarn::Brushwerk::Framework
