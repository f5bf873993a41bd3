// Tracing the selection mask into friskets: crossings, kept and dropped
// outlines, holes and islands.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/MaskTracing.h"
#include "app/document/selection/selection_fixture.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"

namespace mask_tracing_test {

class MaskTracingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    c->height = 32;
    c->width = 32;
    ASSERT_TRUE(c->colour_plane.Create(c, 32, 32, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  }
  void fill(const QDRect& r, uint32_t value) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const uint32_t pixel = value << 24;
        ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
      }
  }
  frisket* trace() { return trace_mask_to_friskets(c, QDRect{0, 0, 32, 32}, nullptr); }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
};

// The group and the kept outlines take numbers of one counter for the whole
// run; a speck too small to keep takes none. Each trace shows one progress.
TEST_F(MaskTracingTest, NamesCountOnFromTraceToTraceAndAProgressShows) {
  fill(QDRect{0, 0, 32, 32}, 255);
  fill(QDRect{2, 2, 6, 6}, 0);
  fill(QDRect{20, 20, 24, 24}, 0);
  fill(QDRect{12, 12, 13, 13}, 100);
  const uint32_t begun = progress_begin_count();
  frisket* g = trace();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);
  EXPECT_EQ(g->name.ToStdString(), "Traced Group 1");
  std::set<std::string> names;
  for (ListLinks* l = g->children.next; l != &g->children; l = l->next)
    names.insert(frisket_of(l)->name.ToStdString());
  EXPECT_EQ(names, (std::set<std::string>{"Traced Outline 2", "Traced Outline 3"}));
  free_frisket(g);
  g = trace();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->name.ToStdString(), "Traced Group 4");
  free_frisket(g);
}

TEST_F(MaskTracingTest, CrossingsLieBetweenTheSamplesAt128) {
  EXPECT_EQ(mask_crossing(0, 255), 32896);
  EXPECT_EQ(mask_crossing(255, 0), 32639);
  EXPECT_EQ(65536 - mask_crossing(255, 0), 32897);
}

TEST_F(MaskTracingTest, ALonePixelIsKeptOnlyWhenItsDiamondIsBigEnough) {
  const struct {
    uint32_t value;
    bool kept;
  } cases[] = {{0, true}, {100, false}, {128, false}, {127, false}};
  for (const auto& k : cases) {
    fill(QDRect{0, 0, 32, 32}, 255);
    fill(QDRect{10, 10, 11, 11}, k.value);
    frisket* g = trace();
    EXPECT_EQ(g != nullptr, k.kept) << k.value;
    EXPECT_EQ(c->marquee_rect.bottom, 32);
    if (g == nullptr) continue;
    ASSERT_EQ(list_count(&g->children), 1);
    const frisket* f = frisket_of(g->children.next);
    EXPECT_EQ(f->bounds[2] - f->bounds[0], 65793);
    EXPECT_EQ(f->bounds[3] - f->bounds[1], 65793);
    EXPECT_EQ(f->point_count, 4);
    EXPECT_EQ(f->flags & kFrisketSelected, kFrisketSelected);
    free_frisket(g);
  }
}

TEST_F(MaskTracingTest, ARingHasOneHoleAndAnIslandInItIsItsOwnOutline) {
  fill(QDRect{4, 4, 28, 28}, 0);
  fill(QDRect{8, 8, 24, 24}, 255);
  fill(QDRect{14, 14, 18, 18}, 0);
  frisket* g = trace();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(list_count(&g->children), 2);
  int holes = 0;
  for (ListLinks* l = g->children.next; l != &g->children; l = l->next) {
    const frisket* f = frisket_of(l);
    EXPECT_EQ(f->flags & kFrisketInverted, 0);
    const int n = list_count(&f->children);
    holes += n;
    if (n == 1) {
      EXPECT_NE(frisket_of(f->children.next)->flags & kFrisketInverted, 0);
      EXPECT_LT(f->bounds[0], 5 * 65536);
      // Straight sides and cut corners, whatever the pixels along them.
      EXPECT_LE(f->point_count, 8);
    }
  }
  EXPECT_EQ(holes, 1);
  free_frisket(g);
}

TEST_F(MaskTracingTest, ASelectionAtTheBorderClosesAndEmptyRectanglesGiveNothing) {
  fill(QDRect{0, 0, 6, 32}, 0);
  frisket* g = trace();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(list_count(&g->children), 1);
  const frisket* f = frisket_of(g->children.next);
  EXPECT_EQ(f->bounds[0], 65536 / 2 - 32897);
  free_frisket(g);
  EXPECT_EQ(trace_mask_to_friskets(c, QDRect{40, 40, 50, 50}, nullptr), nullptr);
  EXPECT_EQ(trace_mask_to_friskets(c, QDRect{5, 5, 5, 9}, nullptr), nullptr);
}

}  // namespace mask_tracing_test
