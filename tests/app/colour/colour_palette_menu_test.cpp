// The colour palettes' and the Info palette's option menus: the wheel and
// info labels over the three layout modes, the check marks from the size
// bits and the Info conditions, and the colour set's sort order.
#include "app/colour/ColourPaletteMenuCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"

namespace colour_palette_menu_test {

namespace menus = Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class ColourPaletteMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_colour_palette_menu_commands_for_tests();
    register_colour_palette_menu_commands();
    menu_ = pm::NewMenu(40, "M");
    pm::AppendMenuItemText(menu_, "item");
    pm::InsertMenu(menu_, 0);
    saved_options_ = general_preferences().u8(gp::kOptions);
  }
  void TearDown() override {
    general_preferences().set_u8(gp::kOptions, saved_options_);
    reset_colour_palette_menu_commands_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static void Run(const char* key) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    menus::CommandCall call;
    call.name = key;
    r->handler(call);
  }
  // The item after the enabler: enabled, checked, its text.
  struct Item {
    bool enabled;
    bool checked;
    std::string text;
  };
  Item After(const char* key) {
    pm::EnableMenuItem(menu_, 1);
    menus::CommandEnableRecord record{true, 40, 1, key, 1};
    EXPECT_TRUE(menus::run_command_enabler(record)) << key;
    return {pm::IsMenuItemEnabled(menu_, 1), pm::IsMenuItemChecked(menu_, 1),
            pm::GetMenuItemText(menu_, 1)};
  }
  pm::MenuRef menu_ = nullptr;
  uint8_t saved_options_ = 0;
};

TEST_F(ColourPaletteMenuTest, TheWheelAndInfoLabelsFollowTheLayoutMode) {
  struct Case {
    int16_t mode;
    bool wheel_enabled;
    const char* wheel_text;
    bool info_enabled;
    const char* info_text;
  };
  const Case cases[] = {
      {kColourWheelShowsBoth, true, "Hide Wheel", true, "Hide Info"},
      {kColourWheelInfoHidden, false, "Hide Wheel", true, "Show Info"},
      {kColourWheelHidden, true, "Show Wheel", false, "Hide Info"},
  };
  for (const Case& c : cases) {
    set_color_wheel_mode(c.mode);
    const Item wheel = After("MenuColorsPal|Show_Hide_Color_Wheel");
    EXPECT_EQ(wheel.enabled, c.wheel_enabled) << c.mode;
    EXPECT_EQ(wheel.text, c.wheel_text) << c.mode;
    const Item info = After("MenuColorsPal|Show_Hide_Color_Info");
    EXPECT_EQ(info.enabled, c.info_enabled) << c.mode;
    EXPECT_EQ(info.text, c.info_text) << c.mode;
  }
  // Choosing the wheel item twice comes back to both shown; the info item
  // from the wheel hidden shows both again.
  set_color_wheel_mode(kColourWheelShowsBoth);
  Run("MenuColorsPal|Show_Hide_Color_Wheel");
  EXPECT_EQ(color_wheel_mode(), kColourWheelHidden);
  Run("MenuColorsPal|Show_Hide_Color_Wheel");
  EXPECT_EQ(color_wheel_mode(), kColourWheelShowsBoth);
  Run("MenuColorsPal|Show_Hide_Color_Info");
  EXPECT_EQ(color_wheel_mode(), kColourWheelInfoHidden);
  Run("MenuColorsPal|Show_Hide_Color_Info");
  EXPECT_EQ(color_wheel_mode(), kColourWheelShowsBoth);

  EXPECT_EQ(After("MenuColorsPal|Show_Hide_Color_TTip").text, "Hide Tooltip");
  Run("MenuColorsPal|Show_Hide_Color_TTip");
  EXPECT_EQ(After("MenuColorsPal|Show_Hide_Color_TTip").text, "Show Tooltip");
}

TEST_F(ColourPaletteMenuTest, CheckMarksFollowTheSizeBitsAndTheInfoConditions) {
  general_preferences().set_u8(gp::kOptions, uint8_t((saved_options_ & ~0x60) | 0x20));
  EXPECT_TRUE(After("MenuColorsPal|Small_Colors").checked);
  EXPECT_FALSE(After("MenuColorsPal|Standard_Colors").checked);
  general_preferences().set_u8(gp::kOptions, uint8_t(saved_options_ & ~0x60));
  EXPECT_FALSE(After("MenuColorsPal|Small_Colors").checked);
  EXPECT_TRUE(After("MenuColorsPal|Standard_Colors").checked);

  // Conditions 121-125 give the Info items their marks; a 2 leaves them.
  static int16_t answer = menus::kConditionHolds;
  for (int16_t c = 121; c <= 125; ++c) menus::set_condition_provider(c, [] { return answer; });
  for (const char* key :
       {"MenuInfoRGB|Actual_Values", "MenuInfoRGB|Percentage", "MenuInfoRGB|Hexadecimal",
        "MenuInfoPal|Canvas_Preview", "MenuInfoPal|Page_Layout_Preview"}) {
    answer = menus::kConditionHolds;
    EXPECT_TRUE(After(key).checked) << key;
    answer = menus::kConditionLeave;
    EXPECT_TRUE(After(key).checked) << key;
    answer = menus::kConditionFails;
    EXPECT_FALSE(After(key).checked) << key;
  }
  std::vector<int32_t> modes;
  menus::register_named_entry_point("set_info_value_mode",
                                    [&modes](const menus::EntryArguments& a) {
                                      modes.push_back(a.number(0));
                                      return 0;
                                    });
  Run("MenuInfoRGB|Hexadecimal");
  EXPECT_EQ(modes, std::vector<int32_t>{2});
}

TEST_F(ColourPaletteMenuTest, SortingPublishesTheOrderUnlessTheSetIsBlocked) {
  bwtest::DataSourceLog log;
  std::vector<int32_t> sorted;
  menus::register_named_entry_point("sort_color_set_entries",
                                    [&sorted](const menus::EntryArguments& a) {
                                      sorted.push_back(a.number(0));
                                      return 0;
                                    });
  Run("MenuColorSort|HLS");
  EXPECT_EQ(color_set_sort_order(), 1);
  EXPECT_EQ(sorted, std::vector<int32_t>{1});
  ASSERT_FALSE(log.of('v').empty());
  EXPECT_EQ(log.of('v').back().id, kSourceColourSetSortType);
  EXPECT_EQ(log.of('v').back().value, 1);

  // Blocked: the stored order is published again and nothing is sorted.
  menus::set_condition_provider(68, [] { return menus::kConditionHolds; });
  Run("MenuColorSort|SHL");
  EXPECT_EQ(color_set_sort_order(), 1);
  EXPECT_EQ(sorted.size(), 1u);
  EXPECT_EQ(log.of('v').back().value, 1);
}

}  // namespace colour_palette_menu_test
