#include "app/menus/CommandTable.h"

#include <utility>
#include <vector>

#include "app/menus/CommandIds.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct ShortcutTable {
  std::string name;
  std::map<std::string, uint16_t> codes;
};

struct CommandTableState {
  std::map<std::string, CommandRecord, std::less<>> records;
  std::vector<ShortcutTable> shortcut_tables;
  const ShortcutTable* current_table = nullptr;
  MenuFlags flags;
  CommandCapture capture = nullptr;
  uint32_t last_number = 0;
};

CommandTableState& table_state() {
  static CommandTableState s;
  return s;
}

const CommandRecord* record_for_id(int32_t command) {
  for (const auto& [key, record] : table_state().records)
    if (record.command == command) return &record;
  return nullptr;
}

}  // namespace

void register_command_record(CommandRecord record) {
  auto& records = table_state().records;
  const auto old = records.find(record.key);
  record.number = old != records.end() ? old->second.number : ++table_state().last_number;
  std::string key = record.key;
  table_state().records.insert_or_assign(std::move(key), std::move(record));
}

const CommandRecord* find_command_record(std::string_view key) {
  const auto& records = table_state().records;
  const auto it = records.find(key);
  return it != records.end() ? &it->second : nullptr;
}

const CommandRecord* find_command_record_by_number(uint32_t number) {
  if (number == 0) return nullptr;
  for (const auto& [key, record] : table_state().records)
    if (record.number == number) return &record;
  return nullptr;
}

bool tag_menu_item_with_command(bw::platform::Menu* menu, uint16_t item, std::string_view key) {
  const CommandRecord* r = find_command_record(key);
  if (r == nullptr) return false;
  const uint8_t bytes[4] = {uint8_t(r->number >> 24), uint8_t(r->number >> 16),
                            uint8_t(r->number >> 8), uint8_t(r->number)};
  return bw::platform::SetMenuItemProperty(menu, item, kCommandPropertyCreator, kCommandPropertyTag,
                                           bytes) == bw::platform::kMenuNoErr;
}

std::string command_key_for_id(int32_t command) {
  const CommandRecord* r = command >= 0 ? record_for_id(command) : nullptr;
  return r != nullptr ? r->key : std::string();
}

bool execute_command_by_name(std::string_view name, palette_obj* object, int32_t menu_selection,
                             int16_t value) {
  const int32_t command = command_name_to_id(name);
  const CommandRecord* record = command != kNoCommand ? record_for_id(command) : nullptr;
  if (record == nullptr || !record->handler) record = find_command_record(name);
  if (record == nullptr || !record->handler) return false;
  record->handler(CommandCall{name, record->command, object, menu_selection, value});
  return true;
}

bool run_command_enabler(CommandEnableRecord& record) {
  const CommandRecord* r = find_command_record(record.key);
  if (r == nullptr) return false;
  if (r->enabler) r->enabler(record);
  if (record.menu_id != 0 && record.item != 0) {
    bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id);
    if (record.enable)
      bw::platform::EnableMenuItem(menu, uint16_t(record.item));
    else
      bw::platform::DisableMenuItem(menu, uint16_t(record.item));
  }
  return true;
}

bool IsCommandKeyEnabled(std::string_view key) {
  // The enabler answers on a scratch record that names no menu item, so no
  // menu changes.
  CommandEnableRecord scratch;
  scratch.key = std::string(key);
  return run_command_enabler(scratch) && scratch.enable;
}

void add_shortcut_table(std::string name, std::map<std::string, uint16_t> codes) {
  auto& s = table_state();
  const std::string current = s.current_table != nullptr ? s.current_table->name : "";
  s.shortcut_tables.push_back({std::move(name), std::move(codes)});
  // The vector may have moved: find the current table again.
  s.current_table = nullptr;
  if (!current.empty()) select_shortcut_table(current);
}

bool select_shortcut_table(std::string_view name) {
  auto& s = table_state();
  s.current_table = nullptr;
  for (const ShortcutTable& t : s.shortcut_tables)
    if (t.name == name) s.current_table = &t;
  return s.current_table != nullptr;
}

uint16_t shortcut_code_for_key(std::string_view key) {
  const ShortcutTable* t = table_state().current_table;
  if (t == nullptr) return 0;
  const auto it = t->codes.find(std::string(key));
  return it != t->codes.end() ? it->second : 0;
}

MenuFlags& menu_flags() {
  return table_state().flags;
}

void set_command_capture(CommandCapture capture) {
  table_state().capture = capture;
}
CommandCapture command_capture() {
  return table_state().capture;
}

void reset_command_table_for_tests() {
  table_state() = CommandTableState{};
}

}  // namespace Quarn::Brushwerk::Menus
