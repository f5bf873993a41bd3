// The expression controls: for each of the twelve expression parameters and
// the three nozzle ranks a selector (the parameter's animator field, a code
// 1 None .. 11 Sequential; its pop-up shows code - 1), an invert switch (a
// bit of behavior_flags) and a direction amount; "direction_slider" sets
// all thirteen direction amounts at once and records them one by one. They
// are rows of the one brush-control command table (BrushControls.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"

// Appends the selectors, the invert switches and the direction sliders in
// registration order.
void append_brush_expression_commands(std::vector<BrushControlCommand>* commands);

// A palette control's change: "Set Expression Size" ... and "Set Nozzle Rank
// 1" ... with the 0-based pop-up item, the invert toggles with the new
// state, "Set Direction Angle" ... with a 16.16 amount. False for a name not
// of this group.
bool run_brush_expression_command(const std::string& name, int32_t value);

// The selector's pop-up item (the field - 1) of a selector's record index.
int16_t expression_selector_item(int16_t index);
// The pop-up setter of a selector (by its record index).
void set_expression_selector(int16_t index, int16_t item);
// The command setter of a direction slider (0 angle .. 12 volume).
void set_direction_amount(int slider, int32_t value);
// The live setter of a direction slider: the field from its cell, published
// with the flag set.
void live_set_direction_amount(int slider);
