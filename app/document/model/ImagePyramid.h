// The image pyramid of a placed image: successively halved copies of a
// picture, so that a strongly reduced placement is rendered from a small
// copy. Level 0 is full size, every further level half the previous one
// (rounded up), until both sides are at most 120 pixels.
//
// A pyramid is shared by reference count and freed with its last reference.
// It holds one reference to its level-0 picture when that is the source
// picture itself, so the source lives exactly as long as the pyramid.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "foundation/TVXStringUTF8.h"

constexpr int kMaxPyramidLevels = 10;
// Halving stops once both sides are at most this many pixels.
constexpr int16_t kPyramidSmallestSide = 120;

struct PyramidLevelInfo {
  int16_t height = 0;
  int16_t width = 0;
  int16_t tiles_across = 0;
  int16_t tiles_down = 0;
  int32_t spare = -1;
};

struct ImagePyramid {
  int16_t level_count = 0;
  int16_t reference_count = 0;
  // Level pictures; a level may be null after it was dropped.
  picture* levels[kMaxPyramidLevels] = {};
  // Non-zero: a missing level is rebuilt when it is needed.
  uint8_t levels_dropped = 0;
  PyramidLevelInfo level_info[kMaxPyramidLevels];
  int32_t resolution = 0x480000;  // 16.16 pixels per unit
  int16_t units = 1;              // 1 inch, anything else centimetres
  TVXStringUTF8 source_file;
  // Level 0 is a layer the pyramid made (a composite of the current
  // document), not a shared source picture.
  uint8_t owns_level0 = 0;
};

// The packed, rounded 2x2 average of four pixels, per byte lane.
uint32_t average_four_pixels(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4);

// A pyramid over the picture, or null when memory is short. The current
// document is composited into a new level 0; any other picture is shared.
ImagePyramid* build_image_pyramid(picture* source);
// Drops one reference; the last frees every level.
void release_image_pyramid(ImagePyramid* pyramid);
// Takes one more reference (null ignored).
void retain_image_pyramid(ImagePyramid* pyramid);
// x, y in level-0 pixels (16.16); level 16.16, its fraction blending toward
// the next level. 0 when the level cannot be had.
uint32_t sample_pyramid(ImagePyramid* pyramid, int32_t x, int32_t y, int32_t level);
// A new document at the resolution (16.16, units 1 inch else centimetres),
// sampled from the pyramid; null on failure.
canvas* resample_pyramid_to_resolution(ImagePyramid* pyramid, int32_t resolution, int16_t units,
                                       int32_t level_bias);
// Re-creates a missing level by halving the level above it (recursively);
// false when it cannot be made.
bool build_pyramid_level(ImagePyramid* pyramid, int level);
