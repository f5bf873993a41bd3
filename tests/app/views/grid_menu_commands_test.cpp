// The view aids' menu items: the two grid texts, snapping marks, guides
// and rulers, and the entry points of the effects' items.
#include "app/views/GridMenuCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "platform/toolbox/menus.h"

namespace grid_menu_commands_test {
namespace {

namespace pm = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

class GridMenuCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_grid_settings_for_tests();
    reset_grid_snapping_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    register_grid_menu_commands();
    menu_ = pm::NewMenu(61, "View");
    for (const char* key : kKeys) {
      pm::AppendMenuItemText(menu_, "item");
      EXPECT_TRUE(menus::tag_menu_item_with_command(menu_, pm::CountMenuItems(menu_), key));
    }
    pm::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    reset_grid_settings_for_tests();
    reset_grid_snapping_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  void update() {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      menus::CommandEnableRecord r{true, 61, int16_t(i + 1), kKeys[i]};
      ASSERT_TRUE(menus::run_command_enabler(r));
    }
  }
  static void run(const char* key, uint8_t valid = 1) {
    const menus::CommandHandler* h = menus::get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(menus::CommandCall{key, menus::get_command_id_for_key(key), nullptr, 0, 0, valid});
  }
  std::string text(int item) const { return pm::GetMenuItemText(menu_, uint16_t(item)); }
  bool enabled(int item) const { return pm::IsMenuItemEnabled(menu_, uint16_t(item)); }
  bool checked(int item) const { return pm::IsMenuItemChecked(menu_, uint16_t(item)); }
  static std::string general(const wchar_t* key) {
    const std::wstring w = menus::general_label(key);
    return std::string(w.begin(), w.end());
  }

  static constexpr const char* kKeys[] = {"MenuGrid|Show_Grid",        "MenuPerspGrid|Show_Grid",
                                          "MenuGrid|Snap_to_Grid",     "MenuGuides|Show_Guides",
                                          "MenuGuides|Snap_to_Guides", "MenuRulers|Show_Rulers"};
  canvas document_;
  pm::MenuRef menu_ = nullptr;
};

TEST_F(GridMenuCommands, TheTwoShowGridTextsSwapWithThePerspectiveGrid) {
  set_current_picture(&document_);
  update();
  EXPECT_EQ(text(1), general(L"Show Grid"));
  EXPECT_EQ(text(2), general(L"Show Grid"));
  run("MenuPerspGrid|Show_Grid");
  EXPECT_EQ(tools::GetToolManager().GetCurrentTool()->tool_id, tools::kPerspectiveGridTool);
  update();
  EXPECT_EQ(text(1), general(L"Show Grid"));
  EXPECT_EQ(text(2), general(L"Hide Grid"));
  // The plain grid's item shows the plain grid in its place.
  run("MenuGrid|Show_Grid");
  update();
  EXPECT_EQ(grid_settings().perspective, 0);
  EXPECT_EQ(text(1), general(L"Hide Grid"));
  EXPECT_EQ(text(2), general(L"Show Grid"));
  run("MenuGrid|Show_Grid");
  EXPECT_EQ(grid_settings().shown, 0);
  // Without a document both are off; their texts still follow the grid.
  set_current_picture(nullptr);
  update();
  EXPECT_FALSE(enabled(1));
  EXPECT_FALSE(enabled(2));
}

TEST_F(GridMenuCommands, SnapToGridIsOffButKeepsItsMarkWhileTheGridIsHidden) {
  set_current_picture(&document_);
  // Snapping starts on.
  run("MenuGrid|Snap_to_Grid");
  EXPECT_FALSE(snap_to_grid());
  update();
  EXPECT_FALSE(checked(3));
  run("MenuGrid|Snap_to_Grid");
  update();
  EXPECT_FALSE(enabled(3));
  EXPECT_TRUE(checked(3));
  EXPECT_EQ(menus::IsCommandAvailable(93), menus::kConditionFails);
  EXPECT_EQ(menus::IsCommandAvailable(95), menus::kConditionHolds);
  toggle_show_grid();
  EXPECT_EQ(menus::IsCommandAvailable(93), menus::kConditionHolds);
  update();
  EXPECT_TRUE(enabled(3));
  EXPECT_TRUE(checked(3));
  // Without a document neither condition holds.
  set_current_picture(nullptr);
  EXPECT_EQ(menus::IsCommandAvailable(93), menus::kConditionFails);
  EXPECT_EQ(menus::IsCommandAvailable(95), menus::kConditionFails);
}

TEST_F(GridMenuCommands, GuidesItemsNeedGuidesAndSnapIgnoresACallWithoutAValidFlag) {
  set_current_picture(&document_);
  update();
  EXPECT_FALSE(enabled(4));
  EXPECT_FALSE(enabled(5));
  EXPECT_EQ(text(4), general(L"Show Guides"));
  GuideSettings guides;
  document_.guides = &guides;
  run("MenuGuides|Snap_to_Guides", 0);
  EXPECT_EQ(guides.snap, 0);
  run("MenuGuides|Snap_to_Guides");
  EXPECT_EQ(guides.snap, 1);
  update();
  EXPECT_TRUE(enabled(5));
  EXPECT_TRUE(checked(5));
  EXPECT_TRUE(enabled(6));
  // The text swaps follow under the modal lock, with the items off.
  guides.shown = 1;
  menus::menu_flags().menus_disabled = true;
  update();
  menus::menu_flags().menus_disabled = false;
  EXPECT_EQ(text(4), general(L"Hide Guides"));
  EXPECT_FALSE(enabled(4));
  document_.guides = nullptr;
  set_current_picture(nullptr);
}

TEST_F(GridMenuCommands, TheEffectsItemsCallTheirEntryPoints) {
  std::vector<std::string> calls;
  for (const char* name : {"toggle_annotations", "run_annotate", "run_grid_options_dialog"})
    menus::register_named_entry_point(name, [&calls, name](const menus::EntryArguments&) {
      calls.emplace_back(name);
      return 1;
    });
  run("MenuAnnotations|Show_Annotations");
  run("MenuAnnotations|Annotate");
  // Grid Options needs an edit area.
  run("MenuGrid|Grid_Options");
  EXPECT_EQ(calls, (std::vector<std::string>{"toggle_annotations", "run_annotate"}));
}

}  // namespace
}  // namespace grid_menu_commands_test
