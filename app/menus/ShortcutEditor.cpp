#include "app/menus/ShortcutEditor.h"

#include <algorithm>
#include <cstring>

#include "app/menus/ShortcutHtml.h"
#include "app/menus/ShortcutSets.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/tablet.h"

namespace Quarn::Brushwerk::Menus {

namespace shortcut_editor_detail {

constexpr int16_t kEditorTable = 298;
constexpr int16_t kConflictEntry = 1;
constexpr size_t kConflictMaxLength = 255;

// The built-in US layout by Mac virtual key: what the key types without
// modifiers (0: not a key of this table).
constexpr std::array<uint8_t, 128> kUnshifted = [] {
  std::array<uint8_t, 128> t{};
  const char* letters = "asdfhgzxcv\0bqweryt123465=97-80]ou[ip\rlj'k;\\,/nm.\t `\b";
  for (size_t i = 0; i < 0x34; ++i) t[i] = uint8_t(letters[i]);
  t[0x0A] = 0;     // no key there on the US layout
  t[0x35] = 0x1B;  // escape
  // Keypad.
  t[0x41] = '.';
  t[0x43] = '*';
  t[0x45] = '+';
  t[0x47] = 0x1B;  // clear
  t[0x4B] = '/';
  t[0x4C] = 0x03;  // enter
  t[0x4E] = '-';
  t[0x51] = '=';
  const char* digits = "01234567";
  for (size_t i = 0; i < 8; ++i) t[0x52 + i] = uint8_t(digits[i]);
  t[0x5B] = '8';
  t[0x5C] = '9';
  // Function keys type 0x10; the editing and arrow keys their own codes.
  for (uint8_t k :
       {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F, 0x69, 0x6B, 0x71})
    t[k] = 0x10;
  t[0x72] = 0x05;  // help / insert
  t[0x73] = 0x01;  // home
  t[0x74] = 0x0B;  // page up
  t[0x75] = 0x7F;  // forward delete
  t[0x77] = 0x04;  // end
  t[0x79] = 0x0C;  // page down
  t[0x7B] = 0x1C;
  t[0x7C] = 0x1D;
  t[0x7D] = 0x1F;
  t[0x7E] = 0x1E;
  return t;
}();

std::wstring menu_text(const std::string& key) {
  std::wstring text;
  get_menu_text(key, text);
  return text;
}

std::wstring table_text(int16_t entry) {
  TVXStringUTF8 text;
  if (!localized_string(kEditorTable, entry, &text)) return {};
  return UTF8ToWString(text.UTF8CString());
}

// The first row of any bar (in the order main, toolbox, palette, other)
// for the key.
bool find_key_row(const std::string& key, int16_t* bar, uint32_t* row) {
  for (int16_t b : {kMainBar, kToolboxBar, kPaletteBar, kOtherBar})
    for (const auto& [id, r] : shortcut_editor_rows()[size_t(b)])
      if (r.key == key) {
        *bar = b;
        *row = id;
        return true;
      }
  return false;
}

// The id 'SCKS' 1 holds, in host order (its flipper run); 0 without one.
int16_t stored_current_set(int16_t file) {
  if (file < 0) return 0;
  const ResFileRefNum before = CurResFile();
  UseResFile(file);
  bw::platform::Handle h =
      CurResFile() == file ? Get1Resource(kCurrentShortcutSetType, 1) : nullptr;
  UseResFile(before);
  if (h == nullptr) return 0;
  int16_t id = 0;
  if (bw::platform::GetHandleSize(h) >= 2) std::memcpy(&id, *h, sizeof id);
  ReleaseResource(h);
  return id;
}

}  // namespace shortcut_editor_detail

std::array<RowTable, 5>& shortcut_editor_rows() {
  static std::array<RowTable, 5> rows;
  return rows;
}

void reset_shortcut_editor_for_tests() {
  for (RowTable& r : shortcut_editor_rows()) r.clear();
}

uint8_t unshifted_character(uint8_t virtual_key) {
  return virtual_key < 128 ? shortcut_editor_detail::kUnshifted[virtual_key] : 0;
}

uint32_t captured_shortcut_code(uint8_t virtual_key, uint32_t modifiers) {
  const uint8_t c = unshifted_character(virtual_key);
  uint32_t code = (c < 0x21 || c > 0x7E) ? (c | uint32_t(virtual_key) << 8) : c;
  namespace pf = bw::platform;
  if ((modifiers & pf::kModifierShift) != 0) code |= kShortcutShiftBit;
  if ((modifiers & pf::kModifierOption) != 0) code |= kShortcutOptionBit;
  if ((modifiers & pf::kModifierCommand) != 0) code |= kShortcutCommandBit;
  if ((modifiers & pf::kModifierControl) != 0) code |= kShortcutControlBit;
  return code;
}

std::wstring substitute_three(const std::wstring& pattern, const std::wstring& a,
                              const std::wstring& b, const std::wstring& c) {
  const std::wstring* texts[3] = {&a, &b, &c};
  std::wstring out;
  size_t used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (used < 3 && pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's') {
      out += *texts[used++];
      ++i;
      continue;
    }
    out += pattern[i];
  }
  if (out.size() > shortcut_editor_detail::kConflictMaxLength)
    out.resize(shortcut_editor_detail::kConflictMaxLength);
  return out;
}

