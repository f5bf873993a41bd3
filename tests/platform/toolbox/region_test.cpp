#include "platform/toolbox/region.h"

#include <gtest/gtest.h>

namespace {

using bw::platform::Region;
using bw::platform::RegionRect;

TEST(Region, SetOperations) {
  Region r({0, 0, 10, 10});
  r.union_with(RegionRect{20, 0, 30, 10});
  EXPECT_EQ(r.rects().size(), 2u);
  EXPECT_EQ(r.bounds(), (RegionRect{0, 0, 30, 10}));
  EXPECT_TRUE(r.contains(25, 5));
  EXPECT_FALSE(r.contains(15, 5));
  EXPECT_FALSE(r.contains(10, 5));  // right edges are outside
  EXPECT_TRUE(r.meets({9, 9, 21, 21}));
  EXPECT_FALSE(r.meets({10, 0, 20, 10}));
  Region hole({5, 5, 25, 6});
  r.subtract(hole);
  EXPECT_FALSE(r.contains(7, 5));
  r.intersect(Region({0, 0, 5, 100}));
  EXPECT_EQ(r, Region({0, 0, 5, 10}));
  r.offset(100, 50);
  EXPECT_EQ(r.bounds(), (RegionRect{100, 50, 105, 60}));
  Region copy = r;
  r.set_empty();
  EXPECT_TRUE(r.empty());
  EXPECT_FALSE(copy.empty());
  // An empty rectangle adds nothing.
  r.union_with(RegionRect{5, 5, 5, 10});
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.bounds(), RegionRect{});
}

}  // namespace
