// Script command handlers that live above the script engine: the shell's
// File New records ("new", "new_3"). The shell installs them from its
// install_shell_services(); the engine's table looks them up at each call,
// so the order of wiring does not matter. A member left null leaves its
// command unavailable (a line naming it fails to parse, a stored record is
// skipped).
#pragma once

#include "app/scripts/ScriptRegistry.h"
#include "platform/seams.h"

struct ShellScriptCommandHandlers {
  ScriptHandler new_document = nullptr;    // "new", record type 19
  ScriptHandler new_document_3 = nullptr;  // "new_3", record type 139
};
BW_SEAM_TABLE(ShellScriptCommandHandlers, new_document, new_document_3)
inline const ShellScriptCommandHandlers& shell_script_command_handlers() {
  return bw::seams::current<ShellScriptCommandHandlers>();
}
