// The menu the menu tests build: items of these texts in a menu put in the
// menu bar, bound to their commands when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/CommandBindings.h"
#include "platform/toolbox/menus.h"

namespace menutest {

inline bw::platform::MenuRef inserted_menu(int16_t id, const std::vector<std::string>& texts,
                                           bool bind = false) {
  bw::platform::MenuRef m = bw::platform::NewMenu(id, "M");
  for (const std::string& t : texts) bw::platform::AppendMenuItemText(m, t);
  bw::platform::InsertMenu(m, 0);
  if (bind) Quarn::Brushwerk::Menus::bind_menu_commands(m);
  return m;
}

}  // namespace menutest
