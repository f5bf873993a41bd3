#include "platform/display/panel_look.h"

#include <algorithm>

#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"

namespace bw::platform::panel_look {

cg::ColorComponents components(uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}

std::wstring wide(const std::string& utf8) {
  PlatformString text;
  if (!UTF8ToUnicode(utf8.data(), utf8.size(), text)) return {};
  std::wstring out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    out.push_back(wchar_t(text.char32At(i)));
  return out;
}

int32_t text_width(const std::wstring& text) {
  int32_t width = 0, height = 0;
  return GetThemeTextDimensions(text, kTextSize, &width, &height) == kNoErr ? width : 0;
}

int32_t line_height() {
  int32_t width = 0, height = 0;
  return GetThemeTextDimensions(L"Ag", kTextSize, &width, &height) == kNoErr ? height : kTextSize;
}

void fill(cg::Context& c, const RegionRect& r, uint32_t rgb) {
  const cg::ColorComponents k = components(rgb);
  c.SetRGBFillColor(k.red, k.green, k.blue, 1.0);
  c.FillRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

RegionRect opening_bounds(int32_t width, int32_t height) {
  const DisplayInfo& main = Displays()[size_t(MainDisplayIndex())];
  const RegionRect& area = main.work_area;
  const int32_t left = area.left + std::max(0, (area.right - area.left - width) / 2);
  const int32_t upper = area.top + std::max(0, (area.bottom - area.top - height) / 3);
  return {left, upper, left + width, upper + height};
}

}  // namespace bw::platform::panel_look
