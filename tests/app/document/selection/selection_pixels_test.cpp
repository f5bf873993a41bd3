#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionPixels.h"
#include "app/document/tree_fixture.h"
#include "rip/PicDB.h"

namespace selection_pixels_test {

// A 8 x 6 canvas whose pixel (x, y) has colour x * 16 + y and a mask byte
// of its own.
class SelectionPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    c->width = 8;
    c->height = 6;
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
    fill();
  }
  void fill() {
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) put(x, y, uint32_t(x * 10 + y));
  }
  void put(int x, int y, uint32_t mask) {
    const uint32_t pixel = (mask << 24) | uint32_t(x * 16 + y);
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
  }
  uint32_t at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(SelectionPixelsTest, MaskMovesAndUncoveredPixelsAreUnselected) {
  struct Case {
    int dh, dv;
  };
  for (const Case k : {Case{-3, 0}, Case{2, 1}, Case{0, -2}, Case{1, 3}}) {
    SCOPED_TRACE(::testing::Message() << k.dh << "," << k.dv);
    fill();
    ASSERT_TRUE(offset_selection_mask(c, k.dh, k.dv));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        const int sx = x - k.dh, sy = y - k.dv;
        const bool inside = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
        const uint32_t mask = inside ? uint32_t(sx * 10 + sy) : 255u;
        ASSERT_EQ(at(x, y), (mask << 24) | uint32_t(x * 16 + y)) << x << "," << y;
      }
  }
}

TEST_F(SelectionPixelsTest, ErasingMakesSelectedLayerPixelsTransparent) {
  layer* l = doctest::add_layer(c, "l");
  l->width = 4;
  l->height = 1;
  l->origin_h = 2;
  l->origin_v = 1;
  ASSERT_TRUE(l->colour_plane.Create(l, 4, 1, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  // Layer pixels over canvas (2..5, 1), with these masks and transparencies.
  const uint32_t masks[4] = {0, 100, 255, 200};
  const uint32_t alphas[4] = {10, 20, 30, 90};
  const uint32_t erased[4] = {255, 155, 30, 90};
  for (int x = 0; x < 4; ++x) {
    put(2 + x, 1, masks[x]);
    const uint32_t pixel = (alphas[x] << 24) | 0x123456u;
    ASSERT_TRUE(PutPictureRow(l->colour_plane.GetPicture(), 0, int16_t(x), 1, &pixel));
  }
  // The area reaches past the layer on both sides.
  ASSERT_TRUE(erase_selection_from_layer(c, l, QDRect{0, 0, 6, 8}));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 0, int16_t(x)),
              (erased[x] << 24) | 0x123456u)
        << x;
}

}  // namespace selection_pixels_test
