// The layer handles and the baseline curve dragged on a text layer: what
// each drag leaves in the angle, size, aspect, slant and origin, where a
// drag stops early, and the undo entry a curve drag makes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "app/document/undo/UndoStack.h"
#include "app/document/view/Rulers.h"
#include "app/text/TextMouseEditing.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/AffineTransform.h"
#include "rip/Lists.h"
#include "text_layer_fixture.h"

namespace text_mouse_editing_test {
namespace {

using text_layer_fixture::TextLayerTest;

int& curve_records() {
  static int n = 0;
  return n;
}
int& size_publications() {
  static int n = 0;
  return n;
}

constexpr uint32_t kShift = bw::platform::kModifierShift;

struct At {
  int32_t h, v;
};

class TextMouseEditing : public TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    set_current_picture(doc_.get());
    // Owned by the document from here on.
    layer_ = new_text_layer(LongPoint{150 << 16, 130 << 16}, doc_.get(), nullptr);
    ASSERT_NE(layer_, nullptr);
    append_child(doc_.get(), layer_);
    a_ = layer_->text_attributes;
    a_->SetText(text_layer_fixture::Utf8("Handles"));
    // Known bounds: 200 wide, 40 high, centred on (200, 120). The trackers
    // read them at the press.
    layer_->bounds = QDRect{100, 100, 140, 300};
    bw::platform::SetMouseCoalescingEnabled(false);
    curve_records() = 0;
    size_publications() = 0;
    TextMouseEditingHooks hooks;
    hooks.record_curve = [](text_cruiser*) { ++curve_records(); };
    hooks.publish_point_size = [](text_cruiser*) { ++size_publications(); };
    set_text_mouse_editing_hooks(hooks);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    TextLayerTest::TearDown();
  }

  // The drag's reports (the view is the picture), released at the last.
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
  static TextClickEvent Press(At p, uint32_t modifiers) {
    TextClickEvent e;
    e.view_h = e.global_h = p.h;
    e.view_v = e.global_v = p.v;
    e.modifiers = modifiers;
    return e;
  }
  double Width() const { return double(a_->pointSize) * double(a_->aspect); }
  double Height() const { return double(a_->pointSize) * (1.0 - double(a_->aspect)); }
  int UndoEntries() const { return doc_->undo_head ? list_count(doc_->undo_head) : 0; }

  text_cruiser* layer_ = nullptr;
  TextAttributes* a_ = nullptr;
};

TEST_F(TextMouseEditing, RotationFollowsThePointerAboutTheCentre) {
  const double pi = std::numbers::pi;
  const double r50 = 50.0 * pi / 180.0;
  const At end{200 + int32_t(std::lround(100.0 * std::cos(r50))),
               120 - int32_t(std::lround(100.0 * std::sin(r50)))};
  struct Case {
    uint32_t modifiers;
    double angle;
  };
  // Fifty degrees counter-clockwise; Shift snaps to the nearest 45.
  for (const Case c : {Case{kShift, pi / 4.0}, Case{0, r50}}) {
    a_->SetAngle(0.0f);
    layer_->bounds = QDRect{100, 100, 140, 300};
    const DTPoint o0 = a_->GetOrigin();
    Post({{250, 110}, end}, c.modifiers);
    EXPECT_EQ(track_text_rotation(a_, Press({300, 120}, c.modifiers)), kTextTrackReleased);
    EXPECT_NEAR(a_->angle, c.angle, 0.01) << c.modifiers;
    // The origin turns with the text, at its distance from the centre.
    const DTPoint o = a_->GetOrigin();
    EXPECT_NEAR(std::hypot(o.x - 200.0, o.y - 120.0), std::hypot(o0.x - 200.0, o0.y - 120.0), 0.01);
    const double turned =
        std::atan2(-(o.y - 120.0), o.x - 200.0) - std::atan2(-(o0.y - 120.0), o0.x - 200.0);
    EXPECT_NEAR(std::remainder(turned - c.angle, 2.0 * pi), 0.0, 0.01);
  }
}

TEST_F(TextMouseEditing, CurvedTextTurnsItsBaselineUnlessShiftAlone) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  struct Case {
    uint32_t modifiers;
    double baseline_turn;
  };
  // A quarter turn counter-clockwise.
  for (const Case c : {Case{0, std::numbers::pi / 2.0}, Case{kShift, 0.0}}) {
    a_->SetAngle(0.0f);
    ASSERT_TRUE(a_->baseline.ResetRotation() || a_->baseline.Rotation() == 0.0f);
    layer_->bounds = QDRect{100, 100, 140, 300};
    Post({{200, 20}}, c.modifiers);
    EXPECT_EQ(track_text_rotation(a_, Press({300, 120}, c.modifiers)), kTextTrackReleased);
    EXPECT_NEAR(a_->angle, std::numbers::pi / 2.0, 1e-4);
    EXPECT_NEAR(a_->baseline.Rotation(), c.baseline_turn, 1e-4) << c.modifiers;
  }
}

