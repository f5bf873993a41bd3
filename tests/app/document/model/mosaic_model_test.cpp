// The mosaic records on a document: styles, polygons, scaling, and the
// 'MOSA' block written and read back, with the damaged forms a file can hold.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Mosaic.h"
#include "app/document/model/VlrStore.h"
#include "app/document/picture_fixture.h"

namespace mosaictest {

constexpr int32_t kPx = 65536;  // one pixel in 16.16

std::vector<uint8_t> mosa_be16(int32_t v) {
  return {uint8_t(uint32_t(v) >> 8), uint8_t(v)};
}
std::vector<uint8_t> mosa_be32(int32_t v) {
  const auto u = uint32_t(v);
  return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}
void mosa_add(std::vector<uint8_t>* out, const std::vector<uint8_t>& part) {
  out->insert(out->end(), part.begin(), part.end());
}

TilePolygon* tile_polygon(std::initializer_list<TilePoint> points) {
  TilePolygon* p = vlr_new_polygon(int32_t(points.size()));
  int i = 0;
  for (TilePoint pt : points) tile_vertices(p)[i++] = pt;
  tile_vertices(p)[p->n] = tile_vertices(p)[0];
  polygon_compute_bounds(p);
  return p;
}

TilePolygon* tile_square(int32_t x, int32_t y, int32_t side) {
  return tile_polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

class MosaicModelTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_mosaic_for_tests();
  }
  MosaicTile* Lay(canvas* c, uint32_t colour, int16_t style, TilePolygon* shape) {
    MosaicTile* t = vlr_new_record();
    t->colour = colour;
    t->style_id = style;
    t->shape = shape;
    t->outline = copy_tile_polygon(shape);
    append_tile(c, t);
    return t;
  }
  std::vector<MosaicTile*> Tiles(canvas* c) {
    std::vector<MosaicTile*> out;
    ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
    for (ListLinks* l = head->next; l != head; l = l->next) out.push_back(tile_of(l));
    return out;
  }
};

TEST_F(MosaicModelTest, EmptyDocumentWritesEightBytesAndReadsBackBare) {
  canvas* c = Doc(20, 20, 0xFFFFFFFF);
  std::vector<uint8_t> block;
  ASSERT_TRUE(write_mosaic_chunk(c, &block));
  EXPECT_EQ(block, (std::vector<uint8_t>{0xFF, 0xFE, 0, 0, 0, 0, 0, 0}));
  canvas* d = Doc(20, 20, 0xFFFFFFFF);
  Status warning;
  ASSERT_TRUE(read_mosaic_chunk(d, block.data(), block.size(), &warning).ok());
  EXPECT_TRUE(warning.ok());
  EXPECT_EQ(count_tiles(d), 0);
  EXPECT_EQ(d->mosaic_coverage, nullptr);
}

TEST_F(MosaicModelTest, SaveAndReadKeepOrderColoursStylesAndVertices) {
  canvas* c = Doc(64, 64, 0xFFFFFFFF);
  const int32_t a[kTileStyleValues] = {10 * kPx, 8 * kPx, kPx / 2, 2 * kPx, kPx / 4, 1, 2, 3};
  int32_t b[kTileStyleValues] = {10 * kPx, 8 * kPx, kPx / 2, 2 * kPx, kPx / 4, 1, 2, 3};
  b[kStyleGrout] = 3 * kPx;
  const int16_t sa = find_or_add_tile_style(c, a);
  const int16_t sb = find_or_add_tile_style(c, b);
  EXPECT_EQ(find_or_add_tile_style(c, a), sa);
  Lay(c, 0x00FF0000, sa, tile_square(kPx, kPx, 4 * kPx));
  Lay(c, 0x0000FF00, sb,
      tile_polygon({{10 * kPx, 10 * kPx}, {20 * kPx + 5, 10 * kPx}, {15 * kPx, 18 * kPx + 77}}));
  Lay(c, 0x000000FF, sa, tile_square(30 * kPx, 2 * kPx, 3 * kPx + 1));

  std::vector<uint8_t> block;
  ASSERT_TRUE(write_mosaic_chunk(c, &block));
  canvas* d = Doc(64, 64, 0xFFFFFFFF);
  Status warning;
  ASSERT_TRUE(read_mosaic_chunk(d, block.data(), block.size(), &warning).ok());
  EXPECT_TRUE(warning.ok());
  ASSERT_NE(d->mosaic_coverage, nullptr);
  const auto want = Tiles(c), got = Tiles(d);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]->colour, want[i]->colour);
    EXPECT_EQ(got[i]->style_id, want[i]->style_id);
    for (auto [g, w] :
         {std::pair{got[i]->shape, want[i]->shape}, std::pair{got[i]->outline, want[i]->outline}}) {
      ASSERT_EQ(g->n, w->n);
      for (int k = 0; k <= g->n; ++k) {  // the closing vertex too
        EXPECT_EQ(tile_vertices(g)[k].x, tile_vertices(w)[k].x);
        EXPECT_EQ(tile_vertices(g)[k].y, tile_vertices(w)[k].y);
      }
      EXPECT_EQ(std::vector<int32_t>(g->bounds, g->bounds + 4),
                std::vector<int32_t>(w->bounds, w->bounds + 4));
    }
  }
  ASSERT_NE(find_tile_style(d, sb), nullptr);
  EXPECT_EQ(find_tile_style(d, sb)->values[kStyleGrout], 3 * kPx);
}

