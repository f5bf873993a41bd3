#include "app/windows/PopupWindow.h"

bw::platform::WindowRef& popup_window() {
  static bw::platform::WindowRef window = nullptr;
  return window;
}
