#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/selection_fixture.h"
#include "rip/PicDB.h"
#include "rip/SoftenRect.h"
#include "rip/TilePictureRef.h"

using namespace seltest;

namespace {

constexpr uint32_t kColour = 0x00123456;

// A path through 16.16 points (closing point added), selected.
frisket* fixed_path(std::vector<LongPoint> points, uint16_t flags = kFrisketSelected) {
  frisket* f = frisket_init();
  f->points = points;
  f->points.push_back(points.front());
  f->point_count = int16_t(points.size());
  f->flags = flags;
  compute_frisket_bounds(f);
  return f;
}

int32_t fx(double pixels) {
  return int32_t(std::lround(pixels * kPx));
}

frisket* rect_path(double l, double t, double r, double b, uint16_t flags = kFrisketSelected) {
  return fixed_path({{fx(l), fx(t)}, {fx(r), fx(t)}, {fx(r), fx(b)}, {fx(l), fx(b)}}, flags);
}

frisket* oval_path(double cx, double cy, double rx, double ry, int n) {
  std::vector<LongPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    pts.push_back({fx(cx + rx * std::cos(a)), fx(cy + ry * std::sin(a))});
  }
  frisket* f = fixed_path(pts);
  f->shape_kind = 102;
  return f;
}

class FrisketRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_frisket_raster_for_tests();
    set_frisket_antialias_for_tests(1);
    fill(255);
  }
  void TearDown() override { reset_frisket_raster_for_tests(); }
  void fill(uint32_t mask) {
    d.doc->colour_plane.Create(d.doc, d.doc->width, d.doc->height, int32_t((mask << 24) | kColour),
                               kPixelARGB, 0, 0.0, 0.0);
  }
  TilePicture* plane() { return d.doc->colour_plane.GetPicture(); }
  uint32_t at(int x, int y) { return GetPicturePixel(plane(), int16_t(y), int16_t(x)) >> 24; }
  uint32_t colour(int x, int y) {
    return GetPicturePixel(plane(), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }
  QDRect draw(frisket* f) {
    append_frisket(&d.doc->friskets, f);
    return render_friskets_to_mask(d.doc, &d.doc->friskets);
  }
  SelectionDocument d;
};

void expect_rect(const QDRect& r, int top, int left, int bottom, int right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

}  // namespace

TEST_F(FrisketRaster, SquareAtWholePixelsCoversExactlyItsPixels) {
  const QDRect r = draw(square(10, 10, 10, kFrisketSelected));
  expect_rect(r, 10, 10, 20, 20);
  for (int y = 8; y < 22; ++y)
    for (int x = 8; x < 22; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
      EXPECT_EQ(at(x, y), inside ? 0u : 255u) << x << "," << y;
      EXPECT_EQ(colour(x, y), kColour);
    }
  // The current canvas's marquee follows the union.
  expect_rect(d.doc->marquee_rect, 10, 10, 20, 20);
  EXPECT_EQ(d.doc->marquee_shown, 1);
}

TEST_F(FrisketRaster, PartialCoverageWithAndWithoutAntiAliasing) {
  struct Case {
    int antialias;
    bool inverted;
    uint32_t start;
    uint32_t half_column;  // 8 of 16 samples
    uint32_t corner;       // 9 of 16 samples
    uint32_t inside;
  };
  const Case cases[] = {
      {1, false, 255, 127, 111, 0},
      {0, false, 255, 255, 0, 0},
      {1, true, 0, 128, 144, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.antialias * 10 + c.inverted);
    free_frisket_list(&d.doc->friskets);
    fill(c.start);
    set_frisket_antialias_for_tests(c.antialias);
    const uint16_t flags = kFrisketSelected | (c.inverted ? kFrisketInverted : 0);
    // Shifted by half a pixel: columns 10 and 20 hold half their samples.
    QDRect r = draw(rect_path(10.5, 10, 20.5, 20, flags));
    expect_rect(r, 10, 10, 20, 21);
    EXPECT_EQ(at(10, 15), c.half_column);
    EXPECT_EQ(at(20, 15), c.half_column);
    EXPECT_EQ(at(15, 15), c.inside);
    EXPECT_EQ(colour(10, 15), kColour);
    // A corner of 3 x 3 samples.
    free_frisket_list(&d.doc->friskets);
    fill(c.start);
    draw(rect_path(40.25, 40.25, 50, 50, flags));
    EXPECT_EQ(at(40, 40), c.corner);
  }
}

