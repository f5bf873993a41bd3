// The font the older palettes draw their texts in: the family named by
// entry 124 of string table 400, at 10 points. It is prepared once at
// start-up (phase 15): a name that no installed face carries, or no name,
// falls back to the application font; start-up fails only when no face at
// all can be had for it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/InterfaceState.h"

inline constexpr int16_t kPaletteFontSize = 10;

struct PaletteTextFont {
  InterfaceFont font;  // family number and size; font -1 until prepared
  int32_t face_id = -1;
  int32_t ascent = 0, descent = 0, leading = 0;
};

// Resolves the family and measures it; false when no face can be had.
bool prepare_palette_text_font();
const PaletteTextFont& palette_text_font();
// The advance width in pixels of a length-prefixed system-encoding text.
int32_t palette_text_width(const unsigned char* text);

void reset_palette_text_font_for_tests();
