#include "app/text/FontMenu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DialogPopup.h"
#include "app/services/StringTables.h"
#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextScriptRecords.h"
#include "app/text/TextToolSettings.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFontList.h"
#include "platform/os/fonts.h"
#include "platform/os/script.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Text {
namespace font_menu_detail {

constexpr int16_t kExcludedFontsTable = 3006;

// The list's fonts (not owned; the font cache's) and their menu names, in
// menu order, the text tool's entries and the scripts the list and the menu
// were last filled for.
struct FontMenuState {
  std::vector<CFont*> fonts;
  std::vector<std::string> names;
  std::vector<DialogPopup*> popups;  // not owned
  int16_t font_entry = 1;
  int16_t checked_entry = -1;
  int16_t cached_keyboard_script = -1;
  int16_t menu_script = -1;
};

FontMenuState& menu_state() {
  static FontMenuState s;
  return s;
}

CFontCache* font_cache() {
  if (text_font_cache() == nullptr) text_engine_startup();
  return text_font_cache();
}

bool is_outline_font(CFont* f) {
  if (f == nullptr || !f->font) return false;
  const int8_t kind = f->font->GetOutlineKind();
  return kind == 0 || kind == 1;
}

void publish_names() {
  std::vector<TVXDynamicString> published;
  published.reserve(menu_state().names.size());
  for (const std::string& name : menu_state().names) published.emplace_back(name);
  document_data_sources().fonts.names.SetValue(published);
}

void publish_entry() {
  set_data_source_value(kSourceTextFont, int16_t(menu_state().font_entry - 1), false);
}

// Moves the check mark to the current entry.
void check_font_entry(bw::platform::MenuRef menu) {
  FontMenuState& s = menu_state();
  const uint16_t n = bw::platform::CountMenuItems(menu);
  if (s.checked_entry >= 1 && s.checked_entry <= n)
    bw::platform::CheckMenuItem(menu, uint16_t(s.checked_entry), false);
  if (s.font_entry >= 1 && s.font_entry <= n)
    bw::platform::CheckMenuItem(menu, uint16_t(s.font_entry), true);
  s.checked_entry = s.font_entry;
}

}  // namespace font_menu_detail

using font_menu_detail::menu_state;

std::string font_menu_name(CFont* font) {
  if (font == nullptr || !font->font) return {};
  TVXStringUTF8 name;
  font->font->GetFullName(name);
  return name.ToStdString();
}

bool build_abbreviated_font_list() {
  font_menu_detail::FontMenuState& s = menu_state();
  const int16_t script = bw::platform::GetKeyScript();
  if (!s.names.empty() && script != s.cached_keyboard_script) s.names.clear();
  s.cached_keyboard_script = script;
  if (!s.names.empty()) return false;
  s.font_entry = 1;
  s.checked_entry = -1;
  s.fonts.clear();
  CFontCache* cache = font_menu_detail::font_cache();
  if (cache != nullptr) {
    // Whether a font serves the script is among its face's kept facts.
    const bw::platform::FontFaceFactsBatch batch;
    for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
      auto* f = static_cast<CFont*>(q);
      if (!font_menu_detail::is_outline_font(f) || !font_supports_script(f, script)) continue;
      s.names.push_back(font_menu_name(f));
      s.fonts.push_back(f);
    }
  }
  s.checked_entry = s.font_entry;
  font_menu_detail::publish_names();
  return true;
}

bool is_font_entry_usable(int16_t entry) {
  bw::platform::MenuRef menu = bw::platform::FindMenu(kFontMenuId);
  if (menu == nullptr || entry < 1 || entry > bw::platform::CountMenuItems(menu)) return false;
  const std::string text = bw::platform::GetMenuItemText(menu, uint16_t(entry));
  for (int16_t i = 1;; ++i) {
    TVXStringUTF8 excluded;
    if (!localized_string(font_menu_detail::kExcludedFontsTable, i, &excluded)) return true;
    if (excluded.ToStdString() == text) return false;
  }
}

void choose_default_font_entry() {
  bw::platform::MenuRef menu = bw::platform::FindMenu(kFontMenuId);
  const uint16_t n = menu != nullptr ? bw::platform::CountMenuItems(menu) : 0;
  for (uint16_t v = 1; v <= n; ++v) {
    if (is_font_entry_usable(int16_t(v))) {
      menu_state().font_entry = int16_t(v);
      return;
    }
  }
}

bool font_menu_script_changed() {
  return bw::platform::GetKeyScript() != menu_state().menu_script;
}

void build_font_menu() {
  using namespace bw::platform;
  font_menu_detail::FontMenuState& s = menu_state();
  const int16_t script = GetKeyScript();
  MenuRef menu = FindMenu(kFontMenuId);
  bool rebuilt = false;
  const bool made = menu == nullptr;
  if (made) {
    menu = NewMenu(kFontMenuId, "AbbrevFonts");
    InsertMenu(menu, kInsertHierarchicalMenu);
  } else if (script != s.menu_script) {
    while (CountMenuItems(menu) > 0) DeleteMenuItem(menu, CountMenuItems(menu));
    rebuilt = true;
  }
  s.menu_script = script;
  // A menu made again after the menu manager lost it is filled from the
  // list it showed.
  if (build_abbreviated_font_list() || made || rebuilt) {
    while (CountMenuItems(menu) > 0) DeleteMenuItem(menu, CountMenuItems(menu));
    s.font_entry = 1;
    s.checked_entry = -1;
    for (const std::string& name : s.names) {
      // Set after the append, so that no character of a name is read as
      // menu markup.
      AppendMenuItemText(menu, " ");
      SetMenuItemText(menu, CountMenuItems(menu), name);
    }
    choose_default_font_entry();
    if (CountMenuItems(menu) > 0) CheckMenuItem(menu, uint16_t(s.font_entry), true);
    s.checked_entry = s.font_entry;
  }
  for (DialogPopup* popup : s.popups) {
    popup->menu = menu;
    popup->value = &s.font_entry;
    if (CountMenuItems(menu) == 0) {
      dialog_popup_disable(popup);
      continue;
    }
    dialog_popup_enable(popup);
    dialog_popup_update(popup, true);
    apply_font_menu_choice();
  }
  font_menu_detail::publish_entry();
  if (rebuilt) apply_font_to_current_text_layer();
}

