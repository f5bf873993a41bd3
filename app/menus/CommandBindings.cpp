#include "app/menus/CommandBindings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <memory>

#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct BindingState {
  std::array<std::vector<CommandBinding*>, kConditionCount> lists;
  std::vector<std::unique_ptr<CommandBinding>> bindings;
  std::array<CommandMenuRecord, kCommandMenuCount> menus;
};

BindingState& binding_state() {
  static BindingState s;
  return s;
}

bool valid_condition(int16_t c) {
  return c >= 0 && c < kConditionCount;
}

// Drops every binding of the record's items from the lists (and frees
// them), so a rebuilt or reused record starts clean.
void drop_record_bindings(const CommandMenuRecord* record) {
  auto& s = binding_state();
  for (auto& list : s.lists)
    for (CommandBinding*& slot : list)
      if (slot != nullptr && slot->owner == record) slot = nullptr;
  std::erase_if(s.bindings, [record](const auto& b) { return b->owner == record; });
}

// Bindings of the record's items from `from` on move by `delta`.
void renumber_record_bindings(const CommandMenuRecord* record, int16_t from, int16_t delta) {
  for (const auto& b : binding_state().bindings)
    if (b->owner == record && b->item >= from) b->item = int16_t(b->item + delta);
}

// Frees the record's bindings of one item (the item is gone).
void drop_item_bindings(const CommandMenuRecord* record, int16_t item) {
  auto& s = binding_state();
  for (auto& list : s.lists)
    for (CommandBinding*& slot : list)
      if (slot != nullptr && slot->owner == record && slot->item == item) slot = nullptr;
  std::erase_if(s.bindings,
                [record, item](const auto& b) { return b->owner == record && b->item == item; });
}

CommandMenuRecord* first_record_of(int16_t menu_id) {
  for (CommandMenuRecord& r : binding_state().menus)
    if (!r.is_free() && r.menu_id == menu_id) return &r;
  return nullptr;
}

void write_entry(CommandItemEntry& entry, std::string_view name) {
  entry.name = std::string(name.substr(0, kCommandNameLimit));
  entry.value = 0;
}

}  // namespace

std::span<CommandBinding* const> condition_bindings(int16_t condition) {
  if (!valid_condition(condition)) return {};
  return binding_state().lists[size_t(condition)];
}

CommandBinding* new_command_binding(CommandMenuRecord* owner, int16_t item, int16_t check_kind,
                                    int16_t disable_kind, palette_obj* object) {
  auto& bindings = binding_state().bindings;
  bindings.push_back(std::make_unique<CommandBinding>(
      CommandBinding{owner, item, check_kind, disable_kind, object}));
  return bindings.back().get();
}

void add_binding_to_condition(int16_t condition, CommandBinding* binding) {
  if (!valid_condition(condition) || binding == nullptr) return;
  auto& list = binding_state().lists[size_t(condition)];
  if (list.empty()) {
    list.push_back(binding);
    return;
  }
  auto free_slot = std::find(list.begin(), list.end(), nullptr);
  if (free_slot == list.end()) {
    // Doubles the slots; the first new one takes the binding.
    const size_t count = list.size();
    list.resize(count * 2, nullptr);
    free_slot = list.begin() + ptrdiff_t(count);
  }
  *free_slot = binding;
}

void unbind_from_condition(int16_t condition, const CommandMenuRecord* owner, int16_t item,
                           const palette_obj* object) {
  if (!valid_condition(condition)) return;
  for (CommandBinding*& slot : binding_state().lists[size_t(condition)]) {
    if (slot != nullptr && slot->owner == owner && slot->item == item && slot->object == object) {
      slot = nullptr;
      return;
    }
  }
}

