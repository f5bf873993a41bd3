#include "app/tools/TransformTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewOverlays.h"
#include "app/services/DialogFields.h"
#include "app/services/MessageBoxes.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/TransformDialogs.h"
#include "app/tools/TransformScript.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"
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

TEST_F(TransformToolTest, ModeCommandsChooseTheToolAndAnnounceTheMode) {
  Shown();
  bwtest::DataSourceLog log;
  tools::choose_tool(tools::kBrushTool);
  struct Case {
    const char* key;
    int16_t mode;
  };
  const Case cases[] = {{"MenuOrientation|Rotate", kTransformRotate},
                        {"MenuOrientation|PersDistort", kTransformPersDistort},
                        {"MenuOrientation|Distort", kTransformDistort},
                        {"MenuOrientation|Skew", kTransformSkew},
                        {"MenuOrientation|Scale", kTransformScale},
                        {"MenuOrientation|Move", kTransformMove}};
  for (const Case& k : cases) {
    const auto& all = transform_menu_commands();
    const auto it = std::find_if(all.begin(), all.end(), [&](const TransformMenuCommand& c) {
      return std::string(c.key) == k.key;
    });
    ASSERT_NE(it, all.end()) << k.key;
    it->run();
    auto* t = dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
    ASSERT_NE(t, nullptr) << k.key;
    EXPECT_EQ(t->mode(), k.mode) << k.key;
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back(), (bwtest::DataSourceLog::Call{'v', 488, k.mode, true})) << k.key;
  }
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
  // The transformed pixels drop back into the canvas.
  EXPECT_EQ(Children(c), 0);
  EXPECT_NE(PixelHash(c), pixels);  // lifted: no untransformed pixels left
  undo_command(false);
  EXPECT_EQ(PixelHash(c), pixels);
}

