#include "rip/ScanConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/VXMemMgr.h"

namespace {

struct Pt {
  double x;
  double y;
};
using Contour = std::vector<Pt>;

// Every value handed out, and the runs they came in.
struct Canvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> cov;
  int32_t spans = 0;
  int32_t min_row = INT32_MAX;
  int32_t max_row = INT32_MIN;

  Canvas(int32_t w, int32_t h) : width(w), height(h), cov(size_t(w) * size_t(h), 0) {}
  int32_t at(int32_t x, int32_t y) const { return cov[size_t(y) * size_t(width) + size_t(x)]; }

  static void Take(void* ctx, int32_t row, int32_t x, int32_t count, const int32_t* values) {
    auto* c = static_cast<Canvas*>(ctx);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, c->height);
    ASSERT_GE(x, 0);
    ASSERT_GT(count, 0);
    ASSERT_LE(x + count, c->width);
    for (int32_t i = 0; i < count; ++i) {
      c->cov[size_t(row) * size_t(c->width) + size_t(x + i)] = values[i];
      ASSERT_GE(values[i], 0);
      ASSERT_LE(values[i], 0x10000);
    }
    ++c->spans;
    c->min_row = std::min(c->min_row, row);
    c->max_row = std::max(c->max_row, row);
  }
};

int32_t Fixed(double v) {
  return int32_t(std::lround(v * 65536.0));
}

Canvas Convert(CScanConverter* sc, const std::vector<Contour>& contours, uint8_t rule, int32_t w,
               int32_t h, bool* rendered = nullptr) {
  Canvas c(w, h);
  EXPECT_TRUE(sc->begin(rule, w, h));
  for (const Contour& k : contours)
    for (size_t i = 0; i < k.size(); ++i) {
      const Pt a = k[i], b = k[(i + 1) % k.size()];
      sc->add_edge(Fixed(a.x), Fixed(a.y), Fixed(b.x), Fixed(b.y));
    }
  const bool ok = sc->render(&c, &Canvas::Take);
  if (rendered != nullptr) *rendered = ok;
  return c;
}

// The reference: 512 scanlines per row, each cut exactly into the spans the
// rule fills, and the spans' lengths summed per column.
std::vector<double> Reference(const std::vector<Contour>& contours, uint8_t rule, int32_t w,
                              int32_t h) {
  constexpr int kLines = 512;
  std::vector<double> out(size_t(w) * size_t(h), 0.0);
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (int32_t row = 0; row < h; ++row)
    for (int s = 0; s < kLines; ++s) {
      const double y = row + (s + 0.5) / kLines;
      xs.clear();
      for (const Contour& k : contours)
        for (size_t i = 0; i < k.size(); ++i) {
          const Pt a = k[i], b = k[(i + 1) % k.size()];
          if ((a.y <= y) == (b.y <= y)) continue;
          xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
        }
      std::sort(xs.begin(), xs.end(),
                [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
      int wind = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].dir;
        const bool inside = rule == kScanFillEvenOdd ? (i % 2 == 0) : wind != 0;
        if (!inside) continue;
        const double x0 = std::max(0.0, xs[i].x), x1 = std::min(double(w), xs[i + 1].x);
        for (int32_t col = std::max(0, int32_t(std::floor(x0))); col < w && col < x1; ++col) {
          const double part = std::min(x1, col + 1.0) - std::max(x0, double(col));
          if (part > 0) out[size_t(row) * size_t(w) + size_t(col)] += part / kLines;
        }
      }
    }
  return out;
}

Contour Box(double l, double t, double r, double b, bool clockwise = true) {
  Contour k{{l, t}, {r, t}, {r, b}, {l, b}};
  if (!clockwise) std::reverse(k.begin(), k.end());
  return k;
}

