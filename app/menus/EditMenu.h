// The top of the Edit menu: Undo and Redo named after the operation they
// would revert or reapply, and the two paste items enabled from the
// program's clipboard, the system clipboard and the text tool. Called after
// anything that changes the undo lists or the clipboard, and before the
// menu bar is tracked.
//
// Main thread only.
#pragma once

#include <string>

class undo_stack_entry;

namespace Quarn::Brushwerk::Menus {

inline constexpr char kEditMenuKey[] = "MenuEdit|Edit";

void update_edit_menu();

// The name an undo entry goes by in the Edit menu: its own label, else its
// description (the name of the group it was made in), else the menu text of
// "ScriptExtName|<operation>" (some operations renumbered, by the entry's
// label flags); a stroke goes by "UndoPaste|Brush_Stroke".
std::wstring undo_operation_name(const undo_stack_entry& entry);

}  // namespace Quarn::Brushwerk::Menus
