#include "foundation/TVXRect.h"
#include "foundation/VXRandom.h"

#include <gtest/gtest.h>

#include <ostream>

static std::ostream& operator<<(std::ostream& os, const TVXRect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {
TVXRect Seed() {
  TVXRect r;
  r.ResetBounds();
  return r;
}
}  // namespace

TEST(TVXRect, EmptinessAndContainment) {
  EXPECT_TRUE(TVXRect(0, 0, 0, 0).IsEmpty());
  EXPECT_TRUE(TVXRect(0, 0, 10, 0).IsEmpty());
  EXPECT_TRUE(Seed().IsEmpty());
  EXPECT_FALSE(TVXRect(0, 0, 1, 1).IsEmpty());

  TVXRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.Contains(TVXPoint(0, 0)));
  EXPECT_FALSE(r.Contains(TVXPoint(10, 0)));  // right edge is outside
  EXPECT_FALSE(r.Contains(TVXPoint(0, 10)));
  EXPECT_TRUE(r.Contains(TVXRect(0, 0, 10, 10)));
  EXPECT_FALSE(r.Contains(TVXRect(2, 2, 2, 5)));  // an empty one is never contained
  EXPECT_FALSE(TVXRect(5, 5, 5, 5).Contains(TVXRect(5, 5, 5, 5)));
  EXPECT_FALSE(r.Contains(TVXRect(5, 5, 11, 6)));

  EXPECT_FALSE(r.Overlaps(TVXRect(10, 0, 20, 10)));  // a shared edge is no overlap
  EXPECT_TRUE(r.Intersects(TVXRect(9, 9, 20, 20)));
  EXPECT_TRUE(r.SameSize(TVXRect(-5, 3, 5, 13)));
  EXPECT_FALSE(r.SameSize(TVXRect(0, 0, 10, 11)));

  TVXRect corners(TVXPoint(5, 6), TVXPoint(1, 2));  // kept as given
  EXPECT_EQ(corners, TVXRect(5, 6, 1, 2));
  corners.SetFromPoints(TVXPoint(5, 6), TVXPoint(1, 2));
  EXPECT_EQ(corners, TVXRect(1, 2, 5, 6));
}

TEST(TVXRect, AreaDoesNotWrap) {
  EXPECT_EQ(TVXRect(0, 0, 10, 20).Area(), 200);
  EXPECT_EQ(TVXRect(0, 0, 100000, 100000).Area(), 10000000000LL);
  EXPECT_EQ(TVXRect(-2147483647 - 1, 0, 2147483647, 1).Area(), 4294967295LL);
}

TEST(TVXRect, BoundsAccumulation) {
  TVXRect r = Seed();
  r.Include(TVXPoint(3, 4));
  EXPECT_EQ(r, TVXRect(3, 4, 3, 4));
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_FALSE(r.Contains(TVXPoint(3, 4)));
  r.Include(TVXPoint(7, 9));
  EXPECT_EQ(r, TVXRect(3, 4, 7, 9));

  TVXRect e = Seed();
  e.Extend(TVXRect(1, 2, 3, 4));
  EXPECT_EQ(e, TVXRect(1, 2, 3, 4));
  e.Extend(Seed());
  EXPECT_EQ(e, TVXRect(1, 2, 3, 4));

  TVXRect u(0, 0, 0, 0);
  u.Union(TVXRect(1, 1, 4, 4));
  EXPECT_EQ(u, TVXRect(1, 1, 4, 4));
  u.Union(TVXRect(50, 50, 50, 60));  // empty: nothing changes
  EXPECT_EQ(u, TVXRect(1, 1, 4, 4));
  u.Union(TVXRect(-1, 2, 3, 8));
  EXPECT_EQ(u, TVXRect(-1, 1, 4, 8));
}

