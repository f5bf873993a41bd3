// The Toolbox commands: the tool each chooses, the calls they act on, and
// the brush's straight-line style they set.
#include "app/menus/ToolboxCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/BrushTool.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

class ToolboxCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    register_toolbox_commands();
    // Tool 34 has no Toolbox command.
    tools::choose_tool(tools::kGroupSelectionTool);
  }
  void TearDown() override {
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_menus_for_tests();
    bw::platform::reset_menu_manager_for_tests();
  }
  static void run(const std::string& key, uint8_t valid = 1) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, kNoCommandId, nullptr, 0, 0, valid});
  }
  static int16_t tool() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
};

TEST_F(ToolboxCommandsTest, EveryToolOnceAndAShortcutWithoutTheFlagChoosesOnlyTheAlwaysTools) {
  std::set<int16_t> ids;
  for (const ToolboxCommand& c : toolbox_commands()) {
    ids.insert(c.tool);
    const CommandRecord* r = find_command_record(c.key);
    ASSERT_NE(r, nullptr) << c.key;
    EXPECT_EQ(r->command, kNoCommandId);
    EXPECT_EQ(r->enabler_class, kDefaultEnabler) << c.key;
    if (std::string(c.key) == "Toolbox|Text") {
      EXPECT_FALSE(r->available);  // the text area registers it
      continue;
    }
    EXPECT_TRUE(r->available) << c.key;
    tools::choose_tool(tools::kGroupSelectionTool);
    run(c.key, 0);
    EXPECT_EQ(tool() == c.tool, !c.needs_valid) << c.key;
    run(c.key, 1);
    EXPECT_EQ(tool(), c.tool) << c.key;
  }
  EXPECT_EQ(toolbox_commands().size(), 34u);
  EXPECT_EQ(ids.size(), 33u);  // Brush and Brush_Line share tool 1

  const struct {
    const char* key;
    bool chosen;
  } shortcuts[] = {{"Toolbox|Eraser", true},
                   {"Toolbox|Grabber", true},
                   {"Toolbox|Crop", false},
                   {"Toolbox|Paint_Bucket", false}};
  for (const auto& s : shortcuts) {
    tools::choose_tool(tools::kGroupSelectionTool);
    run(s.key, 0);
    EXPECT_EQ(tool() != tools::kGroupSelectionTool, s.chosen) << s.key;
  }
}

TEST_F(ToolboxCommandsTest, TheLineStyleFollowsTheBrushCommandsEvenForTheCurrentTool) {
  bwtest::DataSourceLog log;
  run("Toolbox|Brush_Line");
  EXPECT_EQ(tool(), tools::kBrushTool);
  EXPECT_TRUE(tools::brush_draw_style_flag());
  EXPECT_EQ(log.values[tools::kSourceBrushDrawStyleValue], 0);
  EXPECT_FALSE(log.enabled[396]);

  // The brush is current already: the switch does nothing, the style goes.
  run("Toolbox|Brush", 0);
  EXPECT_EQ(tool(), tools::kBrushTool);
  EXPECT_FALSE(tools::brush_draw_style_flag());
  EXPECT_EQ(log.values[tools::kSourceBrushDrawStyleValue], 1);
  EXPECT_TRUE(log.enabled[396]);

  for (const char* key :
       {"Toolbox|Dodge", "Toolbox|Burn", "Toolbox|Rubber_Stamp", "Toolbox|Cloner"}) {
    run("Toolbox|Brush_Line");
    log.clear();
    run(key);
    EXPECT_FALSE(tools::brush_draw_style_flag()) << key;
    EXPECT_EQ(log.values[tools::kSourceBrushDrawStyleValue], 1) << key;
  }
  // Other tools leave the style as it is.
  run("Toolbox|Brush_Line");
  run("Toolbox|Eraser");
  EXPECT_TRUE(tools::brush_draw_style_flag());
}

}  // namespace
