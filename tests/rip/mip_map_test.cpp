// Mip-map pyramids over the tile store.
#include <vector>

#include "rip/MipMap.h"
#include "tile_test_support.h"

namespace {

using tiletest::NewPlane;
using tiletest::PicturePtr;
using tiletest::PutPixel;

constexpr int32_t kMipOne = 0x10000;

class MipTest : public tiletest::TileStoreTest {
 protected:
  static SampleLayer Layer(TilePicture* colour, int w, int h) {
    SampleLayer l;
    l.width = int16_t(w);
    l.height = int16_t(h);
    l.colour = colour;
    l.is_layer = 1;
    return l;
  }
  static uint32_t Get(TilePicture* p, int x, int y) {
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(ReadPictureRow(p, y, x, 1, &v));
    return v;
  }
};

TEST_F(MipTest, LevelsOfA100By60Cell) {
  PicturePtr plane(NewPlane(100, 60));
  const SampleLayer source = Layer(plane, 100, 60);
  Mip mip;
  ASSERT_TRUE(mip_build(&mip, &source, false, 1, 1));
  ASSERT_EQ(mip.level_count, 8);
  const int32_t widths[] = {100, 51, 26, 14, 8, 5, 3, 2};
  const int32_t heights[] = {60, 31, 16, 9, 5, 3, 2, 2};
  const int32_t offsets[] = {0, 0, 31, 47, 56, 61, 64, 66};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mip.level_width[i], widths[i]) << i;
    EXPECT_EQ(mip.level_height[i], heights[i]) << i;
    EXPECT_EQ(mip.level_offset[i], offsets[i]) << i;
    EXPECT_EQ(mip.level_size[i].width, (100 * kMipOne) >> i) << i;
  }
  ASSERT_NE(mip.atlas_picture, nullptr);
  EXPECT_EQ(mip.atlas.width, 51);
  EXPECT_EQ(mip.atlas.height, 68);
  mip_clear(&mip);
  EXPECT_EQ(mip.atlas_picture, nullptr);
  EXPECT_EQ(mip.level_count, 0);
}

TEST_F(MipTest, OnePixelCellHasNoAtlasAndSamplesTheSource) {
  PicturePtr plane(NewPlane(3, 1));
  PutPixel(plane, 0, 0, 0x11223344);
  PutPixel(plane, 1, 0, 0x55667788);
  const SampleLayer source = Layer(plane, 3, 1);
  Mip mip;
  ASSERT_TRUE(mip_build(&mip, &source, true, 3, 1));
  EXPECT_EQ(mip.level_count, 1);
  EXPECT_EQ(mip.atlas_picture, nullptr);
  EXPECT_TRUE(mip_update_all(&mip, nullptr));
  for (int32_t level : {-kMipOne, 0, kMipOne, 5 * kMipOne}) {
    EXPECT_EQ(mip.sample(0, 0, level, 1), 0x55667788u) << level;
    EXPECT_EQ(mip_sample(&mip, 0, 0, level, 0), 0x11223344u) << level;
  }
  EXPECT_EQ(mip_sample(&mip, 0, 0, 0, 3), 0u);  // no such cell
}

TEST_F(MipTest, Reducers) {
  const uint32_t top[2] = {0x00000000, 0x00000001};
  const uint32_t bottom[2] = {0x00000001, 0x00000001};
  EXPECT_EQ(mip_reduce_plain(top, bottom), 0u);  // floor, not rounded
  const uint32_t mixed_top[2] = {0xFF000000, 0xFF0000FF};
  const uint32_t mixed_bottom[2] = {0x00FF0000, 0x000000FF};
  EXPECT_EQ(mip_reduce_plain(mixed_top, mixed_bottom), 0x7F3F007Fu);

  // Two opaque (red, blue) and two fully transparent pixels.
  const uint32_t half_top[2] = {0x00FF0000, 0xFF00FF00};
  const uint32_t half_bottom[2] = {0x000000FF, 0xFFFFFFFF};
  EXPECT_EQ(mip_reduce_weighted(half_top, half_bottom, false), 0x807F007Fu);
  const uint32_t clear_top[2] = {0xFF123456, 0xFF00FF00};
  const uint32_t clear_bottom[2] = {0xFFFFFFFF, 0xFF000001};
  EXPECT_EQ(mip_reduce_weighted(clear_top, clear_bottom, false), 0xFF000000u);
  // Inverted: the top byte is the opacity itself.
  const uint32_t inv_top[2] = {0xFFFF0000, 0x0000FF00};
  const uint32_t inv_bottom[2] = {0xFF0000FF, 0x00FFFFFF};
  EXPECT_EQ(mip_reduce_weighted(inv_top, inv_bottom, true), 0x7F7F007Fu);
  EXPECT_EQ(mip_reduce_weighted(clear_top, clear_bottom, true) >> 24, 0xFFu);
}

