// The colour well's own buffer operations: extending a smaller well to a
// larger pen, and the bleed toward the canvas.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrushEngine/Source/ColourWell.h"
#include "BrushEngine/Source/PenMaker.h"

namespace {

// A pen image header of rows x columns with the origin at its centre.
std::vector<uint8_t> Pen(int16_t n) {
  std::vector<uint8_t> bytes(sizeof(pen_image) + size_t(n) * n, 255);
  pen_image header{n, n, int16_t(n / 2), int16_t(n / 2)};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}
const pen_image* P(const std::vector<uint8_t>& b) {
  return reinterpret_cast<const pen_image*>(b.data());
}

TEST(ColourWell, LargerPenTakesItsBorderFromTheOldWellEdges) {
  const QDRect bounds{-3, -3, 4, 4};  // 7 x 7
  std::vector<EnginePixel> well(49, 0xABCDEF);
  // The old 3 x 3 well: rows -1..1, columns -1..1, each pixel unique.
  auto at = [&](int r, int c) -> EnginePixel& { return well[(r + 3) * 7 + (c + 3)]; };
  for (int r = -1; r <= 1; ++r)
    for (int c = -1; c <= 1; ++c) at(r, c) = EnginePixel(0x10 * (r + 2) + (c + 2));
  const auto pen = Pen(7);
  ASSERT_TRUE(extend_colour_well(P(pen), well.data(), bounds, QDRect{-1, -1, 2, 2}));
  EXPECT_EQ(at(0, -3), at(0, -1));  // left of the row: its first valid pixel
  EXPECT_EQ(at(0, 3), at(0, 1));    // right: its last
  EXPECT_EQ(at(-3, 0), at(-1, 0));  // above: the first row
  EXPECT_EQ(at(3, 3), at(1, 1));    // below-right corner: the last row's extended end
  EXPECT_EQ(at(-3, -3), at(-1, -1));
  for (EnginePixel p : well) EXPECT_NE(p, 0xABCDEFu);  // nothing from elsewhere

  // The same pen again: nothing to extend.
  EXPECT_FALSE(extend_colour_well(P(pen), well.data(), bounds, QDRect{-3, -3, 4, 4}));
  // No valid part at all: nothing to extend from.
  EXPECT_FALSE(extend_colour_well(P(pen), well.data(), bounds, QDRect{0, 0, 0, 0}));
}

TEST(ColourWell, BleedMixesTowardTheCanvasAndSetsTheValidRectangle) {
  const QDRect bounds{-1, -1, 2, 2};
  std::vector<EnginePixel> well(9, 0x000000), canvas(9, 0xFFFFFF);
  const auto pen = Pen(3);
  QDRect valid{0, 0, 0, 0};
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 0.0f);
  EXPECT_EQ(well[4], 0u);  // bleed 0 leaves the well
  EXPECT_EQ(valid.top, -1);
  EXPECT_EQ(valid.right, 2);
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 1.0f);
  EXPECT_EQ(well[4], 0xFFFFFFu);
  std::fill(well.begin(), well.end(), 0);
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 0.5f);
  EXPECT_NEAR(int(well[0] & 0xFF), 127, 1);
}

}  // namespace