ShortcutEditor::ShortcutEditor(int16_t file) : file_(file) {
  if (TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr) {
    const int32_t count = map->CountOf(kShortcutSetType);
    for (int32_t index = 1; index <= count && sets_.size() < kMaxShortcutSets; ++index) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(kShortcutSetType, index, &r, false) != kVXNoErr || r == nullptr) continue;
      int16_t id = 0;
      uint32_t type = 0;
      TVXString255 name;
      r->GetInfo(id, type, name);
      r->Release();
      std::string text;
      char unused = 0;
      read_resource_by_id(file, 0, &unused, kShortcutSetType, id, &text);
      sets_.push_back({id, text});
    }
  }
  const int16_t stored = shortcut_editor_detail::stored_current_set(file);
  for (size_t i = 0; i < sets_.size(); ++i)
    if (sets_[i].id == stored) current_item_ = int16_t(i + 1);
  auto& rows = shortcut_editor_rows();
  for (int16_t bar : {kMainBar, kPaletteBar, kToolboxBar, kOtherBar})
    add_bar_rows(shortcut_bar_name(bar), &rows[size_t(bar)]);
}

int16_t ShortcutEditor::CurrentSetId() const {
  if (current_item_ < 1 || size_t(current_item_) > sets_.size()) return 1;
  return sets_[size_t(current_item_ - 1)].id;
}

void ShortcutEditor::Enable(int16_t item, bool on) {
  if (on)
    enabled_.insert(item);
  else
    enabled_.erase(item);
}

void ShortcutEditor::ShowBar(int16_t bar) {
  if (bar < kMainBar || bar > kOtherBar) return;
  SelectRow(0);
  bar_shown_ = bar;
}

void ShortcutEditor::SelectRow(uint32_t id) {
  // Another row (or none) ends a capture and its display.
  capturing_ = false;
  show_captured_ = false;
  Enable(kShortcutAssign, false);
  Enable(kShortcutAssignAndShow, false);
  const RowTable& rows = Rows(bar_shown_);
  const auto it = rows.find(id);
  if (it == rows.end() || it->second.container || it->second.read_only) return;
  capturing_ = true;
  captured_row_ = id;
}

bool ShortcutEditor::CaptureKey(uint8_t virtual_key, uint32_t modifiers) {
  using namespace shortcut_editor_detail;
  if (!capturing_) return false;
  const BrowserRow& row = Rows(bar_shown_).at(captured_row_);
  const uint32_t code = captured_shortcut_code(virtual_key, modifiers);
  const uint32_t current = get_shortcut_for_key(row.key);
  undo_[0] = {row.key, captured_row_, code, current, bar_shown_};
  undo_[1] = {};
  std::string other;
  if (code != current) {
    other = get_key_for_shortcut(code);
    if (other == row.key) other.clear();  // one of its own codes
  }
  Enable(kShortcutUndo, true);
  int16_t other_bar = 0;
  uint32_t other_row = 0;
  if (!other.empty()) {
    find_key_row(other, &other_bar, &other_row);
    undo_[1] = {other, other_row, 0, code, other_bar};
    Enable(kShortcutAssignAndShow, true);
    const std::wstring text = menu_text(other);
    conflict_text_ =
        substitute_three(table_text(kConflictEntry), format_shortcut_text(code), text, text);
  } else {
    conflict_text_ = L" ";
  }
  captured_text_ = format_shortcut_text(code);
  show_captured_ = true;
  Enable(kShortcutAssign, true);
  if (other.empty()) Assign();
  return true;
}

void ShortcutEditor::Assign() {
  if (undo_[0].key.empty()) return;
  if (undo_[0].before != 0) remove_shortcut(undo_[0].before);
  assign_shortcut(undo_[0].after, undo_[0].key);
  show_captured_ = false;
  Enable(kShortcutAssignAndShow, false);
  Enable(kShortcutAssign, false);
  Enable(kShortcutRevert, true);
  Enable(kShortcutUndo, true);
  conflict_text_ = L" ";
}

void ShortcutEditor::AssignAndShow() {
  Assign();
  if (undo_[1].key.empty() || undo_[1].bar == 0) return;
  if (undo_[1].bar != bar_shown_) {
    SelectRow(0);
    bar_shown_ = undo_[1].bar;
  }
  Reveal(undo_[1].bar, undo_[1].row);
}

