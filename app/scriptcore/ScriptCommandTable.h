// The script engine's command tables built from the registered command declarations
// (app/scriptcore/ScriptCommands.h) in their order, every command run
// through one handler that reads, prints, plays and describes it by its declaration
// (InitScriptEngine calls this once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"

void register_script_command_table();

// A line (its command name first, `cursor` just after it) to the records it
// makes, appended, as the text import reads it: by the declaration of its
// name, through its own parse entry or its fields. On false `line->error`
// says why (the script engine's "not available" code for a name no
// declaration playable in this build has).
bool parse_script_line(bw::scriptcore::ScriptLineContext* line, int16_t variant,
                       std::vector<uint8_t>* records);
// A stored record (header and payload) to its lines, appended, as the text
// export prints it; a printed text holding line ends ("\n") is one entry.
// False for a record no declaration prints.
bool print_script_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines);

// Forgets what the commands carry from line to line and record to record
// (points read but not yet stored, the stroke being played).
void reset_script_command_state();
// Forgets only what the line readers carry (points read but not yet stored),
// as each import starts.
void reset_script_line_readers();
