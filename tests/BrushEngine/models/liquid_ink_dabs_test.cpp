#include "BrushEngine/models/LiquidInkDabs.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/paint_layer_fixture.h"

namespace {

class LiquidInkTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    layer_->depth_plane.Release();
    layer_->depth_plane.Create(layer_, 500, 300, int32_t(std::bit_cast<uint32_t>(-0.5f)),
                               kPixelFloat, 1, 0, 0);
    host_.variant.liquid_ink_type = 2;
    host_.variant.volume = 1.0f;
    host_.variant.smoothness = 0.0f;
  }
  float Ink(int16_t x, int16_t y) { return std::bit_cast<float>(GetPicturePixel(Depth(), y, x)); }
  // Every word of the ink (depth) plane, then of the wet plane.
  std::vector<uint32_t> InkAndWetPlanes() {
    std::vector<uint32_t> out(size_t(2) * 500 * 300);
    uint32_t* at = out.data();
    for (TilePicture* plane : {Depth(), layer_->wet_plane.GetPicture()})
      for (int16_t y = 0; y < 300; ++y, at += 500) GetPictureRow(plane, y, 0, 500, at);
    return out;
  }
  // The ink and wet planes as a new layer's, nothing painted on them.
  void FreshInkPlanes() {
    layer_->depth_plane.Release();
    layer_->depth_plane.Create(layer_, 500, 300, int32_t(std::bit_cast<uint32_t>(-0.5f)),
                               kPixelFloat, 1, 0, 0);
    layer_->wet_plane.Release();
    layer_->wet_plane.Create(layer_, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  }
  // Points 1 .. `points` of `bristles` bristles from place(0, i): at each,
  // bristle i steps to place(point, i) in colour(point, i), its dabs kept
  // in a batch the team paints behind the next (`kept`) or each painted as
  // it comes; after(point) follows each point.
  template <class Place, class Colour, class After>
  void PaintInkPoints(int bristles, int points, const Place& place, const Colour& colour, bool kept,
                      const After& after) {
    std::vector<liquid_ink_bristle_state> states(static_cast<size_t>(bristles));
    for (int i = 0; i < bristles; ++i) {
      states[size_t(i)].x = float(place(0, i).first);
      states[size_t(i)].y = float(place(0, i).second);
      states[size_t(i)].random_state = 1000 + i;
    }
    for (int point = 1; point <= points; ++point) {
      auto step = [&](int i) {
        liquid_ink_bristle bristle;
        bristle.amount = 0.3f;
        const auto [x, y] = place(point, i);
        const int32_t to[8] = {x << 16, y << 16, 0, 1 << 16, 0, 0, 0, 0};
        QDRect r;
        step_liquid_ink_segment(layer_, &states[size_t(i)], to, nullptr, &bristle, 0.6f, 0.4f, 1.0f,
                                colour(point, i), &r);
        return r;
      };
      if (kept) {
        begin_liquid_ink_batch(layer_, true);
        step_liquid_ink_bristles(
            bristles,
            [](void* user, int32_t i) { return (*static_cast<decltype(step)*>(user))(i); }, &step);
        paint_liquid_ink_batch();
      } else {
        for (int i = 0; i < bristles; ++i) step(i);
      }
      after(point);
    }
  }
  // A bristle stroke of half-opaque ink whose dabs cross: the points' dabs
  // are kept and painted by the team.
  void UseCrossingBristleInk() {
    host_.variant.feature_size = 2.0f;
    host_.variant.bristle_fraction = 1.0f;
    host_.variant.advance = 0.5f;
    host_.variant.smoothness = 0.5f;
    host_.dab.opacity = 0x10000;
  }
  liquid_ink_dab Dab(float x, float y, float r, float strength, float softness = 0.0f) {
    liquid_ink_dab d;
    d.centre_x = x;
    d.centre_y = y;
    d.radius = r;
    d.softness = softness;
    d.strength = strength;
    setup_liquid_ink_dab(&d, layer_);
    return d;
  }
};

TEST_F(LiquidInkTest, HardDabsDepositTheFullAmountAndEraseBackToEmpty) {
  liquid_ink_dab d = Dab(50, 50, 5, 2.0f);
  deposit_ink(layer_, &d);
  EXPECT_FLOAT_EQ(Ink(50, 50), 1.5f);
  EXPECT_FLOAT_EQ(Ink(53, 53), 1.5f);  // distance 4.24 from the corner point
  EXPECT_FLOAT_EQ(Ink(54, 54), -0.5f);
  d.strength = 1.0f;
  erase_ink(layer_, &d);
  EXPECT_FLOAT_EQ(Ink(50, 50), -0.5f);
  EXPECT_FLOAT_EQ(Ink(53, 53), -0.5f);
}

