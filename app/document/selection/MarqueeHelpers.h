// Two small services the selection code calls after it changed a document's
// friskets: one drops the marquee display when nothing is left to show, the
// other tells the interface which frisket is selected (data source 257,
// with the frisket's id and 0).
//
// A frisket's id here is its row in the paths list counted from 1 (the
// walk's row number plus one, in the order walk_frisket_rows numbers them):
// the frisket record carries no id of its own, and 0 stays "none".
// Main thread only.
#pragma once

#include <cstdint>

struct EditArea;
struct frisket;

inline constexpr int32_t kSelectedFrisketDataSource = 257;

// The id last announced, 0 when none.
int32_t selected_frisket_id();

// For the edit area's document: when it has no frisket and its marquee is
// not shown, drawing goes back to mode 0 (anywhere) and the marquee is
// hidden. A document with friskets keeps its marquee state as it is.
void hide_marquee_when_unselected(EditArea* view);

// Walks the current document's paths list (from the end of the list
// towards its head, open groups entered) to the first frisket that is no
// group and is selected (kFrisketActive), stores its id and notifies data
// source 257 with it; with none the id is 0 and nothing is notified.
void announce_selected_frisket();
// The walk's routine: 1 to go on, 0 (the frisket announced) to stop.
int announce_selected_frisket_callback(frisket* f, int32_t row, int16_t level, void* context);

void reset_marquee_helpers_for_tests();
