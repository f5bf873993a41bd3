#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/tree_fixture.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"

namespace marquee_outline_test {

// A rectangle's edges, comparable and printable.
std::tuple<int16_t, int16_t, int16_t, int16_t> Edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

constexpr int32_t kUnit = 65536;
constexpr int32_t kHalfUnit = kUnit / 2;

struct Segment {
  int32_t x1, y1, x2, y2;
};

class MarqueeOutlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_outline_for_tests();
    d.doc->height = 8;
    d.doc->width = 8;
    ASSERT_TRUE(
        d.doc->colour_plane.Create(d.doc, 8, 8, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  }
  void TearDown() override { reset_marquee_outline_for_tests(); }

  void mask(int x, int y, uint32_t value) {
    TilePicture* p = d.doc->colour_plane.GetPicture();
    const uint32_t pixel = (value << 24) | 0x123456u;
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), int16_t(x), 1, &pixel));
  }
  QDRect outline() { return compute_marquee_outline(d.doc, QDRect{0, 0, 8, 8}, nullptr); }
  std::vector<Segment> segments() {
    std::vector<Segment> out;
    if (d.doc->marquee_outline.next == nullptr) return out;
    for (ListLinks* l = d.doc->marquee_outline.next; l != &d.doc->marquee_outline; l = l->next) {
      const marquee_segment* s = marquee_segment_of(l);
      out.push_back({s->x1, s->y1, s->x2, s->y2});
    }
    return out;
  }
  // Every end point is shared by an even number of segment ends: the
  // outline is closed.
  static bool closed(const std::vector<Segment>& segs) {
    std::map<std::pair<int32_t, int32_t>, int> ends;
    for (const Segment& s : segs) {
      ++ends[{s.x1, s.y1}];
      ++ends[{s.x2, s.y2}];
    }
    for (const auto& [point, n] : ends)
      if (n % 2 != 0) return false;
    return true;
  }
  doctest::Document d;
};

TEST_F(MarqueeOutlineTest, OnePixelIsAClosedSquareOfHalfPixelPieces) {
  mask(3, 2, 0);
  EXPECT_EQ(Edges(outline()), Edges(QDRect{2, 3, 3, 4}));
  const auto segs = segments();
  ASSERT_EQ(segs.size(), 8u);
  EXPECT_TRUE(closed(segs));
  for (const Segment& s : segs) {
    // Along the pixel's edges, half a pixel long.
    EXPECT_TRUE(s.x1 == s.x2 || s.y1 == s.y2);
    EXPECT_EQ(std::abs(s.x2 - s.x1) + std::abs(s.y2 - s.y1), kHalfUnit);
    for (int32_t x : {s.x1, s.x2}) EXPECT_TRUE(x >= 3 * kUnit && x <= 4 * kUnit);
    for (int32_t y : {s.y1, s.y2}) EXPECT_TRUE(y >= 2 * kUnit && y <= 3 * kUnit);
  }
}

TEST_F(MarqueeOutlineTest, InsideIsBelow128AndTheBoundsCountAllBut255) {
  struct Case {
    uint32_t value;
    size_t segments;
  };
  for (const Case c : {Case{127, 8}, Case{128, 0}, Case{254, 0}}) {
    SCOPED_TRACE(c.value);
    release_marquee_outline(d.doc);
    mask(5, 5, c.value);
    EXPECT_EQ(Edges(outline()), Edges(QDRect{5, 5, 6, 6}));
    EXPECT_EQ(segments().size(), c.segments);
  }
  release_marquee_outline(d.doc);
  mask(5, 5, 255);
  EXPECT_EQ(Edges(outline()), Edges(QDRect{0, 0, 0, 0}));
  EXPECT_TRUE(segments().empty());
}

TEST_F(MarqueeOutlineTest, ASelectionAtTheEdgeClosesAlongIt) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 3; ++x) mask(x, y, 0);
  EXPECT_EQ(Edges(outline()), Edges(QDRect{0, 0, 8, 3}));
  const auto segs = segments();
  EXPECT_TRUE(closed(segs));
  bool left = false, bottom = false;
  for (const Segment& s : segs) {
    left |= s.x1 == 0 && s.x2 == 0;
    bottom |= s.y1 == 8 * kUnit && s.y2 == 8 * kUnit;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(bottom);
}

