// Named commands of the older palettes' controls: the road a name takes,
// the value each case reads from its control, and the cases the menus
// answer themselves.
#include "app/menus/PaletteControlCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandIds.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/CropTool.h"
#include "platform/toolbox/menus.h"
#include "support/menu_data_records.h"

namespace palettecontroltest {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct CheckBox : palette_obj {
  bool HasBoolValue() override { return true; }
  bool GetBoolValue() override { return true; }
};
struct Choice : palette_obj {
  explicit Choice(int16_t n) : n(n) {}
  bool HasShortValue() override { return true; }
  int16_t GetShortValue() override { return n; }
  int16_t n;
};

std::vector<canvas*> g_changed;
void NoteViewChange(canvas* c) {
  g_changed.push_back(c);
}

class PaletteControlCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    reset_brush_controls_for_tests();
    current_brush_variant() = brush_variant{};
    register_palette_control_commands();
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    menu_dispatch_globals().open_edit_areas.clear();
    set_tracing_paper_opacity(0.5f);
    reset_feature_set_for_tests();
    reset_menus_for_tests();
    reset_brush_controls_for_tests();
    current_brush_variant() = brush_variant{};
    pm::reset_menu_manager_for_tests();
  }

  // Gives the record of `key` a handler that notes the call and an enabler
  // answering `*on`.
  void Own(const std::string& key, const bool* on) {
    register_command_record({key, 0, [this](const CommandCall& c) { calls.push_back(c); },
                             [on](CommandEnableRecord& r) { r.enable = *on; }});
  }
  std::vector<CommandCall> calls;
};

TEST_F(PaletteControlCommands, EachIdOfACaseHasItsFamily) {
  std::set<int32_t> ids;
  for (std::string_view name : palette_control_case_names()) {
    const int32_t id = command_name_to_id(name);
    EXPECT_GE(id, 59) << name;
    EXPECT_LE(id, 844) << name;
    EXPECT_NE(palette_control_family(id), PaletteControlFamily::kNoCase) << name;
    ids.insert(id);
  }
  // "Toggle Shape Fill" and "Toggle Shape Stroke" share one.
  EXPECT_EQ(ids.size(), 386u);
  EXPECT_EQ(palette_control_family(command_name_to_id("Set Oil Load")),
            PaletteControlFamily::kNumber);
  EXPECT_EQ(palette_control_family(command_name_to_id("Set Tool")),
            PaletteControlFamily::kTextElseIndex);
  EXPECT_EQ(palette_control_family(command_name_to_id("Interface Prefs")),
            PaletteControlFamily::kNoOperation);
  EXPECT_EQ(palette_control_family(command_name_to_id("Adjust Colors")),
            PaletteControlFamily::kNoCase);
  for (int32_t outside : {-1, 0, 58, 845, kNoCommand})
    EXPECT_EQ(palette_control_family(outside), PaletteControlFamily::kNoCase) << outside;
  // Only a name with a case takes one.
  EXPECT_FALSE(register_palette_control_case("Adjust Colors", [](const PaletteControlValue&) {}));
  EXPECT_FALSE(register_palette_control_case("MenuFile|Save", [](const PaletteControlValue&) {}));
}

TEST_F(PaletteControlCommands, AKeyTakesTheEnablingTestAndLeavesTheMenusAsTheyAre) {
  bool on = false;
  Own("MenuFile|Save", &on);
  EXPECT_FALSE(execute_command_by_name("MenuFile|Save", nullptr, 0, 0));
  on = true;
  EXPECT_TRUE(execute_command_by_name("MenuFile|Save", nullptr, 0, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(menu_flags().menus_current);
  // A null name does nothing at all.
  EXPECT_FALSE(execute_command_by_name(std::string_view(), nullptr, 0, 0));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(menu_flags().menus_current);
}

TEST_F(PaletteControlCommands, AnIdWithoutACaseRunsItsRecordWithoutTheEnablingTest) {
  const bool off = false;
  Own(command_key_for_id(command_name_to_id("Adjust Colors")), &off);
  EXPECT_TRUE(execute_command_by_name("Adjust Colors", nullptr, 5 << 16 | 2, 0x800));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].menu_selection, 5 << 16 | 2);
  EXPECT_EQ(calls[0].value, 0x800);
  EXPECT_TRUE(menu_flags().menus_current);
}

TEST_F(PaletteControlCommands, EveryItemOfThePluginMenuRunsThePluginFloater) {
  register_command_record({"Invoke AI Plugin Floater",
                           kInvokePluginFloaterCommand,
                           [this](const CommandCall& c) { calls.push_back(c); },
                           {}});
  pm::MenuRef plugins = pm::NewMenu(140, "Plug-ins");
  set_menu_for_key("MenuLayers|Dynamic_Plugins", {plugins, 140});
  Quarn::Brushwerk::enable_feature_for_run("Plugins");
  ASSERT_EQ(dynamic_plugin_menu_id(), 140);
  execute_command_by_name("Adjust Colors", nullptr, 140 << 16 | 3, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, kInvokePluginFloaterCommand);
  EXPECT_EQ(calls[0].menu_selection, 140 << 16 | 3);
}