void bind_command_by_name(int16_t mode, CommandMenuRecord* owner, int16_t item, palette_obj* object,
                          std::string_view name, int16_t* condition) {
  if (condition != nullptr) *condition = kNoCondition;
  if (name.empty() || name.size() > kCommandNameLimit) return;
  const int32_t command = command_name_to_id(name);
  if (command < 2 || command > kHighestCommandId) return;
  const CommandConditionRow* row = command_condition_row(command);
  if (row == nullptr) return;
  switch (mode) {
    case kBind: {
      // One binding per way of acting, listed under each condition that
      // acts that way.
      struct Way {
        ConditionUse use;
        int16_t check_kind;
        int16_t disable_kind;
      };
      constexpr Way kWays[] = {{ConditionUse::kNeeds, 0, 2},
                               {ConditionUse::kNot, 0, 1},
                               {ConditionUse::kLabel, 0, 0},
                               {ConditionUse::kCheck, 1, 0}};
      for (const Way& way : kWays) {
        CommandBinding* binding = nullptr;
        for (const ConditionRef& ref : row->uses()) {
          if (ref.use != way.use) continue;
          if (binding == nullptr)
            binding = new_command_binding(owner, item, way.check_kind, way.disable_kind, object);
          add_binding_to_condition(ref.condition, binding);
        }
      }
      break;
    }
    case kUnbind:
      for (const ConditionRef& ref : row->uses())
        unbind_from_condition(ref.condition, owner, item, object);
      break;
    case kQueryCondition:
      if (condition != nullptr) *condition = row->query;
      break;
    default:
      break;
  }
}

void bind_command_by_pname(int16_t mode, CommandMenuRecord* owner, int16_t item,
                           palette_obj* object, const unsigned char* name, int16_t* condition) {
  if (name == nullptr) {
    if (condition != nullptr) *condition = kNoCondition;
    return;
  }
  bind_command_by_name(mode, owner, item, object,
                       std::string_view(reinterpret_cast<const char*>(name + 1), name[0]),
                       condition);
}

void init_command_menus() {
  // Every record starts clean, so the bindings of all of them go in one
  // pass over the lists rather than one pass per record.
  auto& s = binding_state();
  const auto of_a_record = [&s](const CommandBinding* b) {
    return std::greater_equal<>()(b->owner, s.menus.data()) &&
           std::less<>()(b->owner, s.menus.data() + s.menus.size());
  };
  for (auto& list : s.lists)
    for (CommandBinding*& slot : list)
      if (slot != nullptr && of_a_record(slot)) slot = nullptr;
  std::erase_if(s.bindings, [&](const auto& b) { return of_a_record(b.get()); });
  for (CommandMenuRecord& r : s.menus) r = CommandMenuRecord{};
}

CommandMenuRecord* register_command_menu(bw::platform::MenuRef menu, int16_t item_count) {
  if (menu == nullptr || item_count < 0) return nullptr;
  CommandMenuRecord* record = first_record_of(bw::platform::GetMenuID(menu));
  if (record != nullptr) {
    drop_record_bindings(record);
  } else {
    auto& menus = binding_state().menus;
    auto it = std::find_if(menus.begin(), menus.end(), [](const auto& r) { return r.is_free(); });
    if (it == menus.end()) return nullptr;
    record = &*it;
  }
  record->menu_id = bw::platform::GetMenuID(menu);
  record->menu = menu;
  record->entries.assign(size_t(item_count) + 1, CommandItemEntry{});
  return record;
}

bool split_command_text(std::string_view text, std::string* display, std::string* command) {
  // The system text encoding is single-byte, so every byte is a character
  // of its own and no bar can sit inside a double-byte character.
  if (text.size() <= 1) return false;
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos) return false;
  if (display != nullptr) *display = std::string(text.substr(0, bar));
  if (command != nullptr) *command = std::string(text.substr(bar + 1));
  return true;
}

void bind_menu_commands(bw::platform::MenuRef menu) {
  using namespace bw::platform;
  const uint16_t count = CountMenuItems(menu);
  if (register_command_menu(menu, int16_t(count)) == nullptr) return;
  const int16_t id = GetMenuID(menu);
  for (uint16_t item = 1; item <= count; ++item) {
    const std::string text = GetMenuItemText(menu, item);
    std::string display, command;
    if (split_command_text(text, &display, &command)) {
      SetMenuItemText(menu, item, display);
      set_menu_item_command(id, int16_t(item), command);
      const std::string key = command_key_for_id(command_name_to_id(command));
      const uint16_t code = key.empty() ? 0 : shortcut_code_for_key(key);
      if (code != 0) {
        const uint8_t low = uint8_t(code & 0xFF);
        if ((code & kShortcutHasKey) && (code & kShortcutKeyAsIs))
          SetItemCmd(menu, item, low);
        else if (code & kShortcutHasKey)
          SetItemCmd(menu, item, uint8_t(std::toupper(low)));
      }
    } else {
      set_menu_item_command(id, int16_t(item), text);
    }
    // A lower-case key equivalent stands for shift-command.
    const uint8_t key = GetItemCmd(menu, item);
    if (key >= 'a' && key <= 'z') {
      SetMenuItemModifiers(menu, item, kMenuShiftModifier);
      SetItemCmd(menu, item, uint8_t(key - 'a' + 'A'));
    }
  }
}

