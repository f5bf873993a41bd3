// A text layer's handles as every tool meets them: the box they sit on, the
// cursor over them, a press that resizes or turns the text as one undo
// step, and the text tool's Command-press on a curved text's baseline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/commands/TransformHandles.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapeSelection.h"
#include "app/text/TextMouseEditing.h"
#include "app/text/TextToolClicks.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/Tool.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "rip/AffineTransform.h"
#include "rip/Lists.h"
#include "text_layer_fixture.h"

namespace text_layer_handles_test {
namespace {

namespace tools = Quarn::Brushwerk::Tools;
using text_layer_fixture::TextLayerTest;

struct At {
  int32_t h, v;
};

std::vector<int16_t>& cursors() {
  static std::vector<int16_t> c;
  return c;
}
void note_cursor(int32_t id) {
  cursors().push_back(int16_t(id));
}
int& curve_records() {
  static int n = 0;
  return n;
}

class TextLayerHandles : public TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    set_current_picture(doc_.get());
    // The view is the picture at 100 %.
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    layer_ = new_text_layer(LongPoint{150 << 16, 130 << 16}, doc_.get(), nullptr);
    ASSERT_NE(layer_, nullptr);
    append_child(doc_.get(), layer_);
    a_ = layer_->text_attributes;
    a_->SetText(text_layer_fixture::Utf8("Handles"));
    text_layer_update_bounds(a_);
    layer_->selected = 1;
    SetCurrentFloater(doc_.get(), layer_);
    bw::platform::SetMouseCoalescingEnabled(false);
    cursors().clear();
    bw::platform::cursor_shown.connect(&note_cursor);
    curve_records() = 0;
    TextMouseEditingHooks hooks;
    hooks.record_curve = [](text_cruiser*) { ++curve_records(); };
    set_text_mouse_editing_hooks(hooks);
  }
  void TearDown() override {
    bw::platform::cursor_shown.disconnect(&note_cursor);
    set_current_picture(nullptr);
    TextLayerTest::TearDown();
  }

  // The handle's point in the view (= the picture), whole pixels.
  At Handle(int index) const {
    LongPoint pts[8];
    EXPECT_TRUE(layer_handle_points(layer_, pts));
    return At{pts[index].x >> 16, pts[index].y >> 16};
  }
  static DocEventContext Press(canvas* doc, At p, uint32_t modifiers) {
    DocEventContext e;
    e.document = doc;
    e.where = {p.v, p.h};
    e.global_where = {p.v, p.h};
    e.modifiers = modifiers;
    return e;
  }
  static void Post(std::vector<At> drag, uint32_t modifiers) {
    for (size_t i = 0; i < drag.size(); ++i) {
      bw::platform::PointerEvent e;
      e.kind = i + 1 == drag.size() ? bw::platform::kMouseUp : bw::platform::kMouseDragged;
      e.hasLocation = true;
      e.h = drag[i].h;
      e.v = drag[i].v;
      e.modifiers = modifiers;
      bw::platform::PostPointerEvent(e);
    }
  }
  int UndoEntries() const { return doc_->undo_head ? list_count(doc_->undo_head) : 0; }

  text_cruiser* layer_ = nullptr;
  TextAttributes* a_ = nullptr;
};

TEST_F(TextLayerHandles, TheHandlesSitOnTheLayoutBoxAndShowTheirCursors) {
  DTPoint c[4];
  ASSERT_TRUE(text_layer_handle_corners(a_, c));
  LongPoint pts[8];
  ASSERT_TRUE(layer_handle_points(layer_, pts));
  // Corners converted by x 65536 + 0.5: top-left is handle 2, bottom-right 6;
  // the middles between them.
  EXPECT_EQ(pts[2].x, int32_t(double(c[0].x) * 65536.0 + 0.5));
  EXPECT_EQ(pts[6].y, int32_t(double(c[2].y) * 65536.0 + 0.5));
  EXPECT_EQ(pts[3].x, int32_t((int64_t(pts[2].x) + pts[4].x) / 2));
  EXPECT_LT(pts[2].y, pts[0].y);
  EXPECT_LT(pts[2].x, pts[4].x);

  struct Case {
    int handle;
    uint32_t modifiers;
    int16_t cursor;
  };
  const Case cases[] = {{2, 0, 117}, {6, 0, 121}, {5, 0, 118}, {4, kModifierCommand, 217}};
  tools::CTool tool;
  for (const Case& k : cases) {
    cursors().clear();
    tools::choose_layer_handle_cursor(&tool, Press(doc_.get(), Handle(k.handle), k.modifiers));
    ASSERT_FALSE(cursors().empty());
    EXPECT_EQ(cursors().back(), k.cursor) << k.handle;
  }
  // A hidden text shows none.
  const At top_left = Handle(2);
  layer_->flags |= kFloaterHidden;
  int found = 0;
  EXPECT_FALSE(
      find_transform_handle(doc_.get(), QDPoint{int16_t(top_left.v), int16_t(top_left.h)}, &found));
  EXPECT_EQ(found, -1);
}