TEST_F(PaletteControlCommands, ACaseWithoutItsValueOnlyRefreshesTheMenus) {
  const float opacity = current_brush_variant().opacity;
  CheckBox box;
  EXPECT_FALSE(execute_command_by_name("Set Brush Opacity", &box, 0, 0));
  EXPECT_FALSE(execute_command_by_name("Set Brush Opacity", nullptr, 0, 0));
  EXPECT_EQ(current_brush_variant().opacity, opacity);
  EXPECT_TRUE(menu_flags().menus_current);
  // With its number the brush controls take it whole.
  struct Slider : palette_obj {
    bool HasFixedValue() override { return true; }
    int32_t GetFixedValue() override { return 0xC000; }
  } slider;
  EXPECT_TRUE(execute_command_by_name("Set Brush Opacity", &slider, 0, 0));
  EXPECT_EQ(current_brush_variant().opacity, 0.75f);
  // "no operation" names do nothing but that.
  menu_flags().menus_current = false;
  EXPECT_FALSE(execute_command_by_name("Interface Prefs", &box, 0, 0));
  EXPECT_TRUE(menu_flags().menus_current);
}

TEST_F(PaletteControlCommands, TheCloneTracingPaperFollowsTheChosenStep) {
  struct Case {
    int16_t index;
    float opacity;
  };
  canvas source;
  picture_globals().clone_source = &source;
  for (const Case c : {Case{0, 1.0f}, Case{3, 0.7f}, Case{10, 0.0f}, Case{12, 0.0f}}) {
    Choice choice(c.index);
    EXPECT_TRUE(execute_command_by_name("CS Tracing Paper Opacity", &choice, 0, 0));
    EXPECT_FLOAT_EQ(tracing_paper_opacity(), c.opacity) << c.index;
  }
  // Without a clone source there is no tracing paper to change.
  picture_globals().clone_source = nullptr;
  Choice half(5);
  execute_command_by_name("CS Tracing Paper Opacity", &half, 0, 0);
  EXPECT_FLOAT_EQ(tracing_paper_opacity(), 0.0f);
}

TEST_F(PaletteControlCommands, TheCropControlsSetTheRatioAndReset) {
  namespace tools = Quarn::Brushwerk::Tools;
  tools::reset_crop_tool_for_tests();
  struct Number : palette_obj {
    explicit Number(int32_t v) : v(v) {}
    bool HasFixedValue() override { return true; }
    int32_t GetFixedValue() override { return v; }
    int32_t v;
  };
  CheckBox on;
  Number three(3 * 65536), two(2 * 65536), zero(0);
  EXPECT_TRUE(execute_command_by_name("Toggle Crop Aspect Ratio", &on, 0, 0));
  EXPECT_TRUE(execute_command_by_name("Set Crop Ratio Width", &three, 0, 0));
  EXPECT_TRUE(execute_command_by_name("Set Crop Ratio Height", &two, 0, 0));
  EXPECT_TRUE(tools::crop_settings().constrain);
  EXPECT_DOUBLE_EQ(tools::crop_settings().aspect, 1.5);
  // A control without the value changes nothing.
  EXPECT_FALSE(execute_command_by_name("Set Crop Ratio Width", nullptr, 0, 0));
  EXPECT_DOUBLE_EQ(tools::crop_settings().ratio_width, 3.0);
  // A height of 0 leaves the ratio square rather than infinite.
  EXPECT_TRUE(execute_command_by_name("Set Crop Ratio Height", &zero, 0, 0));
  EXPECT_DOUBLE_EQ(tools::crop_settings().aspect, 1.0);
  EXPECT_TRUE(execute_command_by_name("Reset Crop", nullptr, 0, 0));
  EXPECT_FALSE(tools::crop_settings().constrain);
  EXPECT_DOUBLE_EQ(tools::crop_settings().ratio_width, 1.0);
  EXPECT_DOUBLE_EQ(tools::crop_settings().ratio_height, 1.0);
  tools::reset_crop_tool_for_tests();
}

TEST_F(PaletteControlCommands, TheViewResetsWorkOnTheCurrentEditArea) {
  // Without an edit area nothing happens.
  EXPECT_TRUE(execute_command_by_name("Reset Zoom", nullptr, 0, 0));
  canvas c;
  c.view_scale = 0x20000;
  EditArea area;
  area.document = &c;
  set_current_edit_area(&area);
  g_changed.clear();
  canvas_view_changed.connect(&NoteViewChange);
  EXPECT_TRUE(execute_command_by_name("Center Image", nullptr, 0, 0));
  EXPECT_EQ(c.view_scale, 0x20000);
  EXPECT_TRUE(execute_command_by_name("Reset Zoom", nullptr, 0, 0));
  EXPECT_EQ(c.view_scale, 0x10000);
  canvas_view_changed.disconnect(&NoteViewChange);
  EXPECT_EQ(g_changed, (std::vector<canvas*>{&c, &c}));
}

TEST_F(PaletteControlCommands, ResettingTheTransformToolRunsTheReferenceReset) {
  const bool on = false;  // the menu item's state does not matter
  Own("MenuOrientation|ResetRef", &on);
  EXPECT_TRUE(execute_command_by_name("Reset Transform Tool", nullptr, 0, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, 843);
  EXPECT_EQ(calls[0].menu_selection, 0);
  // Without the transform tool its mode is nobody's.
  Choice rotate(3);
  EXPECT_TRUE(execute_command_by_name("Set Transformation State", &rotate, 0, 0));
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace palettecontroltest
