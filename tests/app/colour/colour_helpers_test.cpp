// The shared colour helpers: the buddy defaults every palette object relies
// on, the swatch square's frame and the main screen rectangle.
#include "app/colour/ColourHelpers.h"
#include "app/colour/MixerPad.h"
#include "rip/CQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace colour_helpers_test {

class PlainBuddy : public CPalettedBuddyDefaults {
 public:
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override { return 0; }
  void Draw(void*, const QDRect&) override {}
};

TEST(ColourHelpers, BuddyWithoutOverridesDrawsOnlyInPassThreeIntoTheWindow) {
  PlainBuddy buddy;
  for (int16_t pass = 0; pass < 6; ++pass) EXPECT_EQ(buddy.DrawsInPass(pass), pass == 3) << pass;
  EXPECT_FALSE(buddy.DrawsOffscreen());
  EXPECT_TRUE(buddy.OffscreenIsLocal());
  EXPECT_FALSE(buddy.KeyPress('a', 0));
  int16_t limits[4] = {1, 2, 3, 4};
  buddy.GetSizeLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
  EXPECT_EQ(limits[0], 1);
  EXPECT_EQ(limits[3], 4);
}

std::vector<uint32_t> draw(int16_t width, int16_t height, bool selected) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  DrawSwatchSquareColour({{0, 0, height, width}, pixels.data()}, 0x123456, selected);
  return pixels;
}

TEST(ColourHelpers, SwatchSquareFrameIsTwoPixelsOfTheXoredColour) {
  const std::vector<uint32_t> plain = draw(8, 8, false);
  for (uint32_t p : plain) EXPECT_EQ(p, 0x123456u);
  const std::vector<uint32_t> framed = draw(8, 8, true);
  const uint32_t frame = 0x123456u ^ 0x808080u;
  EXPECT_EQ(framed[0], frame);
  EXPECT_EQ(framed[1 * 8 + 1], frame);
  EXPECT_EQ(framed[2 * 8 + 2], 0x123456u);
  EXPECT_EQ(framed[5 * 8 + 5], 0x123456u);
  EXPECT_EQ(framed[6 * 8 + 6], frame);
  // Narrower than five pixels: nothing is left inside the frame.
  for (uint32_t p : draw(4, 6, true)) EXPECT_EQ(p, frame);
}

TEST(ColourHelpers, SwatchSquareDrawsTheMixersSwatches) {
  reset_mixer_pad_for_tests();
  std::vector<uint32_t> pixels(9, 7);
  DrawSwatchSquare({{0, 0, 3, 3}, pixels.data()}, kMixerSwatchCount);
  EXPECT_EQ(pixels[4], 7u);  // no such swatch: nothing drawn
  mixer_swatches().SetSwatch(1, 0x10);
  mixer_swatches().SetSwatch(2, 0x20);
  mixer_swatches().SelectSwatch(2);
  DrawSwatchSquare({{0, 0, 3, 3}, pixels.data()}, 1);
  EXPECT_EQ(pixels[4], 0x10u);
  DrawSwatchSquare({{0, 0, 3, 3}, pixels.data()}, 2);
  EXPECT_EQ(pixels[4], 0x20u ^ 0x808080u);
  reset_mixer_pad_for_tests();
}

TEST(ColourHelpers, MainScreenRectWithoutWholeIsTheUsableBoundsOfTheMainDisplay) {
  ScreenGeometry geometry;  // not rebuilt: no display records
  const QDShortRect usable = GetMainScreenRect(geometry, false);
  EXPECT_EQ(usable, QDShortRect{});
  EXPECT_EQ(GetMainScreenRect(geometry, true), geometry.mainRect());
}

TEST(ColourHelpers, QueueNextWalksTheBackwardLinks) {
  CQueue head, a, b;
  queue_append(&head, &a);
  queue_append(&head, &b);
  std::vector<const CQueue*> walked;
  for (const CQueue* q = queue_next(&head, &head); q != &head; q = queue_next(&head, q))
    walked.push_back(q);
  EXPECT_EQ(walked, (std::vector<const CQueue*>{&b, &a}));
  queue_unlink(&a);
  queue_unlink(&b);
}

}  // namespace colour_helpers_test
