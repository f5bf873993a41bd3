// What the backdrop window needs of the areas that own it and the palettes:
// the application-wide background mode (a byte of the general preferences,
// which the shell keeps) and the closed width of a palette's drawer. Each
// is an entry point that its owner fills from its install function; until
// then the mode lives here (1, solid) and no object counts as a drawer.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/FrameworkObject.h"

namespace Quarn::Brushwerk::Framework {

struct BackgroundModeSetting {
  uint8_t (*get)() = nullptr;
  void (*set)(uint8_t mode) = nullptr;
};
// Both members or neither.
void SetBackgroundModeSetting(const BackgroundModeSetting& setting);
uint8_t GetBackgroundModeSetting();
void StoreBackgroundModeSetting(uint8_t mode);

// The closed width of `object` when it is a drawer; false for any other
// object (and for every object while no drawer class answers).
using DrawerClosedWidthQuery = bool (*)(IFrameworkObject* object, int32_t* width);
void SetDrawerClosedWidthQuery(DrawerClosedWidthQuery query);
bool GetDrawerClosedWidth(IFrameworkObject* object, int32_t* width);

void reset_background_window_for_tests();

}  // namespace Quarn::Brushwerk::Framework
