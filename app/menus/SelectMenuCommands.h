// The Select menu's whole-selection items (All, Invert, None, Reselect,
// Transform Selection, Show/Hide Marquee) and Select All Layers, run by the
// selection commands of the document (SelectionCommands.h). Show/Hide
// Marquee is labelled by whether the marquee is shown. Main thread only.
#pragma once

#include <string>

#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

// "Hide Marquee" while the current document shows its marquee, else
// "Show Marquee" (the "General" texts); empty without a document.
void marquee_menu_label(std::wstring& label);
// Reselect needs a document with a selection to give back.
void EnableReselect(CommandEnableRecord& record);
void EnableMarqueeItem(CommandEnableRecord& record);
void register_select_menu_commands();

}  // namespace Quarn::Brushwerk::Menus
