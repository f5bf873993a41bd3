// The Select menu's items run the selection commands of the current
// document, and Show/Hide Marquee says which it will do.
#include "app/menus/SelectMenuCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"
#include "support/data_source_log.h"
#include "support/menu_data_records.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class SelectMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    reset_marquee_outline_for_tests();
    register_select_menu_commands();
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    document_.is_document = 1;
    document_.height = 48;
    document_.width = 64;
    ASSERT_TRUE(document_.colour_plane.Create(&document_, 64, 48, int32_t(0xFF000000u), kPixelARGB,
                                              0, 0.0, 0.0));
    set_view_transform(&document_.view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = &document_;
    view_.visible = QDRect{0, 0, 48, 64};
    document_.edit_area = &view_;
    set_current_picture(&document_);
    set_current_edit_area(&view_);
    menu_ = pm::NewMenu(41, "Select");
    pm::AppendMenuItemText(menu_, "Marquee");
    pm::AppendMenuItemText(menu_, "Reselect");
    pm::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    set_current_picture(nullptr);
    document_.edit_area = nullptr;
    free_marquee_outline(&document_);
    reset_selection_commands_for_tests();
    reset_marquee_outline_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(document_.colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }
  bool enabled(const char* key, int16_t item) {
    CommandEnableRecord r{true, 41, item, key};
    run_command_enabler(r);
    return pm::IsMenuItemEnabled(menu_, uint16_t(item));
  }

  canvas document_;
  EditArea view_;
  pm::MenuRef menu_ = nullptr;
};

TEST_F(SelectMenuTest, AllInvertNoneAndReselectActOnTheCurrentDocument) {
  EXPECT_FALSE(enabled("MenuSelect|Reselect", 2));
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|All"));
  EXPECT_EQ(document_.rect_selection, 1);
  EXPECT_EQ(mask_at(63, 47), 0u);
  // A shortcut typed while the Brush Creator has the keyboard inverts
  // nothing.
  const CommandHandler* invert = get_do_handler_for_key("MenuSelect|Invert");
  ASSERT_NE(invert, nullptr);
  (*invert)(CommandCall{"MenuSelect|Invert", 169, nullptr, 0, 0, 0});
  EXPECT_EQ(mask_at(63, 47), 0u);
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|Invert"));
  EXPECT_EQ(mask_at(63, 47), 255u);
  EXPECT_EQ(document_.rect_selection, 0);
  // Nothing is selected now: the item waits for a selection.
  EXPECT_FALSE(ExecuteCommandByKey("MenuSelect|Invert"));
  ASSERT_TRUE(RunCommandById(169));
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|None"));
  EXPECT_EQ(document_.selection_active, 0);
  EXPECT_EQ(mask_at(10, 10), 255u);
  EXPECT_TRUE(enabled("MenuSelect|Reselect", 2));
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|Reselect"));
  EXPECT_EQ(document_.selection_active, 1);
  EXPECT_EQ(mask_at(10, 10), 0u);
}

TEST_F(SelectMenuTest, ShowHideMarqueeTogglesAndIsLabelledByWhatItWillDo) {
  auto text = [&] {
    CommandEnableRecord r{true, 41, 1, "MenuSelect|ShowHide_Marquee"};
    run_command_enabler(r);
    return pm::GetMenuItemText(menu_, 1);
  };
  document_.marquee_shown = 0;
  EXPECT_EQ(text(), "Show Marquee");
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|ShowHide_Marquee"));
  EXPECT_EQ(document_.marquee_shown, 1);
  EXPECT_EQ(text(), "Hide Marquee");
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|ShowHide_Marquee"));
  EXPECT_EQ(document_.marquee_shown, 0);
  // The modal lock leaves it usable, with its text following the marquee.
  menu_flags().menus_disabled = true;
  EXPECT_EQ(text(), "Show Marquee");
  EXPECT_TRUE(pm::IsMenuItemEnabled(menu_, 1));
  EXPECT_FALSE(enabled("MenuSelect|Reselect", 1));
  menu_flags().menus_disabled = false;
}

