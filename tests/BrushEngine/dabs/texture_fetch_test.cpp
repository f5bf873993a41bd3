#include "BrushEngine/dabs/TextureFetch.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace {

using enginetest::FakeHost;

uint32_t Code(int row, int col) {
  return uint32_t(row) << 16 | uint32_t(col);
}

class TextureFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    reset_texture_fetch_for_tests();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    host_.globals.clone_source = &source_;
    host_.globals.clone_mode = &mode_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.Install();
  }
  void TearDown() override {
    for (picture* p : pictures_) release_picture(p);
    reset_texture_fetch_for_tests();
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  // A W x H layer whose pixel (row, col) holds Code(row, col).
  layer* Coded(int w, int h) {
    layer* l = new layer();
    l->width = int16_t(w);
    l->height = int16_t(h);
    l->colour_plane.Create(l, w, h, 0, kPixelARGB, 1, 0, 0);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[size_t(x)] = Code(y, x);
      WritePictureRow(l->colour_plane.GetPicture(), y, 0, w, row.data());
    }
    pictures_.push_back(l);
    return l;
  }
  FakeHost host_;
  PaintTarget* source_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  int16_t mode_ = 0;
  std::vector<picture*> pictures_;
};

TEST_F(TextureFetchTest, WrapModes) {
  layer* s = Coded(200, 100);
  source_ = s;
  s->wrap_on = 1;
  s->wrap_mode = 2;
  s->wrap_shift = 10;
  uint32_t out[3] = {};
  FetchTextureRow(100, 0, 1, out);
  EXPECT_EQ(out[0], Code(0, 190));
  FetchTextureRow(99, 0, 1, out);
  EXPECT_EQ(out[0], Code(99, 0));

  s->wrap_mode = 1;
  FetchTextureRow(5, -1, 2, out);
  EXPECT_EQ(out[0], Code(5, 199));
  EXPECT_EQ(out[1], Code(5, 0));

  std::vector<uint32_t> wide(600);
  FetchTextureRow(7, 0, 600, wide.data());
  for (int i = 0; i < 600; ++i) ASSERT_EQ(wide[size_t(i)], Code(7, i % 200)) << i;
  FetchTextureRow(7, 150, 600, wide.data());
  for (int i = 0; i < 600; ++i) ASSERT_EQ(wide[size_t(i)], Code(7, (150 + i) % 200)) << i;

  // Columns of tiles shifted vertically.
  s->wrap_mode = 3;
  FetchTextureRow(20, 195, 10, wide.data());
  EXPECT_EQ(wide[0], Code(20, 195));
  EXPECT_EQ(wide[5], Code(10, 0));  // next tile column starts 10 rows up
  FetchTextureRow(5, 200, 1, out);
  EXPECT_EQ(out[0], Code(95, 0));
}

TEST_F(TextureFetchTest, NonWrappingSourceFillsOutside) {
  layer* s = Coded(50, 40);
  source_ = s;
  uint32_t out[6];
  FetchTextureRow(-1, 0, 6, out);
  for (uint32_t v : out) EXPECT_EQ(v, 0xFFFFFFFFu);
  FetchTextureRow(3, -2, 6, out);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[2], Code(3, 0));
  FetchTextureRow(3, 47, 6, out);
  EXPECT_EQ(out[2], Code(3, 49));
  EXPECT_EQ(out[3], 0xFFFFFFFFu);
  source_ = nullptr;  // no source: nothing written
  out[0] = 7;
  FetchTextureRow(3, 0, 1, out);
  EXPECT_EQ(out[0], 7u);
}

TEST_F(TextureFetchTest, DepthPredicatesAndEdgeRepeatedDepth) {
  layer* l = Coded(100, 80);
  l->depth_plane.Create(l, 100, 80, 0, kPixelInt32, 1, 0, 0);
  std::vector<uint32_t> row(100);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) row[size_t(x)] = uint32_t(1000 + x);
    WritePictureRow(l->depth_plane.GetPicture(), y, 0, 100, row.data());
  }
  stroke_layer_ = l;
  host_.variant.plow = 0.0f;
  EXPECT_FALSE(stroke_uses_depth());
  host_.variant.plow = 0.5f;
  EXPECT_TRUE(stroke_uses_depth());

  host_.pen_bounds = {-4, -4, 5, 5};
  host_.pen_width = host_.pen_height = 9;
  host_.Install();
  alloc_engine_scratch();
  read_depth_under_dab((uint32_t(1) << 16) | 10);  // columns -3 .. 5: half outside
  const under_dab_buffers b = current_under_dab_buffers();
  ASSERT_NE(b.carried_depth, nullptr);
  EXPECT_TRUE(current_plow_state().first_dab);
  EXPECT_EQ(b.carried_depth[0] & 0xFFFF, 1000u);  // repeated first column
  EXPECT_EQ(b.carried_depth[3] & 0xFFFF, 1000u);
  EXPECT_EQ(b.carried_depth[4] & 0xFFFF, 1001u);
  EXPECT_EQ(b.carried_depth[8] & 0xFFFF, 1005u);
}

}  // namespace
