#include "app/framework/DisplayRects.h"

#include "platform/os/system.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::Utility {

void GetMainDisplayRect(Rect& rect) {
  const auto& displays = bw::platform::Displays();
  const bw::platform::RegionRect area =
      displays[static_cast<size_t>(bw::platform::MainDisplayIndex())].work_area;
  rect = Rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

void GetUsableDisplayRect(Rect& rect) {
  ClearRect(rect);
  GetMainDisplayRect(rect);
  if (bw::platform::GetUserDefaultBool("LegacyDocumentWindow")) {
    rect.width -= 15;
    rect.height -= 15;
  }
}

QDRect RectToQDRect(const Rect& rect) {
  return QDRect{static_cast<int16_t>(rect.y), static_cast<int16_t>(rect.x),
                static_cast<int16_t>(rect.y + rect.height),
                static_cast<int16_t>(rect.x + rect.width)};
}

int32_t GetDisplayPixelsPerInch() {
  return bw::platform::ScreenPixelsPerInch();
}

int32_t GetMenuBarHeight() {
  return bw::platform::kMenuBarHeight;
}

float GetScreenGeometryMenuBarHeight() {
  return static_cast<float>(bw::platform::kMenuBarHeight) * 0.8f;
}

}  // namespace Quarn::Brushwerk::Utility