TEST_F(TransformToolTest, DuplicateLeavesTheTargetPixelsInPlace) {
  for (bool by_option : {true, false}) {
    canvas* c = Shown();
    const uint32_t kept = GetPicturePixel(colour_plane_of(c), 2, 2);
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
    // The copy drops into the canvas, beside the pixels it came from.
    EXPECT_EQ(GetPicturePixel(colour_plane_of(c), 2, 2), kept) << by_option;
    EXPECT_EQ(Children(c), 0) << by_option;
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

uint8_t Alpha(const bw::platform::cg::Context& c, int x, int y) {
  return uint8_t(c.PixelAt(x, y) >> 24);
}

TEST_F(TransformToolTest, TheOverlayDrawsHandlesAndDashedEdgesOverItsOwnViewOnly) {
  canvas* c = Shown();
  edit_area_stand_in().visible = QDRect{0, 0, 120, 160};
  tools::CTransformTool* t = Choose();
  EditArea other;
  t->DrawOverlay(&other);
  EXPECT_EQ(t->overlay(), nullptr);
  Drag(c, 40, 30, {{40, 50}});  // the quad now spans (10, 10) .. (110, 90)
  t->DrawOverlay(&edit_area_stand_in());
  const bw::platform::cg::Context* o = t->overlay();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Width(), 160);
  EXPECT_EQ(o->Height(), 120);
  EXPECT_EQ(t->overlay_geometry().corners[2][0], 90);
  EXPECT_EQ(t->overlay_geometry().corners[2][1], 110);
  // Corner and midpoint handles, and the reference point's cross arm.
  EXPECT_GT(Alpha(*o, 10, 6), 0);       // corner 0's ring
  EXPECT_GT(Alpha(*o, 60, 10), 0);      // edge 0's midpoint square
  EXPECT_GT(Alpha(*o, 60 + 7, 50), 0);  // the cross right of the reference point
  // Along the top edge the dashes alternate dark and light: no gap, both
  // tones; nothing away from every mark.
  int dark = 0, light = 0;
  for (int x = 20; x < 50; ++x) {
    const uint32_t p = o->PixelAt(x, 10);
    EXPECT_GT(p >> 24, 0u) << x;
    ((p & 0xFF) < 128 ? dark : light)++;
  }
  EXPECT_GT(dark, 8);
  EXPECT_GT(light, 8);
  EXPECT_EQ(o->PixelAt(30, 30), 0u);
  EXPECT_EQ(o->PixelAt(150, 110), 0u);
  // Moving the window drops the overlay; the next draw makes it again.
  t->ViewChanged(&edit_area_stand_in());
  EXPECT_EQ(t->overlay(), nullptr);
  t->DrawOverlay(&edit_area_stand_in());
  EXPECT_NE(t->overlay(), nullptr);
}

std::vector<EditArea*> g_invalidated;
void NoteInvalidated(EditArea* area, const QDRect*, bool) {
  g_invalidated.push_back(area);
}

struct Redraw {
  bool whole;
  QDRect rect;
  bool now;
};
std::vector<Redraw> g_redraws;
void NoteRedraw(EditArea*, const QDRect* r, bool now) {
  g_redraws.push_back({r == nullptr, r != nullptr ? *r : QDRect{}, now});
}

TEST_F(TransformToolTest, EveryStepDrawsTheOldAndTheNewMarksAtOnce) {
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  g_redraws.clear();
  view_invalidated.connect(&NoteRedraw);
  // The quad (0, 0) .. (100, 80) moves by the drag: the view draws the old
  // and the new quad with the handles' margin of 4 while the mouse is
  // down; the new quad reaches past the canvas, so the whole view is asked
  // for as well.
  Drag(c, 40, 30, {{45, 50}});
  ASSERT_TRUE(t->pending());
  const TransformQuad& q = t->quad();
  ASSERT_GT(q.corners[2].x, 100);
  ASSERT_GT(q.corners[2].y, 80);
  ASSERT_FALSE(g_redraws.empty());
  const Redraw last = g_redraws.back();
  EXPECT_TRUE(last.now);
  EXPECT_FALSE(last.whole);
  EXPECT_LE(last.rect.top, -4);
  EXPECT_LE(last.rect.left, -4);
  EXPECT_GE(last.rect.bottom, q.corners[2].y + 4);
  EXPECT_GE(last.rect.right, q.corners[2].x + 4);
  EXPECT_TRUE(
      std::any_of(g_redraws.begin(), g_redraws.end(), [](const Redraw& r) { return r.whole; }));
  // Escape puts the quad back and the whole view is drawn again.
  g_redraws.clear();
  t->CancelEdit();
  EXPECT_TRUE(
      std::any_of(g_redraws.begin(), g_redraws.end(), [](const Redraw& r) { return r.whole; }));
  // Resetting the reference point draws where it was and where it goes.
  t->quad().MoveReferenceTo({30, 20, 0});
  g_redraws.clear();
  t->ResetReferencePoint();
  ASSERT_FALSE(g_redraws.empty());
  EXPECT_TRUE(g_redraws.back().now);
  EXPECT_LE(g_redraws.back().rect.top, 20 - 4);
  EXPECT_LE(g_redraws.back().rect.left, 30 - 4);
  view_invalidated.disconnect(&NoteRedraw);
}

TEST_F(TransformToolTest, TheOverlayIsLaidOnceOverWhatTheWindowDrew) {
  canvas* c = Shown();
  bp::Surface surface(160, 120);
  EditArea& area = edit_area_stand_in();
  area.visible = QDRect{0, 0, 120, 160};
  area.surface = &surface;
  tools::CTransformTool* t = Choose();
  Drag(c, 40, 30, {{40, 50}});  // the quad now spans (10, 10) .. (110, 90)
  // The view drew its bands: the top half, then the bottom half.
  std::vector<uint32_t> band(160 * 60, 0);
  draw_view_overlays(&area, c, band.data(), QDRect{0, 0, 60, 160});
  draw_view_overlays(&area, c, band.data(), QDRect{60, 0, 120, 160});
  t->DrawOverlay(&area);
  const uint32_t white = 0x00FFFFFF;
  const uint32_t ring = surface.pixel(10, 6) & 0x00FFFFFF;
  EXPECT_NE(ring, white);                                // corner 0's ring
  EXPECT_NE(surface.pixel(60, 10) & 0x00FFFFFF, white);  // a midpoint square
  EXPECT_EQ(surface.pixel(30, 30) & 0x00FFFFFF, white);  // away from every mark
  // A second draw with no fresh pixels composes nothing again.
  t->DrawOverlay(&area);
  EXPECT_EQ(surface.pixel(10, 6) & 0x00FFFFFF, ring);
  // Leaving the tool asks for the view again, which takes the marks away,
  // and turns the layer controls on for the canvas layer.
  g_invalidated.clear();
  if (c->current_floater == nullptr) c->current_floater = c;
  view_invalidated.connect(&NoteInvalidated);
  bwtest::DataSourceLog sources;
  g_alert_press = 2;  // the pending transformation is discarded
  tools::choose_tool(tools::kBrushTool);
  ASSERT_EQ(tools::get_current_tool_object()->tool_id, tools::kBrushTool);
  view_invalidated.disconnect(&NoteInvalidated);
  EXPECT_NE(std::find(g_invalidated.begin(), g_invalidated.end(), &area), g_invalidated.end());
  EXPECT_TRUE(sources.enabled[3]);
  area.surface = nullptr;
}

TEST(TransformOverlay, AShortEdgeStillDrawsItsMidpointHandle) {
  bw::platform::cg::Context c(40, 40);
  draw_edge_with_midpoint_handle(c, 20, 20, 23, 21);
  draw_edge_with_midpoint_handle(c, 5, 5, 5, 5);
  EXPECT_GT(Alpha(c, 21, 16), 0);  // the square's ring above the midpoint
  EXPECT_GT(Alpha(c, 5, 1), 0);
}

TEST_F(TransformToolTest, TheRotationDialogPreviewsNormalisedAnglesAndCancelRestores) {
  Shown();
  tools::CTransformTool* t = Choose();
  const TransformQuad start = t->quad();
  TransformQuad expected = start;
  RotateQuad(&expected, -std::numbers::pi / 2);
  RotateDialogSession session;
  session.Typed("270");
  EXPECT_EQ(session.last(), -90);
  EXPECT_TRUE(t->pending());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, expected.corners[k].x) << k;
    EXPECT_EQ(t->quad().corners[k].y, expected.corners[k].y) << k;
  }
  for (const char* ignored : {"540", "-361", "abc"}) {
    session.Typed(ignored);
    EXPECT_EQ(session.last(), -90) << ignored;
    EXPECT_EQ(t->quad().corners[0].x, expected.corners[0].x) << ignored;
  }
  session.Typed("12.5");
  session.Cancel();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, start.corners[k].x) << k;
    EXPECT_EQ(t->quad().corners[k].y, start.corners[k].y) << k;
  }
}