TEST_F(LiquidInkTest, ASoftDabFadesToNothingAtItsOuterRadius) {
  liquid_ink_dab d = Dab(100, 100, 6, 1.0f, 0.5f);
  deposit_ink(layer_, &d);
  EXPECT_FLOAT_EQ(Ink(100, 100), 0.5f);
  const float ring = Ink(106, 100);  // between inner (3) and outer (9)
  EXPECT_GT(ring, -0.5f);
  EXPECT_LT(ring, 0.5f);
  EXPECT_FLOAT_EQ(Ink(110, 100), -0.5f);
}

TEST_F(LiquidInkTest, SofteningBlursAStepAndColourDepositsInTheWetPlane) {
  liquid_ink_dab left = Dab(40, 50, 12, 1.0f);
  left.centre_x = 40;
  for (float x : {30.0f, 36.0f}) {
    liquid_ink_dab d = Dab(x, 50, 6, 1.0f);
    deposit_ink(layer_, &d);
  }
  const float inside = Ink(33, 50), edge = Ink(43, 50);
  soften_ink(layer_, &left, 20.0f);
  EXPECT_LT(Ink(33, 50), inside + 1e-6f);
  EXPECT_GT(Ink(43, 50), edge);
  liquid_ink_dab c = Dab(80, 80, 4, 1.0f);
  deposit_ink_color(layer_, &c, 0x00FF0000, 1.0f);
  EXPECT_EQ(GetPicturePixel(layer_->wet_plane.GetPicture(), 80, 80) & 0x00FFFFFFu, 0x00FF0000u);
}

TEST_F(LiquidInkTest, ADabOutsideTheLayerPaintsNothing) {
  const QDRect r = paint_liquid_ink_dab(layer_, -40.0f, -40.0f, 5.0f, 0, 1.0f);
  EXPECT_EQ(r.top, kEmptyInkRect.top);
  EXPECT_EQ(r.right, kEmptyInkRect.right);
  const QDRect in = paint_liquid_ink_dab(layer_, 20.0f, 20.0f, 5.0f, 0, 1.0f);
  EXPECT_EQ(in.top, 15);
  EXPECT_EQ(in.left, 15);
  EXPECT_EQ(in.bottom, 25);
  EXPECT_FLOAT_EQ(Ink(20, 20), 0.5f);
}

TEST(LiquidInkBlur, SmallLevelsLeaveTheImageAndLargeOnesNeverOvershoot) {
  std::vector<float> data(64), spare(64);
  for (int i = 0; i < 64; ++i) data[size_t(i)] = (i % 8) < 4 ? 0.0f : 1.0f;
  const std::vector<float> original = data;
  blur_image image;
  image.width = 8;
  image.height = 8;
  image.data = data.data();
  image.spare = spare.data();
  blur_float_image(&image, 1.5f);
  EXPECT_EQ(data, original);
  // Far more than an 8 x 8 image allows: every value stays between the
  // input's extremes and the edge values move toward each other.
  blur_float_image(&image, 1000.0f);
  for (float v : data) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  EXPECT_GT(data[0], 0.0f);
  EXPECT_LT(data[7], 1.0f);

  std::vector<uint32_t> px(64), pspare(64);
  for (int i = 0; i < 64; ++i) px[size_t(i)] = (i % 8) < 4 ? 0x00000000u : 0xFFFFFFFFu;
  blur_image pi;
  pi.width = 8;
  pi.height = 8;
  pi.data = px.data();
  pi.spare = pspare.data();
  blur_pixel_image(&pi, 1000.0f);
  EXPECT_GT(px[0] & 0xFF, 0u);
  EXPECT_LT(px[7] & 0xFF, 255u);
}

