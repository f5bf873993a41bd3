#include "app/fileio/RecentDocuments.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/databinding/DataSourceSerializer.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/ApplicationDefaults.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"

namespace bw::views {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// Menu texts are shortened to this many characters around "...".
constexpr size_t kRecentTitleLength = 25;
constexpr const char* kSeparatorText = "(-";

DocumentWindowsState& state() {
  return document_windows_state();
}

// Where entry 0's item goes after: the submenu's start or the File menu's
// insert position.
uint16_t base() {
  return state().recent_in_submenu ? 0 : uint16_t(std::max<int16_t>(state().recent_first_item, 0));
}

bool file_menu_variant() {
  return state().recent_menu != nullptr && !state().recent_in_submenu;
}

std::wstring slot_name(const wchar_t* field, int g) {
  return std::wstring(kRecentPrefix) + field + std::to_wstring(g);
}

db::DataSourceSerializer& preferences() {
  std::wstring name;
  return db::GetDataSourceSerializer(name);
}

void insert_item(int16_t j) {
  DocumentWindowsState& s = state();
  if (s.recent_menu == nullptr) return;
  std::string text = s.recent[size_t(j)].title;
  bw::fileio::abbreviate_string_middle(&text, kRecentTitleLength);
  const uint16_t after = uint16_t(base() + j);
  bp::InsertMenuItemText(s.recent_menu, "Recent Document", after);
  bp::SetMenuItemText(s.recent_menu, uint16_t(after + 1), text);
  if (s.recent_command != 0)
    bp::SetMenuItemCommandNumber(s.recent_menu, uint16_t(after + 1), s.recent_command);
}

void delete_item(int16_t j) {
  if (state().recent_menu != nullptr)
    bp::DeleteMenuItem(state().recent_menu, uint16_t(base() + j + 1));
}

void insert_separator() {
  DocumentWindowsState& s = state();
  if (!file_menu_variant()) return;
  bp::InsertMenuItemText(s.recent_menu, kSeparatorText, uint16_t(s.recent_first_item));
  ++s.recent_first_item;
}

void remove_separator() {
  DocumentWindowsState& s = state();
  if (!file_menu_variant() || s.recent_first_item <= s.recent_anchor) return;
  bp::DeleteMenuItem(s.recent_menu, uint16_t(s.recent_first_item));
  s.recent_first_item = s.recent_anchor;
}

void save_recent_documents() {
  if (!db::PreferencesFileAvailable()) return;
  db::DataSourceSerializer& prefs = preferences();
  const DocumentWindowsState& s = state();
  db::WritePrefDataSource<int16_t>(prefs, (std::wstring(kRecentPrefix) + L"count").c_str(),
                                   int16_t(s.recent.size()));
  for (int g = 0; g < s.recent_maximum; ++g) {
    const RecentDocumentEntry entry =
        size_t(g) < s.recent.size() ? s.recent[size_t(g)] : RecentDocumentEntry{};
    db::WritePrefDataSource<std::wstring>(prefs, slot_name(L"path-", g).c_str(),
                                          UTF8ToWString(entry.path));
    db::WritePrefDataSource<std::wstring>(prefs, slot_name(L"title-", g).c_str(),
                                          UTF8ToWString(entry.title));
    db::WritePrefDataSource<bool>(prefs, slot_name(L"open-", g).c_str(), entry.reopen);
    TVXStringUTF8 frame;
    frame.SetUTF8(entry.bounds.c_str());
    db::WritePrefDataSource<TVXStringUTF8>(prefs, slot_name(L"frame-", g).c_str(), frame);
  }
}

void load_recent_documents(uint16_t item_count) {
  DocumentWindowsState& s = state();
  if (s.recent_anchor < 0) {
    s.recent_anchor = int16_t(item_count);
  } else if (s.recent_menu != nullptr) {
    while (bp::CountMenuItems(s.recent_menu) > uint16_t(s.recent_anchor))
      bp::DeleteMenuItem(s.recent_menu, uint16_t(s.recent_anchor + 1));
  }
  s.recent_first_item = s.recent_in_submenu ? 0 : s.recent_anchor;
  s.recent.clear();
  const int16_t wanted = Quarn::Brushwerk::ApplicationDefaults::Instance().Get<int16_t>(
      "recent-documents", s.recent_maximum);
  s.recent_maximum = wanted <= 0 || wanted > kRecentLimit ? kRecentLimit : wanted;
  if (!db::PreferencesFileAvailable()) return;
  db::DataSourceSerializer& prefs = preferences();
  int16_t count = 0;
  db::ReadPrefDataSource<int16_t>(prefs, (std::wstring(kRecentPrefix) + L"count").c_str(), count);
  // A count stored under a larger maximum (or damaged) reads no slot past
  // the list's room; the entries past it are forgotten.
  count = std::clamp<int16_t>(count, 0, s.recent_maximum);
  for (int g = 0; g < count; ++g) {
    RecentDocumentEntry entry;
    std::wstring text;
    if (db::ReadPrefDataSource<std::wstring>(prefs, slot_name(L"path-", g).c_str(), text))
      entry.path = WStringToUTF8(text);
    if (db::ReadPrefDataSource<std::wstring>(prefs, slot_name(L"title-", g).c_str(), text))
      entry.title = WStringToUTF8(text);
    db::ReadPrefDataSource<bool>(prefs, slot_name(L"open-", g).c_str(), entry.reopen);
    TVXStringUTF8 frame;
    if (db::ReadPrefDataSource<TVXStringUTF8>(prefs, slot_name(L"frame-", g).c_str(), frame) &&
        frame.UTF8CString() != nullptr)
      entry.bounds = frame.UTF8CString();
    // A slot written empty (past a count that was damaged) is no entry.
    if (!entry.path.empty()) s.recent.push_back(std::move(entry));
  }
  if (!s.recent.empty()) insert_separator();
  for (int16_t j = 0; j < int16_t(s.recent.size()); ++j) insert_item(j);
}

int16_t find_recent(const std::string& path) {
  const auto& recent = state().recent;
  for (size_t i = 0; i < recent.size(); ++i)
    if (recent[i].path == path) return int16_t(i);
  return -1;
}

void remove_recent_at(int16_t index) {
  DocumentWindowsState& s = state();
  if (index < 0 || size_t(index) >= s.recent.size()) return;
  delete_item(index);
  s.recent.erase(s.recent.begin() + index);
  if (s.recent.empty()) remove_separator();
  save_recent_documents();
}

}  // namespace

