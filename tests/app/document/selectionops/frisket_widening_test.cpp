// Offsetting outlines: widening with mitred corners, shrinking until they
// vanish, borders, holes, reversed notches, self-intersections, and the
// command with its dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/FrisketWidening.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace frisket_widening_test {

using seltest::kPx;
using seltest::path;
using seltest::square;

std::vector<LongPoint> pixels(const frisket* f) {
  std::vector<LongPoint> out;
  for (const LongPoint& p : f->points) out.push_back({p.x / kPx, p.y / kPx});
  return out;
}

bool same(const std::vector<LongPoint>& a, const std::vector<LongPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

TEST(WidenFrisket, OffsetsEdgesWithMitredCorners) {
  frisket* f = square(50, 50, 100);
  set_frisket_orientation(f, 0);
  ASSERT_EQ(widen_frisket(f, 10 * kPx), 0);
  EXPECT_TRUE(same(pixels(f), {{40, 40}, {160, 40}, {160, 160}, {40, 160}, {40, 40}}));
  for (const LongPoint& p : f->points) EXPECT_EQ(p.x % kPx, 0);
  EXPECT_EQ(f->bounds[0], 40 * kPx);
  EXPECT_EQ(f->bounds[3], 160 * kPx);

  // Shrunk past its half width every edge reverses: the outline vanishes and
  // keeps its points.
  const std::vector<LongPoint> before = pixels(f);
  EXPECT_EQ(widen_frisket(f, -70 * kPx), kWidenVanished);
  EXPECT_TRUE(same(pixels(f), before));
  free_frisket(f);
}

TEST(WidenFrisket, MergesNearPointsAndRefusesFarCoordinates) {
  // A point 1/512 pixel from its successor goes before the offset.
  frisket* f = path({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  f->points.insert(f->points.begin() + 1, LongPoint{10 * kPx - 0x80, 0});
  f->point_count = 5;
  ASSERT_EQ(widen_frisket(f, 2 * kPx), 0);
  EXPECT_EQ(f->point_count, 4);
  EXPECT_TRUE(same(pixels(f), {{-2, -2}, {12, -2}, {12, 12}, {-2, 12}, {-2, -2}}));
  free_frisket(f);

  frisket* far = square(16000, 0, 300);
  const std::vector<LongPoint> before = pixels(far);
  EXPECT_EQ(widen_frisket(far, 400 * kPx), kWidenOutOfRange);
  EXPECT_TRUE(same(pixels(far), before));
  free_frisket(far);
}

// A notch narrower than twice the distance: its bottom reverses, the walls
// cross, and the loop they make is cut off, leaving the outer square.
TEST(WidenFrisket, CutsReversedNotchesAndTheirLoops) {
  frisket* f = path({{0, 0}, {48, 0}, {48, 50}, {52, 50}, {52, 0}, {100, 0}, {100, 100}, {0, 100}});
  ASSERT_EQ(widen_frisket(f, 5 * kPx), 0);
  for (const LongPoint& p : pixels(f)) {
    const bool on_edge = p.x == -5 || p.x == 105 || p.y == -5 || p.y == 105;
    EXPECT_TRUE(on_edge) << p.x << "," << p.y;
  }
  EXPECT_EQ(f->bounds[0], -5 * kPx);
  EXPECT_EQ(f->bounds[1], -5 * kPx);
  EXPECT_EQ(f->bounds[2], 105 * kPx);
  EXPECT_EQ(f->bounds[3], 105 * kPx);
  // The curve is fitted to the outline left after the cut, so flattening it
  // (as the command does) does not bring the loop back: four straight sides.
  ASSERT_EQ(f->control_points.size(), 4u);
  // (A negative coordinate rounds toward zero, as every fitted point does.)
  for (const ShapeControlPoint& c : f->control_points) {
    EXPECT_TRUE(std::abs(std::abs(c.x - 50 * kPx) - 55 * kPx) <= 1) << c.x;
    EXPECT_TRUE(std::abs(std::abs(c.y - 50 * kPx) - 55 * kPx) <= 1) << c.y;
    EXPECT_EQ(c.c1x, c.x);
    EXPECT_EQ(c.c1y, c.y);
  }
  free_frisket(f);
}

TEST(WidenFrisket, HolesShrinkAndVanishedHolesGo) {
  struct Case {
    int distance;
    bool hole_kept;
    int hole_left;
  };
  for (const Case& c : {Case{5, true, 45}, Case{15, false, 0}}) {
    frisket* f = square(0, 0, 100);
    append_frisket(&f->children, square(40, 40, 20, kFrisketInverted));
    set_frisket_orientation(f, 0);
    ASSERT_EQ(widen_frisket(f, c.distance * kPx), 0);
    EXPECT_EQ(f->bounds[0], -c.distance * kPx);
    ASSERT_EQ(!list_is_empty(&f->children), c.hole_kept) << c.distance;
    if (c.hole_kept) {
      EXPECT_EQ(frisket_of(f->children.next)->bounds[0], c.hole_left * kPx);
    }
    free_frisket(f);
  }
}

class WidenCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
  }
  std::vector<frisket*> friskets() const {
    std::vector<frisket*> out;
    for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
      out.push_back(frisket_of(l));
    return out;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(WidenCommandTest, ModesReplaceOrBorderTheActiveOutlines) {
  frisket* active = square(10, 10, 20, kFrisketActive | kFrisketSelected);
  frisket* other = square(40, 10, 10, kFrisketSelected);
  append_frisket(&c->friskets, active);
  append_frisket(&c->friskets, other);

  set_widen_distance(WidenMode::kBorder, 3 * kPx);
  ASSERT_TRUE(widen_friskets(WidenMode::kBorder, false));
  std::vector<frisket*> list = friskets();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->bounds[0], 7 * kPx);  // the widened copy leads
  EXPECT_NE(list[0]->flags & kFrisketActive, 0);
  EXPECT_EQ(list[0]->flags & kFrisketInverted, 0);
  EXPECT_EQ(list[1], active);
  EXPECT_NE(active->flags & kFrisketInverted, 0);
  EXPECT_EQ(list[2], other);
  EXPECT_EQ(other->bounds[0], 40 * kPx);
  // Widening the band grows its outer edge and narrows what its inner
  // edge cuts out.
  set_widen_distance(WidenMode::kWiden, 2 * kPx);
  ASSERT_TRUE(widen_friskets(WidenMode::kWiden, false));
  list = friskets();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->bounds[0], 5 * kPx);
  EXPECT_NE(list[1]->flags & kFrisketInverted, 0);
  EXPECT_EQ(list[1]->bounds[0], 12 * kPx);
  EXPECT_EQ(list[1]->bounds[2], 28 * kPx);

  // Shrinking past the size: every active outline stays as it was.
  free_frisket_list(&c->friskets);
  append_frisket(&c->friskets, square(10, 10, 20, kFrisketActive | kFrisketSelected));
  set_widen_distance(WidenMode::kShrink, 15 * kPx);
  ASSERT_TRUE(widen_friskets(WidenMode::kShrink, false));
  list = friskets();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->bounds[0], 10 * kPx);

  set_widen_distance(WidenMode::kShrink, 4 * kPx);
  ASSERT_TRUE(widen_friskets(WidenMode::kShrink, false));
  EXPECT_EQ(friskets()[0]->bounds[0], 14 * kPx);
  EXPECT_EQ(friskets()[0]->bounds[2], 26 * kPx);
}

