// The pictures of the older palettes' slider and bar controls and the
// palettes' background, loaded from the resource chain at start-up and
// again when the workspace's resources change.
//
//   'Z7BB' 1-4, 'Z7BS' 4-6  pixel handles: a rectangle (top, left, bottom,
//            right) then the pixels; each image's width and height are its
//            rectangle's. Each type is a chain: a missing or damaged image
//            leaves its handle empty and the later images of its chain
//            unloaded.
//   'P3BP' 7 (8 with the alternative look)  the background: a depth byte
//            (set: one byte a pixel, clear: four), two 32-bit values at 2
//            and 6, the width at 10 and the height at 12, then the pixels
//            at 14. It is kept as the pixels behind four 16-bit values
//            (0, 0, width, height).
//
// The resources arrive in the machine's order (their flippers ran). An image
// is only allocated when the tile store can make room for it
// (EnsureTileMemory); otherwise it stays empty. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/os/startup_steps.h"

struct palette_image {
  std::vector<uint8_t> data;  // the handle's bytes; empty when not loaded
  int16_t width = 0, height = 0;
  bool loaded() const { return !data.empty(); }
};

struct PaletteImages {
  std::array<palette_image, 4> bars;     // 'Z7BB' 1-4
  std::array<palette_image, 3> sliders;  // 'Z7BS' 4-6
  palette_image background;              // 'P3BP'
  // The background's two header values.
  int32_t background_values[2] = {0, 0};
};

const PaletteImages& palette_images();

// Frees the control pictures and reads them again from the current
// resource chain.
void load_palette_images();
// Frees the background and reads 'P3BP' 7, or 8 with the alternative look.
void load_palette_background(bool alternative_look);
// Frees every picture.
void free_palette_images();

// Start-up: the control pictures and the background (never fails: a
// missing picture leaves its control without one).
extern const bw::startup::Phase kPaletteImagesPhase;
