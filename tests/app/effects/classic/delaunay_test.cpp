// The Delaunay subdivision: its predicates and constructions, insertion
// (duplicates, points on edges, co-circular points), the empty-circumcircle
// property over random sites, the repair of an insertion that fails half-way,
// and the cells the overlay and the tiles walk.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "app/document/model/VlrStore.h"
#include "app/effects/classic/Delaunay.h"

namespace delaunay_test {
namespace {

using namespace bw::effectsclassic;

struct DelaunaySubdivisionTest : ::testing::Test {
  VlrTable* table = vlr_create_table(60000, 300);
  DelaunaySubdivision* s = nullptr;
  void SetUp() override {
    ASSERT_NE(table, nullptr);
    // The enclosing triangle the tessellation uses for a 100 x 100 document.
    s = subdivision_new(table, {170, -20}, {-70, -20}, {50, 250});
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    delaunay_faults() = DelaunayFaults{};
    vlr_destroy_table(table);
  }
  bool insert(double x, double y) {
    DelaunayBox box;
    return subdivision_insert_site(s, {x, y}, &box);
  }
  // Every undirected edge, as sorted pairs of end points.
  std::set<std::tuple<double, double, double, double>> edges() const {
    std::set<std::tuple<double, double, double, double>> out;
    for (QuadEdgeRecord* r = s->records; r != nullptr; r = r->list_next) {
      DelaunayPoint a = Org(&r->e[0]), b = Dest(&r->e[0]);
      if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
      out.insert({a.x, a.y, b.x, b.y});
    }
    return out;
  }
  std::vector<std::vector<DelaunayPoint>> triangles() const {
    std::vector<std::vector<DelaunayPoint>> out;
    subdivision_tile_polygons(s, DelaunayMode::kTriangles,
                              [&](std::span<const DelaunayPoint> p, const DelaunayPoint&) {
                                out.emplace_back(p.begin(), p.end());
                                return true;
                              });
    return out;
  }
  std::vector<DelaunayPoint> all_points() const {
    std::vector<DelaunayPoint> out(s->corners, s->corners + 3);
    for (DelaunaySite* site = s->sites; site != nullptr; site = site->next) out.push_back(site->p);
    return out;
  }
  // No point lies strictly inside any triangle's circumcircle, and the
  // triangles are as many as Euler's formula gives for the sites inside.
  void expect_delaunay() const {
    const auto tris = triangles();
    const auto points = all_points();
    EXPECT_EQ(tris.size(), size_t(2 * s->site_count + 1));
    EXPECT_EQ(s->record_count, 3 * s->site_count + 3);
    for (const auto& t : tris) {
      ASSERT_TRUE(ccw(t[0], t[1], t[2]));
      for (const DelaunayPoint& p : points) {
        if (same_point(p, t[0]) || same_point(p, t[1]) || same_point(p, t[2])) continue;
        EXPECT_FALSE(in_circle(t[0], t[1], t[2], p)) << p.x << "," << p.y;
      }
    }
  }
};

TEST(DelaunayPredicates, TriangleValueCircumcentreAndCentroid) {
  EXPECT_EQ(triangle_value({0, 0}, {1, 0}, {0, 1}), -1.0);
  EXPECT_FALSE(ccw({0, 0}, {1, 0}, {0, 1}));
  EXPECT_TRUE(ccw({0, 0}, {0, 1}, {1, 0}));
  struct Case {
    DelaunayPoint a, b, c, centre;
  } cases[] = {
      {{0, 0}, {0, 2}, {2, 0}, {1, 1}},
      // Clockwise: mirrored across ab.
      {{0, 0}, {2, 0}, {0, 2}, {1, -1}},
      {{10, 10}, {10, 14}, {14, 10}, {12, 12}},
  };
  for (const Case& c : cases) {
    const DelaunayPoint m = circumcentre(c.a, c.b, c.c);
    EXPECT_NEAR(m.x, c.centre.x, 1e-9);
    EXPECT_NEAR(m.y, c.centre.y, 1e-9);
  }
  const DelaunayPoint g = triangle_centroid({0, 0}, {3, 0}, {0, 6});
  EXPECT_EQ(g.x, 1.0);
  EXPECT_EQ(g.y, 2.0);
  // Strictly inside only: a fourth point on the circle is not "in".
  EXPECT_FALSE(in_circle({0, 0}, {0, 2}, {2, 2}, {2, 0}));
  EXPECT_TRUE(in_circle({0, 0}, {0, 2}, {2, 2}, {1, 1}));
}

TEST_F(DelaunaySubdivisionTest, DuplicateInsertIsRefusedAndChangesNothing) {
  ASSERT_TRUE(insert(50, 50));
  const auto before = edges();
  EXPECT_FALSE(insert(50, 50));
  EXPECT_FALSE(insert(50 + 1e-7, 50));
  EXPECT_EQ(edges(), before);
  EXPECT_EQ(s->site_count, 1);
}

TEST_F(DelaunaySubdivisionTest, PointOnAnEdgeSplitsIt) {
  ASSERT_TRUE(insert(20, 50));
  ASSERT_TRUE(insert(80, 50));
  // The edge between the two sites is not Delaunay-forced here, so find one
  // that exists and put a site on its middle.
  QuadEdgeRecord* r = s->records;
  while (r != nullptr) {
    const DelaunayPoint a = Org(&r->e[0]), b = Dest(&r->e[0]);
    if ((a.x == 20 || a.x == 80) && (b.x == 20 || b.x == 80) && a.y == 50 && b.y == 50) break;
    r = r->list_next;
  }
  ASSERT_NE(r, nullptr) << "the two sites are joined";
  ASSERT_TRUE(insert(50, 50));
  const auto e = edges();
  EXPECT_EQ(e.count({20, 50, 80, 50}), 0u);
  EXPECT_EQ(e.count({20, 50, 50, 50}), 1u);
  EXPECT_EQ(e.count({50, 50, 80, 50}), 1u);
  int spokes = 0;
  for (const auto& [ax, ay, bx, by] : e)
    if ((ax == 50 && ay == 50) || (bx == 50 && by == 50)) ++spokes;
  EXPECT_GE(spokes, 4);  // the four corners, and any the swaps add
  expect_delaunay();
}

TEST_F(DelaunaySubdivisionTest, RandomAndCocircularSitesStayDelaunay) {
  // Co-circular points first (a square's corners), then a grid with ties,
  // then scattered points.
  for (auto [x, y] : {std::pair{30.0, 30.0}, {70.0, 30.0}, {70.0, 70.0}, {30.0, 70.0}})
    ASSERT_TRUE(insert(x, y));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) insert(10 + 20 * i, 10 + 20 * j);
  uint32_t seed = 12345;
  for (int i = 0; i < 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double x = (seed >> 8) % 10000 / 100.0;
    seed = seed * 1103515245u + 12345u;
    const double y = (seed >> 8) % 10000 / 100.0;
    insert(x, y);
  }
  EXPECT_GT(s->site_count, 300);
  expect_delaunay();
}

TEST_F(DelaunaySubdivisionTest, AnInsertionThatBreaksOffLeavesTheEarlierSites) {
  for (auto [x, y] : {std::pair{20.0, 20.0}, {80.0, 30.0}, {40.0, 70.0}, {60.0, 60.0}})
    ASSERT_TRUE(insert(x, y));
  const auto before = edges();
  delaunay_faults().fail_after_connections = 1;
  EXPECT_FALSE(insert(50, 40));
  delaunay_faults() = DelaunayFaults{};
  EXPECT_EQ(s->site_count, 4);
  EXPECT_EQ(edges(), before);
  expect_delaunay();
  // The walkers work on the repaired structure.
  EXPECT_TRUE(insert(50, 40));
  expect_delaunay();
}

TEST_F(DelaunaySubdivisionTest, OutsideTheEnclosingTriangleIsRefused) {
  EXPECT_FALSE(insert(-500, -500));
  EXPECT_EQ(s->site_count, 0);
  EXPECT_EQ(s->record_count, 3);
}

TEST_F(DelaunaySubdivisionTest, CellsSkipTheSitesOnTheOutside) {
  struct Case {
    DelaunayMode mode;
    int sites;
    size_t tiles;
  } cases[] = {
      {DelaunayMode::kTriangles, 0, 1},
      {DelaunayMode::kVoronoiCells, 0, 0},
      {DelaunayMode::kCentroidCells, 1, 1},
      {DelaunayMode::kVoronoiCells, 3, 3},
  };
  const DelaunayPoint sites[] = {{30, 30}, {70, 40}, {50, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    vlr_destroy_table(table);
    table = vlr_create_table(60000, 300);
    s = subdivision_new(table, {170, -20}, {-70, -20}, {50, 250});
    for (int i = 0; i < c.sites; ++i) ASSERT_TRUE(insert(sites[i].x, sites[i].y));
    size_t tiles = 0;
    subdivision_tile_polygons(s, c.mode,
                              [&](std::span<const DelaunayPoint> p, const DelaunayPoint& colour) {
                                ++tiles;
                                EXPECT_GE(p.size(), 3u);
                                for (const DelaunayPoint& corner : s->corners)
                                  EXPECT_FALSE(same_point(colour, corner));
                                return true;
                              });
    EXPECT_EQ(tiles, c.tiles);
  }
}

TEST_F(DelaunaySubdivisionTest, TriangleOverlayDrawsEveryEdgeOnce) {
  for (auto [x, y] : {std::pair{30.0, 30.0}, {70.0, 40.0}, {50.0, 80.0}}) ASSERT_TRUE(insert(x, y));
  int lines = 0;
  subdivision_overlay_lines(s, DelaunayMode::kTriangles,
                            [&](const DelaunayPoint&, const DelaunayPoint&) { ++lines; });
  EXPECT_EQ(lines, s->record_count);
}

}  // namespace
}  // namespace delaunay_test