TEST_F(MipTest, UpdateFillsEveryLevelAndSamplingPicksTheNearest) {
  // A 4 x 4 cell: the left half blue 4, the right half blue 8.
  PicturePtr plane(NewPlane(4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) PutPixel(plane, x, y, x < 2 ? 4u : 8u);
  const SampleLayer source = Layer(plane, 4, 4);
  Mip mip;
  ASSERT_TRUE(mip_build(&mip, &source, false, 1, 1));
  ASSERT_EQ(mip.level_count, 3);  // 4x4, 3x3 (2x2 + border), 2x2 (1x1 + border)
  ASSERT_TRUE(mip_update_all(&mip, nullptr));
  TilePicture* atlas = mip.atlas_picture;
  EXPECT_EQ(Get(atlas, 0, 0), 4u);
  EXPECT_EQ(Get(atlas, 1, 0), 8u);
  EXPECT_EQ(Get(atlas, 2, 0), 8u);  // the border column repeats the last pixel
  EXPECT_EQ(Get(atlas, 1, 2), 8u);  // and the border row
  EXPECT_EQ(Get(atlas, 0, 3), 6u);  // level 2 at row 3
  EXPECT_EQ(Get(atlas, 1, 4), 6u);

  // Level numbers below one half sample the source; beyond the last, the last.
  EXPECT_EQ(mip_sample(&mip, 3 * kMipOne, 0, 0x7FFF, 0), 8u);
  EXPECT_EQ(mip_sample(&mip, 0, 0, kMipOne, 0), 4u);
  EXPECT_EQ(mip_sample(&mip, 2 * kMipOne, 0, kMipOne, 0), 8u);
  EXPECT_EQ(mip_sample(&mip, 0, 0, 9 * kMipOne, 0), 6u);
  EXPECT_EQ(mip_sample(&mip, 0, 0, 0x18000, 0), 6u);
}

TEST_F(MipTest, WeightedGridAndRectanglesThatMissACell) {
  // Two 2 x 2 cells side by side; the right cell half transparent.
  PicturePtr plane(NewPlane(4, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) PutPixel(plane, x, y, 0x00000010);
    PutPixel(plane, 2, y, 0x00200000);
    PutPixel(plane, 3, y, 0xFFFFFFFF);
  }
  const SampleLayer source = Layer(plane, 4, 2);
  Mip mip;
  ASSERT_TRUE(mip_build(&mip, &source, true, 2, 1));
  ASSERT_EQ(mip.level_count, 2);
  EXPECT_EQ(mip.cell_origins[1].left, 2);
  const IntRect left_only{0, 0, 2, 2};
  ASSERT_TRUE(mip_update_all(&mip, &left_only));
  TilePicture* atlas = mip.atlas_picture;
  EXPECT_EQ(Get(atlas, 0, 0), 0x00000010u);
  EXPECT_EQ(Get(atlas, 2, 0), 0xFFFFFFFFu);  // the right cell was missed
  ASSERT_TRUE(mip_update_cell(&mip, nullptr, 1));
  EXPECT_EQ(Get(atlas, 2, 0), 0x80200000u);
  EXPECT_EQ(mip_sample(&mip, 0, 0, kMipOne, 1), 0x80200000u);
}

TEST_F(MipTest, GridsThatCannotBeBuilt) {
  PicturePtr plane(NewPlane(400, 10));
  const SampleLayer source = Layer(plane, 400, 10);
  Mip mip;
  // More cells than pixels.
  EXPECT_FALSE(mip_build(&mip, &source, false, 401, 1));
  EXPECT_EQ(mip.level_count, 0);
  EXPECT_EQ(mip_sample(&mip, 0, 0, 0, 0), 0u);
  EXPECT_FALSE(mip_build(&mip, &source, false, 0, 1));

  // 800 cells of 400 x 100: level 1 of all cells side by side would be
  // 201 x 800 pixels wide, more than a picture can be. Only level 0 is left.
  PicturePtr wide(NewPlane(16000, 2000));
  PutPixel(wide, 0, 0, 0x00ABCDEF);
  const SampleLayer big = Layer(wide, 16000, 2000);
  EXPECT_FALSE(mip_build(&mip, &big, true, 40, 20));
  EXPECT_EQ(mip.level_count, 1);
  EXPECT_EQ(mip.atlas_picture, nullptr);
  EXPECT_TRUE(mip_update_all(&mip, nullptr));
  EXPECT_EQ(mip_sample(&mip, 0, 0, 3 * kMipOne, 0), 0x00ABCDEFu);
}

}  // namespace
