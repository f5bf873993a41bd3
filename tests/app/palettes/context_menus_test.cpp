// The tool and list context menus over the shipped 'MENU' resources: which
// menu a tool or list pops up, how items are enabled and texted, and that
// every menu leaves the menu list as it found it.
#include "app/palettes/ContextMenus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/document/view/ViewOverlays.h"
#include "app/tools/ToolManager.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/menus.h"
#include "support/app_alerts.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace context_menus_test {

namespace bp = bw::platform;
using namespace palettes;
namespace tools = Quarn::Brushwerk::Tools;

class ContextMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_menu_manager_for_tests();
    file_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    bp::reset_menu_manager_for_tests();
    grid_settings() = GridSettings{};
  }
  // The id of the menu a tool pops up, 0 for none; the menu is gone from
  // the menu list afterwards.
  int16_t tool_menu(int16_t tool) {
    const size_t before = bp::popped_up_menus().size();
    auto holder = new_context_menu_holder();
    run_tool_context_menu(*holder, ContextClick{}, tool);
    dispose_context_menu(holder.get());
    if (bp::popped_up_menus().size() == before) return 0;
    const int16_t id = bp::popped_up_menus().back().menu_id;
    EXPECT_EQ(bp::GetMenuHandle(id), nullptr) << "menu " << id << " left in the menu list";
    return id;
  }
  ResFileRefNum file_ = -1;
};