void ShortcutEditor::Reveal(int16_t bar, uint32_t row) {
  const RowTable& rows = Rows(bar);
  for (auto it = rows.find(row); it != rows.end() && it->second.parent != 0;
       it = rows.find(it->second.parent))
    open_rows_.insert({bar, it->second.parent});
}

bool ShortcutEditor::RowOpen(int16_t bar, uint32_t row) const {
  return open_rows_.count({bar, row}) != 0;
}

void ShortcutEditor::Undo() {
  if (undo_[0].key.empty()) return;
  remove_shortcut(undo_[0].after);
  if (undo_[0].before != 0) assign_shortcut(undo_[0].before, undo_[0].key);
  if (!undo_[1].key.empty()) assign_shortcut(undo_[1].before, undo_[1].key);
  undo_ = {};
  Enable(kShortcutUndo, false);
}

void ShortcutEditor::Revert() {
  kept_sets_.erase(CurrentSetId());
  load_shortcut_set(file_, CurrentSetId());
  Enable(kShortcutRevert, false);
}

void ShortcutEditor::Factory() {
  load_factory_shortcuts(file_);
}

bool ShortcutEditor::ChooseSet(int16_t item) {
  if (item < 1 || size_t(item) > sets_.size() || item == current_item_) return false;
  ShortcutTable* live = GetMenuModel().current_table;
  if (live == nullptr) return false;
  kept_sets_[CurrentSetId()] = *live;
  current_item_ = item;
  const auto kept = kept_sets_.find(CurrentSetId());
  if (kept != kept_sets_.end())
    *live = kept->second;
  else
    load_shortcut_set(file_, CurrentSetId());
  return true;
}

bool ShortcutEditor::DeleteCurrentSet() {
  if (current_item_ <= 1 || size_t(current_item_) > sets_.size()) return false;
  const int16_t id = CurrentSetId();
  TVXResourceMap* map = ResourceMapOf(file_);
  if (map == nullptr) return false;
  TVXResource* r = nullptr;
  if (map->Get(kShortcutSetType, id, &r, false) != kVXNoErr || r == nullptr) return false;
  map->Remove(r);
  r->Release();
  map->Update();
  kept_sets_.erase(id);
  // The entries after it move up; their ids stay those of their resources.
  sets_.erase(sets_.begin() + (current_item_ - 1));
  current_item_ = 1;
  ShortcutTable* live = GetMenuModel().current_table;
  const auto kept = kept_sets_.find(CurrentSetId());
  if (live != nullptr && kept != kept_sets_.end())
    *live = kept->second;
  else
    load_shortcut_set(file_, CurrentSetId());
  return true;
}

void ShortcutEditor::AddSet(int16_t id, const std::string& name) {
  if (sets_.size() >= kMaxShortcutSets) return;
  kept_sets_.erase(id);
  sets_.push_back({id, name});
  current_item_ = int16_t(sets_.size());
}

bool ShortcutEditor::ImportSet(const std::string& path) {
  if (sets_.size() >= kMaxShortcutSets) return false;
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int16_t id = import_shortcut_set(file_, path, name);
  if (id < 0) return false;
  AddSet(id, name);
  return true;
}

bool ShortcutEditor::SaveAsNewSet(const std::string& path) {
  return !path.empty() && export_shortcut_set(path) && ImportSet(path);
}

bool ShortcutEditor::ExportSet(const std::string& path) const {
  return !path.empty() && export_shortcut_set(path);
}

bool ShortcutEditor::ExportHtml(const std::string& path) const {
  return write_shortcuts_html_file(path, shortcuts_html_page(Rows(kMainBar), Rows(kPaletteBar),
                                                             Rows(kToolboxBar), Rows(kOtherBar)));
}

int16_t ShortcutEditor::Ok() {
  ShortcutTable* live = GetMenuModel().current_table;
  if (live != nullptr) {
    const ShortcutTable shown = *live;
    for (const auto& [id, table] : kept_sets_) {
      if (id == CurrentSetId()) continue;
      *live = table;
      save_shortcut_set(file_, id);
    }
    *live = shown;
  }
  save_current_shortcut_set_id(file_, CurrentSetId());
  save_shortcut_set(file_, CurrentSetId());
  kept_sets_.clear();
  return kShortcutEditorSaved;
}

int16_t ShortcutEditor::Cancel() {
  kept_sets_.clear();
  load_current_shortcut_set(file_);
  return kShortcutEditorCancelled;
}

std::wstring ShortcutEditor::ShortcutColumn(int16_t bar, uint32_t row) const {
  if (show_captured_ && bar == bar_shown_ && row == captured_row_) return captured_text_;
  const RowTable& rows = Rows(bar);
  const auto it = rows.find(row);
  if (it == rows.end()) return {};
  return format_shortcut_text(get_shortcut_for_key(it->second.key));
}

}  // namespace Quarn::Brushwerk::Menus
