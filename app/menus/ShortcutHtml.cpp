#include "app/menus/ShortcutHtml.h"

#include <initializer_list>

#include "app/menus/MenuModel.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"

namespace Quarn::Brushwerk::Menus {

namespace shortcut_html_detail {

constexpr int16_t kHtmlTable = 298;
constexpr uint32_t kHtmlFileType = 0x48544D4C;  // 'HTML'

std::string s(int16_t entry) {
  TVXStringUTF8 text;
  return localized_string(kHtmlTable, entry, &text) ? std::string(text.UTF8CString())
                                                    : std::string();
}

void put(std::string* out, std::initializer_list<int16_t> entries) {
  for (int16_t e : entries) *out += s(e);
}

std::string command_text(const BrowserRow& row) {
  std::wstring text;
  get_menu_text(row.key, text);
  return (row.indented ? "&nbsp;&nbsp;&nbsp;" : "") + WStringToUTF8(text);
}

void write_command(std::string* out, const BrowserRow& row) {
  const uint32_t code = get_shortcut_for_key(row.key);
  if (code == 0) {
    *out += s(22) + command_text(row) + s(23);
    return;
  }
  *out += s(22) + command_text(row) + s(32) + html_shortcut_text(code) + s(21);
}

}  // namespace shortcut_html_detail

void WriteShortcutsHtml(std::string* out, const RowTable& rows) {
  using namespace shortcut_html_detail;
  for (const auto& [id, row] : rows) {
    if (row.level == 0) {
      *out += s(20) + command_text(row) + s(21);
    } else if (row.level == 1) {
      if (row.container)
        *out += s(24) + command_text(row) + s(25);
      else
        write_command(out, row);
    } else if (row.level == 2) {
      const uint32_t code = get_shortcut_for_key(row.key);
      if (code == 0)
        *out += s(26) + command_text(row) + s(27);
      else
        *out += s(28) + command_text(row) + s(29) + html_shortcut_text(code) + s(21);
    }
  }
}

void write_flat_shortcuts_html(std::string* out, const RowTable& rows) {
  for (const auto& [id, row] : rows)
    if (row.level == 0) shortcut_html_detail::write_command(out, row);
}

std::string shortcuts_html_page(const RowTable& main_bar, const RowTable& palette_bar,
                                const RowTable& toolbox_bar, const RowTable& other_bar) {
  using shortcut_html_detail::put;
  std::string out;
  put(&out, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19});
  WriteShortcutsHtml(&out, main_bar);
  put(&out, {17, 35, 18, 19});
  WriteShortcutsHtml(&out, palette_bar);
  put(&out, {17, 36, 18, 33});
  write_flat_shortcuts_html(&out, toolbox_bar);
  put(&out, {17, 37, 18, 19});
  write_flat_shortcuts_html(&out, other_bar);
  put(&out, {31});
  return out;
}

bool write_shortcuts_html_file(const std::string& path, const std::string& page) {
  if (path.empty()) return false;
  if (!bw::platform::WriteFileAtomically(path, page.data(), page.size())) return false;
  bw::platform::FinderInfo info;
  info.type = shortcut_html_detail::kHtmlFileType;
  bw::platform::WriteFinderInfo(path, info);  // the page stands without it
  return true;
}

}  // namespace Quarn::Brushwerk::Menus
