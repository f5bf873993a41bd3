// The layer, selection, wand, crop, adjuster, perspective-grid and dropper
// tools: which operation each click and modifier combination reaches, and
// the cursors they show.
#include "app/tools/SelectionToolClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BrushEngine/host/EngineState.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewOverlays.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/SelectionTools.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/tools/VanishingGridTool.h"
#include "platform/os/clock.h"
#include "platform/toolbox/tablet.h"
#include "tool_fixture.h"

namespace selection_tool_classes_test {

namespace tools = Quarn::Brushwerk::Tools;

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};
constexpr uint32_t kCmd = kModifierCommand, kShift = kModifierShift, kOpt = kModifierOption;

struct SelLog {
  std::vector<std::string> calls;
  std::vector<DocEventPosition> track;
  size_t track_at = 0;
  std::vector<bool> samples;  // from the clone source
};
bool SameRect(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

SelLog& sel_log() {
  static SelLog l;
  return l;
}

// A rectangle selection drawn into over the whole document, or none.
void RectSelection(canvas* d, bool covering) {
  d->selection_draw_mode = covering ? 2 : 0;
  d->selection_active = covering ? 1 : 0;
  d->rect_selection = covering ? 1 : 0;
  d->target_rect = QDRect{0, 0, d->height, d->width};
}

class SelectionToolClassesTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    sel_log() = SelLog{};
    // The marquee drags are the selection's own: what they record tells
    // which combine mode they were given.
    install_seam_member(
        &DocumentScriptServices::write_script_field,
        [](const void* data, int32_t size, int16_t kind) {
          static int16_t header = 0;
          if (kind == 6) {
            std::memcpy(&header, data, 2);
            return;
          }
          if (kind != 1 || (header != 25 && header != 293)) return;
          const auto* words = static_cast<const int16_t*>(data);
          const int16_t mode = header == 25 ? words[size / 2 - 1] : words[0];
          sel_log().calls.push_back((header == 25 ? "rect " : "oval ") + std::to_string(mode));
          header = 0;
        });
    install_seam_member(&BrushToolColourServices::sample_colour_at_event,
                        [](const DocEventContext*, bool clone) {
                          sel_log().calls.push_back("sample");
                          sel_log().samples.push_back(clone);
                        });
    document_ = Document(300, 200);
    ShowAt(65536);
  }
  void TearDown() override {
    document_->current_floater = nullptr;
    bw::platform::ClearVirtualTickCount();
    reset_grid_settings_for_tests();
    tools::reset_selection_tools_for_tests();
    reset_magic_wand_for_tests();
    bw::seams::install(ToolClassicEffectServices{});
    bw::seams::install(ToolViewServices{});
    bw::seams::install(BrushToolColourServices{});
    ToolFixture::TearDown();
  }
  // The picture's (0, 0) at the view's (0, 0), at `scale` (16.16).
  void ShowAt(int32_t scale) {
    document_->view_scale = scale;
    set_view_transform(&document_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, scale,
                       kIdentity);
  }
  int LastCursor() { return cursors().empty() ? 0 : cursors().back(); }
  // A layer under the clicks, for the layer adjuster to pick.
  void AddAdjusterTarget() {
    layer* l = new_layer_for_rect(document_, QDRect{0, 0, 20, 20}, 0);
    l->bounds = QDRect{0, 0, 20, 20};
    append_child(document_, l);
  }
  // The layer adjuster ran when it made the layer under the click (or its
  // copy) current.
  void LogAdjusterPick() {
    if (document_->current_floater == nullptr) return;
    sel_log().calls.push_back("layer adjuster");
    document_->current_floater = nullptr;
  }
  // A drag to the view point (v, h) and the release there, queued for the
  // marquee drags.
  static void DragTo(int32_t v, int32_t h) {
    for (uint32_t kind : {bw::platform::kMouseDragged, bw::platform::kMouseUp}) {
      bw::platform::PointerEvent e;
      e.kind = kind;
      e.hasLocation = true;
      e.v = v;
      e.h = h;
      bw::platform::PostPointerEvent(e);
    }
  }
  static void DrainMouse() {
    while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp) ||
           bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged)) {
    }
  }
  canvas* document_ = nullptr;
};

