#include "app/framework/PaletteBackground.h"

namespace palette_background_detail {

uint32_t& colour() {
  static uint32_t value = Quarn::Brushwerk::Framework::kDefaultPaletteBackgroundColor;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace palette_background_detail

namespace Quarn::Brushwerk::Framework {

bool ParsePaletteBackgroundColor(const std::string& text, uint32_t& out) {
  using palette_background_detail::hex_digit;
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return false;
  // "0x" is a prefix only when a digit follows; "0xzz" is the number 0.
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    if (i + 2 < text.size() && hex_digit(text[i + 2]) >= 0) i += 2;
  }
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size() && hex_digit(text[i]) >= 0; ++i, ++digits) {
    value = value * 16 + uint64_t(hex_digit(text[i]));
    if (value > 0xFFFFFFFFull) return false;
  }
  if (digits == 0) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

void PaletteBackground::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  const auto it = attributes.find("color");
  if (it == attributes.end() || it->second.empty()) return;
  uint32_t value = 0;
  if (ParsePaletteBackgroundColor(it->second, value)) set_palette_background_color(value);
}

}  // namespace Quarn::Brushwerk::Framework

uint32_t get_palette_background_color() {
  return palette_background_detail::colour();
}

void set_palette_background_color(uint32_t colour) {
  palette_background_detail::colour() = colour;
}

void reset_palette_background_for_tests() {
  palette_background_detail::colour() = Quarn::Brushwerk::Framework::kDefaultPaletteBackgroundColor;
}
