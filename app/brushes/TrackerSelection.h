// The brush tracker's selected item, for callers that only act on it (the
// tracker list's context menu) and do not need the list itself
// (BrushTracker.h). The selection is 1-based; 0 is none.
#pragma once

// A non-zero selection not above the item count.
bool tracker_has_selection();
// The selected item is locked; false without a selection.
bool tracker_selection_locked();
// Nothing without a selection.
void tracker_delete_selected_item();
void tracker_toggle_selected_lock();
