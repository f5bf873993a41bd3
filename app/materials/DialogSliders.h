// The horizontal sliders the paper dialogs (capture, Make Paper) hold in
// their user items: a track across the item, a thumb at the value and the
// value written after the track. Values are 16.16 between a minimum and a
// maximum; the text shows value / divisor with two decimals (the divisor
// 65,536 shows the value itself, 1,143 an angle in degrees).
//
// Main thread only, while the dialog runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/modal_dialog.h"

struct DialogSlider {
  int16_t item = 0;
  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 100 << 16;
  int32_t divisor = 65536;
  // Where the item was last drawn (the click is read against it).
  bw::platform::RegionRect bounds{};
};

// The width the value text takes after the track.
inline constexpr int32_t kDialogSliderTextWidth = 48;

// The text after the track: "12.50".
std::string dialog_slider_text(const DialogSlider& slider);
void draw_dialog_slider(DialogSlider& slider, bw::platform::DialogCanvas& canvas);
// The value at a click `h` pixels from the dialog's left (held to the
// track), rounded to the nearest 16.16 step the track can show.
void track_dialog_slider(DialogSlider& slider, int32_t h);