TEST_F(LiquidInkTest, SegmentsStepDabsAndStopAtTheLimit) {
  host_.variant.feature_size = 1.0f;
  host_.variant.bristle_fraction = 1.0f;
  host_.variant.advance = 0.5f;  // a dab every half pixel
  liquid_ink_bristle bristle;
  liquid_ink_bristle_state st;
  st.x = 10;
  st.y = 10;
  st.random_state = 12345;
  const int32_t same[8] = {10 << 16, 10 << 16, 0, 1 << 16, 0, 0, 0, 0};
  QDRect out;
  step_liquid_ink_segment(layer_, &st, same, nullptr, &bristle, 1.0f, 1.0f, 1.0f, 0, &out);
  EXPECT_EQ(out.top, kEmptyInkRect.top);
  EXPECT_FLOAT_EQ(st.carry, 0.0f);

  const int32_t near[8] = {20 << 16, 10 << 16, 0, 1 << 16, 0, 0, 0, 0};
  step_liquid_ink_segment(layer_, &st, near, nullptr, &bristle, 1.0f, 1.0f, 1.0f, 0, &out);
  EXPECT_GT(Ink(15, 10), 0.0f);
  EXPECT_LE(out.left, 11);
  EXPECT_GE(out.right, 20);
  EXPECT_FLOAT_EQ(st.x, 20.0f);

  // Far more than 10,001 dabs away: painting stops, the point is stored.
  host_.variant.advance = 0.0001f;
  step_liquid_ink_segment(layer_, &st, same, nullptr, &bristle, 1.0f, 1.0f, 1.0f, 0, &out);
  EXPECT_FLOAT_EQ(st.x, 10.0f);
  EXPECT_FLOAT_EQ(st.y, 10.0f);
  EXPECT_LT(st.carry, -8.0f);  // about 10 - 10,001 x 0.0001 pixels were left
}

// A bristle without a feature size paints its whole path in the finest dabs
// that reach a pixel, not in dabs of a hundredth of a pixel that stop at the
// dab limit a few pixels along it.
TEST_F(LiquidInkTest, WithoutAFeatureSizeTheWholePathIsPainted) {
  host_.variant.feature_size = 0.0f;
  host_.variant.bristle_fraction = 0.0f;  // the default fraction
  host_.variant.advance = 0.5f;
  liquid_ink_bristle bristle;
  bristle.scale = 0.1f;  // the smallest bristle
  liquid_ink_bristle_state st;
  st.x = 10;
  st.y = 10;
  st.random_state = 12345;
  const int32_t to[8] = {400 << 16, 10 << 16, 0, 1 << 16, 0, 0, 0, 0};
  QDRect out;
  step_liquid_ink_segment(layer_, &st, to, nullptr, &bristle, 1.0f, 1.0f, 0.0f, 0, &out);
  for (int16_t x : {11, 60, 200, 399}) EXPECT_GT(Ink(x, 10), -0.5f) << x;
  EXPECT_GE(out.right, 400);
  EXPECT_GT(st.carry, -1.0f);  // the walk reached the point
}

// The bristle's own opacity and feature size paint its path, not the dab
// state's opacity and the variant's feature size.
TEST_F(LiquidInkTest, SegmentsTakeTheBristlesOpacityAndFeatureSize) {
  host_.variant.feature_size = 40.0f;  // would give dabs of radius 40
  host_.variant.bristle_fraction = 1.0f;
  host_.variant.advance = 0.5f;
  host_.dab.opacity = 0x10000;
  host_.variant.liquid_ink_type = 1;  // ink and colour
  auto colour_at = [&](int16_t x, int16_t y) {
    return GetPicturePixel(layer_->wet_plane.GetPicture(), y, x) & 0xFFFFFFu;
  };
  const uint32_t bare = colour_at(30, 10);
  liquid_ink_bristle bristle;
  liquid_ink_bristle_state st;
  st.x = 10;
  st.y = 10;
  st.random_state = 12345;
  const int32_t to[8] = {50 << 16, 10 << 16, 0, 1 << 16, 0, 0, 0, 0};
  QDRect out;
  step_liquid_ink_segment(layer_, &st, to, nullptr, &bristle, 0.0f, 0.0f, 1.0f, 0x00FF0000, &out);
  EXPECT_GT(Ink(30, 10), -0.5f);
  EXPECT_EQ(colour_at(30, 10), bare);  // opacity 0 along the path lays no colour
  EXPECT_GE(out.top, 8);               // dabs of radius 1
  EXPECT_LE(out.bottom, 13);

  st.x = 10;
  st.carry = 0;
  // Fading in: little colour where the path starts, the full colour where
  // it ends.
  step_liquid_ink_segment(layer_, &st, to, nullptr, &bristle, 0.0f, 1.0f, 1.0f, 0x00FF0000, &out);
  EXPECT_LT(colour_at(10, 10) >> 16, 0x40u);
  EXPECT_EQ(colour_at(49, 10), 0xFF0000u);
}

