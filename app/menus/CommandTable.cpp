#include "app/menus/CommandTable.h"

#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/menus/CommandIds.h"
#include "app/menus/MenuModel.h"
#include "app/menus/StaticKeyIndex.h"
#include "app/services/Alerts.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct TableEntry {
  std::string_view key;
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

constexpr std::string_view table_key(size_t row) {
  return kTable[row].key;
}

constexpr auto kTableIndex = make_static_key_index<2048>(std::size(kTable), &table_key);
static_assert(kTableIndex.duplicates == 0);

// The rows of each handler slot in table order, as a chain: the first row
// of a slot, and for each row the next one of its slot.
constexpr uint16_t kNoRow = 0xFFFF;
struct SlotChains {
  std::array<uint16_t, kCommandTableSize> first{};
  std::array<uint16_t, kCommandTableSize> next{};
};

constexpr SlotChains make_slot_chains() {
  SlotChains c;
  c.first.fill(kNoRow);
  c.next.fill(kNoRow);
  std::array<uint16_t, kCommandTableSize> last{};
  for (size_t row = 0; row < kCommandTableSize; ++row) {
    const uint16_t slot = kTable[row].handler_slot;
    if (slot == kNoHandlerSlot) continue;
    if (c.first[slot] == kNoRow)
      c.first[slot] = uint16_t(row);
    else
      c.next[last[slot]] = uint16_t(row);
    last[slot] = uint16_t(row);
  }
  return c;
}

constexpr bool slots_in_range() {
  for (const TableEntry& e : kTable)
    if (e.handler_slot != kNoHandlerSlot && e.handler_slot >= kCommandTableSize) return false;
  return true;
}
static_assert(slots_in_range());
constexpr SlotChains kSlotChains = make_slot_chains();

void ignore_enable(CommandEnableRecord&) {}

struct CommandTableState {
  // The table's records in table order, made once and never moved; the
  // keys registered off the table are kept in `added`, whose nodes stay
  // put. `order` points into both.
  std::vector<CommandRecord> table;
  std::map<std::string, CommandRecord, std::less<>> added;
  std::vector<const CommandRecord*> order;
  MenuFlags flags;
  CommandCapture capture = nullptr;

  CommandTableState() {
    table.resize(kCommandTableSize);
    order.reserve(kCommandTableSize + 64);
    for (size_t row = 0; row < kCommandTableSize; ++row) {
      const TableEntry& e = kTable[row];
      CommandRecord& r = table[row];
      r.key = e.key;
      r.command = e.command;
      r.handler = &log_unavailable;
      r.enabler = &ignore_enable;
      r.number = uint32_t(row + 1);
      r.enabler_class = e.enabler_class;
      r.handler_slot = e.handler_slot;
      order.push_back(&r);
    }
  }

  CommandRecord* find(std::string_view key) {
    const uint16_t row = kTableIndex.find(key, &table_key);
    if (row != kTableIndex.kNoRow) return &table[row];
    const auto it = added.find(key);
    return it != added.end() ? &it->second : nullptr;
  }
};

CommandTableState& table_state() {
  static CommandTableState s;
  return s;
}

// Gives a record the handler and enabler of a registration (a null one
// keeps the record's); a handler goes to every record of the record's
// handler slot.
void fill_record(CommandTableState& state, CommandRecord& r, CommandHandler handler,
                 CommandEnabler enabler) {
  if (enabler) r.enabler = std::move(enabler);
  if (!handler) return;
  if (r.handler_slot == kNoHandlerSlot) {
    r.handler = std::move(handler);
    r.available = true;
    return;
  }
  for (uint16_t row = kSlotChains.first[r.handler_slot]; row != kNoRow;
       row = kSlotChains.next[row]) {
    CommandRecord& shared = state.table[row];
    shared.handler = handler;
    shared.available = true;
  }
}

const CommandRecord* first_record_with_id(int32_t command) {
  for (const CommandRecord* record : table_state().order)
    if (record->command == command) return record;
  return nullptr;
}

