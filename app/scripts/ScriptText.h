// The script text form's drivers: a text file imported into records and a
// stored script exported as text, one command per line, with the command-name
// index the import looks names up in, and the readers of parameter-command
// lines. Every command's handler reads and prints its own line (ops 1 and 2
// of ScriptRegistry.h) with the primitives of ScriptTextReaders.h.
//
// Main thread only: one import and one export at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptTextReaders.h"

// --- Parameter-command lines ---
// Each reads the value after the command name and the line's end, and
// writes the parameter record to `stream`.

// Type 6 with a 16-bit value.
bool parse_int16_parameter(record_stream* stream, const char** cursor, int16_t parameter);
// Type 6 with 1 for "checked", 0 for "unchecked" (else kNotAChoice).
bool parse_check_parameter(record_stream* stream, const char** cursor, int16_t parameter);
// The check-state word after blanks: 1 for "checked", 0 for "unchecked";
// kNotAChoice for any other word or none.
bool read_check_word(const char** cursor, int16_t* value);
// Type 5 with the 16.16 value of the unit (a negative percent is
// kNegative).
bool parse_unit_parameter(record_stream* stream, const char** cursor, int16_t parameter,
                          bw::scriptcore::ScriptValueUnit unit);

// --- Command-name index ---

// The 15-bit hash of a name (rotate left by 3 within 16 bits, add each
// signed character).
uint16_t command_name_hash(const char* name);
// Builds the 47-bucket index over the registered names (names that begin
// with "(" are left out; "[n]name" is indexed as "name" with index n).
bool build_command_name_index();
void free_command_name_index();
// The command index of a name, case-sensitive, the first registration
// first. Without a built index the names are searched in order.
bool find_command_by_name(const char* name, int32_t* index);

// --- Import and export ---

struct ScriptImportError {
  int16_t code = 0;  // 0: no error (or cancelled)
  int32_t line = 0;
  std::string parameter2, parameter3;
};
// Reads a text script into records on `destination`; a last line without
// its line end is not read. True when every line was converted; else the error is kept for
// last_script_import_error() and shown as alert 129 (except a cancel). Records already written stay
// on the stream; the caller discards it.
bool import_text_script(record_stream* destination, const std::string& path);
bool import_text_script_bytes(record_stream* destination, const std::vector<uint8_t>& text);
const ScriptImportError& last_script_import_error();
// The line of the last imported text whose records begin at or before byte
// `offset` of the stream it wrote (a played record's position names its
// line); 0 when no line's records do.
int32_t imported_script_line_at(int32_t offset);
// Shows the error of that code with the line number (alert 129 with the
// code and line as its numbers); nothing for code 0.
void report_script_parse_error(int16_t code);

// Prints every record of `source` as text lines into `out`; a final "\n"
// when asked. False when a record could not be printed (export stops
// there, keeping the lines before it).
bool export_script_as_text(record_stream* source, std::string* out, bool final_newline);
// The same into a text file, written whole through a temporary file.
bool export_script_to_file(record_stream* source, const std::string& path, bool final_newline);

inline constexpr int16_t kAlertScriptParseError = 129;

void reset_script_text_for_tests();
