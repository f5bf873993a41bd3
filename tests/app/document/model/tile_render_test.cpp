// The mosaic's renderer (coverage by 4 x 4 supersampling, the grout blend)
// and the document-level changes built on it: laying a tile among others,
// undo and redo of laid, erased and recoloured tiles, the guard tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/model/MosaicEdit.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/VlrStore.h"
#include "app/document/picture_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "rip/PicDB.h"

namespace tilerendertest {

constexpr int32_t kPx = 65536;

TilePolygon* rect_polygon(double x0, double y0, double x1, double y1) {
  TilePolygon* p = vlr_new_polygon(4);
  TilePoint* v = tile_vertices(p);
  v[0] = {int32_t(x0 * kPx), int32_t(y0 * kPx)};
  v[1] = {int32_t(x1 * kPx), int32_t(y0 * kPx)};
  v[2] = {int32_t(x1 * kPx), int32_t(y1 * kPx)};
  v[3] = {int32_t(x0 * kPx), int32_t(y1 * kPx)};
  v[4] = v[0];
  polygon_compute_bounds(p);
  return p;
}

class TileRenderTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_vlr_store_for_tests();
    reset_mosaic_for_tests();
    reset_mosaic_edit_for_tests();
    reset_tile_renderer_for_tests();
  }
  void TearDown() override {
    free_tile_renderer();
    PictureTest::TearDown();
  }
  canvas* Mosaic(int h, int w, uint32_t grout) {
    canvas* c = Doc(h, w, 0xFF000000u | grout);
    c->paper_colour = 0xFF000000u | grout;
    EXPECT_TRUE(alloc_tile_coverage(c));
    return c;
  }
  static uint32_t Coverage(canvas* c, int y, int x) {
    return GetPicturePixel(c->mosaic_coverage, int16_t(y), int16_t(x)) >> 24;
  }
  static uint32_t Colour(canvas* c, int y, int x) {
    return GetPicturePixel(colour_plane_of(c), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }
  MosaicTile* NewTile(TilePolygon* shape, uint32_t colour) {
    MosaicTile* t = vlr_new_record();
    t->shape = shape;
    t->colour = colour;
    t->style_id = 1;
    return t;
  }
};

TEST_F(TileRenderTest, CoverageOfWholeAndHalfPixelEdges) {
  canvas* c = Mosaic(16, 16, 0xFFFFFF);
  TilePolygon* whole = rect_polygon(2, 2, 6, 6);
  QDRect r;
  ASSERT_TRUE(render_tile_coverage(c, whole, &r));
  int full = 0, partial = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t top = Coverage(c, y, x);
      full += top == 0;
      partial += top != 0 && top != 255;
    }
  EXPECT_EQ(full, 16);
  EXPECT_EQ(partial, 0);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(r.right, 6);
  composite_coverage(c, 0x000000, r, QDRect{0, 0, 16, 16});
  EXPECT_EQ(Coverage(c, 3, 3), 255u) << "coverage is emptied after painting";

  // Left edge half a pixel in: counter 8, top byte 127, c = 128; white grout
  // and a black tile give 255 - 255 x 128 / 255 = 127 per channel.
  TilePolygon* half = rect_polygon(8.5, 2, 12, 6);
  ASSERT_TRUE(render_tile_coverage(c, half, &r));
  EXPECT_EQ(Coverage(c, 3, 8), 127u);
  EXPECT_EQ(Coverage(c, 3, 9), 0u);
  // A second, overlapping shape without a reset combines multiplicatively.
  TilePolygon* again = rect_polygon(8.5, 2, 12, 6);
  ASSERT_TRUE(render_tile_coverage(c, again, &r));
  EXPECT_EQ(Coverage(c, 3, 8), (127u * 127 + 127) / 255);
  composite_coverage(c, 0x000000, r, QDRect{0, 0, 16, 16});
  const uint32_t k = 255 - (127u * 127 + 127) / 255;
  const uint32_t v = 255 - 255 * k / 255;
  EXPECT_EQ(Colour(c, 3, 8), v << 16 | v << 8 | v);

  TilePolygon* outside = rect_polygon(40, 40, 44, 44);
  EXPECT_FALSE(render_tile_coverage(c, outside, &r));
  for (TilePolygon* p : {whole, half, again, outside}) mosaic_free(p);
}

TEST_F(TileRenderTest, HalfPixelTileBlendsWithGroutAndKeepsTheSelectionByte) {
  canvas* c = Mosaic(8, 8, 0xFFFFFF);
  uint32_t marked = 0x12FFFFFFu;
  ASSERT_TRUE(WritePictureRow(colour_plane_of(c), 3, 2, 1, &marked));
  TilePolygon* half = rect_polygon(2.5, 2, 6, 6);
  QDRect r;
  ASSERT_TRUE(render_tile_coverage(c, half, &r));
  composite_coverage(c, 0x000000, r, QDRect{0, 0, 8, 8});
  EXPECT_EQ(GetPicturePixel(colour_plane_of(c), 3, 2), 0x127F7F7Fu);
  EXPECT_EQ(Colour(c, 3, 3), 0u);
  mosaic_free(half);
}