Contour Ngon(double cx, double cy, double rx, double ry, int n, double turn) {
  Contour k;
  for (int i = 0; i < n; ++i) {
    const double a = turn + 2 * M_PI * i / n;
    k.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return k;
}

TEST(ScanConverter, SmallShapesGiveTheirExactAreas) {
  CScanConverter sc;
  struct Case {
    const char* name;
    Contour shape;
    int32_t x, y, want;
  } cases[] = {
      {"rectangle", Box(1, 1, 3, 2), 1, 1, 0x10000},
      {"rectangle", Box(1, 1, 3, 2), 2, 1, 0x10000},
      {"half columns", Box(1.5, 0, 2.5, 1), 1, 0, 0x8000},
      {"half columns", Box(1.5, 0, 2.5, 1), 2, 0, 0x8000},
      {"triangle", Contour{{0, 0}, {1, 0}, {1, 1}}, 0, 0, 0x8000},
      {"quarter", Box(0.5, 0.5, 1.5, 1.5), 0, 0, 0x4000},
  };
  for (const Case& c : cases) {
    const Canvas out = Convert(&sc, {c.shape}, kScanFillNonZero, 4, 3);
    EXPECT_NEAR(out.at(c.x, c.y), c.want, 2) << c.name;
  }
  // Nothing but the rectangle's two pixels is non-zero.
  const Canvas rect = Convert(&sc, {Box(1, 1, 3, 2)}, kScanFillNonZero, 4, 3);
  int32_t lit = 0;
  for (int32_t v : rect.cov) lit += v != 0;
  EXPECT_EQ(lit, 2);
}

TEST(ScanConverter, NestedSquaresFollowTheFillRule) {
  CScanConverter sc;
  struct Case {
    uint8_t rule;
    bool inner_clockwise;
    int32_t inner;
  } cases[] = {
      {kScanFillEvenOdd, true, 0},
      {kScanFillEvenOdd, false, 0},
      {kScanFillNonZero, true, 0x10000},
      {kScanFillNonZero, false, 0},
  };
  for (const Case& c : cases) {
    const Canvas out =
        Convert(&sc, {Box(0, 0, 8, 8), Box(2, 2, 6, 6, c.inner_clockwise)}, c.rule, 8, 8);
    EXPECT_EQ(out.at(4, 4), c.inner) << int(c.rule) << c.inner_clockwise;
    EXPECT_EQ(out.at(1, 4), 0x10000);
  }
}

TEST(ScanConverter, EdgesOutsideTheRowsAreCutOrDropped) {
  CScanConverter sc;
  Canvas c(4, 4);
  ASSERT_TRUE(sc.begin(kScanFillNonZero, 4, 4));
  // A triangle from y -3 to 0.5: only row 0 is touched.
  EXPECT_TRUE(sc.add_edge(Fixed(1), Fixed(-3), Fixed(1), Fixed(0.5)));
  EXPECT_TRUE(sc.add_edge(Fixed(1), Fixed(0.5), Fixed(3), Fixed(0.5)));
  EXPECT_TRUE(sc.add_edge(Fixed(3), Fixed(0.5), Fixed(1), Fixed(-3)));
  EXPECT_FALSE(sc.add_edge(0, Fixed(-3), Fixed(2), Fixed(-1)));  // wholly above
  EXPECT_FALSE(sc.add_edge(0, Fixed(4), Fixed(2), Fixed(9)));    // at the last row's end
  EXPECT_TRUE(sc.render(&c, &Canvas::Take));
  EXPECT_EQ(c.min_row, 0);
  EXPECT_EQ(c.max_row, 0);
  EXPECT_GT(c.at(1, 0), 0);

  // One edge alone draws nothing, and leaves the converter clean for the next.
  ASSERT_TRUE(sc.begin(kScanFillNonZero, 4, 4));
  sc.add_edge(Fixed(1), Fixed(0), Fixed(2), Fixed(3));
  Canvas none(4, 4);
  EXPECT_FALSE(sc.render(&none, &Canvas::Take));
  EXPECT_EQ(none.spans, 0);
  const Canvas after = Convert(&sc, {Box(0, 2, 1, 3)}, kScanFillNonZero, 4, 4);
  EXPECT_EQ(after.spans, 1);
  EXPECT_EQ(after.at(0, 2), 0x10000);

  // Rendering consumes the polygon.
  Canvas again(4, 4);
  EXPECT_FALSE(sc.render(&again, &Canvas::Take));
  EXPECT_FALSE(sc.begin(kScanFillNonZero, kScanMaxExtent + 1, 4));
  EXPECT_FALSE(sc.begin(kScanFillNonZero, 4, -1));
}

TEST(ScanConverter, MatchesASupersampledReference) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> turn(0, 2 * M_PI);
  struct Case {
    const char* name;
    std::vector<Contour> shape;
  };
  const std::vector<Case> cases = {
      {"inner contour the same way",
       {Ngon(12, 10, 9, 7, 40, turn(rng)), Ngon(12.3, 10.2, 4, 3, 24, 0)}},
      {"inner contour reversed",
       {Ngon(12, 10, 9, 7, 40, turn(rng)),
        [] {
          Contour k = Ngon(12.3, 10.2, 4, 3, 24, 1);
          std::reverse(k.begin(), k.end());
          return k;
        }()}},
      {"beyond every side", {Ngon(10, 9, 16, 14, 7, turn(rng))}},
      {"thin sliver", {Contour{{0.2, 0.1}, {23.7, 19.4}, {23.9, 19.3}}}},
      {"degenerate edges",
       {Contour{{3.3, 2.2},
                {3.3, 2.2},
                {18.6, 2.2},
                {18.6, 2.2},
                {19.1, 15.8},
                {4.2, 15.8},
                {4.2, 15.8}}}},
      {"far outside", {Contour{{-1e4, -5e3}, {3e4, 7.5}, {-2e4, 2e4}}}},
      {"at the ends of 16.16", {Contour{{-32767, -32767}, {32767, 32767}, {-32767, 32767}}}},
  };
  CScanConverter sc;
  for (const Case& c : cases)
    for (uint8_t rule : {kScanFillNonZero, kScanFillEvenOdd}) {
      const Canvas got = Convert(&sc, c.shape, rule, 24, 20);
      const std::vector<double> want = Reference(c.shape, rule, 24, 20);
      double worst = 0;
      for (size_t i = 0; i < want.size(); ++i)
        worst = std::max(worst, std::fabs(got.cov[i] / 65536.0 - want[i]));
      EXPECT_LT(worst, 0.004) << c.name << " rule " << int(rule);
    }
}

