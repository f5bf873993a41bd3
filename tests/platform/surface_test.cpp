// Offscreen window surfaces: clipped blits and PNG dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/surface.h"
#include "tests/support/test_env.h"

namespace {

TEST(Surface, BlitsAreClippedToTheSurfaceAndTheClip) {
  bw::platform::Surface s(4, 3);
  EXPECT_EQ(s.pixel(0, 0), 0x00FFFFFFu);
  std::vector<uint32_t> block = {1, 2, 3, 4, 5, 6};  // 3 x 2
  s.Blit(block.data(), 12, 2, 2, 3, 2);              // only (2..3, 2) lands
  EXPECT_EQ(s.pixel(2, 2), 1u);
  EXPECT_EQ(s.pixel(3, 2), 2u);
  EXPECT_EQ(s.pixel(1, 2), 0x00FFFFFFu);
  s.SetClip(0, 0, 1, 3);
  s.Blit(block.data(), 12, 0, 0, 3, 2);
  EXPECT_EQ(s.pixel(0, 1), 4u);
  EXPECT_EQ(s.pixel(1, 1), 0x00FFFFFFu);
  s.ClearClip();
  s.Blit(nullptr, 12, 0, 0, 3, 2);  // nothing
  EXPECT_EQ(s.blit_count(), 2);
}

TEST(Surface, WritesAReadablePng) {
  bw::platform::Surface s(300, 2);
  const std::string path = (bwtest::FreshDir("surface") / "s.png").string();
  ASSERT_TRUE(s.WritePng(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[8];
  ASSERT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  EXPECT_EQ(head[1], 'P');
  EXPECT_GT(size, 2 * (300 * 3 + 1));
  EXPECT_FALSE(s.WritePng("/nonexistent-dir/x.png"));
}

}  // namespace
