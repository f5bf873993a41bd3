// Start-up of the recent-documents menu: the list (app/fileio/
// RecentDocuments.h) goes into the Recent submenu the menu model hangs
// under File > Open Recent, else at the end of the File menu, its items
// tagged with the Open Recent command. Main thread, after the menu bars
// are built.
#pragma once

// True always: a menu model without a File menu keeps the list unshown.
bool init_recent_documents_menu();
