// The brush library's script commands: the brush size and shape controls,
// the wind direction, the variant commands and the clone type, each declared once
// (app/scriptcore/ScriptCommands.h) with its entries. Called from
// install_brushes_services().
#pragma once

#include "app/brushes/VariantScripts.h"

void register_brush_script_commands();

// The variant commands' playback context as the last variant record played
// left it (the tool choice plays by its script version).
const VariantScriptPlayback& variant_script_playback();

void reset_brush_script_commands_for_tests();
