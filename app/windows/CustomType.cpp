#include "app/windows/CustomType.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "app/framework/DisplayRects.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace custom_type_detail {

constexpr int32_t kUnset = Utility::kUnsetLength;

int32_t Scaled(int32_t value, float factor) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(value) * factor));
}

// The number at the start of the text after `keyword`, read to the end of
// the whole value; false when the keyword is absent or no number follows.
bool ReadScale(const std::string& text, const char* keyword, float& out) {
  const size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  std::istringstream in(text.substr(at + std::char_traits<char>::length(keyword)));
  in.imbue(std::locale::classic());
  float value = 0;
  if (!(in >> value)) return false;
  out = value;
  return true;
}

// The length between `keyword` and the next ";" after it (or the end).
bool ReadLimit(const std::string& text, const char* keyword, int32_t& out) {
  const size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  const size_t start = at + std::char_traits<char>::length(keyword);
  const size_t end = text.find(';', at);
  out = ParseLengthString(
      text.substr(start, end == std::string::npos ? std::string::npos : end - start));
  return true;
}

}  // namespace custom_type_detail

void ScaleSize(Utility::Size& size, float factor) {
  size.x = custom_type_detail::Scaled(size.x, factor);
  size.y = custom_type_detail::Scaled(size.y, factor);
}

void ClampSize(Utility::Size& size, int32_t minWidth, int32_t minHeight, int32_t maxWidth,
               int32_t maxHeight) {
  using custom_type_detail::kUnset;
  if (minWidth != kUnset && size.x < minWidth) size.x = minWidth;
  if (minHeight != kUnset && size.y < minHeight) size.y = minHeight;
  if (maxWidth != kUnset && size.x > maxWidth) size.x = maxWidth;
  if (maxHeight != kUnset && size.y > maxHeight) size.y = maxHeight;
}

int32_t ParseLengthString(const std::string& text) {
  return Utility::ParseLength(SystemStringToWString(text));
}

void CustomType::UpdateSizes() {
  Utility::Rect display;
  Utility::GetMainDisplayRect(display);
  const Size base{display.height, display.height};
  const auto sized = [&](float scale) {
    Size size = base;
    ScaleSize(size, scale);
    ClampSize(size, limitMinimum_, limitMinimum_, limitMaximum_, limitMaximum_);
    return size;
  };
  defaultSize_ = sized(defaultScale_);
  maximumSize_ = sized(maximumScale_);
  minimumSize_ = sized(minimumScale_);
}

void CustomType::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  using custom_type_detail::ReadLimit;
  using custom_type_detail::ReadScale;
  const std::string& scale = attributes["scale"];
  if (!scale.empty()) {
    ReadScale(scale, "default:", defaultScale_);
    ReadScale(scale, "maximum:", maximumScale_);
    ReadScale(scale, "minimum:", minimumScale_);
  }
  const std::string& limit = attributes["limit"];
  if (!limit.empty()) {
    ReadLimit(limit, "maximum:", limitMaximum_);
    ReadLimit(limit, "minimum:", limitMinimum_);
  }
}

}  // namespace Quarn::Brushwerk::Framework
