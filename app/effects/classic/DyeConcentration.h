// Adjust Dye Concentration: every colour byte's optical density multiplied
// by a concentration, as if the colours were dyes of another strength. The
// concentration is the Maximum everywhere (uniform), or runs from the
// Minimum to the Maximum by an amount source (paper grain, the image's or
// the clone source's luminance, a channel entry): an amount of 255 gives the
// Maximum, 0 the Minimum. 1.0 leaves a colour as it was, 0.0 makes it white,
// 2.0 doubles its density. Only the colour bytes change.
//
// The values keep their last run (start-up: maximum 1.0, minimum 0.5,
// uniform). Using 4 without a clone source runs, and is recorded, as paper
// grain; the separator and a channel entry the document no longer has as
// uniform.
//
// Script: "adjust_dye_concentration maximum %8.5f minimum %8.5f using %d",
// record type 17 {maximum, minimum as 12-byte extended reals, using int16},
// 34 bytes, needing a document. A line's using is held to 1..8; the reals
// are kept as written and held to 0..8 only where a run uses them.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kDyeConcentrationDialog = 18;
// Entry 45 of string table 1.
inline constexpr int16_t kDyeConcentrationProgressEntry = 45;

struct DyeConcentrationValues {
  double maximum = 1.0;  // 0..8
  double minimum = 0.5;  // 0..8
  int16_t using_choice = 1;
};
DyeConcentrationValues& dye_concentration_values();

// A concentration as the kernel weighs it: 8192 is 1.0, held to 0..65535
// (0.0..8.0); a value that is no number counts as 1.0.
uint16_t dye_strength(double concentration);
// One pixel's colour bytes at strength k (8192 = unchanged); byte 3 kept.
uint32_t dye_concentration_pixel(uint32_t pixel, uint16_t k);

Status do_dye_concentration(bool replaying);
bool run_dye_concentration_dialog(Status* status);

// The menu's entry point "dye_concentration_command" and the script command.
void register_dye_concentration();
void reset_dye_concentration_for_tests();

}  // namespace bw::effectsclassic
