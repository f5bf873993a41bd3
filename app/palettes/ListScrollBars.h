// The scroll bars of the Channels palette's list ("Mask List"), of the
// colour set's panels ("Color Set List"), of the portfolios' lists ("Image
// List", "Selection List"), of the brush tracker's list ("Tracker") and of
// the script list ("Script List"): the range
// each bar shows and what a press on it does, bound to the lists' names
// from the palettes' install (the Layers list's and a drawer's are
// ThumbLists.h and PaletteSections.h).
//
// Every list scrolls by rows: an arrow a row, a page area a page, the thumb
// to its row; the list redraws as its first row changes. A page is the rows
// that show less one, at most half the range, at least two (the channels,
// the colour set); the rows that show, at most half the range, at least two
// (the portfolios, whose few rows would otherwise page by one, and the
// brush tracker, as its own bar steps); the rows
// that show less one, at least one (the script list).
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
// The live portfolio list's rows of cells, its first row and the rows that
// fit; all 0 while no such list is made.
void image_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                             int32_t* visible);
bool track_image_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
void selection_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                                 int32_t* visible);
bool track_selection_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
// The brush tracker's rows (read again first when the tracker changed),
// its first row and the rows that fit; a press tells "Tracker" (378).
void tracker_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                               int32_t* visible);
bool track_tracker_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);
// The shown script's rows, the first row in view and the rows that fit; a
// press moves the first row and tells "Script List" (286).
void script_list_scroll_range(palette_obj* bar, int32_t* minimum, int32_t* total, int32_t* value,
                              int32_t* visible);
bool track_script_list_scroll_bar(palette_obj* bar, const bw::platform::EventRecord& event);

// The image portfolio's preview ("Current Image"): the selected row's 30 x
// 30 icon inside the rectangle's grey frame; only the frame without one.
void draw_image_list_preview(palette_obj* object, const QDRect& area, int16_t mode, bool* drawn);

void register_list_scroll_procedures();