TEST_F(TextLayerHandles, ACornerPressResizesOrWithCommandTurnsTheTextInOneUndoStep) {
  const float size0 = a_->pointSize;
  const int entries = UndoEntries();
  const At corner = Handle(6);  // bottom-right: the top-left stays
  tools::CTool tool;
  // A press released where it began is no step.
  Post({corner}, 0);
  ASSERT_TRUE(tools::HandleTemporaryToolClick(&tool, Press(doc_.get(), corner, 0)));
  EXPECT_EQ(UndoEntries(), entries);
  Post({{corner.h + 20, corner.v + 10}, {corner.h + 60, corner.v + 30}}, 0);
  ASSERT_TRUE(tools::HandleTemporaryToolClick(&tool, Press(doc_.get(), corner, 0)));
  EXPECT_GT(a_->pointSize, size0 * 1.2f);
  EXPECT_EQ(UndoEntries(), entries + 1);
  EXPECT_EQ(top_undo_entry(doc_.get())->command_id, kUndoTextHandleDrag);
  undo_command(false);
  EXPECT_FLOAT_EQ(a_->pointSize, size0);

  // Command at a corner turns it about the bounds' centre instead.
  const At top_right = Handle(4);
  Post({{top_right.h, top_right.v - 40}, {top_right.h - 10, top_right.v - 80}}, kModifierCommand);
  ASSERT_TRUE(
      tools::HandleTemporaryToolClick(&tool, Press(doc_.get(), top_right, kModifierCommand)));
  EXPECT_GT(std::fabs(a_->angle), 0.05f);
  EXPECT_FLOAT_EQ(a_->pointSize, size0);
  undo_command(false);
  EXPECT_FLOAT_EQ(a_->angle, 0.0f);
}

TEST_F(TextLayerHandles, TheTextToolsCommandPressDragsACurvedTextsBaseline) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  const int32_t index = a_->baseline.HandleIndex(1);
  ASSERT_GE(index, 0);
  const DTHandle node = a_->baseline.Handles()[uint32_t(index)];
  std::vector<uint8_t> before(a_->GetCurveDataSize());
  a_->GetCurveData(before.data());
  const int entries = UndoEntries();
  Post({{node.h + 10, node.v}, {node.h + 20, node.v + 5}}, kModifierCommand);
  EXPECT_EQ(text_tool_click(Press(doc_.get(), At{node.h, node.v}, kModifierCommand)), 1);
  std::vector<uint8_t> after(a_->GetCurveDataSize());
  a_->GetCurveData(after.data());
  EXPECT_NE(after, before);
  EXPECT_EQ(UndoEntries(), entries + 1);
  EXPECT_EQ(curve_records(), 1);
  // Straight text: the press goes to the shape selection and the text
  // keeps its curve data as it is.
  ASSERT_TRUE(a_->SetCurveStyle(0));
  before.resize(a_->GetCurveDataSize());
  a_->GetCurveData(before.data());
  Post({{node.h + 30, node.v + 30}}, kModifierCommand);
  EXPECT_EQ(text_tool_click(Press(doc_.get(), At{node.h, node.v}, kModifierCommand)), 1);
  after.resize(a_->GetCurveDataSize());
  a_->GetCurveData(after.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(curve_records(), 1);
}

TEST_F(TextLayerHandles, TheDirectSelectionDragsACurvedTextsBaselineHandle) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  const int32_t index = a_->baseline.HandleIndex(1);
  ASSERT_GE(index, 0);
  const DTHandle node = a_->baseline.Handles()[uint32_t(index)];
  std::vector<uint8_t> before(a_->GetCurveDataSize());
  a_->GetCurveData(before.data());
  const int entries = UndoEntries();
  const DocEventContext press = Press(doc_.get(), At{node.h, node.v}, 0);
  Post({{node.h + 10, node.v}, {node.h + 20, node.v + 5}}, 0);
  direct_selection_click(&press);
  std::vector<uint8_t> after(a_->GetCurveDataSize());
  a_->GetCurveData(after.data());
  EXPECT_NE(after, before);
  EXPECT_EQ(UndoEntries(), entries + 1);
  EXPECT_EQ(curve_records(), 1);
}

TEST_F(TextLayerHandles, ThePointToolsAddAndDeleteACurvedTextsNodes) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  const uint32_t segments = a_->baseline.SegmentCount();
  const int entries = UndoEntries();
  // Far from every handle: a node is added there (and dragged to the
  // release).
  const At far{500, 300};
  const DocEventContext add = Press(doc_.get(), far, 0);
  Post({far}, 0);
  add_point_click(&add);
  EXPECT_EQ(a_->baseline.SegmentCount(), segments + 1);
  EXPECT_EQ(UndoEntries(), entries + 1);
  a_->baseline.SelectNode(-1);
  const int32_t index = a_->baseline.HandleIndex(int32_t(segments + 1));
  ASSERT_GE(index, 0);
  const DTHandle last = a_->baseline.Handles()[uint32_t(index)];
  const DocEventContext remove = Press(doc_.get(), At{last.h, last.v}, 0);
  Post({{last.h, last.v}}, 0);
  remove_point_click(&remove);
  EXPECT_EQ(a_->baseline.SegmentCount(), segments);
  EXPECT_EQ(UndoEntries(), entries + 2);
  // Deselected, the text is not the point tools' to edit.
  layer_->selected = 0;
  Post({far}, 0);
  add_point_click(&add);
  EXPECT_EQ(a_->baseline.SegmentCount(), segments);
}

}  // namespace
}  // namespace text_layer_handles_test
