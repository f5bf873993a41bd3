// Colour sets made from a document's pixels through the median cut.
#include "app/colour/ColorSetFromPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/menus/NamedEntryPoints.h"
#include "color_set_support.h"
#include "rip/PicDB.h"

namespace color_set_from_picture_test {

using namespace color_set_support;

class ColorSetFromPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_record_log(&records_);
    reset_color_set_for_tests();
  }
  std::vector<std::vector<uint8_t>> records_;
};

std::vector<uint32_t> SetColours() {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < color_set_count(); ++i) out.push_back(color_set_entry(i)->colour);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ColorSetFromPictureTest, ImageColoursBecomeTheSet) {
  // Left half black, right half white, one red pixel row: the cut gives
  // black, white and a red cell's centre.
  canvas* c = NewPicture(8, 8, "", 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  const std::vector<uint32_t> white(4, 0xFFFFFFFFu), red(8, 0xFFF80000u);
  for (int32_t y = 0; y < 7; ++y) WritePictureRow(colour_plane_of(c), y, 4, 4, white.data());
  WritePictureRow(colour_plane_of(c), 7, 0, 8, red.data());
  uint32_t colours[256];
  ASSERT_TRUE(CollectSourceColors(c, ColorSetSource::kImage, colours));
  std::vector<uint32_t> distinct(colours, colours + 256);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(distinct, (std::vector<uint32_t>{0x000000, 0xFC0404, 0xFFFFFF}));
  ASSERT_TRUE(NewColorSetFromSource(c, ColorSetSource::kImage));
  EXPECT_EQ(SetColours(), distinct);
  release_picture(c);
}

TEST_F(ColorSetFromPictureTest, NoDocumentGivesBlackAlone) {
  uint32_t colours[256];
  std::fill(std::begin(colours), std::end(colours), 7u);
  EXPECT_FALSE(CollectSourceColors(nullptr, ColorSetSource::kImage, colours));
  EXPECT_EQ(std::count(std::begin(colours), std::end(colours), 0u), 256);
  ASSERT_TRUE(NewColorSetFromSource(nullptr, ColorSetSource::kSelection));
  EXPECT_EQ(SetColours(), std::vector<uint32_t>{0});
}

}  // namespace color_set_from_picture_test
