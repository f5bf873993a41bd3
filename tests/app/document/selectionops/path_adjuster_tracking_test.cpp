// The path adjuster's press tracked through pending drags to the release:
// handles scale (Command: rotate), outline clicks pick and move, Option
// moves copies, a press on nothing drags a rubber band, and without
// friskets the marquee moves; plus the handle hit test, deleting and
// activating every frisket.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/PaletteSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/PathAdjuster.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/ResourceFileHelpers.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace path_adjuster_tracking_test {

namespace bp = bw::platform;
using seltest::kPx;

using seltest::count_record;
using seltest::records;

class PathAdjusterTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    view.surface = &surface;
    view.drawing = view.visible;
    set_current_edit_area(&view);
    bp::SetMouseCoalescingEnabled(false);
    records() = 0;
    install_seam_member(&DocumentScriptServices::write_script_field, &count_record);
  }
  void TearDown() override {
    while (bp::TakePendingMouseEvent(bp::kMouseUp) ||
           bp::TakePendingMouseEvent(bp::kMouseDragged)) {
    }
    bp::SetMouseCoalescingEnabled(true);
    reset_frisket_display_for_tests();
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
  }
  frisket* add(frisket* f) {
    append_frisket(&c->friskets, f);
    return f;
  }
  static void post(uint32_t kind, int32_t x, int32_t y) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = x;
    e.v = y;
    bp::PostPointerEvent(e);
  }
  // A press at `from` (view = picture pixels at 100 %; the screen is the
  // view moved by (100, 200)), drags through `path`, released at its end.
  bool press(LongPoint from, std::vector<LongPoint> path, uint32_t modifiers = 0,
             bool handles = true) {
    for (const LongPoint& p : path) post(bp::kMouseDragged, p.x + 100, p.y + 200);
    const LongPoint end = path.empty() ? from : path.back();
    post(bp::kMouseUp, end.x + 100, end.y + 200);
    AdjusterPress p;
    p.view_point = from;
    p.global_point = {from.x + 100, from.y + 200};
    p.modifiers = modifiers;
    const bool did = path_adjuster_press(&view, p, handles);
    // The release stays queued for the view.
    EXPECT_TRUE(bp::TakePendingMouseEvent(bp::kMouseUp).has_value());
    return did;
  }
  static bool active(const frisket* f) { return (f->flags & kFrisketActive) != 0; }
  std::vector<frisket*> list() const {
    std::vector<frisket*> out;
    for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
      out.push_back(frisket_of(l));
    return out;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  bp::Surface surface{64, 48};
  EditArea view;
};

TEST_F(PathAdjusterTrackingTest, HandlesAreHitInsideTheirDrawnSquare) {
  add(seltest::square(10, 10, 20, kFrisketActive));
  add(seltest::square(40, 30, 4));  // inactive: no handles
  struct Case {
    double x, y;
    int16_t handle;
  };
  const Case cases[] = {
      {10, 10, 0}, {8.5, 20, 1}, {12.5, 30, 2}, {20, 31, 3},  {30, 30, 4},  {30, 20, 5},
      {30, 10, 6}, {20, 10, 7},  {7.5, 10, -1}, {13, 10, -1}, {20, 20, -1}, {40, 30, -1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(hit_frisket_handle(&view, {int32_t(k.x * kPx), int32_t(k.y * kPx)}), k.handle)
        << k.x << ", " << k.y;
}

TEST_F(PathAdjusterTrackingTest, AHandleDragScalesAndCommandOnACornerRotates) {
  frisket* f = add(seltest::square(10, 10, 20, kFrisketActive | kFrisketSelected));
  show_frisket_outlines(&view, true);
  ASSERT_TRUE(press({30, 30}, {{35, 33}, {40, 40}}));
  EXPECT_EQ(f->bounds[0], 10 * kPx);
  EXPECT_EQ(f->bounds[2], 40 * kPx);
  EXPECT_EQ(f->bounds[3], 40 * kPx);
  EXPECT_TRUE(current_undo_entry(c)->command_id == kUndoScaleFriskets);
  EXPECT_EQ(records(), 1);
  EXPECT_TRUE(frisket_handles_shown());

  // Command on the top-left corner turns it about the centre (25, 25).
  ASSERT_TRUE(press({10, 10}, {{20, 2}, {25, 4}}, bp::kModifierCommand));
  EXPECT_TRUE(current_undo_entry(c)->command_id == kUndoRotateFriskets);
  EXPECT_NE(f->bounds[0], 10 * kPx);
}

TEST_F(PathAdjusterTrackingTest, ClickingAnOutlinePicksAndDragsIt) {
  frisket* a = add(seltest::square(5, 5, 10));
  frisket* b = add(seltest::square(30, 5, 10, kFrisketActive));
  // A click without a move picks and moves nothing: no undo, no record.
  ASSERT_TRUE(press({10, 10}, {}));
  EXPECT_TRUE(active(a));
  EXPECT_FALSE(active(b));
  EXPECT_TRUE(list_is_empty(&c->undo_list));
  EXPECT_EQ(records(), 0);

  ASSERT_TRUE(press({10, 10}, {{12, 11}, {14, 13}}));
  EXPECT_EQ(a->bounds[0], 9 * kPx);
  EXPECT_EQ(a->bounds[1], 8 * kPx);
  EXPECT_EQ(b->bounds[0], 30 * kPx);
  EXPECT_TRUE(current_undo_entry(c)->command_id == kUndoMoveFriskets);
  EXPECT_EQ(records(), 1);

  // Option: the original stays, inactive; its active copy moves.
  ASSERT_TRUE(active(a));
  ASSERT_TRUE(press({14, 14}, {{14, 24}}, bp::kModifierOption));
  const std::vector<frisket*> all = list();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1], a);
  EXPECT_FALSE(active(a));
  EXPECT_EQ(a->bounds[1], 8 * kPx);
  EXPECT_TRUE(active(all[0]));
  EXPECT_EQ(all[0]->bounds[1], 18 * kPx);
}