TEST(ScanConverter, SelfCrossingStarsStayCloseOnAverage) {
  Contour star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + 4 * M_PI * i / 5;
    star.push_back({12 + 10 * std::cos(a), 11 + 10 * std::sin(a)});
  }
  CScanConverter sc;
  for (uint8_t rule : {kScanFillNonZero, kScanFillEvenOdd}) {
    const Canvas got = Convert(&sc, {star}, rule, 24, 22);
    const std::vector<double> want = Reference({star}, rule, 24, 22);
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i) sum += std::fabs(got.cov[i] / 65536.0 - want[i]);
    EXPECT_LT(sum / double(want.size()), 0.01) << int(rule);
    // The centre has winding 2.
    EXPECT_EQ(got.at(12, 11), rule == kScanFillNonZero ? 0x10000 : 0);
  }
}

uint8_t RefuseAll(void*, uint32_t, uintptr_t) {
  return 2;
}

TEST(ScanConverter, ASecondPolygonOfTheSameSizeNeedsNoMemory) {
  CScanConverter sc;
  const std::vector<Contour> shape = {Ngon(400, 300, 390, 290, 2000, 0.3)};
  const Canvas first = Convert(&sc, shape, kScanFillNonZero, 800, 600);
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&RefuseAll, 0);
  bool rendered = false;
  const Canvas second = Convert(&sc, shape, kScanFillNonZero, 800, 600, &rendered);
  VXMemMgr::reset_for_tests();
  EXPECT_TRUE(rendered);
  EXPECT_EQ(second.cov, first.cov);
}

TEST(ScanConverter, ARowTooBusyForItsListIsSweptWhole) {
  // A flat edge touches every column of one row.
  const std::vector<Contour> flat = {Contour{{0.3, 0.2}, {2999.7, 1.7}, {0.3, 1.7}}};
  CScanConverter plain;
  const Canvas want = Convert(&plain, flat, kScanFillNonZero, 3000, 4);
  CScanConverter sc;
  Convert(&sc, {Box(0, 0, 3000, 4)}, kScanFillNonZero, 3000, 4);  // room for all but the list
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&RefuseAll, 0);
  const Canvas got = Convert(&sc, flat, kScanFillNonZero, 3000, 4);
  VXMemMgr::reset_for_tests();
  EXPECT_EQ(got.cov, want.cov);
  EXPECT_EQ(want.at(1500, 1), 45875);  // 0.7 of the pixel, below the edge
  EXPECT_NEAR(want.at(1500, 0), 0.05 * 0x10000, 0x40);
}

TEST(ScanConverter, FloatEdgesAndTheSharedInstance) {
  CScanConverter* sc = shared_scan_converter();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(shared_scan_converter(), sc);
  Canvas c(3, 3);
  ASSERT_TRUE(scan_converter_begin(sc, kScanFillNonZero, 3, 3));
  const float pts[][2] = {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}};
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(scan_converter_add_edge_float(sc, pts[i][0], pts[i][1], pts[(i + 1) % 4][0],
                                              pts[(i + 1) % 4][1]));
  ASSERT_TRUE(scan_converter_render(sc, &c, &Canvas::Take));
  EXPECT_EQ(c.at(1, 1), 0x10000);
  EXPECT_EQ(c.at(0, 0), 0x4000);
  EXPECT_EQ(c.at(2, 1), 0x8000);
  release_shared_scan_converter();
}

}  // namespace
