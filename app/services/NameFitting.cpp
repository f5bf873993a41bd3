#include "app/services/NameFitting.h"

#include <algorithm>

#include "platform/toolbox/controls.h"

TVXStringUTF8 TruncateTextMiddle(const TVXStringUTF8& text, int32_t maximum) {
  const uint32_t length = text.Length();
  if (maximum < 4 || length <= uint32_t(maximum)) return text;
  const uint32_t back = uint32_t(maximum - 3) / 2;
  const uint32_t front = uint32_t(maximum - 3) - back;
  TVXStringUTF8 out = text.Substring(0, front);
  out += TVXStringUTF8("...");
  out += text.Substring(length - back, back);
  return out;
}

uint32_t MaxCharsForMeasuredWidth(uint32_t length, int32_t width, int32_t width_limit,
                                  uint32_t count_limit) {
  uint32_t n = count_limit;
  if (width > width_limit && width > 0) {
    const double share = double(width_limit) / double(width);
    const double fit = double(length) * share;
    n = fit <= 0.0 ? 0u : uint32_t(fit);
  }
  return std::min(count_limit, n);
}

uint32_t MaxCharsForPixelWidth(const std::wstring& text, int32_t width_limit,
                               uint32_t count_limit) {
  int32_t width = 0;
  int32_t height = 0;
  if (bw::platform::GetThemeTextDimensions(text, 0, &width, &height) != 0) width = 0;
  return MaxCharsForMeasuredWidth(uint32_t(text.size()), width, width_limit, count_limit);
}
