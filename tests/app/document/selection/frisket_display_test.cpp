// How friskets show: the mask refreshed from them, the exclusive-or handles
// and drag outlines on the view's surface, their view rectangles and the
// drawing-mode chooser.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"

namespace frisket_display_test {

using seltest::group;
using seltest::kPx;
using seltest::square;

std::vector<QDRect>& invalidated() {
  static std::vector<QDRect> rects;
  return rects;
}
void note_invalidated(EditArea*, const QDRect* r, bool) {
  invalidated().push_back(r != nullptr ? *r : QDRect{-1, -1, -1, -1});
}

// A 64 x 48 document shown at 100 % on a surface of the same size.
class FrisketDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frisket_display_for_tests();
    reset_frisket_walks_for_tests();
    set_frisket_antialias_for_tests(0);
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    view.surface = &surface;
    view.drawing = view.visible;
    invalidated().clear();
    view_invalidated.connect(&note_invalidated);
  }
  void TearDown() override {
    view_invalidated.disconnect(&note_invalidated);
    c->edit_area = nullptr;
    reset_frisket_display_for_tests();
    reset_frisket_raster_for_tests();
  }
  int inverted() const {
    int n = 0;
    for (int32_t y = 0; y < surface.height(); ++y)
      for (int32_t x = 0; x < surface.width(); ++x) n += surface.pixel(x, y) == 0 ? 1 : 0;
    return n;
  }
  bool dark(int x, int y) const { return surface.pixel(x, y) == 0; }
  uint32_t mask_at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  bw::platform::Surface surface{64, 48};
  EditArea view;
};

TEST_F(FrisketDisplayTest, HandlesToggleOnlyWhenTheStateChanges) {
  append_frisket(&c->friskets, square(10, 10, 20, kFrisketActive));
  show_frisket_outlines(&view, false);  // already hidden: nothing drawn
  EXPECT_EQ(inverted(), 0);
  show_frisket_outlines(&view, true);
  EXPECT_EQ(inverted(), 8 * 25);
  // Handle 0 at the left-top corner, handle 3 at the bottom centre.
  EXPECT_TRUE(dark(8, 8));
  EXPECT_TRUE(dark(12, 12));
  EXPECT_FALSE(dark(13, 12));
  EXPECT_TRUE(dark(20, 30));
  show_frisket_outlines(&view, true);
  EXPECT_EQ(inverted(), 8 * 25);
  EXPECT_TRUE(frisket_handles_shown());
  show_frisket_outlines(&view, false);
  EXPECT_EQ(inverted(), 0);
}

TEST_F(FrisketDisplayTest, AClosedGroupShowsOneBoxAndAnOpenGroupOnePerMember) {
  struct Case {
    bool open;
    int squares;
  };
  for (const Case& k : {Case{false, 8}, Case{true, 16}}) {
    free_frisket_list(&c->friskets);
    reset_frisket_display_for_tests();
    append_frisket(&c->friskets,
                   group({square(4, 4, 10, kFrisketActive), square(30, 20, 10, kFrisketActive)},
                         k.open, kFrisketActive));
    show_frisket_outlines(&view, true);
    EXPECT_EQ(inverted(), k.squares * 25) << k.open;
    show_frisket_outlines(&view, false);
    EXPECT_EQ(inverted(), 0);
  }
}

TEST_F(FrisketDisplayTest, HandleCentresGoRoundTheBox) {
  QDPoint p[8];
  frisket_handle_points(IntRect{1, 2, 10, 7}, p);
  const QDPoint want[8] = {{2, 1}, {4, 1}, {7, 1}, {7, 5}, {7, 10}, {4, 10}, {2, 10}, {2, 5}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p[i].v, want[i].v) << i;
    EXPECT_EQ(p[i].h, want[i].h) << i;
  }
}

TEST_F(FrisketDisplayTest, DragOutlinesSkipClosePointsAndEraseWhenDrawnAgain) {
  // The second point is under 5 view pixels from the first: the first edge
  // goes straight to the third point.
  frisket* f = seltest::path({{10, 10}, {12, 12}, {30, 10}, {30, 30}, {10, 30}}, kFrisketSelected);
  append_frisket(&c->friskets, f);
  append_frisket(&c->friskets, square(40, 5, 5));  // not selected: not drawn
  draw_frisket_outlines_offset(&view, &c->friskets, 0, 0);
  EXPECT_TRUE(dark(20, 10));
  EXPECT_FALSE(dark(11, 11));
  EXPECT_TRUE(dark(10, 10));  // shared vertices are drawn once, not erased
  EXPECT_TRUE(dark(30, 30));
  EXPECT_EQ(inverted(), 80);
  EXPECT_FALSE(dark(40, 5));
  draw_frisket_outlines_offset(&view, &c->friskets, 0, 0);
  EXPECT_EQ(inverted(), 0);
  // Moved by (2, 3) pixels.
  draw_frisket_outlines_offset(&view, &c->friskets, 2 * kPx, 3 * kPx);
  EXPECT_TRUE(dark(12, 13));
  EXPECT_FALSE(dark(10, 10));

  bw::platform::Surface fresh(64, 48);
  view.surface = &fresh;
  draw_rect_outline_offset(&view, QDRect{5, 5, 15, 25}, kPx, 0);
  int n = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) n += fresh.pixel(x, y) == 0 ? 1 : 0;
  EXPECT_EQ(n, 2 * 20 + 2 * 10);
  EXPECT_EQ(fresh.pixel(6, 5), 0u);
  EXPECT_EQ(fresh.pixel(26, 15), 0u);
}

