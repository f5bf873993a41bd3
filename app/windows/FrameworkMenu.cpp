#include "app/windows/FrameworkMenu.h"

#include <cwctype>
#include <new>

#include "app/services/StringTables.h"
#include "app/windows/mac/FrameworkMenuPeer.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace framework_menu_detail {

struct NamedKey {
  uint16_t key;
  const wchar_t* name;
};

// The shortcut keys that have a name of their own; the names are the
// entries of the "FunctionKeys" string table.
constexpr NamedKey kNamedKeys[] = {
    {0x3009, L"Tab"},   {0x3120, L"Space"},   {0x471B, L"NumLock"},   {0x7301, L"Home"},
    {0x7704, L"End"},   {0x740B, L"Page_Up"}, {0x790C, L"Page_Down"}, {0x7B1C, L"Left"},
    {0x7C1D, L"Right"}, {0x7D1F, L"Down"},    {0x7E1E, L"Up"},        {0x7A10, L"F1"},
    {0x7810, L"F2"},    {0x6310, L"F3"},      {0x7610, L"F4"},        {0x6010, L"F5"},
    {0x6110, L"F6"},    {0x6210, L"F7"},      {0x6410, L"F8"},        {0x6510, L"F9"},
    {0x6D10, L"F10"},   {0x6710, L"F11"},     {0x6F10, L"F12"},       {0x6910, L"F13"},
};

}  // namespace framework_menu_detail

Menu* Menu::Create(int16_t identifier, const std::wstring& title) {
  return new (std::nothrow) Mac::Menu(identifier, title);
}

std::wstring Menu::GetKeyName(uint16_t key) {
  if ((key >> 8) == 0) return std::wstring(1, wchar_t(std::towupper(wint_t(key & 0xFF))));
  std::wstring name;
  for (const auto& named : framework_menu_detail::kNamedKeys)
    if (named.key == key) name = named.name;
  // No platform renames keys here, and the base has no object to ask: the
  // platform class's adjustment leaves every name as it is.
  return GetStringTables().Lookup(L"FunctionKeys", name);
}

void Menu::InsertSeparator(uint16_t after_item) {
  InsertItem(L"(-", after_item);
}

void Menu::SetItemGuid(uint16_t item, const uint8_t* guid) {
  if (guid == nullptr) return;
  bw::platform::SetMenuItemProperty(GetMenuRef(), item, bw::platform::kItemCommandCreator,
                                    bw::platform::kItemCommandTag, {guid, 4});
}

void Menu::SetItemCommandChar(uint16_t item, uint8_t character) {
  bw::platform::SetItemCmd(GetMenuRef(), item, character);
}

void Menu::SetItemMark(uint16_t item, uint8_t mark) {
  if (bw::platform::MenuItem* record = bw::platform::GetMenuItem(GetMenuRef(), item))
    record->mark = mark;
}

std::pair<MenuRef, uint32_t> Menu::GetMenuRefAndId() {
  return {GetMenuRef(), uint32_t(uint16_t(identifier_))};
}

void Menu::Install(bool into_menu_bar) {
  bw::platform::InsertMenu(GetMenuRef(),
                           into_menu_bar ? int16_t(0) : bw::platform::kInsertHierarchicalMenu);
}

std::wstring GetMenuTitleString(MenuRef menu) {
  return menu != nullptr ? SystemStringToWString(menu->title) : std::wstring();
}

int32_t GetMenuItemText(MenuRef menu, uint16_t item, std::wstring& text) {
  text.clear();
  if (bw::platform::GetMenuItem(menu, item) == nullptr) return bw::platform::kMenuItemNotFoundErr;
  text = SystemStringToWString(bw::platform::GetMenuItemText(menu, item));
  return bw::platform::kMenuNoErr;
}

int32_t SetMenuItemTextFromString(MenuRef menu, uint16_t item, const std::wstring& text) {
  if (bw::platform::GetMenuItem(menu, item) == nullptr) return bw::platform::kMenuItemNotFoundErr;
  bw::platform::SetMenuItemText(menu, item, WStringToSystemString(text));
  return bw::platform::kMenuNoErr;
}

void AppendMenuItemWithText(MenuRef menu, const std::wstring& text, uint16_t item) {
  if (menu == nullptr) return;
  bw::platform::InsertMenuItemText(menu, " ", uint16_t(item - 1));
  SetMenuItemTextFromString(menu, item, text);
}

}  // namespace Quarn::Brushwerk::Framework
