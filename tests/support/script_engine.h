// The script engine for the test programs that link the scripts but not the
// shell: the commands of the document, the wet media, the brushes, the
// tools and the scripts registered as their install functions register
// them, then the engine's tables built, as the wiring root builds them.
#pragma once

#include "app/brushes/BrushScriptCommands.h"
#include "app/document/DocumentScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/scripts_wiring.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/wetmedia/WetMediaScriptCommands.h"

namespace bwtest {

inline void InstallScriptEngine() {
  register_document_script_commands();
  register_wetmedia_script_commands();
  register_brush_script_commands();
  register_tool_script_commands();
  install_scripts_services();
  InitScriptEngine();
}

}  // namespace bwtest
