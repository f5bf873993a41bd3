// The script engine's own commands, declared once
// (app/scriptcore/ScriptCommands.h): the document file records and the
// session commands; and the text form of two switches whose owners are not
// built yet (their other commands keep their rows of the command table
// without entries). Called from install_scripts_services().
#pragma once

void register_session_script_commands();
void register_unbuilt_script_commands();
