#include "app/framework/DrawingTraits.h"

#include <cwctype>

#include "app/framework/KeyedValues.h"
#include "app/services/ApplicationDefaults.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Utility {

namespace {

struct RoleKeys {
  const wchar_t* scheme;
  const char* application;
};
constexpr RoleKeys kRoleKeys[DrawingTraits::kRoleCount] = {
    {L"background:", "background-color"},     {L"foreground:", "foreground-color"},
    {L"hot-track:", "hot-track-color"},       {L"selected:", "selected-color"},
    {L"disabled:", "disabled-color"},         {L"thin-border:", "thin-border-color"},
    {L"thick-border:", "thick-border-color"}, {L"gradient-one:", "gradient-color-one"},
    {L"gradient-two:", "gradient-color-two"}, {L"frame:", "frame-color"}};

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

ColorARGB ParseHexColor(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
  if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
      i + 2 < text.size() && HexDigit(text[i + 2]) >= 0)
    i += 2;
  uint32_t value = 0;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i)
    value = value << 4 | static_cast<uint32_t>(HexDigit(text[i]));
  return ColorARGB::FromValue(value);
}

ColorARGB ParseHexColor(const std::string& text) {
  return ParseHexColor(SystemStringToWString(text));
}

DrawingTraits* DrawingTraits::ParentTraits() const {
  return parent_ != nullptr ? parent_->GetDrawingTraits() : nullptr;
}

ColorARGB DrawingTraits::GetColor(ColorRole role, ColorARGB fallback) {
  if (role >= kRoleCount) return fallback;
  if (colors_[role]) return *colors_[role];
  if (DrawingTraits* parent = ParentTraits(); parent != nullptr && parent != this)
    return parent->GetColor(role, fallback);
  const std::string text = ApplicationDefaults::Instance().Get(kRoleKeys[role].application, "");
  return text.empty() ? fallback : ParseHexColor(text);
}

bool DrawingTraits::HasColor(ColorRole role) {
  if (role >= kRoleCount) return false;
  if (colors_[role]) return true;
  DrawingTraits* parent = ParentTraits();
  return parent != nullptr && parent != this && parent->HasColor(role);
}

void DrawingTraits::SetColor(ColorRole role, ColorARGB color) {
  if (role >= kRoleCount) return;
  colors_[role] = color;
}

void DrawingTraits::ParseColorScheme(const std::wstring& text) {
  for (int role = 0; role < kRoleCount; ++role) {
    std::wstring value;
    if (Framework::GetKeyedValueWide(text, kRoleKeys[role].scheme, L';', value))
      SetColor(static_cast<ColorRole>(role), ParseHexColor(value));
  }
}

}  // namespace Quarn::Brushwerk::Utility
