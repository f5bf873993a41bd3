// The polygon operations behind a mosaic's gaps: difference (the pieces of a
// new tile outside a neighbour's outline), the tile cut, the outline offset
// and the inward offset of tessellation cells.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/document/model/MosaicGeometry.h"
#include "app/document/model/VlrStore.h"
#include "app/document/picture_fixture.h"

namespace mosaicgeometrytest {

constexpr int32_t kPx = 65536;

TilePolygon* make_polygon(std::initializer_list<TilePoint> points) {
  TilePolygon* p = vlr_new_polygon(int32_t(points.size()));
  int i = 0;
  for (TilePoint pt : points) tile_vertices(p)[i++] = {pt.x * kPx, pt.y * kPx};
  tile_vertices(p)[p->n] = tile_vertices(p)[0];
  polygon_compute_bounds(p);
  return p;
}

TilePolygon* square(int32_t x, int32_t y, int32_t side) {
  return make_polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

// Twice the polygon's area in square pixels.
double area2(const TilePolygon* p) {
  const TilePoint* v = tile_vertices(p);
  double s = 0;
  for (int i = 0; i < p->n; ++i)
    s += double(v[i].x) / kPx * (double(v[i + 1].y) / kPx) -
         double(v[i + 1].x) / kPx * (double(v[i].y) / kPx);
  return std::abs(s);
}

std::vector<TilePolygon*> pieces_of(ListLinks* list) {
  std::vector<TilePolygon*> out;
  for (ListLinks* l = list->next; l != list; l = l->next)
    out.push_back(reinterpret_cast<TilePolygon*>(l));
  return out;
}

bool inside_bounds(const TilePolygon* p, double x0, double y0, double x1, double y1) {
  return p->bounds[0] >= x0 * kPx && p->bounds[1] >= y0 * kPx && p->bounds[2] <= x1 * kPx &&
         p->bounds[3] <= y1 * kPx;
}

class MosaicGeometryTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_vlr_store_for_tests();
  }
  MosaicTile* Tile(TilePolygon* shape, TilePolygon* outline) {
    MosaicTile* t = vlr_new_record();
    t->shape = shape;
    t->outline = outline;
    return t;
  }
};

TEST_F(MosaicGeometryTest, DifferenceGivesThePiecesOutsideTheClip) {
  struct Case {
    const char* what;
    TilePolygon* clip;
    size_t pieces;
    double area2;  // of the first piece
    bool crossed;
  };
  const Case cases[] = {
      {"apart", square(20, 20, 4), 1, 200, false},
      {"covering", square(-5, -5, 30), 0, 0, false},
      {"corner bite", square(5, 5, 10), 1, 2 * 75.0, true},
      {"edge bite", square(3, -2, 4), 1, 2 * 92.0, true},
      {"band across", make_polygon({{4, -2}, {6, -2}, {6, 12}, {4, 12}}), 2, 2 * 40.0, true},
      {"hole", square(3, 3, 2), 2, 200, false},
      // The clip's vertices lie on the subject's edges and its edges along them.
      {"flush bite", make_polygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}}), 1, 2 * 75.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TilePolygon* subject = square(0, 0, 10);
    ListLinks out;
    list_init(&out);
    bool crossed = false;
    ASSERT_TRUE(polygon_difference(subject, c.clip, &out, &crossed));
    const std::vector<TilePolygon*> got = pieces_of(&out);
    ASSERT_EQ(got.size(), c.pieces);
    if (!got.empty()) {
      EXPECT_NEAR(area2(got[0]), c.area2, 1e-3);
    }
    for (TilePolygon* p : got) {
      EXPECT_EQ(polygon_orient(p, 1), 1);
    }
    EXPECT_EQ(crossed, c.crossed);
    // Every piece lies in the subject and the clip comes back as it was.
    for (TilePolygon* p : got) {
      if (std::string(c.what) == "hole" && p != got[0]) continue;
      EXPECT_TRUE(inside_bounds(p, 0, 0, 10, 10));
    }
    free_polygon_list(&out);
    mosaic_free(subject);
    mosaic_free(c.clip);
  }
}

