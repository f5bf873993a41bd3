#include "app/framework/ValueConversions.h"

#include <array>
#include <utility>

namespace ut = Quarn::Brushwerk::Utility;

namespace QrnPref::Detail {

namespace {

using Flag = std::pair<const wchar_t*, uint32_t>;

// Reading: within each group the first name found wins.
constexpr std::array<Flag, 3> kHorizontal = {{
    {L"left", ut::TextAlignment::kLeft},
    {L"right", ut::TextAlignment::kRight},
    {L"h-center", ut::TextAlignment::kHCenter},
}};
constexpr std::array<Flag, 3> kVertical = {{
    {L"top", ut::TextAlignment::kTop},
    {L"bottom", ut::TextAlignment::kBottom},
    {L"v-center", ut::TextAlignment::kVCenter},
}};
constexpr std::array<Flag, 5> kOverflow = {{
    {L"truncate", ut::TextAlignment::kTruncate},
    {L"ellipsis", ut::TextAlignment::kEllipsis},
    {L"wrap", ut::TextAlignment::kWrap},
    {L"fit", ut::TextAlignment::kFit},
    {L"scale", ut::TextAlignment::kScale},
}};
// Writing keeps the stored files' order, which is not the bit order.
constexpr std::array<Flag, 11> kWriteOrder = {{
    {L"left", ut::TextAlignment::kLeft},
    {L"right", ut::TextAlignment::kRight},
    {L"h-center", ut::TextAlignment::kHCenter},
    {L"truncate", ut::TextAlignment::kTruncate},
    {L"ellipsis", ut::TextAlignment::kEllipsis},
    {L"wrap", ut::TextAlignment::kWrap},
    {L"top", ut::TextAlignment::kTop},
    {L"bottom", ut::TextAlignment::kBottom},
    {L"v-center", ut::TextAlignment::kVCenter},
    {L"fit", ut::TextAlignment::kFit},
    {L"scale", ut::TextAlignment::kScale},
}};

template <size_t N>
uint32_t FirstFound(const std::wstring& text, const std::array<Flag, N>& group) {
  for (const auto& [name, flag] : group)
    if (text.find(name) != std::wstring::npos) return flag;
  return 0;
}

// The length after `key` up to the next ";" (or the end); unset without key.
int32_t Coordinate(const std::wstring& text, const wchar_t* key) {
  const size_t at = text.find(key);
  if (at == std::wstring::npos) return ut::kUnsetLength;
  const size_t from = at + 2;
  const size_t to = text.find(L';', from);
  return ut::ParseLength(
      text.substr(from, to == std::wstring::npos ? std::wstring::npos : to - from));
}

}  // namespace

std::wstring ConversionPolicy<ut::Size>::Write(const ut::Size& value) {
  if (value.x == value.y) return std::to_wstring(value.x);
  return L"x: " + std::to_wstring(value.x) + L"px; y: " + std::to_wstring(value.y) + L"px;";
}

ut::Size ConversionPolicy<ut::Size>::Read(const std::wstring& text) {
  ut::Size size;
  if (text.empty()) return size;
  if (text.find(L"x:") == std::wstring::npos && text.find(L"y:") == std::wstring::npos) {
    size.x = size.y = ut::ParseLength(text);
    return size;
  }
  size.x = Coordinate(text, L"x:");
  size.y = Coordinate(text, L"y:");
  return size;
}

std::wstring ConversionPolicy<ut::TextAlignment>::Write(const ut::TextAlignment& value) {
  std::wstring text;
  for (const auto& [name, flag] : kWriteOrder)
    if ((value.Get() & flag) != 0) text += std::wstring(name) + L";";
  return text;
}

ut::TextAlignment ConversionPolicy<ut::TextAlignment>::Read(const std::wstring& text) {
  return ut::TextAlignment(FirstFound(text, kHorizontal) | FirstFound(text, kVertical) |
                           FirstFound(text, kOverflow));
}

}  // namespace QrnPref::Detail

namespace Quarn::Brushwerk::Utility {

uint32_t TextAlignmentFromText(const std::wstring& text) {
  return QrnPref::Detail::ConvertFromText<TextAlignment>(text).Get();
}

Size SizeFromText(const std::wstring& text) {
  return QrnPref::Detail::ConvertFromText<Size>(text);
}

std::string StringFromText(const std::wstring& text) {
  return QrnPref::Detail::ConvertFromText<std::string>(text);
}

std::wstring StringToText(const std::string& text) {
  return QrnPref::Detail::ConvertToText(text);
}

}  // namespace Quarn::Brushwerk::Utility
