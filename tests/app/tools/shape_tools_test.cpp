#include "app/tools/ShapeTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolShapeSeams.h"
#include "app/tools/wiring.h"
#include "platform/cursor.h"

namespace shape_tools_test {

namespace tools = Quarn::Brushwerk::Tools;

struct ShapeLog {
  std::vector<char> clicks;  // 'd' direct, 'g' group
  std::vector<uint32_t> cursor_modifiers;
  std::vector<int16_t> cursors;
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
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>());
    ToolShapeServices shapes;
    shapes.direct_selection_click = [](const DocEventContext*) {
      shape_log().clicks.push_back('d');
    };
    shapes.group_selection_click = [](const DocEventContext*) {
      shape_log().clicks.push_back('g');
    };
    shapes.pen_click = [](const DocEventContext*) { shape_log().clicks.push_back('p'); };
    shapes.quick_curve_begin = [](const DocEventContext*) { shape_log().clicks.push_back('q'); };
    shapes.scissors_click = [](const DocEventContext*) { shape_log().clicks.push_back('s'); };
    shapes.add_point_click = [](const DocEventContext*) { shape_log().clicks.push_back('+'); };
    shapes.remove_point_click = [](const DocEventContext*) { shape_log().clicks.push_back('-'); };
    shapes.corner_point_click = [](const DocEventContext*) { shape_log().clicks.push_back('c'); };
    shapes.shape_pen_cursor = [](const void* e) -> int16_t {
      shape_log().cursor_modifiers.push_back(static_cast<const DocEventContext*>(e)->modifiers);
      return 7;
    };
    bw::seams::install(shapes);
    struct Text : TextKind {
      void tool_click(const void*) override { shape_log().clicks.push_back('t'); }
    };
    register_text_kind(std::make_unique<Text>());
    install_seam_member(&BrushToolColourServices::sample_colour_at_event,
                        [](const DocEventContext*, bool) { shape_log().clicks.push_back('$'); });
    bw::platform::cursor_shown.connect(
        [](int32_t id) { shape_log().cursors.push_back(int16_t(id)); });
  }
  void TearDown() override {
    bw::seams::install(ToolShapeServices{});
    reset_floater_kinds_for_tests();
    install_seam_member(&BrushToolColourServices::sample_colour_at_event, nullptr);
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

// Each tool's click and cursor for a plain click, option (samples the
// colour, nothing else) and command (the selection of shapes where the tool
// has one). The rectangle and oval tools' plain click is their own drag
// (0: no service is asked).
TEST_F(ShapeToolsTest, PathShapeAndTextToolsPickTheirClickAndCursor) {
  struct Case {
    int16_t id;
    char plain, option, command;
    int16_t plain_cursor, command_cursor;  // 7: the shape cursor
  };
  const Case cases[] = {
      {11, 'p', '$', 'p', 7, 7},   {12, 'q', '$', 'd', 7, 7},   {13, 0, '$', 'd', 7, 7},
      {14, 0, '$', 'd', 7, 7},     {15, 't', '$', 't', 7, 7},   {17, 's', '$', 's', 7, 7},
      {18, '+', '$', '+', 161, 7}, {19, '-', '$', '-', 162, 7}, {20, 'c', '$', 'c', 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    tools::choose_tool(c.id);
    ASSERT_EQ(Current()->tool_id, c.id);
    shape_log().clicks.clear();
    shape_log().cursors.clear();
    Current()->MouseDown(Event(0));
    Current()->MouseDown(Event(kModifierOption));
    Current()->MouseDown(Event(kModifierCommand));
    std::vector<char> expected{c.plain, c.option, c.command};
    if (c.plain == 0) expected.erase(expected.begin());
    EXPECT_EQ(shape_log().clicks, expected);
    Current()->AdjustCursor(Event(0));
    Current()->AdjustCursor(Event(kModifierOption));
    Current()->AdjustCursor(Event(kModifierCommand));
    EXPECT_EQ(shape_log().cursors, (std::vector<int16_t>{c.plain_cursor, 204, c.command_cursor}));
  }
}

}  // namespace shape_tools_test
