// The brush controls' groups and menu items, reached as the older palette
// layer holds them: the clone group with its four-point tiling switch, and
// menu items of menus that exist or not.
#include "app/brushes/BrushControlGroups.h"

#include <gtest/gtest.h>

#include "BrushEngine/EngineHost.h"
#include "app/services/DataSourceIds.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"

namespace {

TEST(BrushControlGroups, TilingGoesWithTheFourPointCloneSource) {
  bwtest::DataSourceLog sources;
  const int32_t tiling = ds_name_to_id("4-Point Tiling");
  ASSERT_GE(tiling, 0);
  for (int16_t mode : {0, 4}) {
    engine_host_store().clone_mode = mode;
    sources.clear();
    enable_clone_controls(true, false);
    EXPECT_TRUE(sources.enabled.at(99));
    EXPECT_TRUE(sources.enabled.at(114));
    EXPECT_EQ(sources.enabled.at(tiling), mode == 4) << mode;
  }
  engine_host_store().clone_mode = 0;
}

TEST(BrushControlGroups, MenuItemsOfMenusThatExist) {
  namespace bp = bw::platform;
  EXPECT_FALSE(menu_exists(167));
  enable_menu_item(167, 1, false);  // no menu: nothing
  bp::MenuRef menu = bp::NewMenu(167, "Source");
  bp::AppendMenuItemText(menu, "One");
  bp::AppendMenuItemText(menu, "Two");
  bp::InsertMenu(menu, bp::kInsertHierarchicalMenu);
  EXPECT_TRUE(menu_exists(167));
  enable_menu_item(167, 2, false);
  EXPECT_FALSE(bp::IsMenuItemEnabled(menu, 2));
  EXPECT_TRUE(bp::IsMenuItemEnabled(menu, 1));
  enable_menu_item(167, -1, false);  // no such item: nothing
  enable_menu_item(167, 2, true);
  EXPECT_TRUE(bp::IsMenuItemEnabled(menu, 2));
  bp::reset_menu_manager_for_tests();
}

}  // namespace
