#include "app/framework/UnitValue.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <utility>

#include "app/framework/DisplayRects.h"

namespace Quarn::Brushwerk::Utility {

namespace {

constexpr std::array<std::pair<const wchar_t*, UnitType>, 9> kUnits = {{
    {L"px", kUnitPixels},
    {L"cm", kUnitCentimetres},
    {L"mm", kUnitMillimetres},
    {L"in", kUnitInches},
    {L"u", kUnitMenuBarHeights},
    {L"%w", kUnitWidthPercent},
    {L"%h", kUnitHeightPercent},
    {L"%aw", kUnitDynamicWidthPercent},
    {L"%ah", kUnitDynamicHeightPercent},
}};

// The number at the start of the text, as a wide stream reading a float
// would take it: white space skipped, an optional sign, digits with "." as
// the point and an exponent; false when no number starts there. from_chars
// is locale-free and much cheaper than an imbued stream, which layout pays
// on every read of a dynamic length.
bool ReadLeadingNumber(const std::wstring& text, float& number) {
  size_t at = 0;
  while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at]))) ++at;
  std::string ascii;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
    if (text[at] == L'-') ascii += '-';
    ++at;
  }
  // Only digits and a point may begin the number: from_chars would also take
  // "inf" and "nan", which no stream reads.
  if (at >= text.size() || !(std::iswdigit(static_cast<wint_t>(text[at])) || text[at] == L'.'))
    return false;
  for (; at < text.size() && text[at] < 0x80; ++at) ascii += static_cast<char>(text[at]);
  const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  return error == std::errc{} && end != ascii.data() && std::isfinite(number);
}

int32_t Truncate(double value) {
  // The unset value stays for lengths that were not given: a number that
  // scales beyond the range is clamped one short of it.
  constexpr double kLow = static_cast<double>(kUnsetLength) + 1.0;
  constexpr double kHigh = static_cast<double>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(std::clamp(std::trunc(value), kLow, kHigh));
}

}  // namespace

void ClearRect(Rect& rect) {
  rect = Rect{};
}

void CopyRect(const Rect& from, Rect& to) {
  to = from;
}

void InflateRect(Rect& rect, int32_t dw, int32_t dh) {
  rect.width += dw;
  rect.x -= dw / 2;
  rect.height += dh;
  rect.y -= dh / 2;
}

UnitType ParseUnitType(const std::wstring& text) {
  for (const auto& [name, type] : kUnits)
    if (text.find(name) != std::wstring::npos) return type;
  return kUnitPixels;
}

namespace {

// The pixels of a length text before any rounding; false without a number.
bool LengthPixels(const std::wstring& text, double& pixels) {
  if (text.empty()) return false;
  const UnitType unit = ParseUnitType(text);
  float number = 0;
  if (!ReadLeadingNumber(text, number)) return false;
  const double n = number;
  Rect display;
  switch (unit) {
    case kUnitPixels:
      pixels = n;
      return true;
    case kUnitMillimetres:
      pixels = n * GetDisplayPixelsPerInch() * 0.0393700787;
      return true;
    case kUnitCentimetres:
      pixels = n * GetDisplayPixelsPerInch() * 0.393700787;
      return true;
    case kUnitInches:
      pixels = n * GetDisplayPixelsPerInch();
      return true;
    case kUnitMenuBarHeights:
      pixels = n * GetMenuBarHeight();
      return true;
    case kUnitWidthPercent:
    case kUnitDynamicWidthPercent:
      GetMainDisplayRect(display);
      pixels = n * 0.01 * display.width;
      return true;
    case kUnitHeightPercent:
    case kUnitDynamicHeightPercent:
      GetMainDisplayRect(display);
      pixels = n * 0.01 * display.height;
      return true;
  }
  pixels = n;
  return true;
}

}  // namespace

int32_t ParseLength(const std::wstring& text) {
  double pixels = 0;
  return LengthPixels(text, pixels) ? Truncate(pixels) : kUnsetLength;
}

float ParseRealLength(const std::wstring& text) {
  double pixels = 0;
  if (!LengthPixels(text, pixels)) return static_cast<float>(kUnsetLength);
  return static_cast<float>(pixels);
}

}  // namespace Quarn::Brushwerk::Utility