const CommandRecord* record_for_id(int32_t command) {
  return command != kNoCommandId ? first_record_with_id(command) : nullptr;
}

}  // namespace

std::span<const CommandRecord* const> command_records() {
  return table_state().order;
}

void register_command_record(CommandRecord record) {
  CommandTableState& state = table_state();
  if (CommandRecord* old = state.find(record.key)) {
    fill_record(state, *old, std::move(record.handler), std::move(record.enabler));
    return;
  }
  record.number = uint32_t(state.order.size() + 1);
  record.enabler_class = kDefaultEnabler;
  record.handler_slot = kNoHandlerSlot;
  record.available = bool(record.handler);
  if (!record.handler) record.handler = &log_unavailable;
  if (!record.enabler) record.enabler = &ignore_enable;
  std::string key(record.key);
  const auto it = state.added.emplace(std::move(key), std::move(record)).first;
  it->second.key = it->first;
  state.order.push_back(&it->second);
}

void register_command(std::string_view key, int32_t command, CommandHandler handler,
                      CommandEnabler enabler) {
  // A key of the table (or one registered before) takes its handler and
  // enabler without a record being made for it.
  CommandTableState& state = table_state();
  if (CommandRecord* old = state.find(key)) {
    fill_record(state, *old, std::move(handler), std::move(enabler));
    return;
  }
  CommandRecord r;
  r.key = key;
  r.command = command;
  r.handler = std::move(handler);
  r.enabler = std::move(enabler);
  register_command_record(std::move(r));
}

void register_command(std::string_view key, CommandHandler handler, CommandEnabler enabler) {
  register_command(key, -1, std::move(handler), std::move(enabler));
}

const CommandRecord* find_command_record(std::string_view key) {
  return table_state().find(key);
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
  return bw::platform::SetMenuItemCommandNumber(menu, item, r->number) == bw::platform::kMenuNoErr;
}

std::string command_key_for_id(int32_t command) {
  const CommandRecord* r = command >= 0 ? record_for_id(command) : nullptr;
  return r != nullptr ? std::string(r->key) : std::string();
}

namespace {

// The tool is asked about the record's command and suspended around the
// handler; a tool that refuses keeps the command from running.
bool run_under_tool_suspension(const CommandRecord& record, const CommandCall& call) {
  ToolSuspendScope suspend;
  if (!suspend.suspend_for_command(record.command)) return false;
  record.handler(call);
  return record.available;
}

CommandCall call_for(const CommandRecord& record, std::string_view name, palette_obj* object,
                     int32_t menu_selection, int16_t value) {
  return CommandCall{name, record.command, object, menu_selection, value};
}

// A call handed on keeps what its first call said of its choice and key.
CommandCall call_for(const CommandRecord& record, const CommandCall& origin) {
  CommandCall call = origin;
  call.name = record.key;
  call.command = record.command;
  return call;
}

bool run_enabled(const CommandRecord& record, const CommandCall& call) {
  if (!table_state().flags.command_pick_mode && !is_command_enabled_by_handler(record))
    return false;
  return run_under_tool_suspension(record, call);
}

}  // namespace

bool run_command_record_for_name(std::string_view name, int32_t command, palette_obj* object,
                                 int32_t menu_selection, int16_t value) {
  const CommandRecord* record = command != kNoCommand ? record_for_id(command) : nullptr;
  if (record != nullptr && record->available)
    return run_under_tool_suspension(*record,
                                     call_for(*record, name, object, menu_selection, value));
  // A name that is no command's (or names one nobody owns yet) is taken as
  // a menu key, which passes the enabling test first.
  if (find_command_record(name) != nullptr)
    return ExecuteCommandByKey(name, menu_selection, value, object);
  if (record == nullptr) return false;
  record->handler(call_for(*record, name, object, menu_selection, value));
  return false;
}