TEST_F(FrisketDisplayTest, ViewRectanglesAreTheBoundsGrownByFive) {
  // Everything inside one view pixel still gets 11 x 11.
  frisket* tiny = seltest::path({{0, 0}}, 0);
  tiny->points = {{20 * kPx + 100, 7 * kPx + 100},
                  {20 * kPx + 9000, 7 * kPx + 100},
                  {20 * kPx + 9000, 7 * kPx + 9000},
                  {20 * kPx + 100, 7 * kPx + 100}};
  tiny->point_count = 3;
  QDRect r;
  ASSERT_TRUE(frisket_view_rect(&view, tiny, &r));
  EXPECT_EQ(r.right - r.left, 11);
  EXPECT_EQ(r.bottom - r.top, 11);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 2);
  free_frisket(tiny);

  frisket* empty = frisket_init();
  EXPECT_FALSE(frisket_view_rect(&view, empty, &r));
  free_frisket(empty);

  append_frisket(&c->friskets, square(10, 10, 10, kFrisketActive));
  append_frisket(&c->friskets, square(30, 10, 10, kFrisketSelected));
  invalidate_active_frisket_areas();
  invalidate_unselected_frisket_areas(c);
  ASSERT_EQ(invalidated().size(), 2u);
  EXPECT_EQ(invalidated()[0].left, 5);
  EXPECT_EQ(invalidated()[0].bottom, 26);
  EXPECT_EQ(invalidated()[1].left, 5);

  invalidated().clear();
  invalidate_fixed_rect(&view, IntRect{2 * kPx, 3 * kPx, 4 * kPx, 5 * kPx});
  ASSERT_EQ(invalidated().size(), 1u);
  EXPECT_EQ(invalidated()[0].left, 1);
  EXPECT_EQ(invalidated()[0].top, 2);
  EXPECT_EQ(invalidated()[0].right, 5);
  EXPECT_EQ(invalidated()[0].bottom, 6);

  // The dynamic layers over the picture pixels a fractional rectangle
  // touches draw again too.
  static std::vector<std::pair<picture*, QDRect>> dynamic;
  dynamic.clear();
  install_seam_member(&DocumentPluginHostServices::invalidate_dynamic_layers_in_rect,
                      [](picture* p, const QDRect& r) { dynamic.emplace_back(p, r); });
  invalidate_fixed_rect(&view, IntRect{2 * kPx + 1, 3 * kPx, 4 * kPx + kPx / 2, 5 * kPx});
  ASSERT_EQ(dynamic.size(), 1u);
  EXPECT_EQ(dynamic[0].first, c);
  EXPECT_EQ(dynamic[0].second.left, 2);
  EXPECT_EQ(dynamic[0].second.top, 3);
  EXPECT_EQ(dynamic[0].second.right, 5);
  EXPECT_EQ(dynamic[0].second.bottom, 5);
  install_seam_member(&DocumentPluginHostServices::invalidate_dynamic_layers_in_rect, nullptr);
}

TEST_F(FrisketDisplayTest, MaskIsRenderedAgainFromTheFriskets) {
  // An old mask inside the marquee goes; the selected frisket is drawn.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint32_t pixel = 0;
      ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
    }
  c->marquee_rect = QDRect{0, 0, 5, 5};
  c->marquee_shown = 1;
  append_frisket(&c->friskets, square(10, 10, 10, kFrisketSelected));
  update_mask_from_friskets(c);
  EXPECT_EQ(mask_at(2, 2), 255u);
  EXPECT_EQ(mask_at(15, 15), 0u);
  EXPECT_EQ(mask_at(25, 15), 255u);
  EXPECT_EQ(c->marquee_shown, 1);
  EXPECT_EQ(c->frisket_outlines_shown, 0);

  // Outlines shown instead of the mask: the whole area is drawn again.
  c->marquee_shown = 0;
  c->frisket_outlines_shown = 1;
  invalidated().clear();
  update_mask_from_friskets(c);
  ASSERT_FALSE(invalidated().empty());
  EXPECT_EQ(invalidated()[0].left, -1);
  EXPECT_EQ(c->frisket_outlines_shown, 0);
  update_mask_from_friskets(nullptr);
}

TEST_F(FrisketDisplayTest, ClearingTheMaskKeepsToThePicture) {
  for (int y = 40; y < 48; ++y)
    for (int x = 56; x < 64; ++x) {
      const uint32_t pixel = 0;
      ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
    }
  clear_mask_rect(c, QDRect{44, 60, 100, 100});
  EXPECT_EQ(mask_at(61, 45), 255u);
  EXPECT_EQ(mask_at(63, 47), 255u);
  EXPECT_EQ(mask_at(59, 45), 0u);
  EXPECT_EQ(mask_at(61, 43), 0u);
  clear_mask_rect(c, QDRect{-10, -10, -1, -1});
  EXPECT_EQ(mask_at(0, 0), 255u);
}

TEST_F(FrisketDisplayTest, TheChooserTakesTheLastCellUnderThePointer) {
  const struct {
    int32_t x;
    int16_t cell;
  } cells[] = {{-40, 0}, {0, 0}, {52, 0}, {53, 1}, {104, 1}, {105, 2}, {400, 2}};
  for (const auto& k : cells) EXPECT_EQ(frisket_draw_mode_cell(k.x), k.cell) << k.x;
  EXPECT_EQ(choose_frisket_draw_mode(&view, {10, 60, 120}), 2);
  EXPECT_EQ(c->selection_draw_mode, 2);
  EXPECT_EQ(choose_frisket_draw_mode(&view, {}), 2);  // no move: the mode stays
  EXPECT_EQ(choose_frisket_draw_mode(&view, {70}), 1);
  EXPECT_EQ(c->selection_draw_mode, 1);
}

}  // namespace frisket_display_test
