// Make Fractal Pattern: a new square document filled with a seamless
// texture whose spectrum falls off as a power of the frequency, made in the
// frequency domain (random phases, an optional band-pass and anisotropy)
// and turned into the image by an inverse transform, which wraps, so the
// texture tiles.
//
// The values live for the run: the dialog starts from them, a played
// record overwrites them, Cancel restores them. The command works on no
// document and records "make_fractal_texture" (record 146, 62 bytes: the
// edge, three reals as 12-byte extended numbers, the angle in 16.16 radians
// and the thinness); the output type is not recorded. Only a document that
// was made is recorded: a cancelled or failed synthesis records nothing
// and leaves no cancel request behind for the next playback.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

struct TilePicture;

namespace bw::effectsdialogs {

inline constexpr int16_t kFractalDialog = 64;
inline constexpr int16_t kFractalOutputMenu = 12;
inline constexpr int32_t kFractalRecordBytes = 62;
// Table 1: the transform, the spectrum, the output.
inline constexpr int16_t kFractalTransformProgress = 400;
inline constexpr int16_t kFractalSpectrumProgress = 401;
inline constexpr int16_t kFractalShadeProgress = 402;
// The preview's side.
inline constexpr int32_t kFractalPreviewSide = 128;
// The tile-memory reserve the edge rule keeps apart.
inline constexpr int64_t kFractalMemoryReserve = 150000;
// The output types: the grey height; the slope's direction in red beside
// the height; the direction beside the two slopes.
inline constexpr int16_t kFractalHeight = 1;
inline constexpr int16_t kFractalDirectionAndHeight = 2;
inline constexpr int16_t kFractalDirectionAndSlopes = 3;

struct FractalValues {
  int16_t edge = 512;
  double power = -1.5;
  double feature_size = 1.0;
  double softness = 0;
  double angle = 0;  // radians
  double thinness = 1.0;
  int16_t output_type = kFractalHeight;
};
FractalValues& fractal_values();

// The in-place radix-2 transform of `n` complex values (re, im pairs), n a
// power of two, with the positive exponent for direction 1, scaled by
// 1/sqrt(n). Its cosine table is kept for the next call of the same n.
void fft_1d(float* values, int32_t n, int direction);

// Which edges the dialog offers with `available` bytes of tile memory
// beside the reserve: bit i set for 128 << i (i = 0..4).
uint32_t fractal_edges_offered(int64_t available);

// The texture of side n (a power of two): rows go to `target` through the
// tile store with progress, or, with `preview`, into `buffer` (n x n pixels)
// without. Failure: alert 11 (no work memory, or n no power of two), or
// cancelled() (the request is cleared).
Status synthesize_fractal(int32_t n, TilePicture* target, bool preview, float power, float feature,
                          float angle, float thinness, float softness, uint32_t* buffer,
                          int16_t output_type);

// Makes, fills and shows the document of the current values.
Status create_fractal_document();
// The command: the dialog unless replaying, then the document and the
// record.
Status make_fractal_pattern(bool replaying);

void register_fractal_pattern();
void reset_fractal_pattern_for_tests();

}  // namespace bw::effectsdialogs