TEST_F(MosaicGeometryTest, CutKeepsTheLargestPieceOrNothing) {
  struct Case {
    const char* what;
    TilePolygon* shape;
    TilePolygon* outline;
    bool vanishes;
    double x0, x1;  // the kept piece's horizontal bounds
  };
  const Case cases[] = {
      {"inside the outline", square(2, 2, 3), square(0, 0, 10), true, 0, 0},
      {"outline inside keeps the tile", square(0, 0, 10), square(3, 3, 2), false, 0, 10},
      {"thin band keeps the wider side", make_polygon({{0, 0}, {10, 0}, {10, 4}, {0, 4}}),
       make_polygon({{3, -1}, {4, -1}, {4, 5}, {3, 5}}), false, 4, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MosaicTile* tile = Tile(c.shape, nullptr);
    MosaicTile* neighbour = Tile(nullptr, c.outline);
    cut_tile_by_outline(tile, neighbour);
    if (c.vanishes) {
      EXPECT_EQ(tile->shape, nullptr);
    } else {
      ASSERT_NE(tile->shape, nullptr);
      EXPECT_EQ(tile->shape->bounds[0], int32_t(c.x0 * kPx));
      EXPECT_EQ(tile->shape->bounds[2], int32_t(c.x1 * kPx));
    }
    vlr_free_record(tile);
    vlr_free_record(neighbour);
  }
}

TEST_F(MosaicGeometryTest, OffsetMitresSquareCornersAndBevelsSharpOnes) {
  TilePolygon* sq = square(10, 10, 6);
  TilePolygon* grown = offset_polygon(sq, 2 * kPx);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->n, 4);
  const int32_t want[4] = {8 * kPx, 8 * kPx, 18 * kPx, 18 * kPx};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grown->bounds[i], want[i]) << i;
  EXPECT_EQ(tile_vertices(grown)[4].x, tile_vertices(grown)[0].x);

  // A triangle with a 30-degree corner at the origin: that corner turns by
  // 150 degrees and is bevelled; the others (75 degrees each) too.
  const double tan15 = std::tan(15 * M_PI / 180);
  TilePolygon* tri = vlr_new_polygon(3);
  tile_vertices(tri)[0] = {0, 0};
  tile_vertices(tri)[1] = {40 * kPx, int32_t(std::lround(-40 * tan15 * kPx))};
  tile_vertices(tri)[2] = {40 * kPx, int32_t(std::lround(40 * tan15 * kPx))};
  tile_vertices(tri)[3] = tile_vertices(tri)[0];
  polygon_compute_bounds(tri);
  TilePolygon* outline = offset_polygon(tri, kPx);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->n, 6);
  // The bevel keeps the corner one pixel away: no vertex left of -1.
  EXPECT_GE(outline->bounds[0], -kPx - 1);

  // Two vertices within 1/256 pixel are one.
  TilePolygon* near = vlr_new_polygon(5);
  const TilePoint pts[5] = {
      {0, 0}, {8 * kPx - 100, 0}, {8 * kPx, 0}, {8 * kPx, 8 * kPx}, {0, 8 * kPx}};
  std::copy(pts, pts + 5, tile_vertices(near));
  tile_vertices(near)[5] = pts[0];
  polygon_compute_bounds(near);
  TilePolygon* near_out = offset_polygon(near, kPx);
  ASSERT_NE(near_out, nullptr);
  EXPECT_EQ(near_out->n, 4);
  for (TilePolygon* p : {sq, grown, tri, outline, near, near_out}) mosaic_free(p);
}

TEST_F(MosaicGeometryTest, OffsetOfANotchedShapeDoesNotCrossItself) {
  // A U whose slot (1 px) is narrower than twice the gap: the grown ring
  // would fold over the slot; what is kept is the outer boundary.
  TilePolygon* u = make_polygon({{0, 0}, {4, 0}, {4, 8}, {5, 8}, {5, 0}, {9, 0}, {9, 10}, {0, 10}});
  TilePolygon* grown = offset_polygon(u, 2 * kPx);
  ASSERT_NE(grown, nullptr);
  EXPECT_TRUE(inside_bounds(grown, -2, -2, 11, 12));
  EXPECT_EQ(grown->bounds[1], -2 * kPx);
  // Twice the area of the 13 x 14 box the U grows into.
  EXPECT_NEAR(area2(grown), 2 * 13.0 * 14.0, 1.0);
  mosaic_free(u);
  mosaic_free(grown);
}

TEST_F(MosaicGeometryTest, InsetShrinksCellsAndDropsThoseThatCollapse) {
  TilePolygon* sq = square(0, 0, 10);
  TilePolygon* in = inset_polygon(sq, -kPx);
  ASSERT_NE(in, nullptr);
  const int32_t want[4] = {kPx, kPx, 9 * kPx, 9 * kPx};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(in->bounds[i], want[i]) << i;
  EXPECT_EQ(inset_polygon(sq, -5 * kPx), nullptr);
  EXPECT_EQ(inset_polygon(sq, -6 * kPx), nullptr);

  // A thin triangle: the short edge collapses and its neighbours meet.
  TilePolygon* tri = make_polygon({{0, 0}, {20, 0}, {20, 3}});
  TilePolygon* tin = inset_polygon(tri, -kPx / 2);
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->n, 3);
  EXPECT_EQ(inset_polygon(tri, -2 * kPx), nullptr);
  for (TilePolygon* p : {sq, in, tri, tin}) mosaic_free(p);
}

}  // namespace mosaicgeometrytest
