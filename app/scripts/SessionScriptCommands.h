// The script engine's own commands, declared once
// (app/scriptcore/ScriptCommands.h): the document file records and the
// session commands; and the commands of the areas not built yet, without a
// play entry. Called from install_scripts_services().
#pragma once

void register_session_script_commands();
void register_unbuilt_script_commands();
