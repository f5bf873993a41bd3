// The mask's box blur: its passes and windows by radius, the exact values
// of one cycle, uniform masks and the picture's border, the channel form,
// and a failure that changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SoftenKernel.h"
#include "app/document/selection/selection_fixture.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace soften_kernel_test {
namespace {

constexpr int32_t kPx = 65536;

TEST(SoftenPasses, WindowsAndCyclesFollowTheWholeRadius) {
  struct Case {
    int32_t radius;
    int32_t whole, cycles, diameter;
  };
  for (const Case& c :
       {Case{kPx / 2, 0, 1, 1}, Case{kPx, 1, 1, 3}, Case{2 * kPx + kPx / 2, 2, 1, 5},
        Case{3 * kPx, 3, 2, 5}, Case{10 * kPx, 10, 2, 15}, Case{50 * kPx, 50, 2, 71}}) {
    const SoftenPasses p =
        plan_soften_passes(QDRect{10, 10, 20, 30}, soften_whole_radius(c.radius));
    EXPECT_EQ(p.whole_radius, c.whole) << c.radius;
    EXPECT_EQ(p.cycles, c.cycles) << c.radius;
    EXPECT_EQ(p.diameter, c.diameter) << c.radius;
    // R1 grows by B, R2 and R3 by r each.
    EXPECT_EQ(p.r1.top, 10 - c.whole);
    EXPECT_EQ(p.r2.left, 10 - c.whole - c.diameter / 2);
    EXPECT_EQ(p.r3.right, 30 + c.whole + (c.cycles == 2 ? 2 : 1) * (c.diameter / 2));
  }
}

TEST(SoftenBoxLine, SumsTheWindowAndKeepsTheEndsAndTheColour) {
  std::vector<uint8_t> table(256 * 3);
  fill_soften_divide_table(table.data(), 3);
  const std::vector<uint32_t> src{0x00112233u, 0xFF445566u, 0x00000000u, 0x90000001u, 0x30000002u};
  std::vector<uint32_t> dst(5);
  soften_box_line(src.data(), dst.data(), 5, 3, table.data());
  EXPECT_EQ(dst[0], src[0]);
  EXPECT_EQ(dst[1], 0x55445566u);  // (0 + 255 + 0) / 3
  EXPECT_EQ(dst[2], 0x85000000u);  // (255 + 0 + 144) / 3
  EXPECT_EQ(dst[3], 0x40000001u);  // (0 + 144 + 48) / 3
  EXPECT_EQ(dst[4], src[4]);
  // Too short for the window: only copied.
  soften_box_line(src.data(), dst.data(), 2, 3, table.data());
  EXPECT_EQ(dst[1], src[1]);
}

class SoftenKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = NewPicture(40, 50, "/docs/art/soft.rif", 0x00336699u, false);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    release_picture(doc_);
  }
  uint8_t Mask(int y, int x) {
    return uint8_t(GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x)) >> 24);
  }
  void SetMask(int y, int x, uint8_t v) {
    const uint32_t p = GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x));
    const uint32_t q = (p & 0x00FFFFFFu) | uint32_t(v) << 24;
    WritePictureRow(colour_plane_of(doc_), y, x, 1, &q);
  }
  canvas* doc_ = nullptr;
};

TEST_F(SoftenKernel, ASinglePixelSpreadsEvenlyOverItsNeighbourhood) {
  SetMask(20, 25, 255);
  QDRect r{20, 25, 21, 26};
  ASSERT_TRUE(soften_rect(&r, kPx, doc_, false, false).ok());
  for (int y = 17; y <= 23; ++y)
    for (int x = 22; x <= 28; ++x) {
      const bool inside = y >= 19 && y <= 21 && x >= 24 && x <= 26;
      EXPECT_EQ(Mask(y, x), inside ? 28 : 0) << y << "," << x;
    }
  // The colour never changes.
  EXPECT_EQ(GetPicturePixel(colour_plane_of(doc_), 20, 25) & 0x00FFFFFFu, 0x00336699u);
  // R3: R grown by B and r.
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(r.right, 28);
}

TEST_F(SoftenKernel, AUniformMaskStaysUniformAndTheBorderIsRepeated) {
  const std::vector<uint32_t> colour(50, 0xC8336699u);
  for (int y = 0; y < 40; ++y) WritePictureRow(colour_plane_of(doc_), y, 0, 50, colour.data());
  QDRect r{0, 0, 10, 12};  // at the corner: the blur reaches past the picture
  ASSERT_TRUE(soften_rect(&r, 7 * kPx, doc_, false, false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), std::vector<uint32_t>(2000, 0xC8336699u));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 10 + 7 + 2 * 4);
  // A radius below a pixel gives the rectangle back clipped.
  QDRect past{-5, 40, 10, 60};
  ASSERT_TRUE(soften_rect(&past, kPx / 2, doc_, false, false).ok());
  EXPECT_EQ(past.top, 0);
  EXPECT_EQ(past.right, 50);
}

TEST_F(SoftenKernel, TheChannelFormBlursTheCurrentMaskChannelOnly) {
  QDRect r{10, 10, 11, 11};
  // The composite current: nothing at all.
  ASSERT_TRUE(soften_channel_rect(doc_, &r, kPx).ok());
  EXPECT_EQ(r.bottom, 11);
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  ASSERT_NE(plane, nullptr);
  const std::vector<uint8_t> zeros(50, 0);
  for (int y = 0; y < 40; ++y)
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 50, zeros.data()));
  const uint8_t one = 255;
  ASSERT_TRUE(PutPictureRowBytes(plane, 10, 10, 1, &one));
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(soften_channel_rect(doc_, &r, kPx).ok());
  uint8_t row[3];
  ASSERT_TRUE(GetPictureRowBytes(plane, 9, 9, 3, row, false));
  EXPECT_EQ(row[0], 28);
  EXPECT_EQ(row[2], 28);
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(SoftenKernel, NoBuffersChangesNothingAndSaysSo) {
  SetMask(20, 25, 255);
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  soften_kernel_faults().fail_buffers = true;
  QDRect r{20, 25, 21, 26};
  const Status done = soften_rect(&r, 3 * kPx, doc_, false, false);
  EXPECT_FALSE(done.ok());
  EXPECT_FALSE(done.cancelled());
  EXPECT_EQ(done.message, 11);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

}  // namespace
}  // namespace soften_kernel_test
