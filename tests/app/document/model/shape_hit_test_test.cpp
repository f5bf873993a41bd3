#include "app/document/model/ShapeHitTest.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"

namespace {

constexpr int32_t kHitOne = 0x10000;

// A stand-in for the vector-shape code: the outline bounds of the one shape
// of the test, recording what the hit test asked.
struct ShapeHitLog {
  IntRect bounds{10 * kHitOne, 10 * kHitOne, 20 * kHitOne, 30 * kHitOne};
  bool near_control_point = false;
  bool on_outline = true;
  int outline_calls = 0;
  int32_t last_tolerance = 0;
  LongPoint control_point_saw{0, 0};
};
ShapeHitLog* g_shape_hits = nullptr;
int32_t g_shape_view_zoom = kHitOne;

class FakeShapeKind : public ShapeKind {
 public:
  bool control_point_hit(void*, shape*) override {
    g_shape_hits->control_point_saw = get_last_hit_point();
    return g_shape_hits->near_control_point;
  }
  IntRect outline_bounds(const shape*) override { return g_shape_hits->bounds; }
  bool outline_hit(shape*, LongPoint, int32_t tolerance) override {
    ++g_shape_hits->outline_calls;
    g_shape_hits->last_tolerance = tolerance;
    return g_shape_hits->on_outline;
  }
};

class ShapeHitTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shape_hits = &hits;
    reset_shape_hit_test_for_tests();
    register_shape_kind(std::make_unique<FakeShapeKind>());
    g_shape_view_zoom = kHitOne;
  }
  void TearDown() override {
    reset_shape_hit_test_for_tests();
    reset_floater_kinds_for_tests();
    g_shape_hits = nullptr;
  }

  bool Hit(LongPoint p) { return shape_outline_hit_test(p, &sh, &view, g_shape_view_zoom); }

  ShapeHitLog hits;
  shape sh;
  int view = 0;
};

}  // namespace

TEST_F(ShapeHitTestTest, BoundsWidenedByExactlyOne) {
  const int32_t right = hits.bounds.right;
  EXPECT_TRUE(Hit({right + kHitOne, 15 * kHitOne}));
  EXPECT_EQ(hits.outline_calls, 1);
  EXPECT_FALSE(Hit({right + kHitOne + 1, 15 * kHitOne}));
  EXPECT_EQ(hits.outline_calls, 1);
  EXPECT_TRUE(Hit({hits.bounds.left - kHitOne, hits.bounds.top - kHitOne}));
  EXPECT_FALSE(Hit({15 * kHitOne, hits.bounds.bottom + kHitOne + 1}));
  EXPECT_FALSE(Hit({15 * kHitOne, hits.bounds.top - kHitOne - 1}));
}

TEST_F(ShapeHitTestTest, OutlineDecidesWithTwoScreenPixels) {
  g_shape_view_zoom = 2 * kHitOne;  // 50 %
  hits.on_outline = false;
  EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne}));
  EXPECT_EQ(hits.last_tolerance, 4 * kHitOne);
}

TEST_F(ShapeHitTestTest, HiddenOrLockedOnlyHitAtControlPoints) {
  for (uint32_t flag : {kFloaterHidden, kFloaterLocked}) {
    sh.flags = flag;
    hits.near_control_point = false;
    EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne})) << flag;
    hits.near_control_point = true;
    EXPECT_TRUE(Hit({15 * kHitOne, 15 * kHitOne})) << flag;
    EXPECT_TRUE(Hit({500 * kHitOne, 500 * kHitOne})) << flag;  // far outside the bounds
  }
  EXPECT_EQ(hits.outline_calls, 0);
}

TEST_F(ShapeHitTestTest, EveryCallLeavesItsPoint) {
  Hit({1, 2});
  EXPECT_EQ(get_last_hit_point().x, 1);
  EXPECT_EQ(get_last_hit_point().y, 2);
  EXPECT_EQ(hits.control_point_saw.x, 1);
  Hit({500 * kHitOne, -7});
  EXPECT_EQ(get_last_hit_point().x, 500 * kHitOne);
  EXPECT_EQ(get_last_hit_point().y, -7);
}

TEST_F(ShapeHitTestTest, ExtremeBoundsDoNotWrap) {
  hits.bounds = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_TRUE(Hit({INT32_MAX, INT32_MIN}));
  hits.bounds = {INT32_MAX - 5, 0, INT32_MAX, 10};
  EXPECT_FALSE(Hit({INT32_MIN, 5}));
}

TEST_F(ShapeHitTestTest, NothingHitsWithoutTheShapes) {
  hits.near_control_point = true;
  reset_floater_kinds_for_tests();
  EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne}));
  EXPECT_EQ(get_last_hit_point().x, 15 * kHitOne);
  EXPECT_EQ(hits.control_point_saw.x, 0);  // not asked
}