TEST_F(TransformToolTest, TheScaleDialogKeepsProportionsAndCancelRestores) {
  Shown();
  tools::CTransformTool* t = Choose();
  const TransformQuad start = t->quad();
  const QuadPoint r = start.reference;
  ScaleDialogSession session;
  std::string other;
  session.Typed(3, "50", &other);
  EXPECT_EQ(other, "50.0");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, r.x + (start.corners[k].x - r.x) * 0.5) << k;
    EXPECT_EQ(t->quad().corners[k].y, r.y + (start.corners[k].y - r.y) * 0.5) << k;
  }
  session.Typed(4, "0.05", &other);  // out of range: ignored
  EXPECT_EQ(session.h(), 0.5);
  session.ToggleProportional();
  other.clear();
  session.Typed(4, "200", &other);
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(session.h(), 0.5);
  EXPECT_EQ(session.v(), 2);
  EXPECT_FALSE(session.Confirm("50", "2000"));
  EXPECT_TRUE(session.Confirm("50", "200"));
  session.Cancel();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, start.corners[k].x) << k;
    EXPECT_EQ(t->quad().corners[k].y, start.corners[k].y) << k;
  }
}

bp::ModalDialogResult type_270(bp::ModalDialog& d) {
  d.Find(3)->text = "270";
  return bp::ModalDialogResult::kConfirmed;
}

TEST_F(TransformToolTest, TheRotationDialogAppliesItsValueOnOk) {
  Shown();
  tools::CTransformTool* t = Choose();
  TransformQuad expected = t->quad();
  RotateQuad(&expected, -std::numbers::pi / 2);
  bp::SetModalDialogRunner(&type_270);
  run_rotate_dialog();
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(t->mode(), kTransformRotate);
  EXPECT_EQ(t->quad().corners[2].x, expected.corners[2].x);
  EXPECT_EQ(t->quad().corners[2].y, expected.corners[2].y);
  EXPECT_TRUE(t->pending());
}

