// Adjust Colors: the hue, saturation and value (lightness) of every pixel
// of the paint target shifted on the 0..4095 HLS record (HlsShift.h),
// uniformly or weighted per pixel by the source the Using choice names
// (paper grain, the image's or the clone source's luminance, a channel
// entry). Only the colour bytes change; byte 3 (the layer's transparency,
// the canvas selection) is kept whatever channel entry is current.
//
// The values keep their last run (start-up: no shift, Using 1). The dialog
// (resource 137) binds three sliders to them: hue -0.5..0.5 of a turn,
// saturation and value +-90832 (16.16); a line may carry s and v out to
// +-1.4. Using 4 without a clone source and 5 (the pop-up's separator, no
// source) run, and are recorded, as 1; a channel entry the document no
// longer has does too. A channel entry of a kind that gives no weights
// changes nothing and records nothing.
//
// Script: "adjust_colors using %d h %10.5f s %10.5f v %10.5f", record type
// 110 {hue, saturation, value as 16.16; using int16}, needing a document.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kAdjustColorsDialog = 137;
// The progress message, entry 358 of string table 1.
inline constexpr int16_t kAdjustColorsProgressEntry = 358;

struct AdjustColorsValues {
  int32_t hue = 0;         // 16.16 fraction of a turn
  int32_t saturation = 0;  // 16.16
  int32_t value = 0;       // 16.16
  int16_t using_choice = 1;
};
AdjustColorsValues& adjust_colors_values();

// The entry. Interactive: the dialog, then on OK the kernel and the record.
// Replaying: the current values. `with_undo` false runs without undo entry
// or progress and records nothing: the callers that rebuild a picture from
// a saved copy at every change (the underpainting) keep their own undo and
// script. Success also when nothing was to be done; cancelled() after a
// cancel of the dialog or the progress (nothing recorded, the rows done
// undone); otherwise the failure, nothing recorded.
Status do_adjust_colors(bool replaying, bool with_undo);

// Stores the three shifts (reals: hue a fraction of a turn) and runs the
// entry as a replay; Using keeps its value. The underpainting's stage.
Status adjust_colors_with(double hue, double saturation, double value, bool with_undo);

// The dialog: true on OK with the values stored; false on Cancel with the
// values it opened with. *status says why it could not run.
bool run_adjust_colors_dialog(Status* status);

// The menu's entry point "adjust_colors_command" and the script command.
void register_adjust_colors();
void reset_adjust_colors_for_tests();

}  // namespace bw::effectsclassic
