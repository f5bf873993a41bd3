#include "app/shapes/ShapeTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/cursor.h"
#include "shape_tool_fixture.h"

namespace shape_tools_test {

namespace tools = Quarn::Brushwerk::Tools;
using shapes_test::drop_pending_pointer_events;
using shapes_test::polygon;

struct Log {
  std::vector<char> calls;  // '$' a colour sampled, 't' the text tool's click
  std::vector<int16_t> cursors;
};
Log& log() {
  static Log l;
  return l;
}
void note_cursor(int32_t id) {
  log().cursors.push_back(int16_t(id));
}

// The tools as the shapes register them, over a document with one closed
// square (10,10)-(30,30) whose anchors are unselected.
class ShapeToolsTest : public shapes_test::ShapeToolTest {
 protected:
  void SetUp() override {
    ShapeToolTest::SetUp();
    log() = Log{};
    register_shape_layer_kind();
    install_tools_services();
    register_shape_tools();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>());
    struct Text : TextKind {
      void tool_click(const void*) override { log().calls.push_back('t'); }
    };
    register_text_kind(std::make_unique<Text>());
    install_seam_member(&BrushToolColourServices::sample_colour_at_event,
                        [](const DocEventContext*, bool) { log().calls.push_back('$'); });
    bw::platform::cursor_shown.connect(&note_cursor);
  }
  void TearDown() override {
    bw::platform::cursor_shown.disconnect(&note_cursor);
    install_seam_member(&BrushToolColourServices::sample_colour_at_event, nullptr);
    reset_tools_for_tests();
    ShapeToolTest::TearDown();
    reset_shape_selection_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
    reset_floater_kinds_for_tests();
  }
  shape* Square() { return add(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false)); }
  static tools::CTool* Current() { return tools::get_current_tool_object(); }
  // A press at (x, y) of the picture, shown 1:1.
  DocEventContext At(int32_t x, int32_t y, uint32_t modifiers = 0) {
    DocEventContext e = event(x, y, modifiers);
    e.picture_where = {y, x};
    return e;
  }
  // The cursor the current tool shows last for the pointer.
  int16_t CursorFor(const DocEventContext& e) {
    log().cursors.clear();
    Current()->AdjustCursor(e);
    return log().cursors.empty() ? int16_t(-1) : log().cursors.back();
  }
  // Each path of the document: its point count, whether it is open, and
  // the selected bits of its anchors.
  std::vector<std::string> Paths() {
    std::vector<std::string> out;
    for_each_document_shape(c, [&out](shape* s) {
      std::string text = std::to_string(s->point_count) + (shape_is_open(s) ? " open " : " ");
      for (int16_t i = 0; i < s->point_count; ++i)
        text += (shape_points(s)[i].flags & kPointSelected) != 0 ? 'x' : '.';
      out.push_back(text);
    });
    return out;
  }
};

TEST_F(ShapeToolsTest, CommandSwitchesToGroupSelectionAndBackWithoutAClick) {
  Square();
  tools::choose_tool(kDirectSelectionToolId);
  ASSERT_EQ(Current()->tool_id, kDirectSelectionToolId);
  // The handler goes on after its own object was replaced (ASan watches).
  CursorFor(At(50, 40, kModifierCommand | kModifierShift));
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);  // not exactly command
  // The group cursor is the shape cursor of the event without modifier keys.
  const DocEventContext plain = At(50, 40);
  EXPECT_EQ(CursorFor(At(50, 40, kModifierCommand)), shape_pen_cursor(&plain));
  EXPECT_EQ(Current()->tool_id, kGroupSelectionToolId);
  CursorFor(plain);
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);

  // On an anchor: the direct selection takes the one anchor, the group
  // selection the whole path.
  Current()->MouseDown(At(30, 10, kModifierCommand));
  EXPECT_EQ(Current()->tool_id, kGroupSelectionToolId);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"4 xxxx"}));
  Current()->MouseDown(At(60, 45));  // off the path: nothing selected
  Current()->MouseDown(At(30, 10));
  EXPECT_EQ(Current()->tool_id, kDirectSelectionToolId);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"4 .x.."}));
  EXPECT_TRUE(log().calls.empty());
}

