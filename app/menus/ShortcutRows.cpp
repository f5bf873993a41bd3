#include "app/menus/ShortcutRows.h"

#include <array>
#include <cwctype>

#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Menus {

namespace shortcut_rows_detail {

constexpr int16_t kKeyNameTable = 400;

struct SpecialKeyName {
  uint8_t virtual_key;
  int16_t entry;
};

// The special keys by virtual key, with their entries of table 400.
constexpr std::array<SpecialKeyName, 27> kSpecialKeys = {{
    {0x7A, 160}, {0x78, 161}, {0x63, 162}, {0x76, 163}, {0x60, 164}, {0x61, 165}, {0x62, 166},
    {0x64, 167}, {0x65, 168}, {0x6D, 169}, {0x67, 170}, {0x6F, 171}, {0x69, 172}, {0x30, 173},
    {0x33, 175}, {0x72, 177}, {0x75, 178}, {0x73, 179}, {0x77, 180}, {0x74, 181}, {0x79, 182},
    {0x7E, 183}, {0x7D, 184}, {0x7B, 185}, {0x7C, 186}, {0x47, 187}, {0x31, 188},
}};

std::wstring table_text(int16_t entry) {
  TVXStringUTF8 text;
  if (!localized_string(kKeyNameTable, entry, &text)) return {};
  return UTF8ToWString(text.UTF8CString());
}

void add_child_rows(const std::string& bar_name, uint32_t parent, int16_t level, RowTable* rows,
                    uint32_t* next_id, int depth) {
  const CommandBar* bar = find_command_bar(bar_name);
  if (bar == nullptr || depth > 16) return;  // a bar naming itself ends here
  for (const std::string& key : bar->items) {
    const ItemData* item = find_item_data(key);
    if (item == nullptr) continue;
    const CommandBar* flyout =
        item->flyoutBarRef.empty() ? nullptr : find_command_bar(item->flyoutBarRef);
    if (level > 0) {
      if (key == kSeparatorKey || bar->not_customizable.count(key) != 0) continue;
      if (flyout != nullptr && flyout->items.empty()) continue;
    }
    BrowserRow row;
    row.key = key;
    row.parent = parent;
    row.level = level;
    row.read_only = bar->read_only.count(key) != 0;
    row.indented = bar->indented.count(key) != 0;
    row.container = level == 0 ? !item->flyoutBarRef.empty() : flyout != nullptr;
    const uint32_t id = (*next_id)++;
    (*rows)[id] = row;
    if (row.container)
      add_child_rows(item->flyoutBarRef, id, int16_t(level + 1), rows, next_id, depth + 1);
  }
}

}  // namespace shortcut_rows_detail

const char* shortcut_bar_name(int16_t bar) {
  switch (bar) {
    case kMainBar:
      return kMainMenuBar;
    case kPaletteBar:
      return "PaletteMenus";
    case kToolboxBar:
      return "Toolbox";
    case kOtherBar:
      return "MenuOtherMenuBar";
    default:
      return "";
  }
}

void add_bar_rows(const std::string& bar, RowTable* rows) {
  uint32_t next_id = 1;
  shortcut_rows_detail::add_child_rows(bar, 0, 0, rows, &next_id, 0);
}

std::wstring shortcut_key_name(uint32_t code) {
  const uint8_t character = uint8_t(code & 0xFF);
  const uint8_t virtual_key = uint8_t((code >> 8) & 0xFF);
  if (virtual_key == 0) return std::wstring(1, wchar_t(std::towupper(wchar_t(character))));
  for (const auto& k : shortcut_rows_detail::kSpecialKeys)
    if (k.virtual_key == virtual_key) return shortcut_rows_detail::table_text(k.entry);
  return {};
}

std::wstring format_shortcut_text(uint32_t code) {
  if ((code & 0xFF) == 0) return std::wstring(20, L' ');
  std::wstring out;
  const auto add = [&out](const std::wstring& part) {
    if (!out.empty()) out += L' ';
    out += part;
  };
  if ((code & kShortcutOptionBit) != 0) add(L"\u2325");
  if ((code & kShortcutControlBit) != 0) add(L"\u2303");
  if ((code & kShortcutShiftBit) != 0) add(L"\u21E7");
  if ((code & kShortcutCommandBit) != 0) add(L"\u2318");
  add(shortcut_key_name(code));
  return out;
}

std::string html_shortcut_text(uint32_t code) {
  if (code == 0) return {};
  std::wstring out;
  if ((code & kShortcutCommandBit) != 0) out += shortcut_rows_detail::table_text(238);
  if ((code & kShortcutShiftBit) != 0) out += shortcut_rows_detail::table_text(242);
  if ((code & kShortcutOptionBit) != 0) out += shortcut_rows_detail::table_text(239);
  if ((code & kShortcutControlBit) != 0) out += shortcut_rows_detail::table_text(240);
  out += shortcut_key_name(code);
  return WStringToUTF8(out);
}

}  // namespace Quarn::Brushwerk::Menus