TEST_F(FrisketRaster, FillRulesForAStarAndHoles) {
  // A five-pointed star drawn in one stroke: its centre is covered twice.
  std::vector<LongPoint> star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + (i * 2 % 5) * 2 * M_PI / 5;
    star.push_back({fx(50 + 40 * std::cos(a)), fx(50 + 40 * std::sin(a))});
  }
  draw(fixed_path(star));
  EXPECT_EQ(at(50, 50), 255u);
  EXPECT_EQ(at(50, 15), 0u);  // a point of the star
  free_frisket_list(&d.doc->friskets);
  fill(255);
  draw(fixed_path(star, kFrisketSelected | kFrisketWinding));
  EXPECT_EQ(at(50, 50), 0u);

  // Holes: the same direction as the outline is filled under the non-zero
  // rule, the opposite direction is cut out under both rules.
  struct Case {
    uint16_t rule;
    bool reversed_hole;
    uint32_t hole;
  };
  const Case cases[] = {
      {0, false, 255}, {0, true, 255}, {kFrisketWinding, false, 0}, {kFrisketWinding, true, 255}};
  for (const Case& c : cases) {
    free_frisket_list(&d.doc->friskets);
    fill(255);
    frisket* outline = rect_path(10, 10, 90, 90, kFrisketSelected | c.rule);
    frisket* hole =
        c.reversed_hole
            ? fixed_path({{fx(30), fx(30)}, {fx(30), fx(70)}, {fx(70), fx(70)}, {fx(70), fx(30)}})
            : rect_path(30, 30, 70, 70);
    append_frisket(&outline->children, hole);
    draw(outline);
    EXPECT_EQ(at(50, 50), c.hole) << c.rule << c.reversed_hole;
    EXPECT_EQ(at(20, 20), 0u);
  }
}

TEST_F(FrisketRaster, OnlySelectedFlatFrisketsAreDrawnAndGroupsThroughTheirMembers) {
  append_frisket(&d.doc->friskets, square(0, 0, 5));  // not selected
  append_frisket(&d.doc->friskets, square(10, 0, 5, kFrisketSelected | kFrisketInMask));
  append_frisket(&d.doc->friskets, square(20, 0, 5, kFrisketSelected | kFrisketCurved));
  append_frisket(
      &d.doc->friskets,
      group({square(30, 0, 5, kFrisketSelected), square(40, 10, 5, kFrisketSelected)}, false));
  const QDRect r = render_friskets_to_mask(d.doc, &d.doc->friskets);
  expect_rect(r, 0, 30, 15, 45);
  EXPECT_EQ(at(2, 2), 255u);
  EXPECT_EQ(at(12, 2), 255u);
  EXPECT_EQ(at(22, 2), 255u);
  EXPECT_EQ(at(32, 2), 0u);
  EXPECT_EQ(at(42, 12), 0u);
}

TEST_F(FrisketRaster, EmptyListAndFrisketsOffThePictureWriteNothing) {
  expect_rect(render_friskets_to_mask(d.doc, &d.doc->friskets), 0, 0, 0, 0);
  // Below the picture, and horizontal everywhere.
  append_frisket(&d.doc->friskets, rect_path(10, 200, 20, 210));
  append_frisket(&d.doc->friskets, fixed_path({{fx(5), fx(5)}, {fx(50), fx(5)}}));
  expect_rect(render_friskets_to_mask(d.doc, &d.doc->friskets), 0, 0, 0, 0);
  for (int x = 0; x < 100; x += 7) EXPECT_EQ(at(x, 5), 255u);
}

