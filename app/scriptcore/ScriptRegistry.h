// The script command registry: which handler serves each record type, each
// parameter index and each text command name, filled once at start-up by
// InitScriptEngine and never changed afterwards.
//
// A handler serves one or more recordable operations:
//   op 0 registers it (the registration operations below);
//   op 1 parses a text line into records on the given stream (context is a
//        ScriptLineContext);
//   op 2 prints the record whose header was read (context, when given, is a
//        std::vector<std::string> receiving the lines);
//   op 3 plays it; op 4 describes its fields.
// At ops 2 to 4 the handler reads exactly its payload from the stream.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"

enum ScriptHandlerOp : int16_t {
  kScriptRegister = 0,
  kScriptParse = 1,
  kScriptPrint = 2,
  kScriptPlay = 3,
  kScriptDescribe = 4,
};

using ScriptHandler = bool (*)(int16_t op, record_stream* stream,
                               bw::scriptcore::ScriptRecordHeader* header, void* context,
                               int16_t variant);

// The parse error of a command whose operation is not in this build (as for
// a name that is not registered).
inline constexpr int16_t kScriptCommandUnavailable = 2;

// Parameter table word.
enum : uint16_t { kParameter32 = 0x0001, kParameterReserved = 0x4000 };

inline constexpr int32_t kMaxScriptCommandNames = 500;

struct RecordTypeEntry {
  ScriptHandler handler = nullptr;
  uint16_t play_options = 0;
  uint16_t flags = 0;
};
struct ParameterEntry {
  ScriptHandler handler = nullptr;
  uint16_t word = 0;
};
struct CommandNameEntry {
  ScriptHandler handler = nullptr;
  int32_t name_offset = 0;
  int16_t variant = 0;
};

// Registration; each failure shows its alert (ScriptAlerts.h) and leaves the
// tables unchanged.
bool register_script_command(const char* name, ScriptHandler handler);
bool register_script_command_variant(const char* name, ScriptHandler handler, bool variant);
bool register_session_record_type(int16_t type, ScriptHandler handler, uint16_t flags);
bool register_parameter_command(int16_t index, ScriptHandler handler, bool is_32bit);
bool set_record_type_options(int16_t type, uint16_t options);

// Builds the registry: the reserved types and parameters, then every
// registered command declaration (app/scriptcore/ScriptCommands.h) in order.
// False when the tables cannot be had. The wiring root calls it once every
// area has registered its commands.
bool InitScriptEngine();
bool script_engine_ready();

// Lookups (null or an empty entry when out of range or not found). Name
// lookup is exact and finds the first registration of a name.
const RecordTypeEntry* record_type_entry(int16_t type);
const ParameterEntry* parameter_entry(int16_t index);
const CommandNameEntry* find_command_by_name(const char* name);
int32_t script_command_name_count();
const CommandNameEntry* script_command_name_entry(int32_t index);
const char* script_command_name(int32_t index);

// The handler of a stored record: the parameter table for types 5 and 6
// (low byte of the flags), else the record-type table.
ScriptHandler handler_for_record(const bw::scriptcore::ScriptRecordHeader& header);

void reset_script_registry_for_tests();
// Tests: the tables with only the reserved types and parameters, so that a
// test registers its own handlers.
bool init_empty_script_registry_for_tests();
