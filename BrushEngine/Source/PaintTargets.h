// Paint targets: which planes of a picture a dab writes, visited tile by tile.
#pragma once

#include <cstdint>

#include "BrushEngine/Source/EngineState.h"

// Fills the colour ramp of the colourize methods (the dab state's
// colour_ramp, 256 Pixels made on first use and kept): entry i (0..254) is
// lerp_rgb(second colour, colour, i / 255), entry 255 lerp_rgb(.., 0xFFFF),
// top bytes 0. Nothing happens without a dab state or memory for the ramp.
void build_colour_ramp();
// Frees the ramp (tests).
void reset_colour_ramp_for_tests();
