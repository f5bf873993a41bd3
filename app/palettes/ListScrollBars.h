// The scroll bars of the Channels palette's list ("Mask List") and of the
// colour set's panels ("Color Set List"): the range each bar shows and what
// a press on it does, bound to the lists' names from the palettes' install
// (the Layers list's and a drawer's are ThumbLists.h and PaletteSections.h).
//
// Both lists scroll by rows: an arrow a row, a page area a page (the rows
// that show less one, at most half the range, at least two), the thumb to
// its row; the list redraws as its first row changes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/menus/PaletteProcedures.h"

// The current document's channel rows (those that take clicks), its first
// visible row and the rows that fit.
void mask_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                            int32_t* visible);
// False without a document or for a press on no part of the bar.
bool track_mask_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
// The colour set's rows, the first visible one and a page of visible rows.
void color_set_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                            int32_t* visible);
bool track_color_set_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
void register_list_scroll_procedures();
