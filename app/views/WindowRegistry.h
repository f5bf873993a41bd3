// From a platform window to the edit area shown in it, and the edit area that
// has the user's attention. An edit area registers under its window when it
// is made and unregisters when it goes; only the document window's
// activation sets the current edit area, and every reader accepts null.
//
// The current edit area is the one the document reads
// (app/document/view/ViewState.h); these are the views' names for it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/window.h"

struct EditArea;

void register_window_edit_area(bw::platform::WindowRef window, EditArea* area);
// Forgets the window's entry when it still names `area`.
void unregister_window_edit_area(bw::platform::WindowRef window, EditArea* area);

// Null when no edit area is registered for the window.
EditArea* FindViewOfWindow(bw::platform::WindowRef window);
// The first registered edit area, in the order of the windows' addresses,
// whose window's rectangle holds the global point; null when none.
EditArea* FindEditAreaAtPoint(int16_t v, int16_t h);

void SetCurrentEditArea(EditArea* area);
EditArea* GetCurrentEditArea();
bool IsCurrentEditArea(const EditArea* area);

void reset_window_registry_for_tests();