// A point's kept dabs, its bristles stepped by the team in slices and the
// dabs painted by the team in row bands: crossing paths of half-opaque
// dabs, so a slice's dabs joined out of order, a band that applied them out
// of order, or a row painted twice or left out, shows in the ink or in its
// colour. Each type that keeps its dabs gives the picture of painting every
// dab as it comes, at every team size.
TEST_F(LiquidInkTest, KeptDabsPaintAsEachDabPaintedAsItComes) {
  UseCrossingBristleInk();
  constexpr int kBristles = 40;
  // Long paths make one dense batch; short ones far apart a sparse one;
  // long level paths a row apart a batch whose slices each keep the dabs
  // of a few rows (a band meets some of them, and only at its edges).
  enum class Paths { crossing, short_apart, level } paths = Paths::crossing;
  bool behind = false;
  auto paint = [&](bool kept) {
    FreshInkPlanes();
    auto step = [&](int i) {
      liquid_ink_bristle bristle;
      bristle.amount = 0.3f;
      liquid_ink_bristle_state st;
      const bool level = paths == Paths::level, short_paths = paths == Paths::short_apart;
      st.x = float(level ? 20 : 20 + 11 * i);
      st.y = float(level ? 20 + 6 * i : 10 + 6 * i);
      st.random_state = 1000 + i;
      const int32_t to_x = level ? 470 : short_paths ? 25 + 11 * i : 470 - 9 * i;
      const int32_t to_y = level ? 20 + 6 * i : short_paths ? 13 + 6 * i : 280 - 5 * i;
      const int32_t to[8] = {to_x << 16, to_y << 16, 0, 1 << 16, 0, 0, 0, 0};
      QDRect out;
      step_liquid_ink_segment(layer_, &st, to, nullptr, &bristle, 0.6f, 0.4f, 1.0f,
                              0x00102030u * uint32_t(i % 7 + 1), &out);
      return out;
    };
    if (!kept) {
      for (int i = 0; i < kBristles; ++i) step(i);
      return InkAndWetPlanes();
    }
    // Kept, the bristles are stepped as a bristle model steps them: by the
    // team in slices when there is one, its bands left painting behind or
    // not; whatever reads the layer next finishes them first.
    begin_liquid_ink_batch(layer_, behind);
    step_liquid_ink_bristles(
        kBristles, [](void* user, int32_t i) { return (*static_cast<decltype(step)*>(user))(i); },
        &step);
    paint_liquid_ink_batch();
    finish_painting_behind();
    return InkAndWetPlanes();
  };
  const int kept_threads = omp_get_max_threads();
  // A canvas under the layer whose colour plane's top bytes vary from pixel
  // to pixel: a selection mask weighs every pixel of every dab by it.
  layer* canvas = new layer();
  canvas->width = 500;
  canvas->height = 300;
  canvas->colour_plane.Create(canvas, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  for (int16_t y = 0; y < 300; ++y) {
    std::vector<uint32_t> row(500);
    for (int x = 0; x < 500; ++x)
      row[size_t(x)] = (uint32_t((x * 7 + y * 3) & 0xFF) << 24) | 0xFFFFFFu;
    WritePictureRow(canvas->colour_plane.GetPicture(), y, 0, 500, row.data());
  }
  PaintTarget* canvas_target = canvas;
  // (a wide soft ring reaches rows well beyond a dab's centre rows: a band
  // that left out a dab reaching its rows shows there; hard dabs of whole
  // radii on whole rows and columns reach a pixel's centre with their
  // ring's very edge, on the first row of their pixel rectangle)
  struct Case {
    int16_t type;
    Paths paths;
    float smoothness;
    bool masked = false;
  };
  for (const Case& c :
       {Case{1, Paths::crossing, 0.5f}, Case{3, Paths::crossing, 0.5f},
        Case{7, Paths::crossing, 0.5f}, Case{1, Paths::short_apart, 0.5f},
        Case{1, Paths::crossing, 3.0f}, Case{1, Paths::level, 0.5f}, Case{1, Paths::level, 0.0f},
        Case{3, Paths::level, 0.0f}, Case{1, Paths::crossing, 0.5f, true}}) {
    SCOPED_TRACE(c.type);
    SCOPED_TRACE(int(c.paths));
    SCOPED_TRACE(c.smoothness);
    SCOPED_TRACE(c.masked);
    const bool sparse = c.paths == Paths::short_apart;
    host_.variant.liquid_ink_type = c.type;
    host_.variant.smoothness = c.smoothness;
    host_.dab.mask_mode = c.masked ? kMaskSelection : kMaskNone;
    host_.globals.stroke_canvas = c.masked ? &canvas_target : nullptr;
    host_.Install();
    paths = c.paths;
    omp_set_num_threads(1);
    const std::vector<uint32_t> each = paint(false);
    for (const int threads : {1, 2, 3, 8})
      for (const bool left_behind : {false, true}) {
        SCOPED_TRACE(threads);
        SCOPED_TRACE(left_behind);
        omp_set_num_threads(threads);
        behind = left_behind;
        const int64_t teams = liquid_ink_batches_painted_by_teams();
        const int64_t steps = liquid_ink_steps_taken_by_teams();
        EXPECT_EQ(paint(true), each);
        EXPECT_EQ(liquid_ink_steps_taken_by_teams() > steps, threads > 1);
        // (the sparse batch is too small for a team)
        if (!sparse) {
          EXPECT_EQ(liquid_ink_batches_painted_by_teams() > teams, threads > 1);
        }
      }
  }
  host_.dab.mask_mode = kMaskNone;
  host_.globals.stroke_canvas = nullptr;
  host_.Install();
  release_picture(canvas);
  omp_set_num_threads(kept_threads);
}

// A stroke's points left to paint behind one another: the team paints a
// point's dabs while it steps the next point's bristles, so each point's
// dabs must meet every pixel after the last point's and before the next
// point's. Points whose bristles cross the last point's paths, read only
// at the end or between the points (as the display reads the layer),
// give at every team size the planes of painting every dab as it comes.
TEST_F(LiquidInkTest, PointsPaintedBehindOneAnotherPaintAsEachDabAsItComes) {
  UseCrossingBristleInk();
  host_.variant.liquid_ink_type = 1;
  constexpr int kBristles = 40, kPoints = 4;
  // Bristle i's place after point p (0 its start): across the layer and
  // back, each point's paths crossing the last's.
  auto place = [](int p, int i) {
    switch (p % 3) {
      case 0:
        return std::pair{20 + 11 * i, 10 + 6 * i};
      case 1:
        return std::pair{470 - 9 * i, 280 - 5 * i};
      default:
        return std::pair{30 + 10 * i, 270 - 6 * i};
    }
  };
  // The planes after each point when `read`, else after the last.
  auto paint = [&](bool kept, bool read) {
    FreshInkPlanes();
    std::vector<std::vector<uint32_t>> out;
    PaintInkPoints(
        kBristles, kPoints, place, [](int, int i) { return 0x00102030u * uint32_t(i % 7 + 1); },
        kept,
        [&](int point) {
          if (read || point == kPoints) {
            finish_painting_behind();
            out.push_back(InkAndWetPlanes());
          }
        });
    return out;
  };
  const int kept_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  omp_set_num_threads(1);
  const std::vector<std::vector<uint32_t>> each = paint(false, true);
  for (const int threads : {1, 2, 3, 8})
    for (const bool read : {false, true}) {
      SCOPED_TRACE(threads);
      SCOPED_TRACE(read ? "read after each point" : "read at the end");
      omp_set_num_threads(threads);
      const int64_t steps = liquid_ink_steps_taken_by_teams();
      const std::vector<std::vector<uint32_t>> kept = paint(true, read);
      EXPECT_EQ(liquid_ink_steps_taken_by_teams() - steps, threads > 1 ? kPoints : 0);
      if (read)
        EXPECT_TRUE(kept == each);
      else
        EXPECT_TRUE(kept.back() == each.back());
    }
  omp_set_num_threads(kept_threads);
  bristle_team::use_helpers_always_for_tests(false);
}

// Many points left to paint behind one another on the same rows: the team
// paints a point's bands while the bands of the point before may still be
// painting, each band once the last point's bands on its rows are done.
// The bristles go back and forth over the same pixels, each point a few
// rows off the last (so its bands are cut elsewhere), with wide soft rings
// that reach across several bands and a colour that changes from point to
// point: a band that painted before a neighbour band of the last point
// (or a list set taken back while bands still read it) shows in the ink or
// its colour.
TEST_F(LiquidInkTest, PointsOnTheSameRowsPaintedBehindOneAnotherPaintAsEachDabAsItComes) {
  UseCrossingBristleInk();
  host_.variant.liquid_ink_type = 1;
  host_.variant.smoothness = 3.0f;
  host_.Install();
  constexpr int kBristles = 40, kPoints = 24;
  auto place = [](int p, int i) {
    return std::pair{p % 2 == 0 ? 100 + 2 * i : 180 - i, 20 + 6 * i + 3 * (p % 3)};
  };
  auto paint = [&](bool kept) {
    FreshInkPlanes();
    PaintInkPoints(
        kBristles, kPoints, place,
        [](int point, int i) { return 0x00102030u * uint32_t((i + point) % 7 + 1); }, kept,
        [](int) {});
    finish_painting_behind();
    return InkAndWetPlanes();
  };
  const int kept_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  omp_set_num_threads(1);
  const std::vector<uint32_t> each = paint(false);
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    for (int round = 0; round < 3; ++round) {
      const int64_t teams = liquid_ink_batches_painted_by_teams();
      EXPECT_TRUE(paint(true) == each);
      EXPECT_EQ(liquid_ink_batches_painted_by_teams() - teams, threads > 1 ? kPoints : 0);
    }
  }
  omp_set_num_threads(kept_threads);
  bristle_team::use_helpers_always_for_tests(false);
}