TEST_F(WidenCommandTest, TheDialogKeepsAskingUntilAWholeNumberFits) {
  append_frisket(&c->friskets, square(10, 10, 20, kFrisketActive | kFrisketSelected));
  static std::vector<std::string> answers;
  static std::vector<std::string> shown;
  answers = {"0", "49", "6"};  // the picture is 64 x 48
  shown.clear();
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (dialog.resource_id != 124 || answers.empty())
      return bw::platform::ModalDialogResult::kCancelled;
    shown.push_back(dialog.Find(3)->text);
    dialog.Find(3)->text = answers.front();
    answers.erase(answers.begin());
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(widen_friskets(WidenMode::kWiden, true));
  EXPECT_EQ(shown.front(), "10");
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(widen_distance(WidenMode::kWiden), 6 * kPx);
  EXPECT_EQ(friskets()[0]->bounds[0], 4 * kPx);

  // Cancel: nothing changes.
  EXPECT_FALSE(widen_friskets(WidenMode::kWiden, true));
  EXPECT_EQ(friskets()[0]->bounds[0], 4 * kPx);
  EXPECT_EQ(widen_distance(WidenMode::kWiden), 6 * kPx);
}

// The menu command: the mask follows the offset outline and the change
// can be undone; a cancelled dialog leaves mask and undo list alone.
TEST_F(WidenCommandTest, ModifyRendersTheMaskAndCanBeUndone) {
  append_frisket(&c->friskets, square(10, 10, 20, kFrisketActive | kFrisketSelected));
  update_mask_from_friskets(c);
  auto mask = [&](int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  };
  ASSERT_EQ(mask(8, 20), 255u);
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (dialog.resource_id != 124) return bw::platform::ModalDialogResult::kCancelled;
    dialog.Find(3)->text = "4";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  modify_selection(WidenMode::kWiden);
  EXPECT_EQ(friskets()[0]->bounds[0], 6 * kPx);
  EXPECT_EQ(mask(8, 20), 0u);
  EXPECT_EQ(mask(4, 20), 255u);
  EXPECT_TRUE(top_undo_entry_is(c, kUndoSelection, 231));

  undo_command(false);
  ASSERT_EQ(friskets().size(), 1u);
  EXPECT_EQ(friskets()[0]->bounds[0], 10 * kPx);

  bw::platform::SetModalDialogRunner(
      [](bw::platform::ModalDialog&) { return bw::platform::ModalDialogResult::kCancelled; });
  const ListLinks* before = c->undo_list.next;
  modify_selection(WidenMode::kShrink);
  EXPECT_EQ(c->undo_list.next, before);
  EXPECT_EQ(friskets()[0]->bounds[0], 10 * kPx);
}

}  // namespace frisket_widening_test