TEST_F(TileRenderTest, ShapesWithManyEdgesRenderTheirArea) {
  // 600 edges: beyond any fixed pool of 100, as stored tiles may be.
  canvas* c = Mosaic(64, 64, 0xFFFFFF);
  const int n = 600;
  TilePolygon* disc = vlr_new_polygon(n);
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * (i % n) / n;
    tile_vertices(disc)[i] = {int32_t((32 + 20 * std::cos(a)) * kPx),
                              int32_t((32 + 20 * std::sin(a)) * kPx)};
  }
  polygon_compute_bounds(disc);
  QDRect r;
  ASSERT_TRUE(render_tile_coverage(c, disc, &r));
  double covered = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) covered += (255 - Coverage(c, y, x)) / 255.0;
  EXPECT_NEAR(covered, M_PI * 400, 6.0);
  EXPECT_EQ(tile_render_message_count(), 0);
  mosaic_free(disc);
}

TEST_F(TileRenderTest, LaidTilesAreCutByNeighboursAndUndoneAsOneStep) {
  canvas* c = Mosaic(40, 40, 0xFFFFFF);
  mosaic_settings().values[kStyleGrout] = 2 * kPx;
  QDRect painted;
  MosaicTile* first = NewTile(rect_polygon(4, 4, 14, 14), 0xFF0000);
  ASSERT_TRUE(add_laid_tile(c, first, &painted));
  EXPECT_EQ(first->outline->bounds[0], 2 * kPx);
  EXPECT_EQ(Colour(c, 8, 8), 0xFF0000u);
  // Overlapping the first tile's outline: cut back to x >= 16.
  MosaicTile* second = NewTile(rect_polygon(10, 4, 24, 14), 0x0000FF);
  ASSERT_TRUE(add_laid_tile(c, second, &painted));
  EXPECT_EQ(second->shape->bounds[0], 16 * kPx);
  EXPECT_EQ(Colour(c, 8, 15), 0xFFFFFFu) << "the gap stays grout";
  // Wholly inside an outline: not laid.
  EXPECT_FALSE(add_laid_tile(c, NewTile(rect_polygon(5, 5, 8, 8), 0x00FF00), &painted));
  EXPECT_EQ(count_tiles(c), 2);

  ASSERT_TRUE(record_laid_tiles(c, {first, second}));
  finish_undo_entry();
  undo_command(false);
  EXPECT_EQ(count_tiles(c), 0);
  EXPECT_EQ(Colour(c, 8, 8), 0xFFFFFFu);
  redo_command();
  EXPECT_EQ(count_tiles(c), 2);
  EXPECT_EQ(Colour(c, 8, 20), 0x0000FFu);

  // Erase the first and recolour the second; undo each.
  bool pushed = false;
  ASSERT_TRUE(erase_tile_into_undo(c, first, &pushed));
  rerender_tiles(c, tile_shape_rect(first), false);
  finish_undo_entry();
  EXPECT_EQ(Colour(c, 8, 8), 0xFFFFFFu);
  pushed = false;
  ASSERT_TRUE(recolour_tile_with_undo(c, second, 0x00FF00, &pushed));
  rerender_tiles(c, tile_shape_rect(second), false);
  finish_undo_entry();
  EXPECT_EQ(Colour(c, 8, 20), 0x00FF00u);
  undo_command(false);
  EXPECT_EQ(Colour(c, 8, 20), 0x0000FFu);
  undo_command(false);
  ASSERT_EQ(count_tiles(c), 2);
  EXPECT_EQ(tile_of(c->mosaic_lists[kMosaicTileRing].next), first) << "back in its place";
  EXPECT_EQ(Colour(c, 8, 8), 0xFF0000u);
}

TEST_F(TileRenderTest, GuardTilesKeepLaterTilesAGroutWidthInside) {
  canvas* c = Mosaic(30, 30, 0xFFFFFF);
  mosaic_settings().values[kStyleGrout] = 2 * kPx;
  ASSERT_TRUE(lay_edge_tiles(c));
  EXPECT_EQ(count_tiles(c), 4);
  EXPECT_FALSE(lay_edge_tiles(c)) << "only on a document without tiles";
  QDRect painted;
  MosaicTile* t = NewTile(rect_polygon(-3, 10, 8, 16), 0x000000);
  ASSERT_TRUE(add_laid_tile(c, t, &painted));
  EXPECT_EQ(t->shape->bounds[0], 2 * kPx);
  EXPECT_EQ(Colour(c, 12, 1), 0xFFFFFFu);
  remove_edge_tiles(c);
  EXPECT_EQ(count_tiles(c), 1);
  EXPECT_FALSE(is_guard_tile(t));
}

}  // namespace tilerendertest
