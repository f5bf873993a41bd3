#include "app/framework/mac/Color.h"

#include <cwctype>

#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Utility {

Color::Color(const uint32_t& pixel)
    : alpha_(uint8_t(255 - (pixel >> 24))),
      red_(uint8_t(pixel >> 16)),
      green_(uint8_t(pixel >> 8)),
      blue_(uint8_t(pixel)) {}

uint32_t Color::ToPixel() const {
  return uint32_t(255 - alpha_) << 24 | uint32_t(red_) << 16 | uint32_t(green_) << 8 | blue_;
}

Color Color::FromARGB(uint32_t argb) {
  return Color(uint8_t(argb >> 24), uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

uint32_t Color::ToARGB() const {
  return uint32_t(alpha_) << 24 | uint32_t(red_) << 16 | uint32_t(green_) << 8 | blue_;
}

Color Color::FromARGBBytes(const uint8_t* bytes) {
  if (bytes == nullptr) return Color();
  return Color(bytes[3], bytes[2], bytes[1], bytes[0]);
}

std::array<uint8_t, 4> Color::ToARGBBytes() const {
  return {blue_, green_, red_, alpha_};
}

std::wstring Color::ToHexString() const {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text = L"0x";
  const uint32_t argb = ToARGB();
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(argb >> shift) & 0xF];
  return text;
}

Color Color::FromHexString(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(wint_t(text[i])) != 0) ++i;
  if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X'))
    i += 2;
  uint64_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const wchar_t c = text[i];
    uint32_t d = 0;
    if (c >= L'0' && c <= L'9')
      d = uint32_t(c - L'0');
    else if (c >= L'a' && c <= L'f')
      d = uint32_t(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F')
      d = uint32_t(c - L'A' + 10);
    else
      break;
    value = value * 16 + d;
    // A number beyond 32 bits is no colour.
    if (value > 0xFFFFFFFFu) return Color();
  }
  if (digits == 0) return Color();
  return FromARGB(uint32_t(value));
}

Color Color::FromString(const std::string& text) {
  return FromHexString(::SystemStringToWString(text));
}

bw::platform::RGBColor16 Color::ToRGBColor() const {
  return {uint16_t(red_ << 8), uint16_t(green_ << 8), uint16_t(blue_ << 8)};
}

Color Color::FromRGBColor(const bw::platform::RGBColor16& color) {
  return Color(255, uint8_t(color.red >> 8), uint8_t(color.green >> 8), uint8_t(color.blue >> 8));
}

void Color::SetFillColor(bw::platform::cg::Context* context) const {
  if (context != nullptr)
    context->SetRGBFillColor(red_ / 255.0, green_ / 255.0, blue_ / 255.0, alpha_ / 255.0);
}

void Color::SetStrokeColor(bw::platform::cg::Context* context) const {
  if (context != nullptr)
    context->SetRGBStrokeColor(red_ / 255.0, green_ / 255.0, blue_ / 255.0, alpha_ / 255.0);
}

Color TraitsColor(DrawingTraits* traits, DrawingTraits::ColorRole role, uint32_t pixel) {
  const ColorARGB fallback = ColorARGB::FromValue(Color::FromPixel(pixel).ToARGB());
  const ColorARGB c = traits != nullptr ? traits->GetColor(role, fallback) : fallback;
  return {c.alpha, c.red, c.green, c.blue};
}

}  // namespace Quarn::Brushwerk::Utility
