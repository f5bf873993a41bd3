// All shortcuts as one HTML page: the markup and headings are entries of
// string table 298, written in a fixed order around the rows of the four
// bars; the menu bars go two levels below their titles, the toolbox and the
// other commands list their top level only. The whole page is UTF-8.
#pragma once

#include <string>

#include "app/menus/ShortcutRows.h"

namespace Quarn::Brushwerk::Menus {

// A menu bar's rows: level 0 as titles, level 1 as submenus or commands,
// level 2 as commands; deeper rows are left out.
void WriteShortcutsHtml(std::string* out, const RowTable& rows);
// A flat bar's level-0 rows, as commands.
void write_flat_shortcuts_html(std::string* out, const RowTable& rows);
// The page over the rows of the main bar, the palette menus, the toolbox
// and the other bar, in that order.
std::string shortcuts_html_page(const RowTable& main_bar, const RowTable& palette_bar,
                                const RowTable& toolbox_bar, const RowTable& other_bar);
// Writes the page to `path` (replacing a file whole, type 'HTML'); false,
// with any earlier file untouched, when the path is empty or cannot be
// written.
bool write_shortcuts_html_file(const std::string& path, const std::string& page);

}  // namespace Quarn::Brushwerk::Menus
