// The menu data's records for the command table's keys, as the shipped
// "ItemData.xml" holds them: a command without one counts as enabled
// without its enabler being asked, so a test of an enabler's answer gives
// the command its record first.
#pragma once

#include <memory>
#include <string>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/workspace/ContentDigests.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXBundle.h"

namespace bwtest {

// The shipped digest list, which the menu data is checked against under
// "Hashing" (as start-up has it from the contents manager).
inline void load_shipped_digest_list() {
  TVXStringUTF8 name, path;
  name.AssignUTF8("Brushwerk Keys.keys");
  if (FindBundleResourcePath(name, path)) load_digest_list_from(path.UTF8CString());
}

inline void give_table_keys_menu_data() {
  namespace menus = Quarn::Brushwerk::Menus;
  for (const menus::CommandRecord* r : menus::command_records())
    if (menus::find_item_data(r->key) == nullptr)
      menus::add_item_data(
          std::make_unique<menus::ItemData>(menus::ItemData{std::string(r->key), {}}));
}

}  // namespace bwtest