// Each tool's click on the square's second anchor (or, for the add-point
// tool, the middle of its top side): option samples the colour and changes
// nothing; command is the point selection's click where the tool has one.
TEST_F(ShapeToolsTest, PathShapeAndTextToolsPickTheirClick) {
  struct Case {
    int16_t id;
    uint32_t modifiers;
    int32_t x;
    std::vector<std::string> paths;
    std::vector<char> calls;
  };
  const std::vector<std::string> untouched{"4 ...."};
  const std::vector<std::string> anchor_selected{"4 .x.."};
  const Case cases[] = {
      {12, kModifierOption, 30, untouched, {'$'}},
      {12, kModifierCommand, 30, anchor_selected, {}},
      {13, kModifierOption, 30, untouched, {'$'}},
      {13, kModifierCommand, 30, anchor_selected, {}},
      {14, kModifierCommand, 30, anchor_selected, {}},
      {15, 0, 30, untouched, {'t'}},
      {15, kModifierOption, 30, untouched, {'$'}},
      {17, 0, 30, {"5 open ....."}, {}},  // cut open at the anchor
      {17, kModifierOption, 30, untouched, {'$'}},
      {18, 0, 20, {"5 .x..."}, {}},  // the new anchor selected
      {18, kModifierOption, 20, untouched, {'$'}},
      {19, 0, 30, {"3 ..."}, {}},
      {19, kModifierOption, 30, untouched, {'$'}},
      {20, kModifierOption, 30, untouched, {'$'}},
  };
  // The cases share the document: no undo keeps the layers they delete.
  c->undo_disabled = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << k.id << ", modifiers " << k.modifiers);
    Square();
    tools::choose_tool(k.id);
    ASSERT_EQ(Current()->tool_id, k.id);
    log().calls.clear();
    Current()->MouseDown(At(k.x, 10, k.modifiers));
    Current()->MouseUp(At(k.x, 10, k.modifiers));
    drop_pending_pointer_events();
    EXPECT_EQ(Paths(), k.paths);
    EXPECT_EQ(log().calls, k.calls);
    c->current_floater = nullptr;
    std::vector<shape*> left;
    for_each_document_shape(c, [&left](shape* p) { left.push_back(p); });
    for (shape* p : left) {
      unlink_floater(p);
      delete p;
    }
    reset_shape_selection_for_tests();
  }
}

// The cursors for a plain pointer, option (the sampling cursor) and command
// (the shape cursor, also for the point tools, whose own cursor is 161 and
// 162).
TEST_F(ShapeToolsTest, PathShapeAndTextToolsPickTheirCursor) {
  const DocEventContext plain = At(50, 40);
  const DocEventContext command = At(50, 40, kModifierCommand);
  // The shape cursor, which the tool chosen decides.
  constexpr int16_t shape_cursor = -2;
  constexpr int16_t command_cursor = -3;
  struct Case {
    int16_t id, plain, command;
  };
  const Case cases[] = {{11, shape_cursor, command_cursor}, {12, shape_cursor, command_cursor},
                        {13, shape_cursor, command_cursor}, {15, shape_cursor, command_cursor},
                        {17, shape_cursor, command_cursor}, {18, 161, command_cursor},
                        {19, 162, command_cursor},          {20, shape_cursor, command_cursor}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    tools::choose_tool(k.id);
    const auto expected = [&](int16_t id) {
      return id == shape_cursor     ? shape_pen_cursor(&plain)
             : id == command_cursor ? shape_pen_cursor(&command)
                                    : id;
    };
    EXPECT_EQ(CursorFor(plain), expected(k.plain));
    EXPECT_EQ(CursorFor(At(50, 40, kModifierOption)), 204);
    EXPECT_EQ(CursorFor(command), expected(k.command));
  }
}

}  // namespace shape_tools_test