// A live run of a dialog: keys as the runner passes them.
std::function<bp::ModalDialogResult(bp::ModalDialog&)> g_live_run;
bp::ModalDialogResult run_live(bp::ModalDialog& d) {
  return g_live_run(d);
}
bp::DialogHitOutcome press(bp::ModalDialog& d, uint8_t code, uint8_t key_code = 0) {
  bp::EventRecord e;
  e.what = bp::kKeyDownEvent;
  e.message = uintptr_t(code) | uintptr_t(key_code) << 8;
  return bp::ApplyDialogHit(d, bp::HandleDialogKey(d, e));
}
void type(bp::ModalDialog& d, const std::string& text) {
  for (char ch : text) press(d, uint8_t(ch));
}
bp::ModalDialogResult ended(bp::DialogHitOutcome outcome) {
  return outcome == bp::DialogHitOutcome::kConfirmed ? bp::ModalDialogResult::kConfirmed
                                                     : bp::ModalDialogResult::kCancelled;
}
constexpr uint8_t kReturn = 13, kEscape = 27, kTab = 9, kUpArrow = 30;

TEST_F(TransformToolTest, TheRotationDialogPreviewsWhileTheUserTypes) {
  Shown();
  tools::CTransformTool* t = Choose();
  const TransformQuad start = t->quad();
  TransformQuad minus_90 = start;
  RotateQuad(&minus_90, -std::numbers::pi / 2);
  bp::SetModalDialogRunner(&run_live);
  g_live_run = [&](bp::ModalDialog& d) {
    type(d, "270");
    EXPECT_TRUE(t->pending());
    EXPECT_TRUE(CornersAre(t->quad(), {{minus_90.corners[0].x, minus_90.corners[0].y},
                                       {minus_90.corners[1].x, minus_90.corners[1].y},
                                       {minus_90.corners[2].x, minus_90.corners[2].y},
                                       {minus_90.corners[3].x, minus_90.corners[3].y}}));
    // The up arrow steps the field by 0.1, and that is previewed too.
    press(d, kUpArrow, ::kUpArrowKeyCode);
    EXPECT_EQ(d.Find(3)->text, "270.1");
    TransformQuad stepped = start;
    RotateQuad(&stepped, (270.1 - 360) * std::numbers::pi / 180);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(t->quad().corners[k].x, stepped.corners[k].x) << k;
      EXPECT_EQ(t->quad().corners[k].y, stepped.corners[k].y) << k;
    }
    return ended(press(d, kEscape));
  };
  run_rotate_dialog();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t->quad().corners[k].x, start.corners[k].x) << k;
    EXPECT_EQ(t->quad().corners[k].y, start.corners[k].y) << k;
  }
  bp::SetModalDialogRunner(nullptr);
}

TEST_F(TransformToolTest, TheScaleDialogPreviewsWhileTheUserTypesAndHoldsOkBackOnBadValues) {
  Shown();
  tools::CTransformTool* t = Choose();
  const TransformQuad start = t->quad();
  const QuadPoint r = start.reference;
  auto scaled_by = [&](double h, double v) {
    for (int k = 0; k < 4; ++k)
      if (t->quad().corners[k].x != r.x + (start.corners[k].x - r.x) * h ||
          t->quad().corners[k].y != r.y + (start.corners[k].y - r.y) * v)
        return false;
    return true;
  };
  bp::SetModalDialogRunner(&run_live);
  g_live_run = [&](bp::ModalDialog& d) {
    type(d, "50");
    EXPECT_EQ(d.Find(4)->text, "50.0");
    EXPECT_TRUE(scaled_by(0.5, 0.5));
    // Keep proportions off: the vertical field alone.
    d.Find(5)->checked = false;
    bp::ApplyDialogHit(d, 5);
    press(d, kTab);
    type(d, "200");
    EXPECT_EQ(d.Find(3)->text, "50");
    EXPECT_TRUE(scaled_by(0.5, 2));
    // Not a percentage: no preview, and Return does not close.
    type(d, "0");
    EXPECT_FALSE(d.Find(1)->enabled);
    EXPECT_TRUE(scaled_by(0.5, 2));
    EXPECT_EQ(press(d, kReturn), bp::DialogHitOutcome::kContinue);
    return ended(press(d, kEscape));
  };
  run_scale_dialog();
  EXPECT_TRUE(scaled_by(1, 1)) << "cancel restores the quad";

  g_live_run = [&](bp::ModalDialog& d) {
    type(d, "25");
    return ended(press(d, kReturn));
  };
  run_scale_dialog();
  EXPECT_TRUE(scaled_by(0.25, 0.25));
  EXPECT_TRUE(t->pending());
  bp::SetModalDialogRunner(nullptr);
}

