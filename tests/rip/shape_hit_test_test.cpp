#include "rip/ShapeHitTest.h"
#include "rip/ShapeScratchBuffer.h"

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

constexpr int32_t kHitOne = 0x10000;

// A stand-in for the vector-shape code and the view: one shape with fixed
// bounds and flags, recording what the hit test asked.
struct FakeShape {
  IntRect bounds{10 * kHitOne, 10 * kHitOne, 20 * kHitOne, 30 * kHitOne};
  uint32_t flags = 0;
  bool near_control_point = false;
  bool on_outline = true;
  int outline_calls = 0;
  int32_t last_tolerance = 0;
  LongPoint control_point_saw{0, 0};
};

int32_t g_inverse_zoom = kHitOne;

const ShapeHitServices kFakeServices = {
    [](const void* shape) { return static_cast<const FakeShape*>(shape)->flags; },
    [](const void* shape) { return static_cast<const FakeShape*>(shape)->bounds; },
    [](void*, void* shape) {
      auto* s = static_cast<FakeShape*>(shape);
      s->control_point_saw = get_last_hit_point();
      return s->near_control_point;
    },
    [](void* shape, LongPoint, int32_t tolerance) {
      auto* s = static_cast<FakeShape*>(shape);
      ++s->outline_calls;
      s->last_tolerance = tolerance;
      return s->on_outline;
    },
};

class ShapeHitTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_shape_hit_test_for_tests();
    bw::seams::install(kFakeServices);
    g_inverse_zoom = kHitOne;
  }
  void TearDown() override {
    reset_shape_hit_test_for_tests();
    bw::seams::install(ShapeHitServices{});
  }

  bool Hit(LongPoint p) { return shape_outline_hit_test(p, &shape, &view, g_inverse_zoom); }

  FakeShape shape;
  int view = 0;
};

}  // namespace

TEST_F(ShapeHitTestTest, BoundsWidenedByExactlyOne) {
  const int32_t right = shape.bounds.right;
  EXPECT_TRUE(Hit({right + kHitOne, 15 * kHitOne}));
  EXPECT_EQ(shape.outline_calls, 1);
  EXPECT_FALSE(Hit({right + kHitOne + 1, 15 * kHitOne}));
  EXPECT_EQ(shape.outline_calls, 1);
  EXPECT_TRUE(Hit({shape.bounds.left - kHitOne, shape.bounds.top - kHitOne}));
  EXPECT_FALSE(Hit({15 * kHitOne, shape.bounds.bottom + kHitOne + 1}));
  EXPECT_FALSE(Hit({15 * kHitOne, shape.bounds.top - kHitOne - 1}));
}

TEST_F(ShapeHitTestTest, OutlineDecidesWithTwoScreenPixels) {
  g_inverse_zoom = 2 * kHitOne;  // 50 %
  shape.on_outline = false;
  EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne}));
  EXPECT_EQ(shape.last_tolerance, 4 * kHitOne);
}

TEST_F(ShapeHitTestTest, HiddenOrLockedOnlyHitAtControlPoints) {
  for (uint32_t flag : {0x40u, 0x40000u}) {
    shape.flags = flag;
    shape.near_control_point = false;
    EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne})) << flag;
    shape.near_control_point = true;
    EXPECT_TRUE(Hit({15 * kHitOne, 15 * kHitOne})) << flag;
    EXPECT_TRUE(Hit({500 * kHitOne, 500 * kHitOne})) << flag;  // far outside the bounds
  }
  EXPECT_EQ(shape.outline_calls, 0);
}

TEST_F(ShapeHitTestTest, EveryCallLeavesItsPoint) {
  Hit({1, 2});
  EXPECT_EQ(get_last_hit_point().x, 1);
  EXPECT_EQ(get_last_hit_point().y, 2);
  EXPECT_EQ(shape.control_point_saw.x, 1);
  Hit({500 * kHitOne, -7});
  EXPECT_EQ(get_last_hit_point().x, 500 * kHitOne);
  EXPECT_EQ(get_last_hit_point().y, -7);
}

TEST_F(ShapeHitTestTest, ExtremeBoundsDoNotWrap) {
  shape.bounds = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_TRUE(Hit({INT32_MAX, INT32_MIN}));
  shape.bounds = {INT32_MAX - 5, 0, INT32_MAX, 10};
  EXPECT_FALSE(Hit({INT32_MIN, 5}));
}

TEST_F(ShapeHitTestTest, NothingHitsWithoutServices) {
  bw::seams::install(ShapeHitServices{});
  shape.near_control_point = true;
  EXPECT_FALSE(Hit({15 * kHitOne, 15 * kHitOne}));
  EXPECT_EQ(get_last_hit_point().x, 15 * kHitOne);
}

TEST(ShapeScratchBuffer, MadeOnceAndKept) {
  reset_shape_scratch_buffer_for_tests();
  EXPECT_EQ(shape_scratch_buffer(), nullptr);
  ASSERT_TRUE(shape_scratch_buffer_init());
  uint8_t* first = shape_scratch_buffer();
  ASSERT_NE(first, nullptr);
  first[kShapeScratchBufferBytes - 1] = 7;  // the whole block is usable
  EXPECT_TRUE(shape_scratch_buffer_init());
  EXPECT_EQ(shape_scratch_buffer(), first);
  reset_shape_scratch_buffer_for_tests();
}

TEST(ShapeScratchBuffer, FailureIsReported) {
  reset_shape_scratch_buffer_for_tests();
  bw::platform::SetRawAllocator([](size_t) -> void* { return nullptr; });
  EXPECT_FALSE(shape_scratch_buffer_init());
  EXPECT_EQ(shape_scratch_buffer(), nullptr);
  bw::platform::reset_memory_for_tests();
  EXPECT_TRUE(shape_scratch_buffer_init());
  reset_shape_scratch_buffer_for_tests();
}
