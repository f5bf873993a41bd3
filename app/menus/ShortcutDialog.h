// The keyboard-shortcut editor as a modal dialog (dialog 228) over the
// editor's model: the command list of the bar shown (user item 3: a click
// selects a row, a strip at its right end pages the list), the bar and set
// pop-ups (items 11 and 14), the conflict text (24) and the buttons Revert
// (4, after caution alert 229), Factory (5, after caution alert 230),
// Assign and Show (6), Assign (7), Undo (8), Import (15), Save As (16) and
// Export (17) a set file, HTML export (18) and Delete (19). While a row
// captures, the next key-down is its new shortcut (auto-repeats are passed
// over; Return, Enter and Escape stay OK and Cancel). The application's
// menus are disabled while it runs.
#pragma once

#include <cstdint>

namespace Quarn::Brushwerk::Menus {

// Runs the editor on the sets of `file` (the workspace's primary resource
// file, passed in as every shortcut-set call takes it rather than found
// through a global current file): 8 after OK, 9 after Cancel or when the dialog cannot be shown
// (nothing changed then).
int16_t RunShortcutDialog(int16_t file);

}  // namespace Quarn::Brushwerk::Menus
