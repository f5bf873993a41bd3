#include "app/palettes/PaletteNumbers.h"

#include <cmath>

#include "app/services/DialogFields.h"
#include "app/services/NumberFormat.h"

namespace {

constexpr double kNumberOne = 65536.0;
constexpr double kNumberDegreesPerRadian = 57.29577951308232;

int32_t number_clamped(double value, int32_t minimum, int32_t maximum) {
  if (std::isnan(value) || value < double(minimum)) return minimum;
  if (value > double(maximum)) return maximum;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string cut_to_number_text(std::string_view text) {
  const char separator = decimal_separator();
  size_t end = 0;
  while (end < text.size()) {
    const char c = text[end];
    if (!((c >= '0' && c <= '9') || c == '.' || c == separator)) break;
    ++end;
  }
  return std::string(text.substr(0, end));
}

int32_t edit_field_typed_value(std::string_view text, int16_t value_format, int32_t minimum,
                               int32_t maximum) {
  double typed = 0.0;
  if (!parse_number_in_range(cut_to_number_text(text), &typed, 1.0, 0.0, false)) return 0;
  // The cut text holds no sign: v is never negative.
  const double v = std::trunc(typed * kNumberOne + 0.5);
  double stored = v;
  switch (value_format) {
    case kFormatDegrees:
      stored = std::trunc(std::trunc(v * 205888.0 / kNumberOne) / 11796480.0 * kNumberOne);
      break;
    case kFormatHalfLogarithm: {
      const double half = std::trunc(v / 2.0);
      if (half <= 0.0) return minimum;
      stored = std::trunc(std::log(half / kNumberOne) * kNumberOne + 0.5);
      break;
    }
    case kFormatPercent:
      stored = std::trunc(v / 100.0);
      break;
    case kFormatLogarithm:
    case kFormatLogarithmB:
      if (v <= 0.0) return minimum;
      stored = std::trunc(std::log(v / kNumberOne) * kNumberOne + 0.5);
      break;
    case kFormatPercentChange:
      stored = std::trunc(v / 100.0) + kNumberOne;
      break;
    default:
      break;
  }
  return number_clamped(stored, minimum, maximum);
}

int32_t slider_field_typed_value(double d, int16_t value_format, int32_t minimum, int32_t maximum) {
  double stored = std::trunc(d * kNumberOne + 0.5);
  switch (value_format) {
    case kFormatDegrees:
      stored = std::trunc(d / kNumberDegreesPerRadian * kNumberOne + 0.5);
      break;
    case kFormatHalfLogarithm:
      if (d <= 0.0) return minimum;
      stored = std::trunc(std::trunc(std::log(d) * kNumberOne + 0.5) * 0.5);
      break;
    case kFormatWhole:
    case kFormatWholeB:
      stored = std::trunc(d) * kNumberOne;
      break;
    case kFormatPercent:
      stored = std::trunc(std::trunc(d) * kNumberOne / 6553600.0 * kNumberOne);
      break;
    case kFormatLogarithm:
    case kFormatLogarithmB:
      if (d <= 0.0) return minimum;
      stored = std::trunc(std::log(d) * kNumberOne + 0.5);
      break;
    case kFormatPercentChange:
      stored = std::trunc(std::trunc(d) * kNumberOne / 100.0) + kNumberOne;
      break;
    default:
      break;
  }
  return number_clamped(stored, minimum, maximum);
}
