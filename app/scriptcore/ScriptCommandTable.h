// The script engine's command tables built from the registered command declarations
// (app/scriptcore/ScriptCommands.h) in their order, every command run
// through one handler that reads, prints, plays and describes it by its declaration
// (InitScriptEngine calls this once).
#pragma once

void register_script_command_table();

// Forgets what the commands carry from line to line and record to record
// (points read but not yet stored, the stroke being played).
void reset_script_command_state();
// Forgets only what the line readers carry (points read but not yet stored),
// as each import starts.
void reset_script_line_readers();
