#include "app/tools/TransformTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/services/MessageBoxes.h"
#include "app/tools/ToolChoice.h"
#include "platform/events.h"
#include "platform/modal_dialog.h"
#include "tool_fixture.h"

namespace {

namespace bp = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;
using tooltest::ToolFixture;

int16_t g_alert_press = 3;
std::vector<std::string> g_alerts;

int16_t press_alert(bp::Alert& alert) {
  g_alerts.push_back(alert.headline);
  return g_alert_press;
}

class TransformToolTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    GetTileManager()->max_tiles = 512;
    bp::reset_events_for_tests();
    g_alerts.clear();
    g_alert_press = 3;
    bp::SetAlertRunner(&press_alert);
    reset_message_boxes_for_tests();
  }
  void TearDown() override {
    tools::reset_tool_manager_for_tests();
    bp::SetAlertRunner(nullptr);
    bp::reset_events_for_tests();
    ToolFixture::TearDown();
  }

  // A 100 x 80 document whose pixels differ, shown at 100 % with the
  // picture's (0, 0) at the view's (0, 0).
  canvas* Shown() {
    canvas* c = Document(100, 80);
    std::vector<uint32_t> row(100);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) row[size_t(x)] = uint32_t(x * 3 + y * 7) << 8;
      EXPECT_TRUE(WritePictureRow(colour_plane_of(c), y, 0, 100, row.data()));
    }
    c->view_scale = 0x10000;
    static constexpr int32_t kIdentity[4] = {0x10000, 0, 0, 0x10000};
    set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 0x10000, kIdentity);
    return c;
  }
  tools::CTransformTool* Choose() {
    tools::choose_tool(tools::kTransformTool);
    return dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  }
  static void Post(uint32_t kind, int32_t h, int32_t v, uint32_t modifiers = 0) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    e.modifiers = modifiers;
    bp::PostPointerEvent(e);
  }
  // A press at (h, v), drags through the points, the release at the last.
  void Drag(canvas* c, int32_t h, int32_t v, const std::vector<DocEventPosition>& to,
            uint32_t modifiers = 0, uint32_t release_modifiers = 0) {
    for (const DocEventPosition& p : to) Post(bp::kMouseDragged, p.h, p.v, modifiers);
    Post(bp::kMouseUp, to.empty() ? h : to.back().h, to.empty() ? v : to.back().v,
         release_modifiers);
    tools::get_current_tool_object()->MouseDown(Event(c, v, h, modifiers));
  }
  static int UndoEntries(canvas* c) {
    int n = 0;
    for (ListLinks* l = c->undo_list.next; l != nullptr && l != &c->undo_list; l = l->next) ++n;
    return n;
  }
  static int Children(canvas* c) {
    int n = 0;
    for (cruiser* f = first_child(c); f; f = next_floater(f, &c->children)) ++n;
    return n;
  }
  static bool CornersAre(const TransformQuad& q, const double (&xy)[4][2]) {
    for (int k = 0; k < 4; ++k)
      if (q.corners[k].x != xy[k][0] || q.corners[k].y != xy[k][1]) return false;
    return true;
  }
};

TEST_F(TransformToolTest, MoveModeScalesFromAHandleAndMovesFromInside) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->cycle_open());
  EXPECT_EQ(t->mode(), kTransformMove);
  EXPECT_TRUE(CornersAre(t->quad(), {{0, 0}, {100, 0}, {100, 80}, {0, 80}}));

  // A click on a corner without a drag changes nothing.
  Drag(c, 100, 80, {});
  EXPECT_FALSE(t->pending());
  EXPECT_TRUE(CornersAre(t->quad(), {{0, 0}, {100, 0}, {100, 80}, {0, 80}}));

  // Corner 2 dragged: a scale for this drag only.
  Drag(c, 100, 80, {{85, 90}, {90, 110}});
  EXPECT_EQ(t->mode(), kTransformMove);
  EXPECT_TRUE(t->pending());
  EXPECT_EQ(t->quad().corners[2].x, 110);
  EXPECT_EQ(t->quad().corners[2].y, 90);
  EXPECT_EQ(t->quad().corners[0].x, 0);

  // Inside the quad: every corner moves by the drag.
  const TransformQuad before = t->quad();
  Drag(c, 40, 30, {{35, 50}});
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, before.corners[k].x + 10) << k;
    EXPECT_EQ(t->quad().corners[k].y, before.corners[k].y + 5) << k;
  }

  // Outside every handle and the quad: nothing.
  const TransformQuad moved = t->quad();
  Drag(c, 200, 150, {{160, 210}});
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t->quad().corners[k].x, moved.corners[k].x);
}

