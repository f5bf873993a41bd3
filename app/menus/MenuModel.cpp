#include "app/menus/MenuModel.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/FileHelpers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/ShortcutSets.h"
#include "app/services/MessageBoxes.h"
#include "app/services/Primitives.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentDigests.h"
#include "foundation/VXBundle.h"
#include "platform/os/fd_io.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// "The file is damaged, or it is not in a form this application can read."
constexpr int16_t kMessageDamaged = 31;

struct NamedKey {
  const char* name;
  uint8_t virtual_key;
  uint8_t character;
};

// The key names the data files may use for keys without a character of
// their own.
constexpr std::array<NamedKey, 26> kKeyNames = {{
    {"VK_F1", 0x7A, 0x10},      {"VK_F2", 0x78, 0x10},        {"VK_F3", 0x63, 0x10},
    {"VK_F4", 0x76, 0x10},      {"VK_F5", 0x60, 0x10},        {"VK_F6", 0x61, 0x10},
    {"VK_F7", 0x62, 0x10},      {"VK_F8", 0x64, 0x10},        {"VK_F9", 0x65, 0x10},
    {"VK_F10", 0x6D, 0x10},     {"VK_F11", 0x67, 0x10},       {"VK_F12", 0x6F, 0x10},
    {"VK_TAB", 0x30, 0x09},     {"VK_BACKSPACE", 0x33, 0x08}, {"VK_INSERT", 0x72, 0x05},
    {"VK_DELETE", 0x75, 0x7F},  {"VK_HOME", 0x73, 0x01},      {"VK_END", 0x77, 0x04},
    {"VK_PAGEUP", 0x74, 0x0B},  {"VK_PAGEDOWN", 0x79, 0x0C},  {"VK_UP", 0x7E, 0x1E},
    {"VK_DOWN", 0x7D, 0x1F},    {"VK_LEFT", 0x7B, 0x1C},      {"VK_RIGHT", 0x7C, 0x1D},
    {"VK_NUMLOCK", 0x47, 0x1B}, {"VK_SPACE", 0x31, 0x20},
}};

struct KeyGlyph {
  uint16_t key;  // virtual key << 8 | character
  uint8_t glyph;
};

// The menu glyphs of the special keys.
constexpr std::array<KeyGlyph, 27> kKeyGlyphs = {{
    {0x7A10, 111}, {0x7810, 112}, {0x6310, 113}, {0x7610, 114}, {0x6010, 115}, {0x6110, 116},
    {0x6210, 117}, {0x6410, 118}, {0x6510, 119}, {0x6D10, 120}, {0x6710, 121}, {0x6F10, 122},
    {0x471B, 28},  {0x3120, 97},  {0x6910, 135}, {0x3009, 2},   {0x3308, 23},  {0x7205, 103},
    {0x757F, 10},  {0x7301, 24},  {0x7704, 26},  {0x740B, 98},  {0x790C, 107}, {0x7E1E, 104},
    {0x7D1F, 106}, {0x7B1C, 100}, {0x7C1D, 101},
}};

struct MenuModelState {
  std::unique_ptr<MenuModel> model;
  std::unique_ptr<StringTables> menu_strings;
};

MenuModelState& model_state() {
  static MenuModelState s;
  return s;
}

const std::string& empty_key() {
  static const std::string empty;
  return empty;
}

// ---- The data-file reader ----

struct MenuDataParse {
  XML_Parser parser = nullptr;
  char key[kMenuKeyMaxLength + 1] = {};
  bool ctrl = false, shift = false, alt = false, cmd = false;
  bool platform_ok = true, enable_key_ok = true, customizable = true, read_only = false,
       indented = false;
  char key_text[22] = {};
  int32_t key_text_length = 0;
  bool collecting_key_text = false;
  // The first piece of a "key" element's text replaces the text before it;
  // later pieces (Expat splits a text at entity references and at chunk
  // ends) are appended.
  bool key_text_started = false;
  CommandBar* bar = nullptr;  // owned here until its element ends
  ItemData* item = nullptr;
  std::unique_ptr<CommandBar> bar_owner;
  std::unique_ptr<ItemData> item_owner;
};

bool is_true(const char* value) {
  return std::strcmp(value, "true") == 0;
}

void set_key(MenuDataParse& p, const char* value) {
  const size_t n = std::min(std::strlen(value), kMenuKeyMaxLength);
  std::memcpy(p.key, value, n);
  p.key[n] = '\0';
}