bool ExecuteCommandByKey(std::string_view key, int32_t menu_selection, int16_t value,
                         palette_obj* object) {
  const CommandRecord* record = find_command_record(key);
  if (record == nullptr) return false;
  return run_enabled(*record, call_for(*record, record->key, object, menu_selection, value));
}

bool ExecuteCommandByKey(std::string_view key, const CommandCall& origin) {
  const CommandRecord* record = find_command_record(key);
  return record != nullptr && run_enabled(*record, call_for(*record, origin));
}

bool RunCommandById(int32_t command, int32_t menu_selection, int16_t value, palette_obj* object) {
  const CommandRecord* record = find_command_record_by_id(command);
  if (record == nullptr) return false;
  return run_under_tool_suspension(*record,
                                   call_for(*record, record->key, object, menu_selection, value));
}

bw::platform::Menu* scratch_menu() {
  using namespace bw::platform;
  // Looked up by id each time: the menu manager's reset may have freed it.
  if (MenuRef menu = FindMenu(kScratchMenuId)) {
    InsertMenu(menu, kInsertHierarchicalMenu);
    return menu;
  }
  MenuRef menu = NewMenu(kScratchMenuId, " ");
  AppendMenuItemText(menu, " ");
  InsertMenu(menu, kInsertHierarchicalMenu);
  return menu;
}

void UpdateMenuItemState(CommandEnableRecord& record) {
  if (table_state().flags.menus_disabled && !record.usable_under_lock) record.enable = false;
  if (record.valid == 0 || record.item <= 0) return;
  bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id);
  if (menu == nullptr) return;
  apply_menu_item_shortcut(menu, uint16_t(record.item), record.key);
  if (record.enable)
    bw::platform::EnableMenuItem(menu, uint16_t(record.item));
  else
    bw::platform::DisableMenuItem(menu, uint16_t(record.item));
}

bool run_command_enabler(CommandEnableRecord& record) {
  const CommandRecord* r = find_command_record(record.key);
  if (r == nullptr) return false;
  r->enabler(record);
  UpdateMenuItemState(record);
  return true;
}

bool is_command_enabled_by_handler(const CommandRecord& record) {
  bw::platform::MenuRef menu = scratch_menu();
  // A command no menu item shows has no item for its enabler to judge.
  if (!record.enabler || find_item_data(record.key) == nullptr) return true;
  CommandEnableRecord scratch{true, kScratchMenuId, 1, std::string(record.key)};
  record.enabler(scratch);
  UpdateMenuItemState(scratch);
  const bool enabled = bw::platform::IsMenuItemEnabled(menu, 1);
  // The scratch item took the command's shortcut with its state; left
  // there, a typed key would choose this untagged item instead of the
  // command's own.
  bw::platform::SetItemCmd(menu, 1, 0);
  bw::platform::SetMenuItemModifiers(menu, 1, 0);
  return enabled;
}

bool IsCommandKeyEnabled(std::string_view key) {
  const CommandRecord* r = find_command_record(key);
  return r == nullptr || is_command_enabled_by_handler(*r);
}

int32_t get_command_id_for_key(std::string_view key) {
  const CommandRecord* r = find_command_record(key);
  return r != nullptr ? r->command : 0;
}

std::string get_key_for_command_id(int32_t command) {
  const CommandRecord* r = first_record_with_id(command);
  return r != nullptr ? std::string(r->key) : std::string();
}

const CommandHandler* get_do_handler_for_key(std::string_view key) {
  const CommandRecord* r = find_command_record(key);
  return r != nullptr && r->available ? &r->handler : nullptr;
}

const CommandHandler* get_do_handler_for_shortcut(uint32_t code) {
  const std::string& key = get_key_for_shortcut(code);
  return key.empty() ? nullptr : get_do_handler_for_key(key);
}

MenuFlags& menu_flags() {
  return table_state().flags;
}

void draw_menu_bar_if_dirty() {
  MenuFlags& f = table_state().flags;
  if (!f.menu_bar_dirty) return;
  f.menu_bar_dirty = false;
  bw::platform::DrawMenuBar();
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
