// The records of the File menu's document commands and of the Edit menu:
// their enabling rules, and the handlers of the commands the areas below
// the menus carry out (Close, Get Info, the online print page, Undo, Redo
// and the clipboard commands). The shell gives New, Open, Open Recent,
// Place, Save, Save As, Iterative Save, Revert and Quit their handlers
// (app/shell/FileMenuCommands.h) and the views Email
// (app/views/SendImageByEmail.h) and File Clear (app/views/DocEditCommands.h).
// Fade hands over to the named entry point "fade_command"
// (NamedEntryPoints.h), which the classic effects bind; unbound, the choice
// logs that it is not available and changes nothing.
//
// Main thread only.
#pragma once

#include <string_view>

#include "app/menus/CommandEnablers.h"

namespace Quarn::Brushwerk::Menus {

// The enabling rule of a File or Edit record with an enabler of its own;
// null for a key without one here (the shared enablers serve the others).
const EnableRule* file_edit_menu_rule(std::string_view key);
// Iterative Save: disabled while a frame stack is open, otherwise as
// EnableWhenDocumentChanged.
void EnableIterativeSave(CommandEnableRecord& record);
inline constexpr std::string_view kFadeEntryPoint = "fade_command";
void register_file_edit_commands();

}  // namespace Quarn::Brushwerk::Menus