TEST_F(TextMouseEditing, ADragThroughThePivotStops) {
  // Rotation stops on the centre; resize on the fixed point of the handle
  // (handle 6's is the top-left corner). What follows is not taken.
  Post({{230, 120}, {200, 120}, {260, 60}}, 0);
  EXPECT_EQ(track_text_rotation(a_, Press({300, 120}, 0)), kTextTrackStopped);
  EXPECT_LT(a_->angle, 0.1f);
  // The release after the centre is still waiting.
  int32_t h = 0, v = 0;
  EXPECT_EQ(bw::platform::TrackMouseLocation(&h, &v, nullptr), bw::platform::kMouseTrackReleased);
  EXPECT_EQ(h, 260);
  layer_->bounds = QDRect{100, 100, 140, 300};
  const float size = a_->pointSize;
  Post({{100, 100}, {400, 200}}, 0);
  EXPECT_EQ(track_text_resize(a_, Press({300, 140}, 0), 6), kTextTrackStopped);
  EXPECT_EQ(a_->pointSize, size);
}

TEST_F(TextMouseEditing, ResizeScalesTheSharesItsHandleMoves) {
  struct Case {
    int32_t handle;
    uint32_t modifiers;
    At from, to;
    double width_factor, height_factor;
  };
  const Case cases[] = {
      // Bottom middle: only the height share, doubled by 40 pixels more.
      {7, 0, {200, 140}, {200, 180}, 1.0, 2.0},
      // Right middle: only the width share.
      {5, 0, {300, 120}, {400, 150}, 1.5, 1.0},
      // Bottom-right corner: each axis by its own ratio...
      {6, 0, {300, 140}, {400, 150}, 1.5, 1.25},
      // ...and with Shift on a layer wider than high, the height takes the
      // width's.
      {6, kShift, {300, 140}, {400, 150}, 1.5, 1.5},
      // A handle past the eight scales nothing.
      {9, 0, {300, 140}, {400, 150}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    a_->SetPointSize(30.0f);
    a_->SetAspect(0.5f);
    layer_->bounds = QDRect{100, 100, 140, 300};
    const double w = Width(), h = Height();
    Post({c.to}, c.modifiers);
    EXPECT_EQ(track_text_resize(a_, Press(c.from, c.modifiers), c.handle), kTextTrackReleased);
    EXPECT_NEAR(Width(), w * c.width_factor, 1e-3) << c.handle << " " << c.modifiers;
    EXPECT_NEAR(Height(), h * c.height_factor, 1e-3) << c.handle << " " << c.modifiers;
  }
}

TEST_F(TextMouseEditing, ResizeTakesTheGuidesThatSnap) {
  ASSERT_NE(doc_->guides, nullptr);
  ASSERT_NE(add_guide(doc_.get(), 400 << 16, true), nullptr);
  doc_->guides->shown = 1;
  doc_->guides->snap = 1;
  // The view shows the picture at 100 %.
  fixed_xform_init(&doc_->view_transform.to_picture, 0x10000, 0, 0, 0x10000, 0, 0, 0, 0);
  fixed_xform_init(&doc_->view_transform.to_view, 0x10000, 0, 0, 0x10000, 0, 0, 0, 0);
  a_->SetAspect(0.5f);
  const double w = Width();
  // Four pixels short of the guide: the right edge lands on it.
  Post({{396, 120}}, 0);
  TextClickEvent press = Press({300, 120}, 0);
  press.document = doc_.get();
  EXPECT_EQ(track_text_resize(a_, press, 5), kTextTrackReleased);
  EXPECT_NEAR(Width(), w * 1.5, 1e-3);
  EXPECT_EQ(size_publications(), 1);
}

TEST_F(TextMouseEditing, SkewOnAHorizontalEdgeSlantsByTheLayersHeight) {
  struct Case {
    int32_t handle;
    At from;
    double slant;
  };
  // Ten pixels to the right on a layer 40 high: the bottom edge leans the
  // text forward, the top edge back.
  for (const Case c : {Case{7, {200, 140}, 0.25}, Case{3, {200, 100}, -0.25}}) {
    a_->SetSlant(0.0f);
    a_->SetAngle(0.5f);
    a_->SetPointSize(30.0f);
    layer_->bounds = QDRect{100, 100, 140, 300};
    const float size = a_->pointSize;
    Post({{c.from.h + 10, c.from.v}}, 0);
    EXPECT_EQ(track_text_skew(a_, Press(c.from, 0), c.handle), kTextTrackReleased);
    EXPECT_NEAR(a_->slant, c.slant, 1e-6) << c.handle;
    EXPECT_FLOAT_EQ(a_->angle, 0.5f);
    EXPECT_NEAR(a_->pointSize, size, 1e-4);
  }
}

TEST_F(TextMouseEditing, SkewOnAVerticalEdgeTurnsAndSlants) {
  a_->SetSlant(0.0f);
  a_->SetAngle(0.0f);
  // The right edge's handle raised by its distance from the fixed left
  // middle: a turn of 45 degrees, the slant back by tan 45.
  Post({{300, -80}}, 0);
  EXPECT_EQ(track_text_skew(a_, Press({300, 120}, 0), 5), kTextTrackReleased);
  EXPECT_NEAR(a_->angle, std::numbers::pi / 4.0, 1e-4);
  EXPECT_NEAR(a_->slant, -1.0, 1e-4);
}

TEST_F(TextMouseEditing, ACurveHandleMovesOnlyPastTheDeadZoneAndThenRecordsOnce) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  // The end node of the first segment.
  const int32_t index = a_->baseline.HandleIndex(1);
  ASSERT_GE(index, 0);
  const DTHandle node = a_->baseline.Handles()[uint32_t(index)];
  const At press{node.h, node.v};
  std::vector<uint8_t> before(a_->GetCurveDataSize());
  a_->GetCurveData(before.data());
  const int entries = UndoEntries();

  Post({{press.h + 3, press.v - 3}, {press.h + 3, press.v + 3}}, 0);
  track_curve_handle_drag(a_, Press(press, 0));
  std::vector<uint8_t> after(a_->GetCurveDataSize());
  a_->GetCurveData(after.data());
  EXPECT_EQ(after, before);
  EXPECT_EQ(UndoEntries(), entries);
  EXPECT_EQ(curve_records(), 0);

  Post({{press.h + 10, press.v}, {press.h + 20, press.v + 5}}, 0);
  track_curve_handle_drag(a_, Press(press, 0));
  after.resize(a_->GetCurveDataSize());
  a_->GetCurveData(after.data());
  EXPECT_NE(after, before);
  EXPECT_EQ(UndoEntries(), entries + 1);
  EXPECT_EQ(curve_records(), 1);
  EXPECT_FALSE(a_->baseline.IsStartAnchored());
}

