#include "app/menus/CommandTable.h"

#include <iterator>
#include <utility>
#include <vector>

#include "app/menus/CommandIds.h"
#include "app/services/Alerts.h"
#include "platform/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct TableEntry {
  const char* key;
  int32_t command;
  int8_t enabler_class;
  uint16_t handler_slot;
};

constexpr TableEntry kTable[] = {
#include "app/menus/CommandTableData.inc"
};
static_assert(std::size(kTable) == kCommandTableSize);

void log_unavailable(const CommandCall& call) {
  const std::string line = "command not available: " + std::string(call.name);
  ::log_alert_text(line.c_str());
}

struct CommandTableState {
  // The map's nodes stay put, so `order` and `slots` point into it.
  std::map<std::string, CommandRecord, std::less<>> records;
  std::vector<const CommandRecord*> order;
  std::vector<std::vector<CommandRecord*>> slots;
  MenuFlags flags;
  CommandCapture capture = nullptr;

  CommandTableState() {
    slots.resize(kCommandTableSize);
    for (const TableEntry& e : kTable) {
      CommandRecord r;
      r.key = e.key;
      r.command = e.command;
      r.handler = &log_unavailable;
      r.enabler = [](CommandEnableRecord&) {};
      r.number = uint32_t(order.size() + 1);
      r.enabler_class = e.enabler_class;
      r.handler_slot = e.handler_slot;
      auto [it, added] = records.emplace(r.key, std::move(r));
      if (!added) continue;
      order.push_back(&it->second);
      slots[e.handler_slot].push_back(&it->second);
    }
  }
};

CommandTableState& table_state() {
  static CommandTableState s;
  return s;
}

const CommandRecord* record_for_id(int32_t command) {
  if (command == kNoCommandId) return nullptr;
  for (const CommandRecord* record : table_state().order)
    if (record->command == command) return record;
  return nullptr;
}

}  // namespace

std::span<const CommandRecord* const> command_records() {
  return table_state().order;
}

void register_command_record(CommandRecord record) {
  CommandTableState& state = table_state();
  const auto old = state.records.find(record.key);
  if (old == state.records.end()) {
    record.number = uint32_t(state.order.size() + 1);
    record.enabler_class = kDefaultEnabler;
    record.handler_slot = kNoHandlerSlot;
    record.available = bool(record.handler);
    if (!record.handler) record.handler = &log_unavailable;
    if (!record.enabler) record.enabler = [](CommandEnableRecord&) {};
    std::string key = record.key;
    const auto it = state.records.emplace(std::move(key), std::move(record)).first;
    state.order.push_back(&it->second);
    return;
  }
  CommandRecord& r = old->second;
  if (record.enabler) r.enabler = std::move(record.enabler);
  if (!record.handler) return;
  if (r.handler_slot == kNoHandlerSlot) {
    r.handler = std::move(record.handler);
    r.available = true;
    return;
  }
  for (CommandRecord* shared : state.slots[r.handler_slot]) {
    shared->handler = record.handler;
    shared->available = true;
  }
}

const CommandRecord* find_command_record(std::string_view key) {
  const auto& records = table_state().records;
  const auto it = records.find(key);
  return it != records.end() ? &it->second : nullptr;
}

const CommandRecord* find_command_record_by_number(uint32_t number) {
  const auto& order = table_state().order;
  return number >= 1 && number <= order.size() ? order[number - 1] : nullptr;
}

const CommandRecord* find_command_record_by_id(int32_t command) {
  return command >= 0 ? record_for_id(command) : nullptr;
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
  if (record == nullptr || !record->available) {
    if (const CommandRecord* by_key = find_command_record(name)) record = by_key;
  }
  if (record == nullptr) return false;
  record->handler(CommandCall{name, record->command, object, menu_selection, value});
  return record->available;
}

bool run_command_enabler(CommandEnableRecord& record) {
  const CommandRecord* r = find_command_record(record.key);
  if (r == nullptr) return false;
  r->enabler(record);
  // The modal lock disables every item, whatever its enabler said.
  if (table_state().flags.menus_disabled) record.enable = false;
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