void init_recent_documents(bp::MenuRef file_menu, bp::MenuRef submenu,
                           uint32_t open_recent_command) {
  DocumentWindowsState& s = state();
  s.recent_in_submenu = submenu != nullptr;
  s.recent_menu = submenu != nullptr ? submenu : file_menu;
  s.recent_command = open_recent_command;
  load_recent_documents(s.recent_menu != nullptr ? bp::CountMenuItems(s.recent_menu) : 0);
}

void add_recent(const std::string& path, const std::string& title, const std::string& bounds,
                bool move_to_top) {
  if (path.empty()) return;
  DocumentWindowsState& s = state();
  if (const int16_t i = find_recent(path); i >= 0) {
    s.recent[size_t(i)].reopen = true;
    s.recent[size_t(i)].bounds = bounds;
    if (!move_to_top) return;
    remove_recent_at(i);
  }
  if (s.recent.empty()) insert_separator();
  s.recent.insert(s.recent.begin(),
                  RecentDocumentEntry{path, bounds, true, title.empty() ? path : title});
  insert_item(0);
  if (s.recent.size() > size_t(s.recent_maximum)) {
    delete_item(s.recent_maximum);
    s.recent.resize(size_t(s.recent_maximum));
  }
  save_recent_documents();
}

void update_recent_on_close(const std::string& path, const std::string& bounds, bool quitting) {
  const int16_t i = find_recent(path);
  if (i < 0) return;
  RecentDocumentEntry& entry = state().recent[size_t(i)];
  entry.bounds = bounds;
  if (!quitting) entry.reopen = false;
  save_recent_documents();
}

void remove_recent(const std::string& path) {
  remove_recent_at(find_recent(path));
}

void set_recent_being_opened(int16_t index) {
  state().recent_being_opened = index;
}

int16_t recent_being_opened() {
  return state().recent_being_opened;
}

void remove_recent_being_opened() {
  const int16_t index = state().recent_being_opened;
  if (index < 0) return;
  state().recent_being_opened = -1;
  remove_recent_at(index);
}

int16_t recent_count() {
  return int16_t(state().recent.size());
}

int16_t recent_maximum() {
  return state().recent_maximum;
}

int16_t recent_first_item() {
  return state().recent_first_item;
}

bool recent_entry(int16_t index, RecentDocumentEntry* entry) {
  const auto& recent = state().recent;
  if (index < 0 || size_t(index) >= recent.size() || entry == nullptr) return false;
  *entry = recent[size_t(index)];
  return true;
}

}  // namespace bw::views