TEST_F(PathAdjusterTrackingTest, APressOnNothingDragsARubberBand) {
  frisket* a = add(seltest::square(5, 5, 10, kFrisketActive));
  frisket* b = add(seltest::square(30, 5, 10));
  show_frisket_outlines(&view, false);
  const std::vector<uint32_t> before(surface.pixels(), surface.pixels() + 64 * 48);
  // Too small a band: the click alone drops the picking.
  EXPECT_TRUE(press({25, 30}, {{26, 31}}));
  EXPECT_FALSE(active(a));
  EXPECT_FALSE(active(b));
  EXPECT_EQ(std::vector<uint32_t>(surface.pixels(), surface.pixels() + 64 * 48), before)
      << "the band's outline is erased";

  EXPECT_TRUE(press({25, 30}, {{35, 20}, {45, 12}}));
  EXPECT_FALSE(active(a));
  EXPECT_TRUE(active(b));
}

TEST_F(PathAdjusterTrackingTest, WithoutFrisketsAPressInTheSelectionMovesTheMarquee) {
  c->selection_active = 1;
  c->selection_draw_mode = 2;
  c->rect_selection = 1;
  c->target_rect = QDRect{10, 10, 20, 20};
  c->marquee_rect = c->target_rect;
  EXPECT_FALSE(press({40, 40}, {{45, 45}}));
  EXPECT_EQ(c->marquee_rect.left, 10);
  EXPECT_TRUE(press({15, 15}, {{18, 16}, {20, 17}}));
  EXPECT_EQ(c->marquee_rect.left, 15);
  EXPECT_EQ(c->marquee_rect.top, 12);
}

// The outline a rectangle or oval selection leaves is closed: a press
// inside it picks it and the drag moves the selection, as a press inside
// any selection does, rather than starting a rubber band that picks
// nothing.
TEST_F(PathAdjusterTrackingTest, APressInsideARectangleOrOvalSelectionMovesIt) {
  for (const bool oval : {false, true}) {
    SCOPED_TRACE(oval ? "oval" : "rectangle");
    const QDRect rect{10, 10, 30, 40};
    ASSERT_TRUE(oval ? select_oval_plain(c, rect) : make_rect_selection(c, rect, 0, false));
    ASSERT_FALSE(list_is_empty(&c->friskets));
    frisket* f = frisket_of(c->friskets.next);
    EXPECT_NE(f->flags & kFrisketBezierClosed, 0);
    const int32_t left = f->bounds[0], top = f->bounds[1];
    ASSERT_TRUE(press({25, 20}, {{28, 22}, {31, 24}}));
    EXPECT_TRUE(active(f));
    EXPECT_EQ(f->bounds[0], left + 6 * kPx);
    EXPECT_EQ(f->bounds[1], top + 4 * kPx);
    // The selection went with its outline: a point only the moved one
    // holds is selected, one only the old place held is not.
    EXPECT_TRUE(point_in_selection(c, QDPoint{24, 44}, nullptr));
    EXPECT_FALSE(point_in_selection(c, QDPoint{20, 11}, nullptr)) << "left behind";
    // And its marquee: the outline the ants follow is traced again.
    int32_t outline_left = INT32_MAX;
    for (ListLinks* l = c->marquee_outline.next; l != &c->marquee_outline; l = l->next)
      outline_left = std::min({outline_left, marquee_segment_of(l)->x1, marquee_segment_of(l)->x2});
    EXPECT_EQ(outline_left, 16 * kPx) << "the marquee stayed where the selection was";
  }
}