// What a commit records: every field with its kind.
struct WrittenField {
  std::vector<uint8_t> bytes;
  int16_t kind;
};
std::vector<WrittenField> g_written;
void write_field(const void* data, int32_t size, int16_t kind) {
  const auto* p = static_cast<const uint8_t*>(data);
  g_written.push_back({std::vector<uint8_t>(p, p + size), kind});
}

TransformRecord SampleRecord(bool option) {
  TransformRecord r;
  r.reference = {51.25, -40.5, 0};
  r.option = option;
  const double xy[4][2] = {{-3, 2.125}, {120.5, 0}, {99.75, 127999.5}, {0, -127999.25}};
  for (int k = 0; k < 4; ++k) r.corners[k] = {xy[k][0], xy[k][1], 0};
  return r;
}

TEST(TransformScript, TheTextFormReadsBackToTheSameRecord) {
  for (bool option : {false, true}) {
    const TransformRecord r = SampleRecord(option);
    const std::vector<uint8_t> stored = store_transform_record(r);
    ASSERT_EQ(stored.size(), 130u);
    EXPECT_EQ(bw::platform::LoadBE16(stored.data()), 346);
    EXPECT_EQ(bw::platform::LoadBE32(stored.data() + 4), 130u);
    const std::string line = print_transform_record(r);
    EXPECT_EQ(line.find("option") != std::string::npos, option) << line;
    std::vector<uint8_t> parsed;
    int16_t error = 0;
    ASSERT_TRUE(parse_transform_line(line.substr(0, line.size() - 1), &parsed, &error))
        << line << " error " << error;
    EXPECT_EQ(parsed, stored) << line;
    TransformRecord back;
    ASSERT_TRUE(load_transform_record(parsed.data(), parsed.size(), &back));
    EXPECT_EQ(back.option, option);
    EXPECT_EQ(back.corners[2].y, 127999.5);
  }
  std::vector<uint8_t> stored = store_transform_record(SampleRecord(false));
  TransformRecord r;
  EXPECT_FALSE(load_transform_record(stored.data(), stored.size() - 2, &r));
}

TEST(TransformScript, MalformedLinesAreRefused) {
  const char* good_tail = " p0x 1 p0y 2 p1x 3 p1y 4 p2x 5 p2y 6 p3x 7 p3y 8";
  const std::string lines[] = {
      std::string("transform x 1 y 2") + good_tail,                          // no "center"
      std::string("transform center x 1") + good_tail,                       // no y
      std::string("transform center x one y 2") + good_tail,                 // not a number
      "transform center x 1 y 2 p0x 1 p0y 2 p1x 3 p1y 4 p2x 5 p2y 6 p3x 7",  // no p3y
      std::string("transform center x 1 y 2") + good_tail + " extra",        // text left
      std::string("transform center x 1 y 2 option 1") + good_tail,          // option value
  };
  for (const std::string& line : lines) {
    std::vector<uint8_t> record;
    int16_t error = 0;
    EXPECT_FALSE(parse_transform_line(line, &record, &error)) << line;
    EXPECT_NE(error, 0) << line;
    EXPECT_TRUE(record.empty()) << line;
  }
  std::vector<uint8_t> record;
  int16_t error = 0;
  ASSERT_TRUE(parse_transform_line(std::string("transform center x 1 y 2 option") + good_tail,
                                   &record, &error));
  TransformRecord r;
  ASSERT_TRUE(load_transform_record(record.data(), record.size(), &r));
  EXPECT_TRUE(r.option);
  EXPECT_EQ(r.corners[3].y, 8);
}