uint32_t key_sequence_code(const MenuDataParse& p) {
  uint32_t code = 0;
  if (p.key_text_length > 1)
    code = key_name_code(std::string_view(p.key_text, size_t(p.key_text_length)));
  else if (p.key_text_length == 1)
    code = uint8_t(p.key_text[0]) & 0x7F;
  if (p.shift) code |= kShortcutShiftBit;
  if (p.alt) code |= kShortcutOptionBit;
  if (p.cmd) code |= kShortcutCommandBit;
  if (p.ctrl) code |= kShortcutControlBit;
  return code;
}

enum class MenuElement : uint8_t {
  kOther,
  kTable,
  kItemData,
  kCommandBarData,
  kItem,
  kKeySequence,
  kKey
};

// True when `name` is `word`. A compare of a known length is a load or two,
// where a call of strcmp per candidate cost more than the handlers' own
// work; the length goes first, so no byte past the name is read.
template <size_t N>
bool is_name(const char* name, size_t length, const char (&word)[N]) {
  return length == N - 1 && std::memcmp(name, word, N - 1) == 0;
}

MenuElement menu_element(const char* name) {
  const size_t n = std::strlen(name);
  if (is_name(name, n, "item")) return MenuElement::kItem;
  if (is_name(name, n, "key")) return MenuElement::kKey;
  if (is_name(name, n, "keySequence")) return MenuElement::kKeySequence;
  if (is_name(name, n, "itemData")) return MenuElement::kItemData;
  if (is_name(name, n, "commandBarData")) return MenuElement::kCommandBarData;
  if (is_name(name, n, "table")) return MenuElement::kTable;
  return MenuElement::kOther;
}

void XMLCALL on_menu_data_start(void* user, const XML_Char* name, const XML_Char** attrs) {
  auto& p = *static_cast<MenuDataParse*>(user);
  switch (menu_element(name)) {
    case MenuElement::kTable:
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2)
        if (is_name(a[0], std::strlen(a[0]), "tableID")) add_shortcut_table(a[1]);
      break;
    case MenuElement::kItemData:
      p.key[0] = '\0';
      p.item_owner = std::make_unique<ItemData>();
      p.item = p.item_owner.get();
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2) {
        const size_t n = std::strlen(a[0]);
        if (is_name(a[0], n, "guid"))
          p.item->guid = a[1];
        else if (is_name(a[0], n, "flyoutBarRef"))
          p.item->flyoutBarRef = a[1];
      }
      break;
    case MenuElement::kCommandBarData:
      p.key[0] = '\0';
      p.bar_owner = std::make_unique<CommandBar>();
      p.bar = p.bar_owner.get();
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2)
        if (is_name(a[0], std::strlen(a[0]), "guid")) p.bar->guid = a[1];
      break;
    case MenuElement::kItem:
      p.platform_ok = p.enable_key_ok = p.customizable = true;
      p.read_only = p.indented = false;
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2) {
        const size_t n = std::strlen(a[0]);
        if (is_name(a[0], n, "guidRef")) {
          set_key(p, a[1]);
        } else if (is_name(a[0], n, "os")) {
          p.platform_ok = bw::platform::matches_platform_key(a[1]);
        } else if (is_name(a[0], n, "enable-key")) {
          // A named user default that is not true leaves the item out.
          if (a[1][0] != '\0') p.enable_key_ok = bw::platform::GetUserDefaultBool(a[1]);
        } else if (is_name(a[0], n, "customizable")) {
          p.customizable = is_true(a[1]);
        } else if (is_name(a[0], n, "readonly")) {
          p.read_only = is_true(a[1]);
        } else if (is_name(a[0], n, "indent")) {
          p.indented = is_true(a[1]);
        }
      }
      break;
    case MenuElement::kKeySequence:
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2)
        if (is_name(a[0], std::strlen(a[0]), "itemRef")) set_key(p, a[1]);
      break;
    case MenuElement::kKey:
      p.ctrl = p.shift = p.alt = p.cmd = false;
      for (const XML_Char** a = attrs; a[0] != nullptr; a += 2) {
        const size_t n = std::strlen(a[0]);
        if (is_name(a[0], n, "cmd"))
          p.cmd = is_true(a[1]);
        else if (is_name(a[0], n, "shift"))
          p.shift = is_true(a[1]);
        else if (is_name(a[0], n, "alt"))
          p.alt = is_true(a[1]);
        else if (is_name(a[0], n, "ctrl"))
          p.ctrl = is_true(a[1]);
      }
      p.collecting_key_text = true;
      p.key_text_started = false;
      break;
    case MenuElement::kOther:
      break;
  }
}

