// Color Overlay: the paint target tinted with the current colour. Each
// pixel receives the opacity times an amount from the Using source
// (uniform, paper grain, the image's or the clone source's luminance, a
// channel entry), laid on by the dye-concentration model (density tables,
// subtractive: the sign of the opacity does not matter) or by hiding power
// (mixing toward the colour, or away from it for a negative opacity).
// Only the colour bytes change.
//
// The values keep their last run (start-up: opacity 1, paper grain, dye
// concentration). Using 4 without a clone source, 5 (the separator) and a
// channel entry the document no longer has run, and are recorded, as
// paper grain.
//
// Script: "color_overlay opacity %8.5f using %d model %d", record type 18
// {opacity as the 12-byte extended real, using int16, model int16},
// needing a document. A line reads the opacity -1..1 as the dialog sets
// it, and any channel entry for using.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kColorOverlayDialog = 17;
// Entry 46 of string table 1.
inline constexpr int16_t kColorOverlayProgressEntry = 46;

struct ColorOverlayValues {
  double opacity = 1.0;  // -1..1
  int16_t using_choice = 2;
  int16_t model = 0;  // 0 dye concentration, 1 hiding power
};
ColorOverlayValues& color_overlay_values();

// One pixel's colour bytes under `colour` with amount m (0..65535) and the
// sign of the opacity; byte 3 of the result is the pixel's.
uint32_t color_overlay_pixel(uint32_t pixel, uint32_t colour, int32_t m, int16_t model,
                             bool negative);

Status do_color_overlay(bool replaying);
bool run_color_overlay_dialog(Status* status);

// The menu's entry point "color_overlay_command" and the script command.
void register_color_overlay();
void reset_color_overlay_for_tests();

}  // namespace bw::effectsclassic
