#include "app/menus/MenuResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/menus_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "support/raw_resource_file.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

std::string menu_bytes(int16_t id, const std::string& title,
                       std::initializer_list<std::pair<std::string, char>> items) {
  std::string b = {char(id >> 8), char(id & 0xFF)};
  b += std::string(10, '\0');
  b += std::string(4, '\xFF');  // every item enabled
  b += char(title.size()) + title;
  for (const auto& [text, key] : items) b += char(text.size()) + text + '\0' + key + '\0' + '\0';
  return b + '\0';
}

TEST(MenuResources, ResourceMenusBindTheirItems) {
  reset_menus_for_tests();
  const std::string path =
      std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/menus_test.rsrc";
  bwtest::MakeRawResourceFile(
      path, {{"MENU", 24, menu_bytes(24, "Layers", {{"New Layer|New Floater", 'n'}, {"Drop", 0}})},
             {"MENU", 25, std::string("\x00\x19\x00", 3)}});
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  const ResFileRefNum file = OpenResFileAtPath(p, 1, true);
  ASSERT_GE(file, 0);
  pm::MenuRef m = GetMenu(24);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenu(25), nullptr);  // damaged
  EXPECT_EQ(GetMenu(26), nullptr);  // missing
  CloseResFile(file);
  pm::InsertMenu(m, 0);
  bind_menu_commands(m);
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "New Layer");
  EXPECT_EQ(pm::GetItemCmd(m, 1), 'N');
  EXPECT_EQ(pm::GetMenuItemModifiers(m, 1), pm::kMenuShiftModifier);
  EXPECT_EQ(command_menu_item_name(find_command_menu(24), 2), "Drop");
  int16_t condition = 0;
  bind_command_by_name(kQueryCondition, nullptr, 0, nullptr, "New Floater", &condition);
  EXPECT_EQ(condition, 2);
  reset_menus_for_tests();
  pm::reset_menu_manager_for_tests();
}

}  // namespace
