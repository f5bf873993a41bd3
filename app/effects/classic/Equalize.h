// Equalize: the tonal range of the paint target stretched between a black
// point and a white point found from its histogram (the levels below which
// and above which 1 % of its pixels lie), the middle bent by a gamma handle.
// One curve maps the colour bytes (or the layer's transparency, or a mask
// channel's samples) through the shared tone tables, which the dialog
// previews on the document.
//
// The values keep from one use to the next. Script: "equalize black_point
// B white_point W gamma P gamma_width G [entire_image]", record type 50
// {entire_image, black, white, gamma position, gamma width} as int16
// (length 18; a 16-byte record without the width plays with the width
// left by the last use). Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kEqualizeDialog = 67;
// Entries 166 (the kernel) and 167 (the histogram) of string table 1.
inline constexpr int16_t kEqualizeProgressEntry = 166;
inline constexpr int16_t kEqualizeStartGammaWidth = 178;

struct EqualizeValues {
  int16_t black = 0;
  int16_t white = 255;
  int32_t gamma_value = 32768;  // 16.16, 0..1, the slider's
  int16_t gamma_position = 0;   // the slider thumb's offset in pixels
  int16_t gamma_width = kEqualizeStartGammaWidth;
};
EqualizeValues& equalize_values();

// Counts of the target's levels: the luminance (30 R + 59 G + 11 B + 50) /
// 100 of each pixel, or a mask channel's samples.
struct EqualizeHistogram {
  int32_t counts[256] = {};
};
// The black and white points of a histogram (left as they were when no
// level passes the 1 % threshold), never equal and black below white.
void equalize_points_from_histogram(const EqualizeHistogram& h, int16_t* black, int16_t* white);
// The current target's histogram; false without a target or its rows.
bool equalize_histogram(EqualizeHistogram* out);

// The curve of black b, white w, thumb position p on a track of width W:
// 0 up to b, 255 from w on, and between them ((i - b) / (w - b))^c, the
// exponent putting the level under the thumb at the middle.
void build_equalize_table(const EqualizeValues& v, uint8_t table[256]);

// The tables from the values; the display draws through them unless the
// values are neutral (black 0, white 255, gamma 0.5).
void update_equalize_preview();

// The values' curve over the target under undo kind 50 (with `entire_image`
// the whole canvas, the selection not consulted). Success, cancelled() or
// the failure; the tables are the identity afterwards.
Status equalize_kernel(bool entire_image);

// The entry. Interactive: the histogram sets the points, the dialog, then
// on OK the kernel and the record. Replaying: the given values.
Status do_equalize(bool replaying, bool entire_image);

// The dialog (resource 67): true on OK with the values set.
bool run_equalize_dialog(bool* entire_image, bool entire_enabled, Status* status);

void register_equalize();
void reset_equalize_for_tests();

}  // namespace bw::effectsclassic