void bind_plugin_menu(bw::platform::MenuRef menu, std::span<const uint32_t> plugin_flags) {
  using namespace bw::platform;
  const uint16_t count = CountMenuItems(menu);
  CommandMenuRecord* record = register_command_menu(menu, int16_t(count));
  if (record == nullptr || count == 0) return;
  for (uint16_t item = 1; item <= count; ++item) {
    EnableMenuItem(menu, item);
    write_entry(record->entries[item], GetMenuItemText(menu, item));
    CommandBinding* excluded = new_command_binding(record, int16_t(item), 0, 1, nullptr);
    CommandBinding* needed = new_command_binding(record, int16_t(item), 0, 2, nullptr);
    const bool needs_target = item <= plugin_flags.size() && (plugin_flags[item - 1] & 1) != 0;
    if (needs_target) {
      add_binding_to_condition(3, needed);
      add_binding_to_condition(27, needed);
      add_binding_to_condition(17, excluded);
    }
    add_binding_to_condition(2, needed);
    add_binding_to_condition(13, excluded);
    add_binding_to_condition(33, excluded);
  }
}

void set_menu_item_command(int16_t menu_id, int16_t item, std::string_view name) {
  CommandMenuRecord* record = first_record_of(menu_id);
  if (record == nullptr || item < 1 || item > record->item_count()) return;
  write_entry(record->entries[size_t(item)], name);
  bind_command_by_name(kBind, record, item, nullptr, record->entries[size_t(item)].name, nullptr);
}

bool append_command_menu_item(int16_t menu_id, int16_t position, std::string_view name) {
  CommandMenuRecord* record = find_command_menu(menu_id);
  if (record == nullptr || record->entries.empty()) return false;
  if (position < 1 || position > record->item_count() + 1) return false;
  // The items from the position on move down one: so do their bindings.
  renumber_record_bindings(record, position, 1);
  CommandItemEntry entry;
  write_entry(entry, name);
  record->entries.insert(record->entries.begin() + position, std::move(entry));
  bind_command_by_name(kBind, record, position, nullptr, record->entries[size_t(position)].name,
                       nullptr);
  return true;
}

void remove_command_menu_item(int16_t menu_id, int16_t position) {
  CommandMenuRecord* record = find_command_menu(menu_id);
  if (record == nullptr || position < 1 || position > record->item_count()) return;
  drop_item_bindings(record, position);
  renumber_record_bindings(record, int16_t(position + 1), -1);
  record->entries.erase(record->entries.begin() + position);
}

CommandMenuRecord* find_command_menu(int16_t menu_id) {
  // Registration reuses a menu id's record, so the first is the only one.
  return first_record_of(menu_id);
}

std::span<CommandMenuRecord> command_menu_records() {
  return binding_state().menus;
}

std::string_view command_menu_item_name(const CommandMenuRecord* record, int16_t item) {
  if (record == nullptr || item < 1 || item > record->item_count()) return {};
  return record->entries[size_t(item)].name;
}

bool run_command_menu_item(const CommandMenuRecord* record, int16_t item, int16_t value,
                           palette_obj* object) {
  if (record == nullptr || item < 1 || item > record->item_count()) return false;
  if (CommandCapture capture = command_capture()) {
    capture(record->menu_id, item);
    return true;
  }
  const int32_t selection = int32_t(uint32_t(uint16_t(record->menu_id)) << 16 | uint16_t(item));
  return execute_command_by_name(record->entries[size_t(item)].name, object, selection, value);
}

void reset_command_bindings_for_tests() {
  binding_state() = BindingState{};
}

}  // namespace Quarn::Brushwerk::Menus