// One tile of the older form: colour, the eight style values, k and m.
void old_mosa_tile(std::vector<uint8_t>* out, int16_t k, int16_t m) {
  mosa_add(out, mosa_be32(0x123456));
  for (int32_t v : {10 * kPx, 8 * kPx, kPx / 2, 2 * kPx, kPx / 4, 1, 2, 3})
    mosa_add(out, mosa_be32(v));
  mosa_add(out, mosa_be16(k));
  mosa_add(out, mosa_be16(m));
  for (int i = 0; i < k + m; ++i) {
    mosa_add(out, mosa_be32((i % 3) * kPx));
    mosa_add(out, mosa_be32((i % 2) * kPx));
  }
}

TEST_F(MosaicModelTest, OlderFormAndDamagedBlocks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    bool fails;
    int16_t warning;  // 0: none
    int32_t tiles;
  };
  std::vector<uint8_t> older = mosa_be16(-1);
  mosa_add(&older, mosa_be32(2));
  old_mosa_tile(&older, 3, 3);
  old_mosa_tile(&older, 3, 3);
  std::vector<uint8_t> empty_outline = mosa_be16(-1);
  mosa_add(&empty_outline, mosa_be32(3));
  old_mosa_tile(&empty_outline, 3, 3);
  old_mosa_tile(&empty_outline, 3, 0);
  old_mosa_tile(&empty_outline, 3, 3);
  std::vector<uint8_t> cut_short = older;
  cut_short.resize(cut_short.size() - 5);
  std::vector<uint8_t> huge = mosa_be16(-1);
  mosa_add(&huge, mosa_be32(1));
  old_mosa_tile(&huge, 3, 3);
  huge[huge.size() - 48 - 4] = 0x7F;  // k = 0x7F03
  std::vector<uint8_t> version = mosa_be16(-3);
  mosa_add(&version, mosa_be32(0));
  const std::vector<Case> cases = {
      {"older form", older, false, 0, 2},
      {"outline of no vertices", empty_outline, false, 558, 1},
      {"block cut short", cut_short, false, 558, 1},
      {"implausible count", huge, false, 558, 0},
      {"unknown version", version, true, 0, 0},
      {"no bytes", {}, true, 0, 0},
  };
  for (const Case& k : cases) {
    canvas* c = Doc(16, 16, 0xFFFFFFFF);
    Status warning;
    const Status read = read_mosaic_chunk(c, k.block.data(), k.block.size(), &warning);
    EXPECT_EQ(!read.ok(), k.fails) << k.what;
    if (k.fails) {
      EXPECT_EQ(read.message, 558) << k.what;
    }
    EXPECT_EQ(warning.message, k.warning) << k.what;
    EXPECT_EQ(count_tiles(c), k.tiles) << k.what;
    if (k.tiles > 0) {
      // Two tiles laid with one setting share style 1.
      EXPECT_EQ(list_count(&c->mosaic_lists[kMosaicStyleRing]), 1) << k.what;
      for (MosaicTile* t : Tiles(c)) EXPECT_EQ(t->style_id, 1) << k.what;
    }
  }
}

