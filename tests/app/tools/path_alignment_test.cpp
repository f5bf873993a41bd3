#include "app/tools/PathAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/tools/ToolShapeSeams.h"
#include "platform/os/clock.h"
#include "platform/os/seams.h"

namespace t = Quarn::Brushwerk::Tools;

namespace {

constexpr int32_t F = 65536;

// A square of straight segments: (0,0) (100,0) (100,100) (0,100).
AlignmentPath square(bool open) {
  AlignmentPath path;
  path.open = open;
  for (LongPoint p :
       {LongPoint{0, 0}, LongPoint{100 * F, 0}, LongPoint{100 * F, 100 * F}, LongPoint{0, 100 * F}})
    path.anchors.push_back(PathAnchor{p, p, p});
  return path;
}

}  // namespace

TEST(PathAlignment, TheSearchedSegmentsWrapOnlyOnClosedPaths) {
  struct Case {
    int32_t last, count;
    bool open;
    std::vector<int32_t> segments;
  } cases[] = {
      {-1, 4, false, {0, 1, 2, 3}}, {-1, 4, true, {0, 1, 2}}, {0, 4, false, {3, 0, 1}},
      {3, 4, false, {2, 3, 0}},     {0, 4, true, {0, 1}},     {2, 4, true, {1, 2}},
      {1, 2, false, {0, 1}},        {0, 1, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.segments, t::candidate_segments(c.last, c.count, c.open))
        << c.last << " of " << c.count << (c.open ? " open" : " closed");
}

TEST(PathAlignment, SnappingNearTheJointUsesTheClosingSegmentOfAClosedPath) {
  const int32_t tolerance = 10 * F;
  LongPoint p{2 * F, 60 * F};
  int32_t last = 0;
  ASSERT_TRUE(t::snap_point_to_alignment_path(square(false), tolerance, &last, &p));
  EXPECT_EQ(3, last);
  EXPECT_EQ(0, p.x);
  EXPECT_EQ(60 * F, p.y);

  p = LongPoint{2 * F, 60 * F};
  last = 0;
  EXPECT_FALSE(t::snap_point_to_alignment_path(square(true), tolerance, &last, &p));
  EXPECT_EQ(-1, last);
  EXPECT_EQ(2 * F, p.x);  // a refused point is not moved
}

TEST(PathAlignment, ACurvedSegmentIsFollowedWithinAPixel) {
  // A quarter circle of radius 100 about the origin, as one cubic.
  const int32_t k = int32_t(0.5523 * 100 * F);
  PathAnchor from{{100 * F, 0}, {100 * F, 0}, {100 * F, k}};
  PathAnchor to{{0, 100 * F}, {k, 100 * F}, {0, 100 * F}};
  const LongPoint q = t::nearest_point_on_path_segment(from, to, {80 * F, 80 * F}, F);
  const double r = std::hypot(q.x / double(F), q.y / double(F));
  EXPECT_NEAR(100.0, r, 1.0);
  EXPECT_NEAR(q.x, q.y, F);
}

namespace {
const AlignmentPath& shared_square() {
  static const AlignmentPath path = square(false);
  return path;
}
const int kUnder = 2, kRemembered = 1;
}  // namespace

TEST(PathAlignment, TheRememberedPathServesForThreeHundredTicks) {
  ToolShapeServices paths;
  paths.path_under_point = [](const LongPoint&) -> const void* { return &kUnder; };
  paths.path_in_document = [](const void*) { return true; };
  paths.path_hit = [](const void*, const LongPoint&) { return true; };
  paths.path_anchors = [](const void*, AlignmentPath* out) {
    *out = shared_square();
    return true;
  };
  paths.snap_tolerance = [] { return 5 * F; };
  bw::seams::install(paths);

  bw::platform::SetVirtualTickCount(1000);
  t::remember_alignment_path(&kRemembered);
  bw::platform::SetVirtualTickCount(1300);
  LongPoint p{50 * F, 3 * F};
  EXPECT_TRUE(t::begin_path_alignment(&p, true));
  EXPECT_EQ(&kRemembered, t::path_alignment_state().current);
  EXPECT_EQ(0, p.y);
  EXPECT_EQ(0, t::path_alignment_state().last_segment);
  EXPECT_TRUE(t::end_path_alignment(&p, true));
  EXPECT_EQ(nullptr, t::path_alignment_state().current);

  bw::platform::SetVirtualTickCount(1601);
  p = LongPoint{50 * F, 3 * F};
  EXPECT_TRUE(t::begin_path_alignment(&p, true));
  EXPECT_EQ(&kUnder, t::path_alignment_state().current);
  // Far from the path every point is refused; with alignment off every
  // point may be used as it is.
  p = LongPoint{50 * F, 50 * F};
  EXPECT_FALSE(t::align_point_to_path(&p, true));
  EXPECT_TRUE(t::align_point_to_path(&p, false));
  EXPECT_EQ(50 * F, p.y);
  bw::platform::ClearVirtualTickCount();
}