TEST_F(TransformToolTest, ACommitRecordsTheQuadOnce) {
  canvas* c = Shown();
  g_written.clear();
  install_seam_member(&DocumentScriptServices::write_script_field, &write_field);
  tools::CTransformTool* t = Choose();
  Drag(c, 40, 30, {{45, 50}});
  const TransformQuad q = t->quad();
  t->CommitEdit();
  std::vector<WrittenField> record;
  for (size_t i = 0; i < g_written.size(); ++i) {
    const WrittenField& f = g_written[i];
    if (f.kind == 6 && f.bytes.size() == 8 &&
        *reinterpret_cast<const int16_t*>(f.bytes.data()) == 346)
      record.assign(g_written.begin() + long(i),
                    g_written.begin() + long(std::min(i + 12, g_written.size())));
  }
  ASSERT_EQ(record.size(), 12u);
  int32_t length = 0;
  std::memcpy(&length, record[0].bytes.data() + 4, 4);
  EXPECT_EQ(length, 130);
  auto real = [&](size_t i) {
    double v = 0;
    EXPECT_EQ(record[i].kind, 5);
    std::memcpy(&v, record[i].bytes.data(), 8);
    return v;
  };
  EXPECT_EQ(real(1), q.reference.x);
  EXPECT_EQ(real(2), q.reference.y);
  EXPECT_EQ(record[3].kind, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(real(size_t(4 + 2 * k)), q.corners[k].x) << k;
    EXPECT_EQ(real(size_t(5 + 2 * k)), q.corners[k].y) << k;
  }
}

TEST_F(TransformToolTest, APlayedTransformLiftsTheAreaAndLeavesOneStep) {
  canvas* c = Shown();
  TilePicture* plane = colour_plane_of(c);
  const uint32_t moved_pixel = GetPicturePixel(plane, 2, 2);
  const int entries = UndoEntries(c);
  Choose();
  TransformRecord r;
  const double xy[4][2] = {{10, 5}, {110, 5}, {110, 85}, {10, 85}};
  for (int k = 0; k < 4; ++k) r.corners[k] = {xy[k][0], xy[k][1], 0};
  ASSERT_TRUE(play_transform_record(r));
  EXPECT_EQ(tools::get_current_tool_object()->tool_id, tools::kFloaterAdjusterTool);
  EXPECT_EQ(UndoEntries(c), entries + 1);
  // Where nothing landed the canvas shows its paper, not the old pixels.
  EXPECT_EQ(GetPicturePixel(plane, 2, 2), c->paper_colour);
  EXPECT_EQ(Children(c), 0);  // dropped back into the canvas
  EXPECT_EQ(GetPicturePixel(plane, 7, 12), moved_pixel);
  // With another tool current nothing plays.
  EXPECT_FALSE(play_transform_record(r));
}

// --- Making the target transformable, and the other windows' clicks ---

// Shapes converted in place into one pixel layer of their bounds, which
// becomes current.
class InPlaceShapeKind : public ShapeKind {
 public:
  bool convert_to_pixels(cruiser* floater) override {
    canvas* c = get_current_picture();
    layer* l = new_layer_for_rect(c, floater->bounds, 0x00FFFFFFu);
    if (l == nullptr) return false;
    l->bounds = floater->bounds;
    unlink_floater(floater);
    append_child(c, l);
    SetCurrentFloater(c, l);
    converted.push_back(floater);
    return true;
  }
  std::vector<cruiser*> converted;
};

std::vector<std::string> g_dialog_texts;
bp::ModalDialogResult g_dialog_answer = bp::ModalDialogResult::kCancelled;

bp::ModalDialogResult answer_dialog(bp::ModalDialog& dialog) {
  g_dialog_texts.push_back(std::to_string(dialog.resource_id));
  if (const bp::DialogItem* text = dialog.Find(kDynamicLayerTextItem))
    g_dialog_texts.back() += " " + text->text;
  return g_dialog_answer;
}

