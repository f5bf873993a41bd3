// The background colour of the older palette windows: one process-wide word
// (0xAARRGGBB; the low 24 bits are the drawing colour, the whole word fills
// 32-bit pixels), set by a layout element "palette-background" whose "color"
// holds the colour in hexadecimal. The last element read wins; destroying the
// element keeps the colour. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

inline constexpr uint32_t kDefaultPaletteBackgroundColor = 0xFFB9B9B9u;

class PaletteBackground : public Object {
 public:
  using Object::Object;
  // Reads "color" only: position, size, id and the rest keep their defaults.
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
};

// The colour text read as a hexadecimal number (leading blanks, an optional
// "0x", digits up to the first other character); false, `out` untouched, for
// a text that does not begin with one or does not fit 32 bits.
bool ParsePaletteBackgroundColor(const std::string& text, uint32_t& out);

}  // namespace Quarn::Brushwerk::Framework

uint32_t get_palette_background_color();
void set_palette_background_color(uint32_t colour);
void reset_palette_background_for_tests();