TEST_F(FrisketRaster, PointsOutsideThePictureAreClamped) {
  // x = -50 draws as x = 0.
  QDRect r = draw(rect_path(-50, 10, 10, 20));
  expect_rect(r, 10, 0, 20, 10);
  EXPECT_EQ(at(0, 15), 0u);

  // 20,000 px draws at 16,383: on a picture 16,384 wide the last column stays.
  d.doc->width = 16384;
  d.doc->height = 8;
  free_frisket_list(&d.doc->friskets);
  fill(255);
  r = draw(rect_path(16000, 0, 20000, 4));
  expect_rect(r, 0, 16000, 4, 16383);
  EXPECT_EQ(at(16382, 1), 0u);
  EXPECT_EQ(at(16383, 1), 255u);
}

TEST_F(FrisketRaster, OpenOutlineDropsTheLastCrossing) {
  // Three sides of a square: rows crossing two edges are filled between
  // them; the outline's last edge is not joined back to the first point.
  frisket* f = frisket_init();
  f->points = {{fx(10), fx(10)}, {fx(20), fx(10)}, {fx(20), fx(20)}, {fx(10), fx(20)}};
  f->point_count = 3;
  f->flags = kFrisketSelected;
  compute_frisket_bounds(f);
  expect_rect(draw(f), 0, 0, 0, 0);
}

TEST_F(FrisketRaster, RectangleAndOvalShortcutMatchesTheGeneralPath) {
  std::mt19937 random(63);
  std::uniform_real_distribution<double> pos(-5.0, 105.0), size(0.1, 60.0);
  for (int i = 0; i < 120; ++i) {
    frisket* f;
    if (i % 2) {
      const double l = pos(random), t = pos(random);
      f = rect_path(l, t, l + size(random), t + size(random));
      f->shape_kind = 101;
    } else {
      f = oval_path(pos(random), pos(random), size(random) / 2, size(random) / 2, 8 + i % 64);
    }
    if (i % 3 == 0) f->flags |= kFrisketInverted;
    std::vector<uint32_t> results[2];
    QDRect rects[2];
    for (int pass = 0; pass < 2; ++pass) {
      fill(200);
      set_frisket_interior_shortcut_for_tests(pass == 0);
      rects[pass] = rasterise_frisket(d.doc, f, plane());
      results[pass].resize(100 * 100);
      ReadPictureRect(plane(), TileRect{0, 0, 100, 100}, results[pass].data());
    }
    free_frisket(f);
    ASSERT_EQ(results[0], results[1]) << i;
    ASSERT_EQ(std::memcmp(&rects[0], &rects[1], sizeof(QDRect)), 0) << i;
  }
}

TEST_F(FrisketRaster, FeatheredCanvasFrisketMergesThroughItsOwnPlane) {
  d.doc->depth_plane.Create(d.doc, 100, 100, 0x01020304, kPixelARGB, 0, 0.0, 0.0);
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "plain");
    // The coverage t the mask is merged with: the square drawn hard into a
    // plane of its own, then softened there.
    TilePictureRef own;
    own.Create(nullptr, 100, 100, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
    frisket* hard = square(10, 10, 10, kFrisketSelected);
    const QDRect reached = binomial_soften_rect(
        own.GetPicture(), 100, 100, rasterise_frisket(d.doc, hard, own.GetPicture()), 3 * kPx);
    free_frisket(hard);
    EXPECT_LT(reached.top, 10);  // the softening reaches beyond the square

    free_frisket_list(&d.doc->friskets);
    fill(200);
    frisket* f = square(10, 10, 10, kFrisketSelected | (inverted ? kFrisketInverted : 0));
    f->feather_radius = 3 * kPx;
    const QDRect r = draw(f);
    expect_rect(r, reached.top, reached.left, reached.bottom, reached.right);
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const uint32_t t = GetPicturePixel(own.GetPicture(), int16_t(y), int16_t(x)) >> 24;
        const bool merged = y >= r.top && y < r.bottom && x >= r.left && x < r.right && t != 255;
        // d - (255 - t) d / 255; inverted, t = 0 gives 255, else
        // d + (255 - t)(255 - d) / 255.
        uint32_t want = 200;
        if (merged && !inverted) want = t == 0 ? 0 : 200 - (255 - t) * 200 / 255;
        if (merged && inverted) want = t == 0 ? 255 : 200 + (255 - t) * 55 / 255;
        if (at(x, y) != want && wrong++ == 0)
          ADD_FAILURE() << x << "," << y << ": " << at(x, y) << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(at(9, 15), inverted ? 200u : 0u);  // a softened edge: partly selected
    EXPECT_LT(at(9, 15), inverted ? 255u : 200u);
    EXPECT_EQ(colour(9, 15), kColour);
    EXPECT_EQ(GetPicturePixel(d.doc->depth_plane.GetPicture(), 9, 9), 0x01020304u);
    EXPECT_EQ(f->flags & kFrisketInverted, inverted ? kFrisketInverted : 0);
  }
}