TEST_F(MosaicModelTest, NewStyleTakesOneMoreThanTheLargestId) {
  canvas* c = Doc(16, 16, 0xFFFFFFFF);
  for (int16_t id : {1, 2, 5}) {
    TileStyle* s = vlr_new_style_record();
    s->id = id;
    for (int32_t& v : s->values) v = id;
    list_insert_after(c->mosaic_lists[kMosaicStyleRing].previous, &s->links);
  }
  const int32_t fresh[kTileStyleValues] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(find_or_add_tile_style(c, fresh), 6);
  const int32_t two[kTileStyleValues] = {2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(find_or_add_tile_style(c, two), 2);
}

TEST_F(MosaicModelTest, ScalingDoublesWidthsAndXOnly) {
  canvas* c = Doc(16, 16, 0xFFFFFFFF);
  const int32_t values[kTileStyleValues] = {10 * kPx, 8 * kPx, kPx / 2, 2 * kPx, 7, 7, 7, 7};
  const int16_t id = find_or_add_tile_style(c, values);
  Lay(c, 0, id, tile_square(kPx, 2 * kPx, 3 * kPx));
  scale_mosaic(c, 100, 100, 100, 200);
  const int32_t* v = find_tile_style(c, id)->values;
  EXPECT_EQ(v[kStyleWidth], 20 * kPx);
  EXPECT_EQ(v[kStyleLength], 16 * kPx);
  EXPECT_EQ(v[kStyleGrout], 4 * kPx);
  EXPECT_EQ(v[kStylePressure], kPx / 2);
  const TilePolygon* s = Tiles(c)[0]->shape;
  EXPECT_EQ(std::vector<int32_t>(s->bounds, s->bounds + 4),
            (std::vector<int32_t>{2 * kPx, 2 * kPx, 8 * kPx, 5 * kPx}));
  EXPECT_EQ(tile_vertices(s)[4].x, 2 * kPx);
}

TEST_F(MosaicModelTest, PolygonQueries) {
  TilePolygon* sq = tile_square(0, 0, 4 * kPx);
  EXPECT_EQ(polygon_area2(sq), 32 * kPx);
  // Counter-clockwise in picture coordinates (y down) sums below zero.
  EXPECT_EQ(polygon_orient(sq, 1), 0);
  EXPECT_EQ(polygon_orient(sq, 1), 1);
  EXPECT_EQ(tile_vertices(sq)[0].x, tile_vertices(sq)[sq->n].x);
  struct Probe {
    TilePoint pt;
    bool inside;
  } probes[] = {{{2 * kPx, 2 * kPx}, true},
                {{5 * kPx, 2 * kPx}, false},
                {{2 * kPx, 0}, false},
                {{2 * kPx, 4 * kPx}, true},
                {{-1, 2 * kPx}, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(point_in_polygon(p.pt, sq), p.inside) << p.pt.x << "," << p.pt.y;
  mosaic_free(sq);

  canvas* c = Doc(16, 16, 0xFFFFFFFF);
  MosaicTile* t = Lay(c, 1, 1, tile_square(kPx, kPx, 2 * kPx));
  EXPECT_EQ(find_tile_at_point(c, {2 * kPx, 2 * kPx}), t);
  EXPECT_EQ(find_tile_at_point(c, {8 * kPx, 2 * kPx}), nullptr);
}

TEST_F(MosaicModelTest, LargePolygonsAreSizedInFull) {
  // 5000 vertices overflowed a 16-bit size; every vertex must be writable.
  TilePolygon* p = vlr_new_polygon(5000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->n, 5000);
  EXPECT_GE(vlr_block_header(p)->size,
            int32_t(sizeof(TilePolygon) + 5001 * sizeof(TilePoint)) + kVlrHeaderBytes);
  for (int i = 0; i <= 5000; ++i) tile_vertices(p)[i] = {i, i};
  mosaic_free(p);
  EXPECT_EQ(vlr_new_polygon(mosaic_polygon_limit() + 1), nullptr);
  EXPECT_EQ(vlr_new_polygon(-1), nullptr);
}

}  // namespace mosaictest
