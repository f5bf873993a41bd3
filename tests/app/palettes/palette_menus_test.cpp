// The portfolio lists' view modes, as their option menu switches them.
#include "app/palettes/PaletteMenus.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteMenuEntries.h"
#include "app/menus/menus_wiring.h"
#include "app/palettes/palettes_wiring.h"
#include "support/data_source_log.h"

namespace palette_menus_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;

class PaletteMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    reset_palette_menus_for_tests();
    menus::register_palette_menu_commands();
    register_palette_menus();
  }
  void TearDown() override {
    reset_palette_menus_for_tests();
    reset_menus_for_tests();
  }
  static size_t told(const bwtest::DataSourceLog& log, int32_t id) {
    return size_t(std::count_if(log.calls.begin(), log.calls.end(),
                                [id](const auto& c) { return c.id == id; }));
  }
};

TEST_F(PaletteMenus, AViewChangeTellsItsListOnce) {
  bwtest::DataSourceLog log;
  EXPECT_FALSE(set_selection_list_view(kListViewThumbnails));
  EXPECT_FALSE(set_selection_list_view(3));
  EXPECT_EQ(told(log, kSelectionListSource), 0U);
  EXPECT_TRUE(set_selection_list_view(kListViewList));
  EXPECT_EQ(told(log, kSelectionListSource), 1U);
  EXPECT_EQ(told(log, kImageListSource), 0U);
  EXPECT_EQ(selection_list_view(), kListViewList);
  EXPECT_EQ(image_list_view(), kListViewThumbnails);
}

TEST_F(PaletteMenus, TheMenuItemsSwitchTheirOwnList) {
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuSelectionsPal|List_Image"));
  EXPECT_EQ(image_list_view(), kListViewList);
  EXPECT_EQ(selection_list_view(), kListViewThumbnails);
  EXPECT_EQ(menus::ask_named_entry_point("image_list_view"), kListViewList);
  const auto unbound = menus::unbound_named_entry_points();
  EXPECT_EQ(std::find(unbound.begin(), unbound.end(), "set_image_list_view"), unbound.end());
}

}  // namespace
}  // namespace palette_menus_test
