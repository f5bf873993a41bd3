// Bringing every brush control up to date with the current variant in one
// pass: the value cells are refilled, each control's value is published to
// its numbered data source, each control is enabled only where it means
// something for the variant's dab type, stroke type, method and flags, and
// the items of the method, brush-source and stroke-type menus follow.
//
// While the pass runs, brush_controls_sync_in_progress() is set, so that the
// numbered data-source layer skips its re-check of the older palettes'
// command items after each published value; a pass inside a pass leaves it
// as found.
//
// Main thread only.
#pragma once

#include <cstdint>

void sync_brush_controls_from_variant();

// Read by the numbered data-source layer.
bool brush_controls_sync_in_progress();

void reset_brush_control_sync_for_tests();