TEST_F(FrisketRaster, LayerSoftensTheUnionOnceWithTheLastRadius) {
  // The two squares, drawn with radii 2 and 4 into a layer, against the same
  // squares drawn hard and their union softened once by 4.
  auto render = [](layer& l, int32_t first_radius, int32_t last_radius) {
    l.width = 50;
    l.height = 50;
    l.colour_plane.Create(&l, 50, 50, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
    frisket* a = square(1, 1, 5, kFrisketSelected);
    a->feather_radius = first_radius;
    frisket* b = square(20, 20, 5, kFrisketSelected);
    b->feather_radius = last_radius;
    append_frisket(&l.friskets, a);
    append_frisket(&l.friskets, b);
    return render_friskets_to_mask(&l, &l.friskets);
  };
  layer hard;
  const QDRect united = render(hard, 0, 0);
  expect_rect(united, 1, 1, 25, 25);
  const QDRect want = binomial_soften_rect(hard.colour_plane.GetPicture(), 50, 50, united, 4 * kPx);
  layer l;
  const QDRect r = render(l, 2 * kPx, 4 * kPx);
  expect_rect(r, want.top, want.left, want.bottom, want.right);
  EXPECT_LT(r.top, 1);
  std::vector<uint32_t> got(50 * 50), expected(50 * 50);
  ReadPictureRect(l.colour_plane.GetPicture(), TileRect{0, 0, 50, 50}, got.data());
  ReadPictureRect(hard.colour_plane.GetPicture(), TileRect{0, 0, 50, 50}, expected.data());
  EXPECT_TRUE(got == expected);
  EXPECT_GT(GetPicturePixel(l.colour_plane.GetPicture(), 3, 3) >> 24, 0u);  // softened
  free_frisket_list(&hard.friskets);
  free_frisket_list(&l.friskets);
}

TEST_F(FrisketRaster, AFloaterRendersItsOwnFriskets) {
  append_frisket(&d.doc->friskets, square(10, 10, 10, kFrisketSelected));
  render_friskets_to_mask(static_cast<cruiser*>(d.doc));
  EXPECT_EQ(at(12, 12), 0u);
  fill(255);
  render_friskets_to_mask(static_cast<cruiser*>(nullptr));  // nothing to render
  EXPECT_EQ(at(12, 12), 255u);
  render_friskets_to_mask(d.doc, &d.doc->friskets);
  EXPECT_EQ(at(12, 12), 0u);
}

TEST_F(FrisketRaster, RestoreDropsEmptyGroupsSelectsAndRendersTheLayersFriskets) {
  layer l;
  l.width = 40;
  l.height = 40;
  l.frisket_editing = 1;
  l.colour_plane.Create(&l, 40, 40, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  append_frisket(&l.friskets, group({group({}, false)}, false));
  append_frisket(&l.friskets, square(5, 6, 10, kFrisketActive));
  restore_friskets_into_selection(static_cast<cruiser*>(&l));
  ASSERT_EQ(l.friskets.next->next, &l.friskets);  // the empty group is gone
  EXPECT_TRUE(frisket_of(l.friskets.next)->flags & kFrisketSelected);
  EXPECT_EQ(l.frisket_editing, 0);
  expect_rect(l.frisket_rect, 6, 5, 16, 15);
  EXPECT_EQ(GetPicturePixel(l.colour_plane.GetPicture(), 10, 10) >> 24, 0u);
  EXPECT_EQ(GetPicturePixel(l.colour_plane.GetPicture(), 20, 20) >> 24, 255u);
  free_frisket_list(&l.friskets);
}
