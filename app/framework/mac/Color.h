// The colour value the widgets and their peers draw with: four bytes
// {alpha, red, green, blue}, alpha 255 opaque, copied by value. It joins the
// colour forms that meet in the interface:
//   pixel word: bits 24-31 hold 255 minus alpha (0 is opaque), then red,
//     green, blue; the peers write their default colours this way;
//   ARGB word: alpha, red, green, blue from the top byte down, the bytes of
//     the value read as one big-endian number; the hex text of layouts is
//     this word, so "ff" in front is opaque and six digits give alpha 0;
//   drawing colours: each channel / 255.0;
//   16-bit RGB colours: each channel << 8, so 255 becomes 0xFF00.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/framework/DrawingTraits.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/dialogs.h"

namespace Quarn::Brushwerk::Utility {

class Color {
 public:
  Color() = default;
  Color(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
      : alpha_(alpha), red_(red), green_(green), blue_(blue) {}
  explicit Color(const uint32_t& pixel);

  static Color FromPixel(uint32_t pixel) { return Color(pixel); }
  uint32_t ToPixel() const;
  static Color FromARGB(uint32_t argb);
  uint32_t ToARGB() const;
  // Four bytes blue, green, red, alpha: an ARGB word in little-endian order.
  static Color FromARGBBytes(const uint8_t* bytes);
  std::array<uint8_t, 4> ToARGBBytes() const;
  // "0x" and the ARGB word as eight lower-case digits.
  std::wstring ToHexString() const;
  // The leading hexadecimal number (white space first skipped, an optional
  // 0x or 0X prefix) as an ARGB word; an empty text, one without a leading
  // number, or a number beyond 32 bits gives the all-zero colour.
  static Color FromHexString(const std::wstring& text);
  // A text in the system encoding, then as FromHexString.
  static Color FromString(const std::string& text);
  bw::platform::RGBColor16 ToRGBColor() const;
  // Alpha 255; the high byte of each channel.
  static Color FromRGBColor(const bw::platform::RGBColor16& color);
  void SetFillColor(bw::platform::cg::Context* context) const;
  void SetStrokeColor(bw::platform::cg::Context* context) const;

  uint8_t Alpha() const { return alpha_; }
  uint8_t Red() const { return red_; }
  uint8_t Green() const { return green_; }
  uint8_t Blue() const { return blue_; }
  bool operator==(const Color&) const = default;

 private:
  uint8_t alpha_ = 0;
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
};

// The colour of a drawing-traits role (set there, inherited or the
// application's), else the pixel word `pixel`; a peer without traits takes
// the pixel.
Color TraitsColor(DrawingTraits* traits, DrawingTraits::ColorRole role, uint32_t pixel);

}  // namespace Quarn::Brushwerk::Utility