TEST_F(TextMouseEditing, APressOffTheCurveNeedsCommandInsideTheText) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  const DTRect e = a_->GetEditBounds();
  const At press{int32_t(e.right) + 40, int32_t(e.bottom) + 40};
  const int entries = UndoEntries();
  Post({{press.h + 30, press.v + 30}}, bw::platform::kModifierCommand);
  track_curve_handle_drag(a_, Press(press, bw::platform::kModifierCommand));
  EXPECT_EQ(UndoEntries(), entries);
}

TEST_F(TextMouseEditing, NodesAreAddedAndDeletedWithOneEntryEach) {
  ASSERT_TRUE(a_->SetCurveStyle(kCurveModeSkew));
  const uint32_t segments = a_->baseline.SegmentCount();
  const int entries = UndoEntries();
  // Far from every handle: a segment is appended there.
  const At far{500, 300};
  Post({far}, 0);
  track_curve_node_add(a_, Press(far, 0));
  EXPECT_EQ(a_->baseline.SegmentCount(), segments + 1);
  EXPECT_EQ(UndoEntries(), entries + 1);

  // Deselected, so that no control handle lies over the node.
  a_->baseline.SelectNode(-1);
  const int32_t index = a_->baseline.HandleIndex(int32_t(segments + 1));
  ASSERT_GE(index, 0);
  const DTHandle last = a_->baseline.Handles()[uint32_t(index)];
  const At on{last.h, last.v};
  Post({on}, 0);
  track_curve_node_delete(a_, Press(on, 0));
  EXPECT_EQ(a_->baseline.SegmentCount(), segments);
  EXPECT_EQ(UndoEntries(), entries + 2);

  // Nothing under the press: nothing deleted, nothing recorded.
  Post({far}, 0);
  track_curve_node_delete(a_, Press({590, 390}, 0));
  EXPECT_EQ(a_->baseline.SegmentCount(), segments);
  EXPECT_EQ(UndoEntries(), entries + 2);
}

}  // namespace
}  // namespace text_mouse_editing_test
