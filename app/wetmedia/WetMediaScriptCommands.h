// The wet-media script commands: the watercolour and liquid-ink layer
// commands and the impasto commands, each declared once
// (app/scriptcore/ScriptCommands.h) with its entries. Called from
// install_wetmedia_services().
#pragma once

void register_wetmedia_script_commands();