void register_font_popup(DialogPopup* popup) {
  if (popup == nullptr) return;
  std::vector<DialogPopup*>& popups = menu_state().popups;
  if (std::find(popups.begin(), popups.end(), popup) == popups.end()) popups.push_back(popup);
  build_font_menu();
}

void unregister_font_popup(DialogPopup* popup) {
  std::vector<DialogPopup*>& popups = menu_state().popups;
  popups.erase(std::remove(popups.begin(), popups.end(), popup), popups.end());
}

void set_font_menu_entry(int16_t entry) {
  const int16_t n = font_menu_entry_count();
  if (entry < 1 || entry > n) return;
  menu_state().font_entry = entry;
  apply_font_menu_choice();
}

void apply_font_menu_choice() {
  font_menu_detail::FontMenuState& s = menu_state();
  bw::platform::MenuRef menu = bw::platform::FindMenu(kFontMenuId);
  if (menu == nullptr || s.font_entry == s.checked_entry) return;
  font_menu_detail::check_font_entry(menu);
  font_menu_detail::publish_entry();
  apply_font_to_current_text_layer();
}

void apply_font_to_current_text_layer() {
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer)) return;
  CFont* f = text_font_for_new_layer();
  if (f == nullptr) return;
  // The attribute snapshot undo takes back (none for the font it has).
  if (layer->text_attributes->font != f &&
      prepare_undo(kUndoTextParameterChange, picture) != nullptr) {
    new_undo_text_record(layer);
    finish_undo_entry();
  }
  TextAttributes* a = layer->text_attributes;
  const int32_t changed = a->SetFont(f);
  if (changed < 0) {
    show_alert(kTextAlertCannotApply);
  } else if (changed > 0) {
    a->Invalidate();
  }
  record_text_parameters(layer);
}

void select_font_in_menu(CFont* font) {
  using namespace bw::platform;
  font_menu_detail::FontMenuState& s = menu_state();
  if (font == nullptr || FindMenu(kFontMenuId) == nullptr || s.fonts.empty()) return;
  if (!font_supports_script(font, GetKeyScript())) {
    KeyScript(font_script(font));
    build_font_menu();
  }
  MenuRef menu = FindMenu(kFontMenuId);
  if (menu == nullptr) return;
  int16_t found = 0;
  for (size_t i = s.fonts.size(); i > 0; --i) {
    if (s.fonts[i - 1] == font) {
      found = int16_t(i);
      break;
    }
  }
  if (found == 0) {
    // Put on top; the entries below move down and none drops out, so the
    // menu, the fonts and "text-font-source" keep listing the same names.
    if (s.checked_entry >= 1 && s.checked_entry <= CountMenuItems(menu))
      CheckMenuItem(menu, uint16_t(s.checked_entry), false);
    s.checked_entry = -1;
    const std::string name = font_menu_name(font);
    InsertMenuItemText(menu, " ", 0);
    SetMenuItemText(menu, 1, name);
    s.fonts.insert(s.fonts.begin(), font);
    s.names.insert(s.names.begin(), name);
    font_menu_detail::publish_names();
    found = 1;
  }
  s.font_entry = found;
  font_menu_detail::check_font_entry(menu);
  font_menu_detail::publish_entry();
}

CFont* text_font_for_new_layer() {
  const font_menu_detail::FontMenuState& s = menu_state();
  if (bw::platform::FindMenu(kFontMenuId) == nullptr || s.fonts.empty()) return nullptr;
  const size_t i = s.font_entry <= 0 ? 0 : size_t(s.font_entry - 1);
  return i < s.fonts.size() ? s.fonts[i] : nullptr;
}

CFont* find_font_by_name(const TVXStringUTF8& name) {
  CFontCache* cache = font_menu_detail::font_cache();
  if (cache == nullptr) return nullptr;
  TVXStringUTF8 n;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
    auto* f = static_cast<CFont*>(q);
    if (!font_menu_detail::is_outline_font(f)) continue;
    f->font->GetFullName(n);
    if (n == name) return f;
  }
  // A name the cache does not know gives its default font.
  return font_cache_find_by_name(cache, name);
}

int16_t font_menu_entry() {
  return menu_state().font_entry;
}

int16_t font_menu_entry_count() {
  bw::platform::MenuRef menu = bw::platform::FindMenu(kFontMenuId);
  return menu != nullptr ? int16_t(bw::platform::CountMenuItems(menu)) : 0;
}

std::string font_menu_entry_name() {
  const font_menu_detail::FontMenuState& s = menu_state();
  if (s.font_entry < 1 || size_t(s.font_entry) > s.names.size()) return {};
  return s.names[size_t(s.font_entry - 1)];
}

void reset_font_menu_for_tests() {
  // Assigned in place: bound pop-ups point at its font entry.
  menu_state() = font_menu_detail::FontMenuState{};
}

}  // namespace Quarn::Brushwerk::Text