TEST_F(MarqueeOutlineTest, DiagonalNeighboursCrossAtTheirCorner) {
  mask(2, 2, 0);
  mask(3, 3, 0);
  outline();
  const auto segs = segments();
  EXPECT_TRUE(closed(segs));
  // Cell case 9: both lines through the shared corner (3, 3).
  bool vertical = false, horizontal = false;
  for (const Segment& s : segs) {
    vertical |= s.x1 == 3 * kUnit && s.x2 == 3 * kUnit && s.y1 == 3 * kUnit - kHalfUnit &&
                s.y2 == 3 * kUnit + kHalfUnit;
    // The next cell's piece along the same line may extend it.
    horizontal |= s.y1 == 3 * kUnit && s.y2 == 3 * kUnit && s.x1 == 3 * kUnit - kHalfUnit &&
                  s.x2 >= 3 * kUnit + kHalfUnit;
  }
  EXPECT_TRUE(vertical);
  EXPECT_TRUE(horizontal);
  // Case 6: the other diagonal.
  release_marquee_outline(d.doc);
  mask(2, 2, 255);
  mask(3, 3, 255);
  mask(3, 2, 0);
  mask(2, 3, 0);
  outline();
  EXPECT_TRUE(closed(segments()));
  // Two squares of eight pieces, the crossing's four joined in pairs.
  EXPECT_EQ(segments().size(), 14u);
}

TEST_F(MarqueeOutlineTest, AStraightBorderCostsTheSameWhateverItsLength) {
  const auto count_for = [&](int width) {
    release_marquee_outline(d.doc);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) mask(x, y, 255);
    for (int x = 1; x < 1 + width; ++x)
      for (int y = 2; y < 5; ++y) mask(x, y, 0);
    outline();
    EXPECT_TRUE(closed(segments()));
    return segments().size();
  };
  EXPECT_EQ(count_for(2), count_for(6));
}

TEST_F(MarqueeOutlineTest, BlocksAreReusedAndFreedWithTheirLastSegment) {
  mask(1, 1, 0);
  outline();
  EXPECT_EQ(marquee_block_count(d.doc), 1);
  release_marquee_outline(d.doc);
  EXPECT_EQ(marquee_block_count(d.doc), 0);
  EXPECT_EQ(marquee_segment_count(d.doc), 0);
  outline();
  EXPECT_EQ(marquee_segment_count(d.doc), 8);
}

TEST_F(MarqueeOutlineTest, AnOffsetMovesEverySegmentAndDrawsTheMarqueeAgain) {
  // Without an outline nothing is marked.
  d.doc->marquee_drawn = 1;
  offset_marquee_outline(d.doc, 1, 1);
  EXPECT_EQ(d.doc->marquee_drawn, 1);

  mask(3, 2, 0);
  outline();
  const auto before = segments();
  set_view_marquee_built(true);
  offset_marquee_outline(d.doc, 2, -1);
  const auto after = segments();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].x1, before[i].x1 + 2 * kUnit);
    EXPECT_EQ(after[i].x2, before[i].x2 + 2 * kUnit);
    EXPECT_EQ(after[i].y1, before[i].y1 - kUnit);
    EXPECT_EQ(after[i].y2, before[i].y2 - kUnit);
  }
  EXPECT_EQ(d.doc->marquee_drawn, 0);
  EXPECT_FALSE(view_marquee_built());
  // Past the 16.16 range a coordinate stays at its end.
  offset_marquee_outline(d.doc, 40000, -40000);
  for (const Segment& s : segments()) {
    EXPECT_EQ(s.x1, INT32_MAX);
    EXPECT_EQ(s.y2, INT32_MIN);
  }
}

// Running out of blocks frees every block and leaves the lists empty, not
// pointing into the freed blocks: the next outline is made from scratch.
TEST_F(MarqueeOutlineTest, RunningOutOfMemoryLeavesEmptyListsAndSaysSo) {
  // One block's worth of segments and more: a checkerboard.
  d.doc->height = d.doc->width = 64;
  ASSERT_TRUE(
      d.doc->colour_plane.Create(d.doc, 64, 64, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  for (int y = 0; y < 64; ++y)
    for (int x = (y & 1); x < 64; x += 2) mask(x, y, 0);
  set_marquee_block_limit_for_tests(1);
  Status failure;
  const uint32_t begun = progress_begin_count();
  EXPECT_EQ(Edges(compute_marquee_outline(d.doc, QDRect{0, 0, 64, 64}, &failure)),
            Edges(QDRect{0, 0, 0, 0}));
  // The trace showed its progress and gave the level back on the way out.
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);
  EXPECT_EQ(failure.message, 11);
  EXPECT_EQ(marquee_block_count(d.doc), 0);
  EXPECT_EQ(marquee_segment_count(d.doc), 0);
  release_marquee_outline(d.doc);
  set_marquee_block_limit_for_tests(-1);
  EXPECT_EQ(Edges(compute_marquee_outline(d.doc, QDRect{0, 0, 64, 64}, nullptr)),
            Edges(QDRect{0, 0, 64, 64}));
  EXPECT_GT(marquee_block_count(d.doc), 1);
}

}  // namespace marquee_outline_test
