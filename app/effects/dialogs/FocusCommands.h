// Soften, High Pass, Sharpen and Motion Blur: four recordable commands over
// the focus filter engine (FocusFilter.h), one per mode.
//
// | command     | script name   | record type | values (start-up)                      |
// | Soften      | "soften"      | 21          | radius 3                               |
// | High Pass   | "highpass"    | 22          | radius 3                               |
// | Sharpen     | "sharpen"     | 20          | radius 3, highlight 1, shadow 1        |
// | Motion Blur | "motion_blur" | 9           | radius 10, angle 0 (radians), thin 0.1 |
//
// Motion Blur runs from "MenuFocus|Motion_Blur" (entry point
// "motion_blur_command") with its dialog (103); the menu items of Soften,
// Sharpen and High Pass are the image processor's, so these three run from
// their script records (and the dialogs 70, 72, 73 serve any caller that
// asks for them). Each record is the command's floats (stored as 32-bit
// reals), its line "<name> radius %10.5f ..." with the radius held to
// 1 .. 100 (Soften's to 0.0999 .. 100), the angle to 0 .. a little past pi
// and the thinness to 0.0099 .. 1.
//
// A soften of a layer whose colour blurs with its transparency (and a
// soften of its transparency) grows the layer's bounds by ceil(radius), so
// the soft edge has room to spread; the motion blur always does.
//
// A run that fails or is cancelled is taken back through its own undo
// entry and records nothing. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

struct FocusValues {
  float radius = 3.0f;
  float p1 = 1.0f;  // sharpen's highlight, motion blur's angle
  float p2 = 1.0f;  // sharpen's shadow, motion blur's thinness
};
// The values each mode keeps between runs.
FocusValues& focus_values(int16_t mode);

// The entries: the dialog unless replaying, then the filter under an undo
// entry and the record. Success; cancelled() after a Cancel; or the failure
// (nothing recorded).
Status do_focus_command(int16_t mode, bool replaying);

// The command's dialog: true on OK with the values stored; false on Cancel
// with the values it opened with.
bool focus_dialog(int16_t mode, FocusValues* values);

void register_focus_commands();
void reset_focus_commands_for_tests();

}  // namespace bw::effectsdialogs