TEST_F(SelectionToolClassesTest, RectangleAndOvalPickTheirOperationFromTheModifiers) {
  AddAdjusterTarget();
  struct Case {
    int16_t setting;
    uint32_t mods;
    bool inside;
    const char* call;
    int cursor;
  };
  const Case cases[] = {
      {0, 0, false, "rect 2", 157},              // subtract setting: a plain click subtracts
      {0, kShift, false, "rect 1", 156},         // shift adds
      {2, kOpt, false, "rect 2", 157},           // option subtracts
      {2, 0, false, "rect 0", 2},                // a new selection
      {2, 0, true, nullptr, 216},                // a plain click on the selection moves it
      {1, 0, true, "rect 1", 156},               // adding over the selection drags
      {2, kShift | kOpt, false, "sample", 204},  // colour sample
      {2, kCmd, false, "layer adjuster", 224},   // the one-click layer adjuster
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " mods " << c.mods);
    sel_log().calls.clear();
    set_selection_mode(c.setting);
    RectSelection(document_, c.inside);
    CSelRectTool rect;
    if (c.call != nullptr && std::string(c.call).rfind("rect", 0) == 0) DragTo(40, 40);
    rect.MouseDown(Event(document_, 10, 10, c.mods));
    LogAdjusterPick();
    DrainMouse();
    // The adjusting click is the selection's own: no service is asked.
    if (c.call == nullptr) {
      EXPECT_TRUE(sel_log().calls.empty());
    } else {
      ASSERT_EQ(sel_log().calls.size(), 1u);
      EXPECT_EQ(sel_log().calls[0], c.call);
    }
    // The cursor over the selection the case started with, not the one
    // the drag made.
    RectSelection(document_, c.inside);
    rect.AdjustCursor(Event(document_, 10, 10, c.mods));
    EXPECT_EQ(LastCursor(), c.cursor);
  }
  sel_log().calls.clear();
  set_selection_mode(2);
  RectSelection(document_, false);
  CSelOvalTool oval;
  DragTo(40, 40);
  oval.MouseDown(Event(document_, 10, 10, kShift));
  DrainMouse();
  EXPECT_EQ(sel_log().calls, std::vector<std::string>{"oval 1"});
  EXPECT_TRUE(oval.tracking);
}

