// The tools' script commands: the stroke records, the tool choice and the
// paint bucket, each declared once (app/scriptcore/ScriptCommands.h)
// with its entries. Called from install_tools_services().
#pragma once

void register_tool_script_commands();
// A script that ends (or is stopped) inside a stroke finishes that stroke;
// the player calls this when its playback ends.
void end_open_script_stroke();

void reset_tool_script_commands_for_tests();