TEST_F(SelectMenuTest, TheModifyItemsNeedASelectionMadeOfASelectedPath) {
  EXPECT_EQ(select_menu_condition(kConditionSelectedPathSelection), 0);
  // A selection of mask pixels only.
  document_.selection_active = 1;
  document_.has_marquee = 1;
  EXPECT_EQ(select_menu_condition(kConditionSelectedPathSelection), 0);
  EXPECT_EQ(select_menu_condition(kConditionNoSelectedPathSelection), 1);
  for (const char* key :
       {"MenuModify|Widen", "MenuModify|Contract", "MenuModify|Border", "MenuModify|Smooth"})
    EXPECT_FALSE(enabled(key, 1)) << key;
  EXPECT_TRUE(enabled("MenuSelect|Transform_Selection", 1));
  frisket* path = shape_outline_frisket(QDRect{4, 4, 20, 20}, 101);
  ASSERT_NE(path, nullptr);
  frisket_to_selection(&document_, path, 0);
  EXPECT_EQ(select_menu_condition(kConditionSelectedPathSelection), 1);
  EXPECT_EQ(select_menu_condition(kConditionNoSelectedPathSelection), 0);
  for (const char* key :
       {"MenuModify|Widen", "MenuModify|Contract", "MenuModify|Border", "MenuModify|Smooth"})
    EXPECT_TRUE(enabled(key, 1)) << key;
  EXPECT_FALSE(enabled("MenuSelect|Transform_Selection", 1));
}

TEST_F(SelectMenuTest, LayerContentItemsAndLoadSelectionFollowTheLayers) {
  EXPECT_EQ(select_menu_condition(kConditionLoadSelectionSource), 0);
  EXPECT_FALSE(enabled("MenuSelect|Load_Selection", 1));
  EXPECT_FALSE(enabled("MenuSelect|Save_Selection", 1));
  EXPECT_FALSE(enabled("MenuSelect|Select_Layer_Content", 1));
  layer* pixels = doctest::add_layer(&document_, "pixels", true);
  document_.current_floater = pixels;
  EXPECT_TRUE(enabled("MenuSelect|Load_Selection", 1));
  EXPECT_TRUE(enabled("MenuSelect|Select_Layer_Content", 1));
  EXPECT_FALSE(enabled("MenuSelect|Select_Group_Content", 1));
  pixels->selected = 0;
  cruiser_group* group = doctest::add_group(&document_, "group", false, true);
  document_.current_floater = group;
  EXPECT_FALSE(enabled("MenuSelect|Select_Layer_Content", 1));
  EXPECT_TRUE(enabled("MenuSelect|Select_Group_Content", 1));
  EXPECT_FALSE(enabled("MenuSelect|Load_Selection", 1));
  document_.current_floater = nullptr;
  // Both items run the one operation: a group's content is its owner's.
  EXPECT_EQ(get_do_handler_for_key("MenuSelect|Select_Group_Content")->target_type(),
            get_do_handler_for_key("MenuSelect|Select_Layer_Content")->target_type());
  unlink_floater(group);
  unlink_floater(pixels);
  delete group;
  delete pixels;
}

// The combine buttons of the selection tools set the mode the rectangle,
// oval and lasso tools start from, and tell the palettes.
struct ModeButton : palette_obj {
  explicit ModeButton(int16_t n) : n(n) {}
  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return n; }
  int16_t n;
};

TEST_F(SelectMenuTest, TheSelectionModeButtonsSetTheToolsCombineMode) {
  EXPECT_EQ(get_selection_mode(), 2);
  bwtest::DataSourceLog log;
  ModeButton add(1);
  execute_command_by_name("Set Selection Mode", &add, 0, 0);
  EXPECT_EQ(get_selection_mode(), 1);
  ASSERT_EQ(log.of('v').size(), 1u);
  EXPECT_EQ(log.of('v')[0], (bwtest::DataSourceLog::Call{'v', 293, 1, true}));
  // Without a value (a plain button) nothing changes.
  palette_obj none;
  execute_command_by_name("Set Selection Mode", &none, 0, 0);
  EXPECT_EQ(get_selection_mode(), 1);
}

}  // namespace

TEST_F(SelectMenuTest, ConvertToShapeRunsOnlyForFrisketsOrAMarquee) {
  static int conversions = 0;
  conversions = 0;
  register_effect_entry_point("convert_selection_to_shape", [](const EffectArguments&) {
    ++conversions;
    return EntryOutcome::kDone;
  });
  // Nothing to convert: no friskets and no marquee.
  document_.has_marquee = 0;
  ASSERT_TRUE(list_is_empty(&document_.friskets));
  convert_selection_to_shape_if_any(&view_);
  EXPECT_EQ(conversions, 0);
  document_.has_marquee = 1;
  convert_selection_to_shape_if_any(&view_);
  EXPECT_EQ(conversions, 1);
  // Select All gives the document its outline frisket.
  ASSERT_TRUE(ExecuteCommandByKey("MenuSelect|All"));
  document_.has_marquee = 0;
  ASSERT_FALSE(list_is_empty(&document_.friskets));
  convert_selection_to_shape_if_any(&view_);
  EXPECT_EQ(conversions, 2);
  convert_selection_to_shape_if_any(nullptr);
  EXPECT_EQ(conversions, 2);
  register_effect_entry_point("convert_selection_to_shape", nullptr);
}
