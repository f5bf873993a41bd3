#include "rip/PictureRowTopBytes.h"

#include <gtest/gtest.h>

#include <vector>

#include "rip/PicDB.h"

TEST(PictureRowTopBytes, WritesOnlyTheTopBytesOfTheSpan) {
  TilePicture* p = CreateTilePicture(300, 4, int32_t(0x00112233), kPixelARGB, 0.0, 0.0);
  ASSERT_NE(p, nullptr);
  // A span across the tile boundary at column 240.
  std::vector<uint32_t> mask(20);
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (uint32_t(0x80 + i) << 24) | 0x00ABCDEFu;
  EXPECT_TRUE(put_picture_row_top_bytes(p, 2, 230, int32_t(mask.size()), mask.data()));

  std::vector<uint32_t> row(300);
  ASSERT_TRUE(GetPictureRow(p, 2, 0, 300, row.data()));
  for (int x = 0; x < 300; ++x) {
    const bool in_span = x >= 230 && x < 250;
    const uint32_t top = in_span ? uint32_t(0x80 + (x - 230)) << 24 : 0;
    EXPECT_EQ(row[size_t(x)], top | 0x00112233u) << x;
  }
  ASSERT_TRUE(GetPictureRow(p, 1, 0, 300, row.data()));
  EXPECT_EQ(row[235], 0x00112233u);
  FreeTilePicture(p);
}
