// The layer family's script commands: their text lines, their stored
// records (big-endian, written field by field) and their playback.
//
// A stored record is a header {type 16-bit, flags 16-bit, total length
// 32-bit} and its payload. A paired command (two names, one type) keeps 1
// in the flags for its first name and 0 for the second; a parameter command
// is stored as kRecordParameter with its index in the flags and one 16-bit value.
// Each command is a declaration of the script command registry: its fields
// read its line, print and describe its record (app/scriptcore/ScriptFields.h);
// the document registers them (DocumentScriptCommands.cpp) with the player
// below.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"

using LayerScriptError = bw::scriptcore::ScriptTextError;

// Appends a value to a stored record, big-endian.
void append_record_int16(std::vector<uint8_t>* out, int16_t value);
void append_record_int32(std::vector<uint8_t>* out, int32_t value);
// Appends a counted text (length byte, then the bytes; at most 255), padded
// with a zero byte to an even size.
void append_record_counted(std::vector<uint8_t>* out, const std::string& text);

// Layer paths are short texts; a block size above this is refused.
constexpr int32_t kMaxLayerPathBytes = 4096;

struct LayerScriptCommand {
  const char* name;
  const char* second_name;  // null unless paired
  int16_t type;             // 6 for a parameter command
  int16_t parameter;        // the parameter index, or 0
  int16_t requirements;     // 2 document, 6 document and layer, 0x206
};
// The 26 commands in registration order.
const std::vector<LayerScriptCommand>& layer_script_commands();
// Their declarations, in the same order, without entries.
std::span<const bw::scriptcore::ScriptCommandDecl> layer_script_decls();

// Gives the next line of the script (continuation lines of byte blocks);
// false at the end of the script.
using NextScriptLine = std::function<bool(std::string* line)>;

// Operation 1: a text line (the command name first) to a stored record.
// It replaces `record`; on error nothing is written to it.
LayerScriptError parse_layer_script_line(const std::string& line, const NextScriptLine& next,
                                         std::vector<uint8_t>* record);
// Operation 2: a stored record to its text lines, which parse back to the
// same bytes (a quote in a name is written twice). False for a malformed
// record, or one holding values no line can give (out of range, control
// characters or blanks in a name or block): its text would read back
// changed.
bool print_layer_script_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines);

// --- Operation 4: the record's fields described for the script editor ---

// Operation 4: describes each labelled field of a stored record that starts
// at stream position `base_position`. Commands without labelled fields
// describe nothing. False for a malformed record (nothing described).
bool list_layer_script_record(const uint8_t* bytes, size_t size, int32_t base_position);

struct LayerScriptPlayback {
  int32_t version = 0;  // the script's version number, 0 without one
};
// Operation 3: plays a stored record. False for a malformed record or
// when the operation was refused (nothing changes then).
bool play_layer_script_record(const uint8_t* bytes, size_t size, const LayerScriptPlayback& state);

// The records of the layer attributes dialogs, to the script being
// recorded (nothing without one): record 91 (the layer moved down by top
// and right by left, its composite mode, its name) and the liquid-ink
// settings (record 325, two floats).
void record_layer_attributes(int16_t top, int16_t left, int16_t mode, const std::string& name);
void record_liquid_ink_options(float threshold, float amount);
