// The script command table: every recordable command's handler registered
// in a fixed order at start-up (InitScriptEngine calls this once).
#pragma once

void register_script_command_table();

// Forgets what the handlers carry from line to line and record to record
// (points read but not yet stored, the stroke being played).
void reset_script_command_state();
// Forgets only what the line readers carry (points read but not yet stored),
// as each import starts.
void reset_script_line_readers();
