// Apply Screen: the paint target in three colours. Each pixel's texture
// byte (the paper grain, the image's or the clone source's luminance, a
// channel entry) is added to its rounded luminance; the sum K (0..510)
// above the first cut point gives colour 1, else above the second colour
// 2, else colour 3. A threshold of 1.0 is a sum of 255. Byte 3 is kept.
//
// The values keep their last run (start-up: white, green 128 and black,
// thresholds 1.1 and 0.8, paper grain). Using 3 without a clone source, 4
// (the separator) and a channel entry the document no longer has run, and
// are recorded, as paper grain.
//
// Script: "apply_screen using %d threshold1 %8.5f threshold2 %8.5f red1 %d
// green1 %d blue1 %d red2 .. blue3 %d", record type 15 {colours 1-3 packed
// int32, thresholds as 12-byte extended reals, using int16}, 46 bytes,
// needing a document. A line's thresholds are kept as written; a run holds
// its cut points to -1..510, so a large threshold passes no sum instead of
// wrapping round in 16 bits.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kApplyScreenDialog = 44;
// Entry 112 of string table 1.
inline constexpr int16_t kApplyScreenProgressEntry = 112;

// Apply Screen's own "using" numbers: no uniform choice.
enum : int16_t {
  kScreenUsingPaperGrain = 1,
  kScreenUsingImageLuminance = 2,
  kScreenUsingCloneLuminance = 3,
  kScreenUsingSeparator = 4,
  kScreenUsingFirstChannel = 5,
};

struct ApplyScreenValues {
  uint32_t colour1 = 0xFFFFFF;
  uint32_t colour2 = 0x008000;
  uint32_t colour3 = 0x000000;
  double threshold1 = 1.1;
  double threshold2 = 0.8;
  int16_t using_choice = kScreenUsingPaperGrain;
};
ApplyScreenValues& apply_screen_values();

// A threshold's cut point: trunc(threshold x 255 + 0.5), held to -1..510
// (no number: 510).
int32_t screen_cut_point(double threshold);
// One pixel under texture byte t and cut points t1, t2.
uint32_t apply_screen_pixel(uint32_t pixel, int32_t t, int32_t t1, int32_t t2,
                            const ApplyScreenValues& v);

Status do_apply_screen(bool replaying);
bool run_apply_screen_dialog(Status* status);

// The menu's entry point "apply_screen_command" and the script command.
void register_apply_screen();
void reset_apply_screen_for_tests();

}  // namespace bw::effectsclassic
