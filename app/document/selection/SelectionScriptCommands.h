// The selection's script commands that the document plays: "deselect" and
// "sel_none", both record type 30 told apart by bit 0 of the header's flags
// (set for "sel_none", which deselect_document writes), and
// "float_selection" (record 31, FloatingSelection.h), whose rectangle is
// the target rectangle when the document has no selection. Registered from the
// document's install function. "translate_selection dx D dy V" (record
// 291, two 16-bit pixel offsets) moves the selection mask. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"

struct EditArea;

void register_selection_script_commands();

// Moves the view's document's selection mask by (dx, dy) pixels with undo
// and records "translate_selection"; the marquee rectangle moves with it,
// kept to the picture, and the friskets stay where they are. A move that
// would take the marquee rectangle wholly off the picture does nothing and
// records nothing. False when nothing moved.
bool translate_selection_by(EditArea* view, int16_t dx, int16_t dy);
// Appends "translate_selection" to the script being recorded.
void record_translate_selection(int16_t dx, int16_t dy);

// The marquee dragged with the mouse (the path adjuster's press inside a
// selection): the marquee rectangle follows the pointer as a 50 % grey
// exclusive-or outline in the view, and at release, when the release lies
// on another picture pixel than the press, the selection moves by the
// difference (translate_selection_by). `pointer` holds the view points
// while the button is down, the release last. True when the selection
// moved.
bool drag_marquee(EditArea* view, LongPoint press, const std::vector<LongPoint>& pointer);