TEST_F(ContextMenus, EachToolPopsUpItsMenu) {
  const struct {
    int16_t tool;
    int16_t menu;
  } cases[] = {
      {tools::kBrushTool, kBrushMenu},
      {tools::kClonerTool, kBrushMenu},
      {tools::kEraserTool, kBrushMenu},
      {tools::kFloaterAdjusterTool, kLayerAdjusterMenu},
      {tools::kSelRectTool, kSelectionMenu},
      {tools::kPathAdjusterTool, kSelectionMenu},
      {tools::kCropTool, kCropMenu},
      {tools::kShapesPenTool, kShapeDesignMenu},
      {tools::kShapeRectTool, kShapeMenu},
      {tools::kGroupSelectionTool, kShapeMenu},
      {tools::kGoldenTool, kGoldenGridMenu},
      {tools::kProportionalGridTool, kProportionalGridMenu},
      {tools::kPerspectiveGridTool, kPerspectiveGridMenu},
      {tools::kDropperTool, kDropperMenu},
      {tools::kFillTool, kBucketMenu},
      {tools::kMagnifierTool, kMagnifierMenu},
      {tools::kHandTool, kGrabberMenu},
      {tools::kRotateTool, kRotateMenu},
      // The transform, polygon selection and text tools have none.
      {tools::kTransformTool, 0},
      {tools::kPolygonSelectionTool, 0},
      {tools::kTextTool, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_menu(c.tool), c.menu) << "tool " << c.tool;
}

TEST_F(ContextMenus, NoVariantToolsOfferOnlyTheSizeItems) {
  auto menu = make_tool_context_menu(tools::kEraserTool);
  ASSERT_NE(menu, nullptr);
  bp::MenuRef built = menu->BuildMenu(ContextClick{});
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(bp::CountMenuItems(built), 2);
  EXPECT_EQ(bp::GetMenuItemText(built, 1), "Larger Brush");
  EXPECT_EQ(bp::GetMenuItemText(built, 2), "Smaller Brush");
  // The brush tool's menu keeps the resource's seven items before its variants.
  auto brush = make_tool_context_menu(tools::kBrushTool);
  bp::MenuRef full = brush->BuildMenu(ContextClick{});
  ASSERT_NE(full, nullptr);
  EXPECT_GE(bp::CountMenuItems(full), kBrushMenuFixedItems);
  EXPECT_EQ(bp::GetMenuItemText(full, 6), "Restore Default Variant");
}

TEST_F(ContextMenus, QuarterTurnsKeepTheirMargin) {
  const double deg = std::numbers::pi / 180.0;
  const struct {
    double from, forward, back;
  } cases[] = {
      {85, 90, 0},    {89.5, 180, 0},     {95, 180, 90},
      {90.5, 180, 0}, {0, 90, 270 - 360}, {450, 180, 0},  // normalised first
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(next_quarter_turn(c.from * deg) / deg, c.forward, 1e-9) << c.from;
    EXPECT_NEAR(previous_quarter_turn(c.from * deg) / deg, c.back, 1e-9) << c.from;
  }
}

TEST_F(ContextMenus, GridMenusNameWhatItem1WillDo) {
  for (const bool shown : {true, false}) {
    grid_settings().shown = shown ? 1 : 0;
    grid_settings().perspective = 1;
    auto menu = make_tool_context_menu(tools::kPerspectiveGridTool);
    bp::MenuRef built = menu->BuildMenu(ContextClick{});
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(bp::GetMenuItemText(built, 1), shown ? "Hide Grid" : "Show Grid");
  }
}

TEST_F(ContextMenus, ListKindsOpenTheirMenus) {
  const struct {
    int16_t kind;
    int16_t menu;
  } cases[] = {{kLayerListKind, kLayerListMenu},     {kMaskListKind, kMaskListMenu},
               {kScriptListKind, kScriptListMenu},   {kLayerMaskKind, kLayerMaskListMenu},
               {kTrackerListKind, kTrackerListMenu}, {7, 0}};
  for (const auto& c : cases) {
    const size_t before = bp::popped_up_menus().size();
    auto holder = new_list_menu_holder();
    run_list_context_menu(*holder, ContextClick{}, c.kind, true);
    dispose_list_context_menu(holder.get());
    const bool popped = bp::popped_up_menus().size() > before;
    EXPECT_EQ(popped ? bp::popped_up_menus().back().menu_id : 0, c.menu) << c.kind;
    if (c.menu != 0) {
      EXPECT_EQ(bp::GetMenuHandle(c.menu), nullptr);
    }
  }
}

TEST_F(ContextMenus, UnshownListMenusAreBuiltAndRemovedOnly) {
  bp::queue_menu_choice(kTrackerListMenu << 16 | 1);
  auto holder = new_list_menu_holder();
  EXPECT_FALSE(run_list_context_menu(*holder, ContextClick{}, kTrackerListKind, false));
  EXPECT_TRUE(bp::popped_up_menus().empty());
  EXPECT_EQ(holder->last_item, 0);
  EXPECT_EQ(bp::GetMenuHandle(kTrackerListMenu), nullptr);
}

TEST_F(ContextMenus, ItemsWithoutTheirSubjectAreDisabled) {
  const ListMenuHolder holder;
  // Without a document the channel menu's entry is the composite.
  auto channels = make_list_context_menu(kMaskListKind, holder);
  bp::MenuRef m = channels->BuildMenu(ContextClick{});
  ASSERT_NE(m, nullptr);
  for (uint16_t item : {1, 2, 4, 5, 7, 9}) EXPECT_FALSE(bp::IsMenuItemEnabled(m, item)) << item;
  bp::DeleteMenu(kMaskListMenu);
  bp::DisposeMenu(m);
  // A tracker without a selected item.
  auto tracker = make_list_context_menu(kTrackerListKind, holder);
  m = tracker->BuildMenu(ContextClick{});
  ASSERT_NE(m, nullptr);
  for (uint16_t item : {1, 3, 4}) EXPECT_FALSE(bp::IsMenuItemEnabled(m, item)) << item;
  // Without a document no layer or layer-mask action is on.
  auto layers = make_list_context_menu(kLayerListKind, holder);
  bp::MenuRef l = layers->BuildMenu(ContextClick{});
  ASSERT_NE(l, nullptr);
  for (uint16_t item : {1, 3, 4, 5, 6, 8}) EXPECT_FALSE(bp::IsMenuItemEnabled(l, item)) << item;
  auto mask = make_list_context_menu(kLayerMaskKind, holder);
  bp::MenuRef k = mask->BuildMenu(ContextClick{});
  ASSERT_NE(k, nullptr);
  for (uint16_t item : {1, 3, 4, 5}) EXPECT_FALSE(bp::IsMenuItemEnabled(k, item)) << item;
}

TEST_F(ContextMenus, AMissingMenuShowsTheCautionAndRunsNothing) {
  CloseResFile(file_);
  file_ = -1;
  bwtest::AppAlerts alerts({6});
  auto holder = new_context_menu_holder();
  EXPECT_FALSE(run_tool_context_menu(*holder, ContextClick{}, tools::kMagnifierTool));
  EXPECT_TRUE(bp::popped_up_menus().empty());
  ASSERT_EQ(alerts.run_ids(), std::vector<int16_t>{6});
  EXPECT_EQ(alerts.runs[0].texts[0], "The menu could not be found.");
}

TEST(ListContextClick, ControlAloneAmongTheModifiers) {
  EXPECT_TRUE(is_list_context_click(bp::kModifierControl));
  EXPECT_TRUE(is_list_context_click(bp::kModifierControl | 0x0400));  // caps lock
  EXPECT_FALSE(is_list_context_click(bp::kModifierControl | bp::kModifierShift));
  EXPECT_FALSE(is_list_context_click(0));
}

}  // namespace context_menus_test