TEST(TVXRect, Intersect) {
  struct Case {
    TVXRect r, o;
    bool zero;
    TVXRect result;
    bool nonEmpty;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}, true},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, true, {0, 0, 0, 0}, false},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, false, Seed(), false},
      {{0, 0, 0, 10}, {0, 0, 10, 10}, false, Seed(), false},  // r empty to start with
  };
  for (Case c : cases) {
    EXPECT_EQ(c.r.Intersect(c.o, c.zero), c.nonEmpty) << c.o;
    EXPECT_EQ(c.r, c.result) << c.o;
  }
}

TEST(TVXRect, PinMovesAndCentres) {
  TVXPoint p;
  TVXRect(0, 0, 10, 10).Pin(TVXPoint(15, -3), &p);
  EXPECT_EQ(p, TVXPoint(9, 0));
  TVXRect(5, 5, 5, 5).Pin(TVXPoint(7, 2), &p);
  EXPECT_EQ(p, TVXPoint(4, 4));

  TVXRect r(0, 0, 10, 10);
  r.Inset(2, 3);
  EXPECT_EQ(r, TVXRect(2, 3, 8, 7));
  r += TVXPoint(1, -1);
  EXPECT_EQ(r, TVXRect(3, 2, 9, 6));
  r -= TVXPoint(3, 2);
  EXPECT_EQ(r, TVXRect(0, 0, 6, 4));

  TVXRect odd(-3, -3, 0, 0);
  EXPECT_EQ(odd.Center(), TVXPoint(-2, -2));     // toward minus infinity
  EXPECT_EQ(odd.TopCenter(), TVXPoint(-1, -3));  // toward zero
  EXPECT_EQ(odd.LeftCenter(), TVXPoint(-3, -1));
  EXPECT_EQ(odd.RightCenter(), TVXPoint(0, -1));
  EXPECT_EQ(odd.BottomCenter(), TVXPoint(-1, 0));
}

TEST(TVXRect, CenterOnPlacesLeftAndBottomEdges) {
  TVXRect a(0, 0, 2, 2);
  a.CenterOn(TVXRect(0, 0, 5, 5));
  EXPECT_EQ(a, TVXRect(1, 1, 3, 3));
  TVXRect b(10, 10, 12, 12);
  b.CenterOn(TVXRect(-1, -1, 0, 0));
  EXPECT_EQ(b, TVXRect(-1, -2, 1, 0));
}

TEST(TVXRect, ScaleToFit) {
  TVXRect r(100, 100, 200, 150);  // 100 x 50 frame
  r.ScaleToFit(TVXRect(0, 0, 20, 10));
  EXPECT_EQ(r, TVXRect(0, 0, 100, 50));

  TVXRect tall(0, 0, 100, 50);  // orientations differ: reaches past the frame
  tall.ScaleToFit(TVXRect(0, 0, 10, 20));
  EXPECT_EQ(tall, TVXRect(25, -25, 75, 75));

  // A shape without extent: the empty rectangle at the frame's centre, not a
  // division by zero.
  TVXRect d(7, 7, 107, 57);
  d.ScaleToFit(TVXRect(3, 3, 3, 3));
  EXPECT_EQ(d, TVXRect(50, 25, 50, 25));
}

TEST(TVXRect, ScaleRoundsHalvesUp) {
  TVXRect r(1, 1, 3, 3);
  r.Scale(1.5f);
  EXPECT_EQ(r, TVXRect(2, 2, 5, 5));
  TVXRect h(-5, 5, 5, -5);
  h.Scale(0.5f);
  EXPECT_EQ(h, TVXRect(-2, 3, 3, -2));  // 2.5 -> 3, -2.5 -> -2
  TVXRect big(0, 0, 2000000000, 1);
  big.Scale(4.0f);  // out of range: defined, not undefined behaviour
  EXPECT_EQ(big.top, 0);
  EXPECT_EQ(big.bottom, 4);
}

TEST(VXRandom, SeededSequence) {
  VXSetRandomSeed(0);
  EXPECT_EQ(VXRandom(), 12345u);
  EXPECT_EQ(VXRandom(), 3554416254u);
  EXPECT_EQ(VXRandom(), 2802067423u);
  VXSetRandomSeed(3554416254u);
  EXPECT_EQ(VXRandom(), 2802067423u);
}