void XMLCALL on_menu_data_end(void* user, const XML_Char* name) {
  auto& p = *static_cast<MenuDataParse*>(user);
  switch (menu_element(name)) {
    case MenuElement::kItemData:
      add_item_data(std::move(p.item_owner));
      p.item = nullptr;
      break;
    case MenuElement::kCommandBarData:
      add_command_bar(std::move(p.bar_owner));
      p.bar = nullptr;
      break;
    case MenuElement::kItem:
      if (p.bar != nullptr && p.platform_ok && p.enable_key_ok) {
        const std::string& key = p.bar->items.emplace_back(p.key);
        if (!p.customizable) p.bar->not_customizable.insert(key);
        if (p.read_only) p.bar->read_only.insert(key);
        if (p.indented) p.bar->indented.insert(key);
      }
      break;
    case MenuElement::kKeySequence:
      if (GetMenuModel().current_table != nullptr) register_shortcut(key_sequence_code(p), p.key);
      break;
    case MenuElement::kKey:
      p.collecting_key_text = false;
      break;
    case MenuElement::kTable:
    case MenuElement::kOther:
      break;
  }
}

void XMLCALL on_menu_data_text(void* user, const XML_Char* text, int length) {
  auto& p = *static_cast<MenuDataParse*>(user);
  if (!p.collecting_key_text) return;
  if (!p.key_text_started) p.key_text_length = 0;
  p.key_text_started = true;
  const int n = std::min(length, int(sizeof(p.key_text) - 1) - p.key_text_length);
  std::memcpy(p.key_text + p.key_text_length, text, size_t(n));
  p.key_text_length += n;
  p.key_text[p.key_text_length] = '\0';
}

// The key text of the last "key" element carries over to the next one
// without text, across elements and files of one parse only.
XML_Parser new_menu_data_parser(MenuDataParse& p) {
  p.parser = XML_ParserCreate(nullptr);
  if (p.parser == nullptr) return nullptr;
  XML_SetUserData(p.parser, &p);
  XML_SetElementHandler(p.parser, &on_menu_data_start, &on_menu_data_end);
  XML_SetCharacterDataHandler(p.parser, &on_menu_data_text);
  return p.parser;
}

constexpr size_t kChunk = 8192;

bool parse_chunks(std::string_view xml) {
  MenuDataParse p;
  if (new_menu_data_parser(p) == nullptr) return false;
  bool ok = true;
  size_t done = 0;
  do {
    const size_t n = std::min(kChunk, xml.size() - done);
    const bool final = done + n == xml.size();
    if (XML_Parse(p.parser, xml.data() + done, int(n), final) != XML_STATUS_OK) {
      ok = false;
      break;
    }
    done += n;
  } while (done < xml.size());
  XML_ParserFree(p.parser);
  return ok;
}

// Reads `fd` to its end straight into the parser's own buffer, which
// XML_Parse would copy a text of ours into. A chunk is parsed once it is
// full or the file has ended, so a file of up to a chunk is read whole
// before any of it is parsed: a read error then leaves the model as it was.
bool parse_file_chunks(int fd) {
  MenuDataParse p;
  if (new_menu_data_parser(p) == nullptr) return false;
  bool ok = true;
  int64_t offset = 0;
  for (bool end = false; ok && !end;) {
    auto* buffer = static_cast<char*>(XML_GetBuffer(p.parser, int(kChunk)));
    size_t filled = 0;
    ok = buffer != nullptr && bw::platform::ReadFullyAt(fd, buffer, kChunk, offset, &filled);
    end = filled < kChunk;
    offset += int64_t(filled);
    if (ok && XML_ParseBuffer(p.parser, int(filled), end) != XML_STATUS_OK) ok = false;
  }
  XML_ParserFree(p.parser);
  return ok;
}

}  // namespace

MenuModel& GetMenuModel() {
  auto& s = model_state();
  if (!s.model) {
    s.model = std::make_unique<MenuModel>();
  }
  return *s.model;
}

void delete_menu_model() {
  model_state().model.reset();
}

bool parse_menu_data_text(std::string_view xml) {
  GetMenuModel();
  return parse_chunks(xml);
}