TEST_F(TransformToolTest, OutsideMoveModeAPressInsideTheQuadDoesNothing) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  t->SetMode(kTransformRotate);
  Drag(c, 40, 30, {{35, 50}});
  EXPECT_FALSE(t->pending());
  EXPECT_TRUE(CornersAre(t->quad(), {{0, 0}, {100, 0}, {100, 80}, {0, 80}}));
}

TEST_F(TransformToolTest, ModifiersOverrideTheModeUntilEveryKeyIsReleased) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  t->SetMode(kTransformScale);
  struct Case {
    uint32_t modifiers;
    int32_t h, v;
    int16_t mode;
    int cursor;
  };
  const Case cases[] = {
      {kModifierCommand, 100, 0, kTransformRotate, kCursorTransformRotate},
      {kModifierCommand, 50, 0, kTransformSkew, 122},
      {kModifierCommand, 100, 40, kTransformSkew, 123},
      {kModifierOption, 0, 80, kTransformDistort, kCursorTransformDistort},
      {kModifierOption | kModifierCommand, 0, 0, kTransformPersDistort, kCursorTransformDistort},
      {kModifierShift | kModifierOption, 0, 0, kTransformPersDistort, kCursorTransformDistort},
  };
  for (const Case& k : cases) {
    t->KeyDown(Event(c, k.v, k.h, k.modifiers));
    t->AdjustCursor(Event(c, k.v, k.h, k.modifiers));
    EXPECT_EQ(t->mode(), k.mode) << k.modifiers << " " << k.h;
    EXPECT_EQ(cursors().back(), k.cursor) << k.modifiers << " " << k.h;
    t->KeyUp(Event(c, k.v, k.h, 0));
    EXPECT_EQ(t->mode(), kTransformScale);
    EXPECT_EQ(t->saved_mode(), kNoSavedTransformMode);
  }

  // Command over corner 1, then the key released during the drag: the
  // drag rotates and the earlier mode is back at its end.
  t->KeyDown(Event(c, 0, 100, kModifierCommand));
  t->AdjustCursor(Event(c, 0, 100, kModifierCommand));
  ASSERT_EQ(t->mode(), kTransformRotate);
  Drag(c, 100, 0, {{50, 40}, {40, 50}}, kModifierCommand, 0);
  EXPECT_EQ(t->mode(), kTransformScale);
  EXPECT_TRUE(t->pending());
  // A rotation keeps the distances to the reference point.
  const QuadPoint r = t->quad().reference;
  const double d0 = (t->quad().corners[0].x - r.x) * (t->quad().corners[0].x - r.x) +
                    (t->quad().corners[0].y - r.y) * (t->quad().corners[0].y - r.y);
  EXPECT_NEAR(d0, 50 * 50 + 40 * 40, 120);
  EXPECT_NE(t->quad().corners[0].x, 0);
}

TEST_F(TransformToolTest, CursorTableInScaleAndMoveModes) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  struct Case {
    int32_t h, v;
    int cursor;
  };
  const Case cases[] = {{0, 0, 117},
                        {100, 0, 116},
                        {100, 80, 121},
                        {0, 80, 120},
                        {50, 0, 119},
                        {100, 40, 118},
                        {30, 20, kCursorTransformMove},
                        {50, 40, kCursorTransformReference},
                        {300, 200, -1}};
  for (const Case& k : cases) {
    t->AdjustCursor(Event(c, k.v, k.h));
    EXPECT_EQ(cursors().back(), k.cursor) << k.h << "," << k.v;
  }
  t->SetMode(kTransformScale);
  t->AdjustCursor(Event(c, 20, 30));
  EXPECT_EQ(cursors().back(), -1);
}

TEST_F(TransformToolTest, CommandsAndTemporaryTools) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  for (int32_t exempt : {107, 141, 279, 295, 572, 580, 621, 622, 623, 840,
                         841, 842, 843, 844, 848, 849, 850, 851, 854, 855})
    EXPECT_FALSE(t->ConcernsCommand(exempt)) << exempt;
  for (int32_t concerned : {0, 1, 106, 300, 845, 846, 847, 852, 853})
    EXPECT_TRUE(t->ConcernsCommand(concerned)) << concerned;
  EXPECT_FALSE(t->AllowsTemporaryTool(tools::kHandTool));  // not pending
  Drag(c, 40, 30, {{35, 50}});
  for (int16_t id : {tools::kMagnifierTool, tools::kHandTool, tools::kRotateTool})
    EXPECT_TRUE(t->AllowsTemporaryTool(id)) << id;
  EXPECT_FALSE(t->AllowsTemporaryTool(tools::kBrushTool));
}

