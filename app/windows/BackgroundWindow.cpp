#include "app/windows/BackgroundWindow.h"

#include "app/services/GeneralPreferencesRecord.h"

namespace Quarn::Brushwerk::Framework {

namespace background_window_detail {

struct Hooks {
  DrawerClosedWidthQuery drawer = nullptr;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace background_window_detail

using background_window_detail::hooks;

uint8_t GetBackgroundModeSetting() {
  return general_preferences().u8(gp::kBackgroundWindowMode);
}

void StoreBackgroundModeSetting(uint8_t mode) {
  general_preferences().set_u8(gp::kBackgroundWindowMode, mode);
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
