#include "app/menus/CommandTable.h"

#include <utility>
#include <vector>

#include "app/menus/CommandIds.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct CommandTableState {
  std::map<std::string, CommandRecord, std::less<>> records;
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