TEST_F(TransformToolTest, AnUntransformableTargetLeavesTheToolInert) {
  canvas* c = Shown();
  layer* group = new layer();
  group->kind = kFloaterGroup;
  c->current_floater = group;
  const int entries = UndoEntries(c);
  tools::CTransformTool* t = Choose();
  EXPECT_FALSE(t->cycle_open());
  Drag(c, 40, 30, {{35, 50}});
  EXPECT_FALSE(t->pending());
  EXPECT_TRUE(t->Suspend());
  EXPECT_TRUE(t->HandleEnterKey());
  EXPECT_EQ(tools::get_current_tool_object(), t);  // commit did nothing
  EXPECT_TRUE(g_alerts.empty());
  EXPECT_EQ(UndoEntries(c), entries);
  tools::reset_tool_manager_for_tests();
  c->current_floater = nullptr;
  release_picture(group);
}

TEST_F(TransformToolTest, CommitWithoutAChangeSwitchesToTheLayerAdjusterAndKeepsNoStep) {
  canvas* c = Shown();
  const uint64_t pixels = PixelHash(c);
  const int entries = UndoEntries(c);
  tools::CTransformTool* t = Choose();
  t->CommitEdit();
  EXPECT_EQ(tools::get_current_tool_object()->tool_id, tools::kFloaterAdjusterTool);
  EXPECT_EQ(PixelHash(c), pixels);
  EXPECT_EQ(UndoEntries(c), entries);
  EXPECT_EQ(Children(c), 0);
}

TEST_F(TransformToolTest, CommitLandsTheMovedPixelsAsOneUndoStep) {
  canvas* c = Shown();
  const uint64_t pixels = PixelHash(c);
  const int entries = UndoEntries(c);
  tools::CTransformTool* t = Choose();
  Drag(c, 40, 30, {{45, 50}});
  ASSERT_TRUE(t->pending());
  t->CommitEdit();
  EXPECT_EQ(tools::get_current_tool_object()->tool_id, tools::kFloaterAdjusterTool);
  EXPECT_EQ(UndoEntries(c), entries + 1);
  ASSERT_EQ(Children(c), 1);        // the transformed pixels
  EXPECT_NE(PixelHash(c), pixels);  // lifted: no untransformed pixels left
}

TEST_F(TransformToolTest, DuplicateLeavesTheTargetPixelsInPlace) {
  for (bool by_option : {true, false}) {
    canvas* c = Shown();
    const uint64_t pixels = PixelHash(c);
    tools::CTransformTool* t = nullptr;
    if (by_option) {
      Post(bp::kMouseMoved, 0, 0, kModifierOption);
      bp::TrackMouseLocation(nullptr, nullptr, nullptr);
      t = Choose();
    } else {
      transform_duplicate_command();
      t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
    }
    ASSERT_NE(t, nullptr);
    Drag(c, 40, 30, {{45, 50}});
    t->CommitEdit();
    EXPECT_EQ(PixelHash(c), pixels) << by_option;
    EXPECT_EQ(Children(c), 1) << by_option;
    tools::reset_tool_manager_for_tests();
    bp::reset_events_for_tests();
  }
}

TEST_F(TransformToolTest, CancelRestoresPixelsAndTheStartingQuad) {
  canvas* c = Shown();
  const uint64_t pixels = PixelHash(c);
  tools::CTransformTool* t = Choose();
  Drag(c, 100, 80, {{90, 110}});
  Drag(c, 40, 30, {{45, 50}});
  ASSERT_NE(PixelHash(c), pixels);
  EXPECT_TRUE(t->HandleEscapeKey());
  EXPECT_FALSE(t->pending());
  EXPECT_EQ(tools::get_current_tool_object(), t);
  EXPECT_EQ(PixelHash(c), pixels);
  EXPECT_TRUE(CornersAre(t->quad(), {{0, 0}, {100, 0}, {100, 80}, {0, 80}}));
  // The cycle goes on: another drag works.
  Drag(c, 40, 30, {{45, 50}});
  EXPECT_TRUE(t->pending());
}

TEST_F(TransformToolTest, ACommandWhilePendingAsksToCommit) {
  canvas* c = Shown();
  const uint64_t pixels = PixelHash(c);
  tools::CTransformTool* t = Choose();
  Drag(c, 40, 30, {{45, 50}});

  g_alert_press = 3;  // cancel: the command does not run
  EXPECT_FALSE(t->Suspend());
  EXPECT_EQ(g_alerts.size(), 1u);
  EXPECT_TRUE(t->pending());

  g_alert_press = 2;  // discard
  EXPECT_TRUE(t->Suspend());
  EXPECT_EQ(PixelHash(c), pixels);
  const int entries = UndoEntries(c);
  t->AfterSuspend();
  EXPECT_EQ(tools::get_current_tool_object()->tool_id, tools::kFloaterAdjusterTool);
  EXPECT_EQ(UndoEntries(c), entries);  // the open group went with nothing kept
}

}  // namespace
