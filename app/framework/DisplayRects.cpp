#include "app/framework/DisplayRects.h"

#include "platform/window.h"

namespace Quarn::Brushwerk::Utility {

void GetMainDisplayRect(Rect& rect) {
  const bw::platform::RegionRect desk = bw::platform::DesktopBounds();
  rect = Rect{desk.left, desk.top, desk.right - desk.left, desk.bottom - desk.top};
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
