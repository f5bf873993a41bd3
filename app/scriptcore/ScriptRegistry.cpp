#include "app/scriptcore/ScriptRegistry.h"

#include <cstring>
#include <new>

#include "app/scriptcore/ScriptAlerts.h"
#include "app/scriptcore/ScriptCommandTable.h"
#include "app/services/Status.h"

using namespace bw::scriptcore;

namespace {

struct Registry {
  std::vector<RecordTypeEntry> types;
  std::vector<ParameterEntry> parameters;
  std::vector<CommandNameEntry> names;  // capacity kMaxScriptCommandNames
  std::vector<char> pool;
  bool ready = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool alert(int16_t number) {
  report_failure(Status::alert(number));
  return false;
}

bool add_name(const char* name, ScriptHandler handler, int16_t variant) {
  Registry& r = registry();
  if (static_cast<int32_t>(r.names.size()) >= kMaxScriptCommandNames)
    return alert(kAlertScriptNamesFull);
  CommandNameEntry entry;
  entry.handler = handler;
  entry.variant = variant;
  const size_t length = std::strlen(name);
  try {
    entry.name_offset = static_cast<int32_t>(r.pool.size());
    r.pool.insert(r.pool.end(), name, name + length + 1);
  } catch (const std::bad_alloc&) {
    entry.name_offset = 0;
    alert(kAlertScriptOutOfMemory);
  }
  r.names.push_back(entry);
  return true;
}

// The first entry with the name, or null. The first characters are
// compared before strcmp is called: a name is checked against every one
// registered before it, some four hundred at start.
const CommandNameEntry* first_entry_named(const Registry& r, const char* name) {
  const char* pool = r.pool.data();
  const size_t pool_size = r.pool.size();
  for (const CommandNameEntry& e : r.names) {
    const auto offset = static_cast<size_t>(e.name_offset);
    const char* held = offset < pool_size ? pool + offset : "";
    if (held[0] == name[0] && std::strcmp(held, name) == 0) return &e;
  }
  return nullptr;
}

void reserve_type(int16_t type, uint16_t flags) {
  registry().types[static_cast<size_t>(type)] = RecordTypeEntry{nullptr, 0, flags};
}

}  // namespace

bool register_script_command(const char* name, ScriptHandler handler) {
  if (name == nullptr) return false;
  return add_name(name, handler, 0);
}

bool register_script_command_variant(const char* name, ScriptHandler handler, bool variant) {
  if (name == nullptr) return false;
  Registry& r = registry();
  if (static_cast<int32_t>(r.names.size()) >= kMaxScriptCommandNames)
    return alert(kAlertScriptNamesFull);
  if (first_entry_named(r, name) != nullptr) return alert(kAlertScriptNameTaken);
  return add_name(name, handler, variant ? 1 : 0);
}

bool register_session_record_type(int16_t type, ScriptHandler handler, uint16_t flags) {
  Registry& r = registry();
  if (type < 0 || type >= kScriptRecordTypeCount || r.types.empty())
    return alert(kAlertScriptBadRecordType);
  RecordTypeEntry& e = r.types[static_cast<size_t>(type)];
  if (e.handler != nullptr || (e.flags & kRecordReserved) != 0)
    return alert(kAlertScriptRecordTypeTaken);
  e.handler = handler;
  e.flags = flags;
  return true;
}

bool register_parameter_command(int16_t index, ScriptHandler handler, bool is_32bit) {
  Registry& r = registry();
  if (index < 0 || index >= kScriptParameterCount || r.parameters.empty())
    return alert(kAlertScriptBadParameter);
  ParameterEntry& e = r.parameters[static_cast<size_t>(index)];
  if (e.handler != nullptr || e.word != 0) return alert(kAlertScriptParameterTaken);
  e.handler = handler;
  e.word = static_cast<uint16_t>((handler == nullptr ? kParameterReserved : 0) |
                                 (is_32bit ? kParameter32 : 0));
  return true;
}

bool set_record_type_options(int16_t type, uint16_t options) {
  Registry& r = registry();
  if (type < 0 || type >= kScriptRecordTypeCount || r.types.empty())
    return alert(kAlertScriptBadRecordType);
  r.types[static_cast<size_t>(type)].play_options |= options;
  return true;
}

namespace {

// The tables with only the reserved types and parameters.
bool init_registry_tables() {
  Registry& r = registry();
  try {
    r.types.assign(kScriptRecordTypeCount, RecordTypeEntry{});
    r.parameters.assign(kScriptParameterCount, ParameterEntry{});
    r.names.clear();
    r.names.reserve(kMaxScriptCommandNames);
    r.pool.clear();
  } catch (const std::bad_alloc&) {
    return false;
  }
  close_all_record_streams();
  restore_script_recording(false);
  reserve_type(5, kRecordReserved | 0x0001);
  reserve_type(6, kRecordReserved | 0x0001);
  for (int16_t type :
       {64,  82,  83,  84,  85,  131, 137, 138, 147, 151, 152, 155, 180, 181, 182, 186,
        190, 211, 212, 215, 216, 231, 232, 234, 235, 262, 264, 280, 281, 283, 300})
    reserve_type(type, kRecordReserved);
  for (int16_t type = 239; type <= 252; ++type) reserve_type(type, kRecordReserved);
  // 343 is Copy Merged's record, which the Edit commands write and play.
  for (int16_t type = 340; type <= 345; ++type)
    if (type != 343) reserve_type(type, kRecordReserved);
  for (int16_t index : {5, 6, 40}) register_parameter_command(index, nullptr, false);
  return true;
}

}  // namespace

bool InitScriptEngine() {
  if (!init_registry_tables()) return false;
  register_script_command_table();
  registry().ready = true;
  return true;
}

bool init_empty_script_registry_for_tests() {
  return init_registry_tables();
}

bool script_engine_ready() {
  return registry().ready;
}

const RecordTypeEntry* record_type_entry(int16_t type) {
  const Registry& r = registry();
  if (type < 0 || type >= static_cast<int16_t>(r.types.size())) return nullptr;
  return &r.types[static_cast<size_t>(type)];
}

const ParameterEntry* parameter_entry(int16_t index) {
  const Registry& r = registry();
  if (index < 0 || index >= static_cast<int16_t>(r.parameters.size())) return nullptr;
  return &r.parameters[static_cast<size_t>(index)];
}

const CommandNameEntry* find_command_by_name(const char* name) {
  if (name == nullptr) return nullptr;
  return first_entry_named(registry(), name);
}

int32_t script_command_name_count() {
  return static_cast<int32_t>(registry().names.size());
}

const CommandNameEntry* script_command_name_entry(int32_t index) {
  if (index < 0 || index >= script_command_name_count()) return nullptr;
  return &registry().names[static_cast<size_t>(index)];
}

const char* script_command_name(int32_t index) {
  const CommandNameEntry* e = script_command_name_entry(index);
  const Registry& r = registry();
  if (e == nullptr || static_cast<size_t>(e->name_offset) >= r.pool.size()) return "";
  return r.pool.data() + e->name_offset;
}

ScriptHandler handler_for_record(const ScriptRecordHeader& header) {
  if (header.type == 5 || header.type == 6) {
    const ParameterEntry* p = parameter_entry(static_cast<int16_t>(header.flags & 0xFF));
    return p != nullptr ? p->handler : nullptr;
  }
  const RecordTypeEntry* e = record_type_entry(header.type);
  return e != nullptr ? e->handler : nullptr;
}

void reset_script_registry_for_tests() {
  registry() = Registry{};
}
