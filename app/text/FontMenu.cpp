#include "app/text/FontMenu.h"

#include <string>
#include <vector>

#include "app/document/model/DocumentDataSources.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFontList.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Text {
namespace {

constexpr int16_t kExcludedFontsTable = 3006;

struct FontMenuState {
  std::vector<std::string> names;
  int16_t font_entry = 1;
  int16_t checked_entry = -1;
};

FontMenuState& state() {
  static FontMenuState s;
  return s;
}

// True when the list was filled now.
bool build_font_list() {
  FontMenuState& s = state();
  if (!s.names.empty()) return false;
  s.font_entry = 1;
  s.checked_entry = -1;
  IVXFontList* list = GetFontList();
  const int32_t count = list != nullptr ? list->GetCount() : 0;
  std::vector<TVXDynamicString> published;
  for (int32_t i = 0; i < count; ++i) {
    TVXFontHolder font;
    list->GetFontAt(i, font);
    if (font.get() == nullptr) continue;
    const int8_t kind = font.get()->GetOutlineKind();
    if (kind != 0 && kind != 1) continue;
    TVXStringUTF8 name;
    font.get()->GetFullName(name);
    s.names.push_back(name.ToStdString());
    published.emplace_back(s.names.back());
  }
  document_data_sources().fonts.names.SetValue(published);
  return true;
}

bool is_font_entry_usable(const std::string& text) {
  for (int16_t i = 1;; ++i) {
    TVXStringUTF8 excluded;
    if (!localized_string(kExcludedFontsTable, i, &excluded)) return true;
    if (excluded.ToStdString() == text) return false;
  }
}

void choose_default_font_entry(bw::platform::MenuRef menu) {
  const uint16_t n = bw::platform::CountMenuItems(menu);
  for (uint16_t v = 1; v <= n; ++v) {
    if (is_font_entry_usable(bw::platform::GetMenuItemText(menu, v))) {
      state().font_entry = int16_t(v);
      return;
    }
  }
}

}  // namespace

void build_font_menu() {
  using namespace bw::platform;
  FontMenuState& s = state();
  MenuRef menu = FindMenu(kFontMenuId);
  const bool made = menu == nullptr;
  if (made) {
    menu = NewMenu(kFontMenuId, "AbbrevFonts");
    InsertMenu(menu, kInsertHierarchicalMenu);
  }
  if (build_font_list() || made) {
    while (CountMenuItems(menu) > 0) DeleteMenuItem(menu, CountMenuItems(menu));
    for (const std::string& name : s.names) {
      // Set after the append, so that no character of a name is read as
      // menu markup.
      AppendMenuItemText(menu, " ");
      SetMenuItemText(menu, CountMenuItems(menu), name);
    }
    s.font_entry = 1;
    choose_default_font_entry(menu);
    if (CountMenuItems(menu) > 0) CheckMenuItem(menu, uint16_t(s.font_entry), true);
    s.checked_entry = s.font_entry;
  }
  set_data_source_value(kSourceTextFont, int16_t(s.font_entry - 1), false);
}

int16_t font_menu_entry() {
  return state().font_entry;
}

std::string font_menu_entry_name() {
  const FontMenuState& s = state();
  if (s.font_entry < 1 || size_t(s.font_entry) > s.names.size()) return {};
  return s.names[size_t(s.font_entry - 1)];
}

void reset_font_menu_for_tests() {
  state() = FontMenuState{};
}

}  // namespace Quarn::Brushwerk::Text
