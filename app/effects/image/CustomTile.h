// Custom Tile: the target (current layer or canvas) turned into a tiled
// surface. An outline pattern divides the work rectangle (the target's
// rectangle grown by 20 pixels) into tiles: a brick wall, one of six
// periodic polygon tilings (hexagons, squares, triangles, crosses and two
// dodecagon tilings) stamped from a lattice, or a threshold of the paper
// grain, of the clone source (its grey as the brushes' clone mapping
// places it; without a clone source the target's own bits 24-31) or of a
// mask channel. The outlines are thickened and optionally
// painted in a grout colour; every tile (a connected area free of outline)
// takes the average colour of its own pixels; smoothing passes replace the
// outline pixels by a cone-weighted mean of their neighbours. Reached from
// "MenuEsoterica|Custom_Tile" (entry point "custom_tile_command", dialog
// 156, live: a preview of the middle of the target and the grout swatch
// follow every change, and Cancel puts the settings back) and the
// "custom_tile" script command (record 276).
//
// The work happens on a copy of the rectangle, written back once; a run
// that cannot get its memory, or that is cancelled, undoes itself and
// records nothing. Only the colour bytes change.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

// The patterns ("using"): 1 bricks, 2 hexagons, 3 squares, 4 triangles,
// 5 crosses, 6 dodecagons, 7 divided dodecagons, 8 the clone source's
// threshold, 9 the paper grain's, 10 + n mask channel n.
struct CustomTileSettings {
  int16_t pattern = 1;
  uint32_t grout = 0;  // 0xRRGGBB
  bool use_grout = true;
  int32_t blur_radius = 2 << 16;  // 16.16
  int32_t blur_passes = 2 << 16;
  int32_t thickness = 1 << 16;
  int32_t brick_width = 12 << 16;
  int32_t brick_height = 6 << 16;
  int32_t angle = 0;  // 16.16 degrees
  int32_t scale = 10 << 16;
  int32_t threshold = 128 << 16;
};
CustomTileSettings& custom_tile_settings();

// The outline of a `width` x `height` rectangle whose top-left pixel is
// (left, top) of its picture, one byte a pixel (1 outline), for the
// lattice and brick patterns (the settings' pattern, size, angle, scale
// and thickness); empty for the threshold patterns.
std::vector<uint8_t> custom_tile_outline(const CustomTileSettings& s, int32_t left, int32_t top,
                                         int32_t width, int32_t height);

// The effect on `pixels` (rows of `width`, 0xTTRRGGBB) with the outline
// already made: grout, tile averages and smoothing. False when memory ran
// out or the user cancelled (the pixels then as they were).
bool custom_tile_pixels(const CustomTileSettings& s, std::vector<uint8_t>& outline,
                        std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                        bool progress);

// The command on the current target; `interactive` shows the dialog first.
Status run_custom_tile(bool interactive);

void register_custom_tile();
void reset_custom_tile_for_tests();

}  // namespace fximage
