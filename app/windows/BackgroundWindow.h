// What the backdrop window needs beyond itself: the application-wide
// background mode, a byte of the general preferences record (written back
// with the record at quit), and the closed width of a palette's drawer,
// which the drawers' owner answers from its install function (until then
// no object counts as a drawer). Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/FrameworkObject.h"

namespace Quarn::Brushwerk::Framework {

uint8_t GetBackgroundModeSetting();
void StoreBackgroundModeSetting(uint8_t mode);

// The closed width of `object` when it is a drawer; false for any other
// object (and for every object while no drawer class answers).
using DrawerClosedWidthQuery = bool (*)(IFrameworkObject* object, int32_t* width);
void SetDrawerClosedWidthQuery(DrawerClosedWidthQuery query);
bool GetDrawerClosedWidth(IFrameworkObject* object, int32_t* width);

void reset_background_window_for_tests();

}  // namespace Quarn::Brushwerk::Framework