bool parse_menu_data_at(const TVXStringUTF8& path) {
  const int fd = ::open(path.UTF8CString(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  GetMenuModel();
  const bool ok = parse_file_chunks(fd);
  ::close(fd);
  return ok;
}

bool parse_menu_data_file(const char* name) {
  TVXStringUTF8 file_name;
  file_name.AssignUTF8(name);
  TVXStringUTF8 path;
  return FindBundleResourcePath(file_name, path) && parse_menu_data_at(path);
}

bool LoadMenuData() {
  GetMenuModel();
  bool items = false;
  if (IsFeatureEnabled("Hashing")) {
    TVXStringUTF8 name;
    name.AssignUTF8("ItemData.xml");
    TVXStringUTF8 path;
    if (!FindBundleResourcePath(name, path) || !file_digest_matches(name, path)) {
      ShowAlertText(Quarn::Brushwerk::Utility::GetTableString(GetStringTables(),
                                                              "Error Messages|Hashing Mismatch"),
                    TVXStringUTF8());
      return false;
    }
    // The file checked is the one read: finding it again would only stat
    // the same paths a second time.
    items = parse_menu_data_at(path);
  } else {
    items = parse_menu_data_file("ItemData.xml");
  }
  const bool bars = parse_menu_data_file("CommandBars.xml");
  const bool shortcuts = parse_menu_data_file("ShortcutKeyTable.xml");
  return items && bars && shortcuts;
}

bool reload_menu_data() {
  delete_menu_model();
  return LoadMenuData();
}

const ItemData* find_item_data(std::string_view key) {
  for (const auto& item : GetMenuModel().item_data)
    if (item->guid == key) return item.get();
  return nullptr;
}

const CommandBar* find_command_bar(std::string_view name) {
  for (const auto& bar : GetMenuModel().command_bars)
    if (bar->guid == name) return bar.get();
  return nullptr;
}

void add_item_data(std::unique_ptr<ItemData> item) {
  if (item) GetMenuModel().item_data.push_back(std::move(item));
}

void add_command_bar(std::unique_ptr<CommandBar> bar) {
  if (bar) GetMenuModel().command_bars.push_back(std::move(bar));
}

void add_shortcut_table(const std::string& name) {
  MenuModel& m = GetMenuModel();
  auto table = std::make_unique<ShortcutTable>();
  m.current_table = table.get();
  m.tables.insert_or_assign(name, std::move(table));
}

bool select_shortcut_table(std::string_view name) {
  MenuModel& m = GetMenuModel();
  const auto it = m.tables.find(std::string(name));
  m.current_table = it != m.tables.end() ? it->second.get() : nullptr;
  return m.current_table != nullptr;
}

void register_shortcut(uint32_t code, const char* key) {
  ShortcutTable* t = GetMenuModel().current_table;
  if (t != nullptr && key != nullptr) t->try_emplace(code, key);
}

void assign_shortcut(uint32_t code, const std::string& key) {
  ShortcutTable* t = GetMenuModel().current_table;
  if (t != nullptr) t->insert_or_assign(code, key);
}

void remove_shortcut(uint32_t code) {
  ShortcutTable* t = GetMenuModel().current_table;
  if (t != nullptr) t->erase(code);
}

uint32_t get_shortcut_for_key(std::string_view key) {
  const ShortcutTable* t = GetMenuModel().current_table;
  if (t == nullptr) return 0;
  for (const auto& [code, k] : *t)
    if (k == key) return code;
  return 0;
}

const std::string& get_key_for_shortcut(uint32_t code) {
  const ShortcutTable* t = GetMenuModel().current_table;
  if (t == nullptr) return empty_key();
  const auto it = t->find(code);
  return it != t->end() ? it->second : empty_key();
}

uint16_t shortcut_code_for_key(std::string_view key) {
  const uint32_t code = get_shortcut_for_key(key);
  const auto character = uint8_t(code & 0xFF);
  if (code == 0 || character == 0) return 0;
  const bool special = ((code >> 8) & 0xFF) != 0;
  return uint16_t(kShortcutHasKey | (special ? kShortcutKeyAsIs : 0) | character);
}

uint16_t key_name_code(std::string_view name) {
  // The data files name a key a few times in all: a scan of the two dozen
  // names costs less than building a map of them.
  for (const NamedKey& k : kKeyNames)
    if (name == k.name) return uint16_t(k.virtual_key << 8 | k.character);
  return 0;
}

void set_menu_item_key(bw::platform::MenuRef menu, uint16_t item, uint32_t code) {
  const auto key = uint16_t(code & 0xFFFF);
  if ((key >> 8) == 0) {
    bw::platform::SetItemCmd(menu, item, uint8_t(std::toupper(key & 0xFF)));
    bw::platform::SetMenuItemKeyGlyph(menu, item, 0);
    return;
  }
  for (const KeyGlyph& g : kKeyGlyphs)
    if (g.key == key) {
      bw::platform::SetMenuItemKeyGlyph(menu, item, g.glyph);
      return;
    }
}

void apply_menu_item_shortcut(bw::platform::MenuRef menu, uint16_t item, std::string_view key) {
  const uint32_t code = get_shortcut_for_key(key);
  if (code != 0) {
    uint8_t modifiers = 0;
    if (code & kShortcutShiftBit) modifiers |= bw::platform::kMenuShiftModifier;
    if (code & kShortcutOptionBit) modifiers |= bw::platform::kMenuOptionModifier;
    if (code & kShortcutControlBit) modifiers |= bw::platform::kMenuControlModifier;
    if (!(code & kShortcutCommandBit)) modifiers |= bw::platform::kMenuNoCommandModifier;
    bw::platform::SetMenuItemModifiers(menu, item, modifiers);
  }
  set_menu_item_key(menu, item, code);
}

bool export_shortcut_set(const std::string& path) {
  if (path.empty()) return false;
  // Written whole beside the old set and renamed over it: a failed export
  // leaves the file the user had.
  std::string text;
  if (const ShortcutTable* t = GetMenuModel().current_table)
    for (const auto& [code, key] : *t) text += key + ',' + std::to_string(code) + '\r';
  if (!bw::platform::WriteFileAtomically(path, text.data(), text.size())) return false;
  bw::fileio::set_file_type_creator(path, kShortcutFileType, kShortcutFileCreator);
  return true;
}

bool import_shortcut_text(const std::string& path, Status* status) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  ShortcutTable read;
  std::string line;
  for (int32_t number = 1; std::getline(in, line, '\r'); ++number) {
    if (line.size() > 511) line.resize(511);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t comma = line.find(',');
    // Up to 36 characters before the comma, then a decimal number.
    if (comma == std::string::npos || comma == 0 || comma > kMenuKeyMaxLength) continue;
    int64_t value = 0;
    const char* first = line.data() + comma + 1;
    const char* last = line.data() + line.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    if (first < last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end == first || value < 0 || value > int64_t{UINT32_MAX}) continue;
    if (line.find('\0') < comma) {
      if (status != nullptr) {
        *status = Status::alert(kMessageDamaged, kVXErrBadPosition, path);
        status->line = number;
      }
      return false;
    }
    read.emplace(uint32_t(value), line.substr(0, comma));
  }
  // A file of which no line is a shortcut would leave the user with none.
  if (read.empty()) {
    if (status != nullptr) *status = Status::alert(kMessageDamaged, kVXErrBadPosition, path);
    return false;
  }
  if (ShortcutTable* t = GetMenuModel().current_table) *t = std::move(read);
  return true;
}

StringTables& GetMenuStrings() {
  auto& s = model_state();
  if (!s.menu_strings) {
    s.menu_strings = std::make_unique<StringTables>();
    s.menu_strings->LoadFile("MenuStrings.xml", false, true);
  }
  return *s.menu_strings;
}

bool get_menu_text(const std::string& key, std::wstring& out) {
  const StringTables& strings = GetMenuStrings();
  const size_t bar = key.find('|');
  // Menu keys are ASCII.
  if (bar == std::string::npos) {
    out.assign(key.begin(), key.end());
    return false;
  }
  const std::wstring group(key.begin(), key.begin() + std::ptrdiff_t(bar));
  const std::wstring item(key.begin() + std::ptrdiff_t(bar) + 1, key.end());
  const StringTableEntry* entry = strings.Find(group, item);
  if (entry == nullptr) {
    out = StringTables::Placeholder(item);
    return false;
  }
  out = entry->text;
  // A text that only repeats the key, compared without widening the key.
  const bool is_key = std::equal(out.begin(), out.end(), key.begin(), key.end(),
                                 [](wchar_t w, char c) { return w == wchar_t(c); });
  return !out.empty() && !is_key;
}

void reset_menu_model_for_tests() {
  model_state() = MenuModelState{};
}

}  // namespace Quarn::Brushwerk::Menus
