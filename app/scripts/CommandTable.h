// The script command table: every recordable command's handler registered
// in a fixed order at start-up (InitScriptEngine calls this once).
#pragma once

void register_script_command_table();
