#include "platform/os/colour_profiles.h"

#include <gtest/gtest.h>

namespace {

using bw::platform::ColourProfile;
using bw::platform::ColourTransform;
using bw::platform::RenderingIntent;

TEST(ColourProfiles, IdenticalSpacesKeepPixelsAndTopBytes) {
  auto a = ColourProfile::StandardRGB();
  auto b = ColourProfile::StandardRGB();
  ASSERT_TRUE(a && b);
  auto t = ColourTransform::Create(*a, *b, RenderingIntent::kPerceptual);
  ASSERT_TRUE(t);
  uint32_t px[3] = {0x7F102030, 0xFF000000, 0x00FFFFFF};
  t->ApplyToPixels(px, sizeof px, 1);
  EXPECT_EQ(px[0], 0x7F102030u);
  EXPECT_EQ(px[1], 0xFF000000u);
  EXPECT_EQ(px[2], 0x00FFFFFFu);
}

TEST(ColourProfiles, GammaChangeMovesMidTonesOnly) {
  auto linear = ColourProfile::GammaRGB(1.0);
  auto gamma = ColourProfile::GammaRGB(2.2);
  auto t = ColourTransform::Create(*linear, *gamma, RenderingIntent::kRelativeColorimetric);
  ASSERT_TRUE(t);
  const uint32_t mid = t->ApplyToPixel(0x40808080);
  EXPECT_EQ(mid >> 24, 0x40u);
  EXPECT_GT(mid & 0xFF, 0x80u);
  EXPECT_EQ(t->ApplyToPixel(0x00000000) & 0xFFFFFF, 0u);
}

TEST(ColourProfiles, BadDataGivesNoProfile) {
  const char junk[] = "not a profile at all";
  EXPECT_EQ(ColourProfile::FromMemory(junk, sizeof junk), nullptr);
  EXPECT_EQ(ColourProfile::FromMemory(nullptr, 0), nullptr);
  EXPECT_EQ(ColourProfile::FromFile("/nonexistent/profile.icc"), nullptr);
  auto srgb = ColourProfile::StandardRGB();
  std::string bytes;
  ASSERT_TRUE(srgb->Save(&bytes));
  auto again = ColourProfile::FromMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Description().empty());
}

}  // namespace
