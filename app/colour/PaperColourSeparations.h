// The CMYK separation tables as the colour code uses them: the printable
// colours mode clips paint colours through them and Tonebridge reads the
// separation plates of the "Standard" set. The separation module that owns
// the tables fills this from its install function; until it does, nothing
// can be loaded and both features say so rather than pretend.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ColourSeparations {
  // Loads the named set; false when it cannot be had.
  bool (*load)(const char* name) = nullptr;
  void (*release)() = nullptr;
  // One plate's (0 cyan .. 3 black) ink bytes of a row of pixels.
  void (*plate_row)(const uint32_t* row, int32_t count, int plate, uint8_t* out) = nullptr;
  // The colour word moved into the printable range (to CMYK and back).
  uint32_t (*clip_to_printable)(uint32_t rgb) = nullptr;
};

void set_colour_separations(const ColourSeparations& separations);
const ColourSeparations& colour_separations();
void reset_colour_separations_for_tests();
