// Express Texture: the target turned into a high-contrast grey texture.
// Each pixel's value (its rounded luminance; a mask channel's sample when
// a mask is edited; byte 3 when the layer's transparency is) plus the
// texture byte times thresh2 (the paper grain, the image's or the clone
// source's luminance, a channel entry) is shifted by thresh1 x 255 and
// multiplied by contrast squared around middle grey:
//
//   r = clamp(128 + floor(K x (((t x A) >> 16) + v - T) / 65536), 0, 255)
//
// with T = trunc(thresh1 x 255 + 0.5), A = trunc(thresh2 x 65536 + 0.5)
// and K = trunc(contrast^2 x 65536 + 0.5). Colour targets become grey r
// (byte 3 kept); a mask or the transparency takes r itself.
//
// The values keep their last run (start-up: paper grain, 1.1, 0.8, 3.0).
// Using 3 without a clone source, 4 (the separator) and a channel entry the
// document no longer has run, and are recorded, as paper grain: the clone
// source's rows are never read without one.
//
// Script: "express_texture using %d thresh1 %8.5f thresh2 %8.5f contrast
// %8.5f", record type 149 {using int16, the three reals as 12-byte extended
// reals}, 46 bytes, needing a document; using held to 1..7, the reals to
// 0..4. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kExpressTextureDialog = 22;
// Entry 112 of string table 1.
inline constexpr int16_t kExpressTextureProgressEntry = 112;

struct ExpressTextureValues {
  int16_t using_choice = 1;  // 1 paper, 2 image, 3 clone source, 5.. channel entry using - 4
  double thresh1 = 1.1;
  double thresh2 = 0.8;
  double contrast = 3.0;
};
ExpressTextureValues& express_texture_values();

// Luminance as this effect weighs it, from 64-bit products (0.30, 0.59 and
// 0.11 in 37-bit fractions): truncated, or rounded to nearest.
int32_t express_luminance_truncated(uint32_t pixel);
int32_t express_luminance_rounded(uint32_t pixel);

struct ExpressTextureGains {
  int32_t t = 0;  // T
  int32_t a = 0;  // A, 16.16
  int64_t k = 0;  // K, 16.16
};
ExpressTextureGains express_texture_gains(const ExpressTextureValues& v);
// r for value v and texture byte t.
int32_t express_texture_value(const ExpressTextureGains& g, int32_t v, int32_t t);

Status do_express_texture(bool replaying);
bool run_express_texture_dialog(Status* status);

// The menu's entry point "express_texture_command" and the script command.
void register_express_texture();
void reset_express_texture_for_tests();

}  // namespace bw::effectsdialogs
