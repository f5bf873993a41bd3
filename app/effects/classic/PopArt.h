// Pop Art Fill: the paint target as a two-colour halftone. A grey screen
// (the application's 'QZPG' 1, in the paper grain's layout), scaled and
// optionally mirrored between its own darkest and lightest values, tiles
// the target from its own (0, 0); per pixel its value stretched to 0..265
// is added to a source value v (the rounded luminance of the image, the
// current gradient or the clone source; a mask channel's byte; a layer's
// transparency) and put through a steep ramp around 245:
//
//   I = floor(S x (p + v - 245) / 65536) + 128, S = trunc(contrast^2 x 65536 + 0.5)
//
// I >= 255 gives colour 2, I <= 0 colour 1, anything between the mix of
// the two by I / 255. Byte 3 is kept.
//
// The values keep their last run (start-up: image luminance, scale 1,
// black and white, not inverted, contrast 3). Using 3 without a clone
// source, 4 (the separator), a channel entry the document lacks, and the
// gradient where no gradient can be drawn run, and are recorded, as the
// image's luminance.
//
// Script: "pop_art using %d scale %4.1f red1 %d .. blue2 %d inverted %d
// contrast %8.5f", record type 275 {using int16, scale 16.16, colours 1
// and 2 packed int32, inverted int16, contrast as a 12-byte extended
// real}, 36 bytes, needing a document; using held to 1..7, scale to
// 0.25..2, contrast to 0..4. The scale and contrast print with more digits
// where the line's own would not read back to the stored value, so a
// dialog's run replays from its text as it ran.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace bw::effectsclassic {

inline constexpr int16_t kPopArtDialog = 153;
inline constexpr int16_t kPopArtUsingMenu = 525;
// Entry 112 of string table 1.
inline constexpr int16_t kPopArtProgressEntry = 112;
inline constexpr int16_t kAlertPopArtScreenMissing = 15;
inline constexpr int16_t kAlertPopArtScreenEmpty = 91;

enum : int16_t {
  kPopArtUsingImage = 1,
  kPopArtUsingGradient = 2,
  kPopArtUsingClone = 3,
  kPopArtUsingSeparator = 4,
  kPopArtUsingFirstChannel = 5,
};

struct PopArtValues {
  int16_t using_choice = kPopArtUsingImage;
  int32_t scale = 0x10000;  // 16.16, 0.25..2
  uint32_t colour1 = 0x000000;
  uint32_t colour2 = 0xFFFFFF;
  bool inverted = false;
  double contrast = 3.0;
};
PopArtValues& pop_art_values();

// The screen as the run tiles it: W x H bytes, row after row.
struct PopArtScreen {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> values;
};
// The screen of a grain item (the 22-byte paper header, host order) at the
// scale, mirrored when inverted; fails with alert 91 for an empty or cut
// short image, 11 without memory.
Result<PopArtScreen> make_pop_art_screen(const uint8_t* item, size_t size, int32_t scale,
                                         bool inverted);
// The application's screen (resource 'QZPG' 1) at the current values;
// alert 15 when it is missing.
Result<PopArtScreen> load_pop_art_screen();
// `count` screen values from target point (x, y) rightwards, wrapping.
void pop_art_screen_row(const PopArtScreen& screen, int32_t y, int32_t x, int32_t count,
                        uint8_t* out);

// One pixel for screen byte `screen_value`, source value v and gain S.
uint32_t pop_art_pixel(uint32_t pixel, int32_t screen_value, int32_t v, int32_t s, uint32_t colour1,
                       uint32_t colour2);

Status do_pop_art_fill(bool replaying);
bool run_pop_art_dialog(Status* status);

// The menu's entry point "pop_art_fill_command" and the script command.
void register_pop_art();
void reset_pop_art_for_tests();

}  // namespace bw::effectsclassic
