// The table of the older palettes' sections by palette id: one pointer per
// id, null where none was set, grown on demand. The palette code reads it
// by id; the section swap keeps it in step. And the layout class of a
// palette id, which the palette window layout reads (class 4 lays out
// differently from the other three).
//
// The table does not own the sections. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class palette_object;

// Stores `section` at index `n`, growing the table with null entries as
// far as needed; the entry that stood there before (null for a new one).
palette_object* set_legacy_palette_entry(uint32_t n, palette_object* section);
// The entry of an id; null past the table's end or for a negative id.
palette_object* legacy_palette_entry(int32_t id);
const std::vector<palette_object*>& legacy_palette_entries();

// 1 for the custom palettes (47 and above), 3 for ids 1, 2 and 8, 2 for
// 9, 30-34 and 37, 4 for every other id, negative ones included.
int16_t palette_layout_class(int32_t id);
bool palette_id_has_layout_class(int32_t id);

// Tests: an empty table.
void reset_palette_sections_for_tests();
