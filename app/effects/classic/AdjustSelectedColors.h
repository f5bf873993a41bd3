// Adjust Selected Colors: the shift of Adjust Colors limited to the pixels
// whose colour lies near a chosen colour. Nearness is measured apart in
// hue, saturation and lightness, each by a range and a feather (a fraction
// of the range over which membership falls off smoothly); a pixel moves
// toward its shifted colour by the product of its three memberships.
//
// The chosen colour is the current colour when the dialog (resource 138)
// opens, and a click on the document while it runs picks another (the
// current colour follows). Ranges 0..2, feathers 0..1, in 16.16; the
// values keep their last run (start-up: hue range 0.2, feather 0.1, the
// others 1.0 and 0.5, no shift, Using 1), Reset puts back all but the
// colour and Using.
//
// Script: "adjust_selected_colors using %d h .. s .. v .. hf .. he .. sf ..
// se .. vf .. ve .. red %d green %d blue %d", the reals "%10.5f" so that a
// printed line reads back to its record; record type 111 {nine 16.16
// values, colour int32 0x00RRGGBB, using int16}, needing a document.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/effects/classic/HlsShift.h"
#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kAdjustSelectedColorsDialog = 138;

struct AdjustSelectedColorsValues {
  int32_t hue = 0;  // 16.16 shifts, as Adjust Colors'
  int32_t saturation = 0;
  int32_t value = 0;
  ColourRange range{13107, 6554, 65536, 32768, 65536, 32768};
  int32_t chosen = 0;  // 0x00RRGGBB
  int16_t using_choice = 1;
};
AdjustSelectedColorsValues& adjust_selected_colors_values();

// The entry, as Adjust Colors' (its undo entry and record of type 111).
Status do_adjust_selected_colors(bool replaying);

bool run_adjust_selected_colors_dialog(Status* status);

// The menu's entry point "adjust_selected_colors_command" and the script
// command.
void register_adjust_selected_colors();
void reset_adjust_selected_colors_for_tests();

}  // namespace bw::effectsclassic
