// The recent-documents list: the documents opened last, newest first, each
// with its path, the title its menu item shows, whether it was open when
// the application last quit, and its window's bounds text.
//
// The list holds at most the application default "recent-documents" (1 to
// 15; 15 when absent or outside) entries. It is stored in the default
// preferences file as the data sources "MostRecentlyUsedList-count" and,
// per slot g from 0, "MostRecentlyUsedList-path-g", "-title-g", "-open-g"
// and "-frame-g", rewritten whole after every change (the slots past the
// count as empty entries); nothing is read or written while the
// preferences file is not available.
//
// The entries are menu items: in the Recent submenu from its first item,
// or at the end of the File menu behind a separator. Entry j is item
// recent_first_item() + j + 1 of its menu; each carries the Open Recent
// command's 'QZPC'/'GUID' property, so the menu handler knows it as Open
// Recent. The list lives in document_windows_state(); main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/menus.h"

struct RecentDocumentEntry;

namespace bw::views {

// The most entries any list keeps, and the prefix of its stored names.
inline constexpr int16_t kRecentLimit = 15;
inline constexpr const wchar_t* kRecentPrefix = L"MostRecentlyUsedList-";

// Loads the list into `submenu` when there is one, else at the end of
// `file_menu`; `open_recent_command` is the number of the Open Recent
// command record the items carry (0: none). A later call puts the list
// back where the first one found the end of the menu.
void init_recent_documents(bw::platform::MenuRef file_menu, bw::platform::MenuRef submenu,
                           uint32_t open_recent_command);

// Adds the document at the top (its title is the path when empty). A path
// in the list already is marked open and takes the bounds; it keeps its
// place unless `move_to_top`. An empty path adds nothing.
void add_recent(const std::string& path, const std::string& title, const std::string& bounds,
                bool move_to_top = false);
// A document window closed: its entry takes the bounds and, unless the
// application is quitting, is no longer marked open.
void update_recent_on_close(const std::string& path, const std::string& bounds, bool quitting);
// Removes the entry of the path (exact comparison), if any.
void remove_recent(const std::string& path);
// The entry Open Recent is opening (-1 for none), and removing it when the
// opening failed.
void set_recent_being_opened(int16_t index);
int16_t recent_being_opened();
void remove_recent_being_opened();

int16_t recent_count();
// The largest number of entries the list keeps now.
int16_t recent_maximum();
// The menu item before the first recent entry.
int16_t recent_first_item();
// Entry `index`; false when there is none.
bool recent_entry(int16_t index, RecentDocumentEntry* entry);

}  // namespace bw::views
