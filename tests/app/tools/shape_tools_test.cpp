#include "app/tools/ShapeTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/seam_fixture.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/wiring.h"

namespace shape_tools_test {

namespace tools = Quarn::Brushwerk::Tools;

struct ShapeLog {
  std::vector<char> clicks;  // 'd' direct, 'g' group
  std::vector<uint32_t> cursor_modifiers;
};
ShapeLog& shape_log() {
  static ShapeLog l;
  return l;
}

class ShapeToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shape_log() = ShapeLog{};
    install_tools_services();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(nullptr, nullptr));
    ShapeToolServices shapes;
    shapes.direct_selection_click = [](const DocEventContext*) {
      shape_log().clicks.push_back('d');
    };
    shapes.group_selection_click = [](const DocEventContext*) {
      shape_log().clicks.push_back('g');
    };
    bw::seams::install(shapes);
    install_seam_member(&DocumentShapeServices::shape_pen_cursor, [](const void* e) -> int16_t {
      shape_log().cursor_modifiers.push_back(static_cast<const DocEventContext*>(e)->modifiers);
      return 7;
    });
  }
  void TearDown() override {
    bw::seams::install(ShapeToolServices{});
    install_seam_member(&DocumentShapeServices::shape_pen_cursor, nullptr);
    reset_tools_for_tests();
  }
  static tools::CTool* Current() { return tools::get_current_tool_object(); }
  static DocEventContext Event(uint32_t modifiers) {
    DocEventContext e;
    e.modifiers = modifiers;
    return e;
  }
};

TEST_F(ShapeToolsTest, CommandSwitchesToGroupSelectionAndBackWithoutAClick) {
  tools::choose_tool(kDirectSelectionToolId);
  ASSERT_EQ(Current()->tool_id, kDirectSelectionToolId);
  // The handler goes on after its own object was replaced (ASan watches).
  Current()->AdjustCursor(Event(kModifierCommand | kModifierShift));
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);  // not exactly command
  Current()->AdjustCursor(Event(kModifierCommand));
  EXPECT_EQ(Current()->tool_id, kGroupSelectionToolId);
  Current()->AdjustCursor(Event(0));
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);
  // The group cursor is asked for an event without modifier keys.
  ASSERT_EQ(shape_log().cursor_modifiers.size(), 3u);
  EXPECT_EQ(shape_log().cursor_modifiers[1], 0u);
  EXPECT_TRUE(shape_log().clicks.empty());

  Current()->MouseDown(Event(kModifierCommand));
  EXPECT_EQ(Current()->tool_id, kGroupSelectionToolId);
  Current()->MouseDown(Event(0));
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);
  EXPECT_EQ(shape_log().clicks, (std::vector<char>{'g', 'd'}));
}

}  // namespace shape_tools_test