TEST_F(TransformToolTest, AShapeTargetIsConvertedOnlyWhenTheUserAgrees) {
  canvas* c = Shown();
  auto kind = std::make_unique<InPlaceShapeKind>();
  InPlaceShapeKind* shapes = kind.get();
  register_shape_kind(std::move(kind));
  bp::SetModalDialogRunner(&answer_dialog);
  g_dialog_texts.clear();
  shape* s = doctest::add_shape(c, "Star", true);
  s->bounds = QDRect{10, 10, 30, 40};
  s->point_count = 4;
  s->flags |= kFloaterShapeFilled;
  c->current_floater = s;

  g_dialog_answer = bp::ModalDialogResult::kCancelled;
  tools::CTransformTool* t = Choose();
  EXPECT_EQ(g_dialog_texts, (std::vector<std::string>{"155 \"Star\""}));
  EXPECT_FALSE(t->cycle_open()) << "declined: the tool stays inert";
  EXPECT_EQ(c->current_floater, s);
  tools::reset_tool_manager_for_tests();

  g_dialog_answer = bp::ModalDialogResult::kConfirmed;
  t = Choose();
  EXPECT_EQ(g_dialog_texts.size(), 2u);
  ASSERT_EQ(shapes->converted, (std::vector<cruiser*>{s}));
  EXPECT_NE(c->current_floater, s);
  EXPECT_TRUE(t->cycle_open()) << "the converted layer is the target";
  tools::reset_tool_manager_for_tests();

  // A plug-in layer is asked only while a plug-in host can commit it.
  layer* l = new_layer_for_rect(c, QDRect{10, 10, 30, 40}, 0x00FFFFFFu);
  ASSERT_NE(l, nullptr);
  l->bounds = QDRect{10, 10, 30, 40};
  append_child(c, l);
  l->kind = kFloaterPlugin;
  c->current_floater = l;
  t = Choose();
  EXPECT_FALSE(t->cycle_open());
  tools::reset_tool_manager_for_tests();
  EXPECT_EQ(g_dialog_texts.size(), 2u);
  // With a host, committing it gives the pixels to transform.
  install_seam_member(&DocumentPluginHostServices::commit_dynamic_layers, [](cruiser*) {
    get_current_picture()->current_floater->kind = kFloaterPixel;
  });
  t = Choose();
  EXPECT_EQ(g_dialog_texts.size(), 3u);
  EXPECT_TRUE(t->cycle_open());
  EXPECT_EQ(l->kind, kFloaterPixel);
  tools::reset_tool_manager_for_tests();
  c->current_floater = nullptr;
  bp::SetModalDialogRunner(nullptr);
  release_cruiser(s);
  reset_floater_kinds_for_tests();
  reset_dynamic_layer_confirm_for_tests();
}

// Converted as the shapes and the text convert a layer with two parts (a
// fill and a stroke, a text and its shadow): a group of two pixel layers
// in its place, named like it, selected and current, undoably.
void convert_into_two_layer_group(cruiser* floater) {
  canvas* c = get_current_picture();
  cruiser_group* group = new_layer_group();
  group->name = floater->name;
  for (uint32_t colour : {0x00FF0000u, 0x000000FFu}) {
    layer* part = new_layer_for_rect(c, floater->bounds, colour);
    part->bounds = floater->bounds;
    append_child(group, part);
  }
  ListLinks* before = floater->link.previous;
  const bool kept_for_undo = new_undo_queue_record_for_layers(floater, c);
  if (!kept_for_undo) unlink_floater(floater);
  list_insert_after(before, &group->link);
  new_undo_change_record_for_layers(group, c);
  update_group_bounds(group);
  group->selected = 1;
  SetCurrentFloater(c, group);
}
class TwoPartShapeKind : public ShapeKind {
 public:
  bool convert_to_pixels(cruiser* floater) override {
    convert_into_two_layer_group(floater);
    return true;
  }
};
class TwoPartTextKind : public TextKind {
 public:
  bool convert_to_pixels(cruiser* floater) override {
    convert_into_two_layer_group(floater);
    return true;
  }
};

