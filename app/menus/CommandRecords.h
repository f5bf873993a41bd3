// The command records of the commands that areas below the menus provide:
// the stroke modes, the digital watercolour commands, the Layers palette's
// thumbnail sizes and the impasto and brush-category commands. Each record
// joins the command's menu key to its id, its handler and its enabler.
//
// Main thread only.
#pragma once

namespace Quarn::Brushwerk::Menus {

// Registers the records (again after the command table was reset).
void register_application_command_records();

}  // namespace Quarn::Brushwerk::Menus
