// Menus read from the application's 'MENU' resources (the legacy palettes'
// and pop-ups' menus and the application menu).
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {

// A new menu from 'MENU' `id` of the current resource chain; null when the
// resource is missing or its bytes are damaged.
bw::platform::MenuRef GetMenu(int16_t id);

}  // namespace Quarn::Brushwerk::Menus