TEST_F(PathAdjusterTrackingTest, DeleteAndActivateAllWorkOnTheActiveRows) {
  frisket* keep = add(seltest::square(5, 5, 10));
  add(seltest::square(20, 5, 10, kFrisketActive | kFrisketSelected));
  add(seltest::group({seltest::square(40, 5, 4, kFrisketActive)}, true));
  c->marquee_rect = QDRect{0, 0, 48, 64};
  update_mask_from_friskets(c);
  ASSERT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 10, 25) >> 24, 0u);
  delete_active_friskets(c);
  ASSERT_EQ(list().size(), 1u);  // the emptied open group went with its member
  EXPECT_EQ(list()[0], keep);
  EXPECT_EQ(records(), 1);
  EXPECT_EQ(GetPicturePixel(c->colour_plane.GetPicture(), 10, 25) >> 24, 255u)
      << "the deleted selected square left the mask";

  add(seltest::square(30, 30, 5));
  activate_all_friskets(&view, nullptr);
  for (frisket* f : list()) EXPECT_TRUE(active(f));
}

std::vector<InfoRect>& reported() {
  static std::vector<InfoRect> rects;
  return rects;
}
void note_info(InfoRect r, bool live) {
  if (live) reported().push_back(r);
}

TEST_F(PathAdjusterTrackingTest, AMovedOutlineSnapsToGuidesAndReportsItsBox) {
  frisket* a = add(seltest::square(5, 5, 10, kFrisketActive));
  c->guides = new GuideSettings();
  ASSERT_NE(add_guide(c, 20 << 16, true), nullptr);
  c->guides->shown = 1;
  c->guides->snap = 1;
  reported().clear();
  selection_info_changed.connect(&note_info);
  // The pointer at x 19 lies within reach of the guide at 20: the move is
  // 10 pixels, not 9.
  ASSERT_TRUE(press({10, 10}, {{19, 10}}));
  selection_info_changed.disconnect(&note_info);
  EXPECT_EQ(a->bounds[0], 15 * kPx);
  ASSERT_FALSE(reported().empty());
  EXPECT_EQ(reported().back().left, 15);
  EXPECT_EQ(reported().back().top, 5);
  delete_all_guides(c);
}

std::vector<bool>& list_frames() {
  static std::vector<bool> frames;
  return frames;
}
bool right_of_160(LongPoint global) {
  return global.x >= 160;
}
void note_list_frame(bool on) {
  list_frames().push_back(on);
}

// Dragged onto the selections list the friskets stay and are saved into
// the library under the name the dialog gives; dragged back off first, they
// move as usual.
TEST_F(PathAdjusterTrackingTest, FrisketsDroppedOnTheSelectionsListGoIntoTheLibrary) {
  frisket* a = add(seltest::square(5, 5, 10, kFrisketActive));
  const std::filesystem::path dir = bwtest::FreshDir("adjuster_drop");
  const std::string library = (dir / "Drops.selections").string();
  ASSERT_TRUE(
      create_resource_file(TVXStringUTF8(library.c_str()), bp::FourCC("QZPF"), bp::FourCC("QZPC")));
  ASSERT_TRUE(open_selection_library(library));
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    dialog.Find(kSaveSelectionNameItem)->text = "Dropped";
    return bp::ModalDialogResult::kConfirmed;
  });
  list_frames().clear();
  install_seam_member(&DocumentPaletteServices::selection_list_covers, &right_of_160);
  install_seam_member(&DocumentPaletteServices::frame_selection_list, &note_list_frame);

  // View x 60 is global x 160: over the list.
  ASSERT_TRUE(press({10, 10}, {{12, 10}, {60, 10}}));
  EXPECT_EQ(a->bounds[0], 5 * kPx) << "the friskets stay";
  EXPECT_EQ(list_frames(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(library_entry_by_name("Dropped", nullptr, nullptr));
  EXPECT_EQ(records(), 0);

  list_frames().clear();
  ASSERT_TRUE(press({10, 10}, {{60, 10}, {14, 10}}));
  EXPECT_EQ(a->bounds[0], 9 * kPx) << "off the list again: moved";
  EXPECT_EQ(list_frames(), (std::vector<bool>{true, false}));

  bp::SetModalDialogRunner(nullptr);
  reset_selection_library_for_tests();
}

}  // namespace path_adjuster_tracking_test