TEST_F(TransformToolTest, ALayerConvertedIntoTwoPartsIsTransformedAsOneLayer) {
  register_shape_kind(std::make_unique<TwoPartShapeKind>());
  register_text_kind(std::make_unique<TwoPartTextKind>());
  bp::SetModalDialogRunner(&answer_dialog);
  g_dialog_answer = bp::ModalDialogResult::kConfirmed;
  for (int16_t kind : {int16_t(kFloaterShape), int16_t(kFloaterText)}) {
    SCOPED_TRACE(kind);
    g_dialog_texts.clear();
    canvas* c = Shown();
    cruiser* original = nullptr;
    if (kind == kFloaterShape) {
      shape* s = doctest::add_shape(c, "Star", true);
      s->point_count = 4;
      s->flags |= kFloaterShapeFilled | kFloaterShapeStroked;
      s->stroke_width = 2;
      original = s;
    } else {
      original = doctest::add_text(c, "Star", true);
    }
    original->bounds = QDRect{10, 10, 30, 40};
    c->current_floater = original;
    const int entries = UndoEntries(c);

    tools::CTransformTool* t = Choose();
    EXPECT_EQ(g_dialog_texts, (std::vector<std::string>{"155 \"Star\""}));
    ASSERT_TRUE(t->cycle_open()) << "the tool transforms the result";
    // The converted layer, and the tool's preview layer above it.
    ASSERT_EQ(Children(c), 2);
    cruiser* result = first_child(c);
    EXPECT_EQ(next_floater(result, &c->children), t->render_state().preview_layer);
    EXPECT_EQ(result->kind, kFloaterPixel);
    EXPECT_EQ(c->current_floater, result);
    EXPECT_EQ(result->name.UTF8String(), "Star");

    // Left without a change: the conversion is one undo step, and undoing
    // it brings the layer back.
    tools::choose_tool(tools::kFloaterAdjusterTool);
    EXPECT_EQ(UndoEntries(c), entries + 1);
    undo_command(false);
    ASSERT_EQ(Children(c), 1);
    EXPECT_EQ(first_child(c), original);
    tools::reset_tool_manager_for_tests();
    unlink_floater(original);
    c->current_floater = nullptr;
    release_cruiser(original);
  }
  bp::SetModalDialogRunner(nullptr);
  reset_floater_kinds_for_tests();
  reset_dynamic_layer_confirm_for_tests();
}

TEST_F(TransformToolTest, UndriedWetPaintIsDriedFirstOrLeavesTheToolInert) {
  canvas* c = Shown();
  auto* wet = new WetPaintRecord;
  c->wet_paint_state = wet;
  compute_wet_area(wet, c, kWetPaintTag, true);
  const uint32_t paint = 0x000000FFu;
  ASSERT_TRUE(PutPictureRow(c->wet_paint_plane.GetPicture(), 5, 5, 1, &paint));
  wet_paint_bounds(wet, c);

  bwtest::AppAlerts alerts{{kAlertDryDigitalWatercolor}, false};
  alerts.answer = 2;  // keep it wet
  tools::CTransformTool* t = Choose();
  EXPECT_FALSE(t->cycle_open());
  EXPECT_FALSE(t->CanTransformTarget());
  EXPECT_NE(c->wet_paint_state, nullptr);
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kAlertDryDigitalWatercolor}));
  tools::reset_tool_manager_for_tests();

  alerts.answer = 1;  // dry it
  t = Choose();
  EXPECT_TRUE(t->cycle_open());
  EXPECT_TRUE(t->CanTransformTarget());
  if (c->wet_paint_state != nullptr) {
    EXPECT_NE(wet_paint_is_dry(c->wet_paint_state), 0);
    tools::reset_tool_manager_for_tests();
    destroy_wet_paint_record(c->wet_paint_state);
    c->wet_paint_state = nullptr;
  }
}

TEST_F(TransformToolTest, WhilePendingTheOtherWindowsIgnoreClicks) {
  static std::vector<std::pair<const EditArea*, bool>> calls;
  calls.clear();
  install_seam_member(&ToolViewServices::set_other_windows_click_activation,
                      [](const EditArea* kept, bool on) { calls.emplace_back(kept, on); });
  canvas* c = Shown();
  tools::CTransformTool* t = Choose();
  EXPECT_TRUE(calls.empty()) << "not pending yet";
  Drag(c, 40, 30, {{45, 50}});
  ASSERT_TRUE(t->pending());
  Drag(c, 45, 50, {{50, 55}});
  ASSERT_EQ(calls.size(), 1u) << "told once when it became pending";
  EXPECT_EQ(calls[0].first, current_edit_area());
  EXPECT_FALSE(calls[0].second);
  t->CommitEdit();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].second);
  install_seam_member(&ToolViewServices::set_other_windows_click_activation, nullptr);
  tools::reset_transform_tool_for_tests();
}

}  // namespace