TEST_F(SelectionToolClassesTest, WandClicksReachTheWandWithTheirMode) {
  AddAdjusterTarget();
  struct Case {
    uint32_t mods;
    bool inside;
    int16_t style;     // -1: no wand click
    const char* call;  // the other click made, if any
  };
  const Case cases[] = {
      {0, false, 0, nullptr},
      {kShift, false, 1, nullptr},
      {kOpt, false, 2, nullptr},
      {0, true, -1, nullptr},
      {kCmd | kOpt, false, -1, "layer adjuster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mods << " " << c.inside);
    sel_log().calls.clear();
    reset_magic_wand_for_tests();
    RectSelection(document_, c.inside);
    CMagicWandTool wand;
    wand.MouseDown(Event(document_, 5, 5, c.mods));
    LogAdjusterPick();
    if (c.style < 0) {
      EXPECT_EQ(wand_click_state().target, nullptr);
    } else {
      EXPECT_EQ(wand_click_state().target, document_);
      EXPECT_EQ(wand_click_state().h, 5);
      EXPECT_EQ(wand_options().sel_style, c.style);
    }
    if (c.call == nullptr) {
      EXPECT_TRUE(sel_log().calls.empty());
    } else {
      ASSERT_EQ(sel_log().calls.size(), 1u);
      EXPECT_EQ(sel_log().calls[0], c.call);
    }
  }
}

TEST_F(SelectionToolClassesTest, WandSampleRectangleOnAPlainLayerSamplesItWithoutMergingIt) {
  layer* piece = doctest::add_layer(document_, "piece");
  piece->kind = kFloaterPixel;
  piece->origin_h = 20;
  piece->origin_v = 10;
  piece->width = 100;
  piece->height = 100;
  piece->bounds = QDRect{10, 20, 110, 120};
  document_->current_floater = piece;

  // A drag smaller than 16 pixels both ways samples the whole layer.
  CMagicWandTool wand;
  wand.MouseDown(Event(document_, 30, 40, kShift | kOpt));
  ASSERT_TRUE(wand.tracking);
  wand.MouseDrag(Event(document_, 40, 50, kShift | kOpt));
  wand.MouseUp(Event(document_, 40, 50, kShift | kOpt));
  EXPECT_EQ(document_->current_floater, piece);
  EXPECT_EQ(wand_click_state().target, piece);
  EXPECT_FALSE(wand_click_state().use_limit);
  EXPECT_TRUE(SameRect(wand_click_state().limit, QDRect{0, 0, 100, 100}));

  // A larger one is used, in the layer's coordinates, clamped to it.
  wand.MouseDown(Event(document_, 30, 40, kShift | kOpt));
  wand.MouseUp(Event(document_, 200, 60, kShift | kOpt));
  EXPECT_TRUE(wand_click_state().use_limit);
  EXPECT_TRUE(SameRect(wand_click_state().limit, QDRect{20, 20, 100, 40}));

  // A shape layer gives no source: nothing starts.
  piece->kind = kFloaterShape;
  reset_magic_wand_for_tests();
  wand.MouseDown(Event(document_, 30, 40, kShift | kOpt));
  EXPECT_FALSE(wand.tracking);
  wand.MouseUp(Event(document_, 30, 40, kShift | kOpt));
  EXPECT_EQ(wand_click_state().target, nullptr);
  EXPECT_FALSE(wand_click_state().use_limit);
}

TEST_F(SelectionToolClassesTest, CropCursorFollowsTheHitTestAtAnyZoomAndBlinksInside) {
  set_crop_rect(document_, QDRect{10, 10, 110, 210});
  CCropTool tool;
  struct Case {
    int32_t scale;
    int32_t view_v, view_h;
    int cursor;
  };
  const Case cases[] = {
      {65536, 8, 8, 117},        // top-left handle, 4 pixels of tolerance
      {65536, 60, 212, 118},     // right middle
      {65536, 5, 5, 2},          // outside
      {2 * 65536, 12, 12, 2},    // at 200 %: picture (6, 6), 2 pixels of tolerance
      {2 * 65536, 18, 18, 117},  // picture (9, 9)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.view_v << "," << c.view_h);
    ShowAt(c.scale);
    tool.AdjustCursor(Event(document_, c.view_v, c.view_h));
    EXPECT_EQ(LastCursor(), c.cursor);
  }
  ShowAt(65536);
  bw::platform::SetVirtualTickCount(100);
  tool.AdjustCursor(Event(document_, 60, 100));
  const int first = LastCursor();
  bw::platform::SetVirtualTickCount(130);
  tool.AdjustCursor(Event(document_, 60, 100));
  EXPECT_EQ(LastCursor(), first);
  bw::platform::SetVirtualTickCount(131);
  tool.AdjustCursor(Event(document_, 60, 100));
  EXPECT_EQ(first + LastCursor(), 145 + 146);
  tool.AdjustCursor(Event(document_, 60, 100, kOpt));
  EXPECT_EQ(LastCursor(), 204);
}

TEST_F(SelectionToolClassesTest, PerspectiveGridHitsItsPointsInPictureCoordinates) {
  grid_settings().shown = 1;
  grid_settings().perspective = 1;
  PerspectiveGridSettings& p = perspective_grid_settings();
  p.reset = 0;
  p.vanishing_h = 50;  // A (50, 40)
  p.horizon = 40;
  p.wall_h = 150;  // B (150, 200)
  p.ground = 200;
  // At 200 % the view point (300, 400) is B; compared unconverted it would
  // miss it.
  ShowAt(2 * 65536);
  CPerspectiveGridTool tool;
  tool.AdjustCursor(Event(document_, 400, 300));
  EXPECT_EQ(LastCursor(), 216);
  EXPECT_EQ(tools::hit_test_perspective_grid(52, 45), tools::kGridHitPointA);
  EXPECT_EQ(tools::hit_test_perspective_grid(155, 100), tools::kGridHitLineBVertical);
  EXPECT_EQ(tools::hit_test_perspective_grid(0, 205), tools::kGridHitLineBHorizontal);
  EXPECT_EQ(tools::hit_test_perspective_grid(45, 120), tools::kGridHitLineAVertical);
  EXPECT_EQ(tools::hit_test_perspective_grid(100, 100), tools::kGridHitNothing);
  grid_settings().perspective = 0;
  EXPECT_EQ(tools::hit_test_perspective_grid(150, 200), tools::kGridHitNothing);
  grid_settings().perspective = 1;

  // Dragging B's vertical line moves only B's horizontal position.
  ToolViewServices views;
  views.track_mouse_location = [](DocEventPosition* where) {
    SelLog& l = sel_log();
    if (l.track_at >= l.track.size()) return false;
    *where = l.track[l.track_at++];
    return true;
  };
  bw::seams::install(views);
  sel_log().track = {{200, 320}, {220, 360}};  // (v, h) in the view
  tool.MouseDown(Event(document_, 200, 310));  // picture (155, 100)
  EXPECT_EQ(p.wall_h, 180);
  EXPECT_EQ(p.ground, 200);
  EXPECT_EQ(p.vanishing_h, 50);
  EXPECT_EQ(p.horizon, 40);
}

TEST_F(SelectionToolClassesTest, DropperSamplesFromTheCloneSourceWithACloningBrush) {
  CDropperTool dropper;
  brush_variant variant;
  brush_variant* variant_ptr = &variant;
  auto& globals = engine_state().globals;
  brush_variant** saved_slot = globals.current_variant;
  globals.current_variant = &variant_ptr;
  brush_variant* v = &variant;
  dropper.MouseDown(Event(document_, 5, 5));
  v->clone_sample = 1;
  dropper.MouseDown(Event(document_, 5, 5));
  globals.current_variant = saved_slot;
  EXPECT_EQ(sel_log().samples, (std::vector<bool>{false, true}));
  EXPECT_TRUE(dropper.tracking);
  AddAdjusterTarget();
  dropper.MouseDown(Event(document_, 5, 5, kCmd));
  LogAdjusterPick();
  EXPECT_EQ(sel_log().calls.back(), "layer adjuster");
  dropper.AdjustCursor(Event(document_, 5, 5));
  EXPECT_EQ(LastCursor(), 204);
}

TEST_F(SelectionToolClassesTest, SelectionAdjusterTakesCommandClicksOffTheHandles) {
  AddAdjusterTarget();
  CPathAdjusterTool adjuster;
  adjuster.MouseDown(Event(document_, 5, 5));
  LogAdjusterPick();
  adjuster.MouseDown(Event(document_, 5, 5, kCmd));
  LogAdjusterPick();
  // On the top-left handle of an active outline the click is the
  // adjuster's own.
  append_frisket(&document_->friskets, seltest::square(5, 5, 10, kFrisketActive));
  EditArea view;
  view.document = document_;
  DocEventContext on_handle = Event(document_, 5, 5, kCmd);
  on_handle.view = &view;
  adjuster.MouseDown(on_handle);
  LogAdjusterPick();
  free_frisket_list(&document_->friskets);
  EXPECT_EQ(sel_log().calls, (std::vector<std::string>{"layer adjuster"}));
}

// The adjuster's click reaches the outlines: the frisket under it is
// picked, and the click tracks.
TEST_F(SelectionToolClassesTest, PathAdjusterClickPicksTheOutlineUnderIt) {
  EditArea& area = edit_area_stand_in();
  area.document = document_;
  document_->edit_area = &area;
  frisket* inside = seltest::square(10, 10, 40);
  frisket* other = seltest::square(100, 10, 20, kFrisketActive);
  append_frisket(&document_->friskets, inside);
  append_frisket(&document_->friskets, other);
  DocEventContext e = Event(document_, 30, 30);
  e.view = &area;
  CPathAdjusterTool adjuster;
  adjuster.MouseDown(e);
  EXPECT_NE(inside->flags & kFrisketActive, 0);
  EXPECT_EQ(other->flags & kFrisketActive, 0);
  EXPECT_EQ(adjuster.tracking, 1);
  document_->edit_area = nullptr;
  area.document = nullptr;
}

// Option-Command on the pixel selection of a document without outlines
// starts the selection's free transform; off the selection, or with
// outlines, the press goes on as before (the temporary layer adjuster).
TEST_F(SelectionToolClassesTest, OptionCommandOnThePixelSelectionStartsItsFreeTransform) {
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>());
  tools::choose_tool(tools::kPathAdjusterTool);
  ASSERT_EQ(get_current_tool_id(), tools::kPathAdjusterTool);
  CPathAdjusterTool adjuster;
  RectSelection(document_, false);
  adjuster.MouseDown(Event(document_, 5, 5, kCmd | kOpt));
  EXPECT_EQ(get_current_tool_id(), tools::kPathAdjusterTool) << "no selection under the press";

  RectSelection(document_, true);
  frisket* outline = seltest::square(100, 100, 20);
  append_frisket(&document_->friskets, outline);
  adjuster.MouseDown(Event(document_, 5, 5, kCmd | kOpt));
  EXPECT_EQ(get_current_tool_id(), tools::kPathAdjusterTool) << "the outlines take the press";
  free_frisket_list(&document_->friskets);

  adjuster.MouseDown(Event(document_, 5, 5, kCmd | kOpt));
  EXPECT_EQ(get_current_tool_id(), tools::kTransformTool);
  RectSelection(document_, false);
}

TEST_F(SelectionToolClassesTest, LayerAdjusterClickIsCompleteWhenMouseDownReturns) {
  AddAdjusterTarget();
  CFloaterAdjusterTool adjuster;
  adjuster.MouseDown(Event(document_, 5, 5));
  LogAdjusterPick();
  EXPECT_EQ(sel_log().calls, std::vector<std::string>{"layer adjuster"});
}

}  // namespace selection_tool_classes_test
