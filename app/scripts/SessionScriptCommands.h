// The script engine's own commands, declared once
// (app/scriptcore/ScriptCommands.h): the document file records and the
// session commands. Called from install_scripts_services().
#pragma once

void register_session_script_commands();
