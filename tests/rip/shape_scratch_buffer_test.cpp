#include "rip/ShapeScratchBuffer.h"

#include <gtest/gtest.h>

#include "platform/os/memory.h"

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
