#include "app/document/model/ImagePyramid.h"

#include <gtest/gtest.h>

#include "app/document/picture_fixture.h"

namespace {

using doctest::PictureTest;

class ImagePyramidTest : public PictureTest {
 protected:
  void TearDown() override {
    for (auto* p : pyramids_) release_image_pyramid(p);
    for (auto* l : layers_) release_layer(l);
    PictureTest::TearDown();
  }
  layer* Layer(int h, int w, uint32_t fill) {
    layer* l = new_layer(h, w, fill);
    layers_.push_back(l);
    return l;
  }
  ImagePyramid* Build(picture* p) {
    ImagePyramid* pyr = build_image_pyramid(p);
    if (pyr) pyramids_.push_back(pyr);
    return pyr;
  }
  std::vector<ImagePyramid*> pyramids_;
  std::vector<layer*> layers_;
};

TEST(PyramidAverage, RoundsPerLaneWithoutCarryingAcrossLanes) {
  struct Case {
    uint32_t a, b, c, d, want;
  } cases[] = {
      {0x01010101, 0x01010101, 0x01010101, 0x02020202, 0x01010101},
      {0x01010101, 0x01010101, 0x02020202, 0x02020202, 0x02020202},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {0x00FF0080, 0x00FF0080, 0x00FF0080, 0x00FF0080, 0x00FF0080},
      {0xFF000000, 0x00000000, 0xFF000000, 0x00000000, 0x80000000},
  };
  for (const Case& k : cases)
    EXPECT_EQ(average_four_pixels(k.a, k.b, k.c, k.d), k.want) << std::hex << k.a << " " << k.c;
}

TEST_F(ImagePyramidTest, LevelCountsFollowTheHalvingRule) {
  ImagePyramid* small = Build(Layer(120, 120, 0x112233));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->level_count, 1);
  ImagePyramid* thin = Build(Layer(1, 121, 0x112233));
  ASSERT_NE(thin, nullptr);
  ASSERT_EQ(thin->level_count, 2);
  EXPECT_EQ(thin->level_info[1].width, 61);
  EXPECT_EQ(thin->level_info[1].height, 1);
  ImagePyramid* big = Build(Layer(500, 300, 0));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->level_count, 4);  // 500 250 125 63
  EXPECT_EQ(big->level_info[3].height, 63);
  EXPECT_EQ(big->level_info[3].width, 38);
  EXPECT_EQ(big->resolution, 0x480000);
}

TEST_F(ImagePyramidTest, OddSidesRepeatTheLastRowAndColumn) {
  layer* l = Layer(3, 243, 0);
  TilePicture* tp = l->colour_plane.GetPicture();
  // Column 242 and row 2 are the unpaired ones.
  for (int y = 0; y < 3; ++y) {
    uint32_t v = 0x00000040;
    ASSERT_TRUE(WritePictureRow(tp, y, 242, 1, &v));
  }
  uint32_t row[243];
  for (auto& v : row) v = 0x00400000;
  ASSERT_TRUE(WritePictureRow(tp, 2, 0, 242, row));
  ImagePyramid* pyr = Build(l);
  ASSERT_NE(pyr, nullptr);
  ASSERT_EQ(pyr->level_count, 3);  // 243, 122, 61 across
  TilePicture* half = pyr->levels[1]->colour_plane.GetPicture();
  EXPECT_EQ(GetPicturePixel(half, 0, 121), 0x00000040u);
  EXPECT_EQ(GetPicturePixel(half, 1, 0), 0x00400000u);
  EXPECT_EQ(GetPicturePixel(half, 0, 0), 0u);
}

TEST_F(ImagePyramidTest, DroppedLevelIsRebuiltWithItsPixels) {
  ImagePyramid* pyr = Build(Layer(300, 300, 0x00336699));
  ASSERT_NE(pyr, nullptr);
  ASSERT_EQ(pyr->level_count, 3);
  release_layer(pyr->levels[2]);
  release_layer(pyr->levels[1]);
  pyr->levels[1] = pyr->levels[2] = nullptr;
  pyr->levels_dropped = 1;
  EXPECT_EQ(sample_pyramid(pyr, 10 << 16, 10 << 16, 2 << 16), 0x00336699u);
  ASSERT_NE(pyr->levels[2], nullptr);
  EXPECT_EQ(pyr->levels[2]->width, 75);
}

TEST_F(ImagePyramidTest, SamplingClampsTheLevelAndBlendsBetweenLevels) {
  layer* l = Layer(200, 200, 0x00000000);
  ImagePyramid* pyr = Build(l);
  ASSERT_NE(pyr, nullptr);
  ASSERT_EQ(pyr->level_count, 2);
  // Level 1 made lighter than level 0 by hand.
  fill_layer_rect(static_cast<layer*>(pyr->levels[1]), QDRect{0, 0, 100, 100}, 0x00F0F0F0, true,
                  false);
  EXPECT_EQ(sample_pyramid(pyr, 5 << 16, 5 << 16, 0), 0u);
  // Above the last level: the last level, fraction dropped.
  EXPECT_EQ(sample_pyramid(pyr, 5 << 16, 5 << 16, (7 << 16) | 0x8000), 0x00F0F0F0u);
  const uint32_t mid = sample_pyramid(pyr, 5 << 16, 5 << 16, 0x8000);
  EXPECT_EQ(mid & 0xFF, 0x78u);  // (0xF0 * 16 / 2 * 255 + 0x800) >> 12
  EXPECT_EQ((mid >> 8) & 0xFF, mid & 0xFF);
}

TEST_F(ImagePyramidTest, SharedSourceLivesAsLongAsThePyramid) {
  layer* l = new_layer(50, 50, 0x10203040);
  ImagePyramid* pyr = build_image_pyramid(l);
  ASSERT_NE(pyr, nullptr);
  release_layer(l);  // the creator lets go; the pyramid still holds it
  EXPECT_EQ(sample_pyramid(pyr, 3 << 16, 3 << 16, 0), 0x10203040u);
  release_image_pyramid(pyr);  // frees the source too (ASan reports a leak otherwise)
}

TEST_F(ImagePyramidTest, ResamplesIntoANewDocumentAtTheTargetResolution) {
  ImagePyramid* pyr = Build(Layer(200, 100, 0x00102030));
  ASSERT_NE(pyr, nullptr);
  canvas* doc = resample_pyramid_to_resolution(pyr, 36 << 16, 1, 0);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->height, 100);
  EXPECT_EQ(doc->width, 50);
  EXPECT_EQ(GetPicturePixel(doc->colour_plane.GetPicture(), 10, 10) & 0xFFFFFF, 0x102030u);
  release_picture(doc);
  EXPECT_EQ(resample_pyramid_to_resolution(pyr, 0, 1, 0), nullptr);
}

}  // namespace
