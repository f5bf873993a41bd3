#include "app/windows/BackgroundWindow.h"

namespace Quarn::Brushwerk::Framework {

namespace background_window_detail {

struct Hooks {
  BackgroundModeSetting setting;
  uint8_t own_mode = 1;
  DrawerClosedWidthQuery drawer = nullptr;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace background_window_detail

using background_window_detail::hooks;

void SetBackgroundModeSetting(const BackgroundModeSetting& setting) {
  hooks().setting =
      setting.get != nullptr && setting.set != nullptr ? setting : BackgroundModeSetting{};
}

uint8_t GetBackgroundModeSetting() {
  return hooks().setting.get != nullptr ? hooks().setting.get() : hooks().own_mode;
}

void StoreBackgroundModeSetting(uint8_t mode) {
  if (hooks().setting.set != nullptr)
    hooks().setting.set(mode);
  else
    hooks().own_mode = mode;
}

void SetDrawerClosedWidthQuery(DrawerClosedWidthQuery query) {
  hooks().drawer = query;
}

bool GetDrawerClosedWidth(IFrameworkObject* object, int32_t* width) {
  return hooks().drawer != nullptr && object != nullptr && hooks().drawer(object, width);
}

void reset_background_window_for_tests() {
  hooks() = background_window_detail::Hooks{};
}

}  // namespace Quarn::Brushwerk::Framework