// A point's undo copies, taken with its batch open, or ahead of it while
// the last point's bands still paint behind: their pixels are made before
// any dab of the batch is painted and after the last point is finished, by
// the team's slices when the team steps the bristles, so each copy holds
// its tile as it was before the point, every word of it, at every team
// size, and the point paints what it paints on one thread. When every
// point saves its own tiles, as the brush does, on planes nothing painted
// before, the copies hold the planes as they were before the stroke.
TEST_F(LiquidInkTest, UndoCopiesTakenWithABatchOpenHoldThePlanesAsTheyWere) {
  UseCrossingBristleInk();
  host_.variant.liquid_ink_type = 1;
  constexpr int kBristles = 40;
  // Each live plane's undo copy, filled with a value no live plane holds.
  static std::vector<std::pair<TilePicture*, TilePicture*>> copy_of;
  TilePictureRef copies[2];
  // Unless `fresh`, every tile of the live planes holds a pixel painted
  // before the stroke, so that each copy is one of pixels.
  auto make_planes = [&](bool fresh) {
    FreshInkPlanes();
    copy_of.clear();
    TilePicture* live[2] = {Depth(), layer_->wet_plane.GetPicture()};
    const uint32_t before[2] = {std::bit_cast<uint32_t>(0.25f), 0x00406080u};
    for (int i = 0; i < 2 && !fresh; ++i)
      for (const int y : {0, 240})
        for (const int x : {0, 240, 480})
          ASSERT_TRUE(PutPictureRow(live[i], int16_t(y), int16_t(x), 1, &before[i]));
    for (int i = 0; i < 2; ++i) {
      copies[i].Release();
      copies[i].Create(layer_, 500, 300, 0x5A5A5A5A, i == 0 ? kPixelFloat : kPixelARGB, 1, 0, 0);
      copy_of.push_back({live[i], copies[i].GetPicture()});
    }
  };
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row, bool,
                                          TilePicture*) -> int16_t {
    for (const auto& [live, copy] : copy_of)
      if (live == plane) CopyPictureTile(live, copy, column, row);
    return 0;
  };
  host_.Install();
  auto rows_of = [](std::initializer_list<TilePicture*> planes) {
    std::vector<uint32_t> out;
    std::vector<uint32_t> row(500);
    for (TilePicture* plane : planes)
      for (int16_t y = 0; y < 300; ++y) {
        GetPictureRow(plane, y, 0, 500, row.data());
        out.insert(out.end(), row.begin(), row.end());
      }
    return out;
  };
  // Two points over the same bristles: the first paints the planes the
  // second's copies must hold.
  struct Path {
    float x0, y0, x1, y1;
  };
  auto path = [](int point, int i) {
    return point == 0
               ? Path{float(20 + 11 * i), float(10 + 6 * i), float(470 - 9 * i), float(280 - 5 * i)}
               : Path{float(470 - 9 * i), float(280 - 5 * i), float(490 - 12 * i),
                      float(20 + 7 * i)};
  };
  struct Painted {
    std::vector<uint32_t> initial, before, copied, after;
  };
  // With `read`, the planes are read (as any reader of the layer reads
  // them) once the second point's batch begins, which paints the first
  // point's dabs at once; without, the second point's team paints them.
  // With `fresh`, the planes hold nothing painted before the stroke, and
  // the first point saves its tiles too.
  auto paint = [&](bool ahead, bool read, bool fresh) {
    make_planes(fresh);
    Painted out;
    out.initial = rows_of({Depth(), layer_->wet_plane.GetPicture()});
    std::vector<liquid_ink_bristle_state> states(kBristles);
    for (int i = 0; i < kBristles; ++i) {
      states[size_t(i)].x = path(0, i).x0;
      states[size_t(i)].y = path(0, i).y0;
      states[size_t(i)].random_state = 1000 + i;
    }
    for (int point = 0; point < 2; ++point) {
      std::vector<float> records(size_t(4) * kBristles);
      for (int i = 0; i < kBristles; ++i) {
        const Path p = path(point, i);
        std::copy_n(&p.x0, 4, &records[size_t(4) * i]);
      }
      // (the first point's bands may paint on behind it until the second
      // begins)
      const bool saves = point == 1 || fresh;
      if (saves && ahead)
        prepare_liquid_ink_undo_ahead(layer_, records.data(), kBristles, 4 * sizeof(float), 2.0f);
      begin_liquid_ink_batch(layer_, true);
      if (point == 1 && read) {
        finish_painting_behind();
        out.before = rows_of({Depth(), layer_->wet_plane.GetPicture()});
      }
      if (saves && !ahead)
        prepare_liquid_ink_undo_for_bristles(layer_, records.data(), kBristles, 4 * sizeof(float),
                                             2.0f);
      auto step = [&](int i) {
        liquid_ink_bristle bristle;
        bristle.amount = 0.3f;
        const Path p = path(point, i);
        const int32_t to[8] = {int32_t(p.x1) << 16, int32_t(p.y1) << 16, 0, 1 << 16, 0, 0, 0, 0};
        QDRect r;
        step_liquid_ink_segment(layer_, &states[size_t(i)], to, nullptr, &bristle, 0.6f, 0.4f, 1.0f,
                                0x00102030u * uint32_t(i % 7 + 1), &r);
        return r;
      };
      step_liquid_ink_bristles(
          kBristles, [](void* user, int32_t i) { return (*static_cast<decltype(step)*>(user))(i); },
          &step);
      paint_liquid_ink_batch();
    }
    finish_painting_behind();
    out.copied = rows_of({copies[0].GetPicture(), copies[1].GetPicture()});
    out.after = rows_of({Depth(), layer_->wet_plane.GetPicture()});
    return out;
  };
  const int kept_threads = omp_get_max_threads();
  // (the team's helpers are asked however the machine's load has them
  // paced, so that both points are stepped by the team)
  bristle_team::use_helpers_always_for_tests(true);
  for (const bool fresh : {false, true})
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(fresh ? "every point saved, planes never painted" : "planes painted before");
      SCOPED_TRACE(ahead ? "prepared ahead" : "prepared in the batch");
      omp_set_num_threads(1);
      const Painted alone = paint(ahead, true, fresh);
      // (the second point's paths cross every tile of the layer)
      const std::vector<uint32_t>& saved = fresh ? alone.initial : alone.before;
      EXPECT_EQ(alone.copied, saved);
      EXPECT_NE(alone.after, alone.before);
      EXPECT_NE(alone.before, alone.initial);
      for (const int threads : {2, 3, 8})
        for (const bool read : {false, true}) {
          SCOPED_TRACE(threads);
          SCOPED_TRACE(read ? "read between the points" : "not read");
          omp_set_num_threads(threads);
          const int64_t steps = liquid_ink_steps_taken_by_teams();
          const Painted teamed = paint(ahead, read, fresh);
          EXPECT_EQ(liquid_ink_steps_taken_by_teams(), steps + 2);
          if (read) {
            EXPECT_EQ(teamed.before, alone.before);
          }
          EXPECT_EQ(teamed.copied, saved);
          EXPECT_EQ(teamed.after, alone.after);
        }
    }
  omp_set_num_threads(kept_threads);
  bristle_team::use_helpers_always_for_tests(false);
  copies[0].Release();
  copies[1].Release();
  copy_of.clear();
}

}  // namespace
