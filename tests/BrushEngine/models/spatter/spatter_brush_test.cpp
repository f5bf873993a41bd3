#include "BrushEngine/models/spatter/SpatterBrush.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "platform/os/seams.h"
#include "rip/Random.h"
#include "rip/Tiles.h"

namespace {

constexpr uint32_t kSpatterWhite = 0x00FFFFFF;

class SpatterBrushTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    host_.current_colour = 0x00802010;
    v().spread = 0.6f;
    v().profile = 6;  // Trapezoid
    v().opacity = 1.0f;
    v().radius = 12.0f;
    v().min_radius_fraction = 1.0f;
    v().flow = 40.0f;
    v().min_flow = 1.0f;
    v().feature_size = 3.0f;
    v().feature_size_animator = 1;
    Fill(kSpatterWhite);
  }
  // One segment at (200, 150), shown (what the display does first paints
  // the droplets the stroke keeps).
  void Spatter(CSpatterBrush& brush, uint8_t first = 0) {
    brush.Attach(layer_, layer_, nullptr);
    const stroke_point a = Point(200, 150), b = Point(200, 150);
    brush.PaintSegment(first ? nullptr : &a, &b, first, 0, 0);
    finish_painting_behind();
  }
  // The painted pixels' largest distance from (200, 150); -1 for none.
  double Reach() {
    const std::vector<uint32_t> pic = Picture();
    double reach = -1;
    for (size_t i = 0; i < pic.size(); ++i)
      if (pic[i] != kSpatterWhite)
        reach = std::max(reach, std::hypot(double(i % 500) - 200.0, double(i / 500) - 150.0));
    return reach;
  }
  // The wet, dense spatter of the watercolour stroke tests, on the layer
  // made a watercolour layer; the layer's kind before.
  auto WetSpatterOnWatercolour() {
    v().radius = 60.0f;
    v().feature_size = 6.0f;
    v().opacity = 0.5f;
    v().wetness = 38.0f;
    v().flow = 3000.0f;
    const auto plain = layer_->kind;
    layer_->kind = std::remove_cv_t<decltype(plain)>(kFloaterWaterColour);
    return plain;
  }
  // One thread's rows of the three planes (`all`, colour first) are kept in
  // `one`, with the water planes wet only in part; every other team size's
  // rows must equal them.
  static void ExpectAsOneThread(const std::vector<uint32_t>& all, int threads,
                                std::vector<uint32_t>* one) {
    if (threads == 1) {
      *one = all;
      EXPECT_GT(std::count(all.begin() + 500 * 300, all.end(), 0u), 0);
      EXPECT_LT(std::count(all.begin() + 500 * 300, all.end(), 0u), 2 * 500 * 300);
    } else {
      EXPECT_EQ(all, *one);
    }
  }
  // A wet type-18 stroke along `path` from seed 7, ended: the rows of
  // `planes` one after another. No tile may be left locked, and a team
  // paints a batch exactly when there is one.
  template <size_t N>
  std::vector<uint32_t> WetStrokeRows(const stroke_point (&path)[N],
                                      std::initializer_list<TilePicture*> planes, int threads) {
    int32_t before[3] = {}, after[3] = {};
    GetTileStats(before);
    context_.random->Reseed(7);
    const int64_t teams = spatter_batches_painted_by_teams();
    CSpatterBrush brush(18, &context_);
    brush.Attach(layer_, nullptr, nullptr);
    for (size_t i = 1; i < N; ++i) brush.PaintSegment(&path[i - 1], &path[i], 0, 0, 0);
    IntRect end;
    brush.EndStroke(&end);
    GetTileStats(after);
    EXPECT_EQ(after[1], before[1]) << "tiles left locked";
    EXPECT_EQ(spatter_batches_painted_by_teams() > teams, threads > 1);
    std::vector<uint32_t> all, row(500);
    for (TilePicture* p : planes)
      for (int16_t y = 0; y < 300; ++y) {
        GetPictureRow(p, y, 0, 500, row.data());
        all.insert(all.end(), row.begin(), row.end());
      }
    return all;
  }
};

TEST_F(SpatterBrushTest, UprightDropletsFallWithinTheConeOfTheNozzle) {
  struct Case {
    int8_t type;
    double slack;  // the painted mark around a landing point
  };
  for (const Case& c : {Case{3, 1.0}, Case{2, 2.5}, Case{18, 2.5}}) {
    SCOPED_TRACE(int(c.type));
    Fill(kSpatterWhite);
    CSpatterBrush brush(c.type, &context_);
    Spatter(brush);
    const double reach = Reach();
    EXPECT_GT(reach, 0.0);
    EXPECT_LE(reach, 12.0 + c.slack);
  }
}

TEST_F(SpatterBrushTest, WhatThrowsOrPaintsNothing) {
  struct Case {
    const char* name;
    int8_t type;
    float flow;
    int32_t profile;
    uint8_t first;
    bool draws;  // the generator moves
  };
  const Case cases[] = {
      {"first point", 3, 40.0f, 6, 1, false},
      {"flow rounding to 0", 3, 0.4f, 6, 0, false},
      {"profile without a shape", 2, 40.0f, 9, 0, true},
      {"liquid ink on a plain layer", 13, 40.0f, 6, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v().flow = c.flow;
    v().profile = c.profile;
    context_.random->Reseed(99);
    const int32_t seed = context_.random->GetSeed();
    CSpatterBrush brush(c.type, &context_);
    Spatter(brush, c.first);
    EXPECT_EQ(Reach(), -1.0);
    EXPECT_EQ(context_.random->GetSeed() != seed, c.draws);
  }
}

// A stroke whose droplets go straight into the kept batch steps the
// generator itself: it throws its droplets where a stroke that also draws
// depth (whose droplets draw through the generator one by one) throws
// them, so the colour is the same, it reports the same damage once they
// are painted, and it leaves the generator where that stroke leaves it,
// with and without jitter, so what draws next is the same either way: also
// when rays miss the canvas and are drawn again, or never reach it.
TEST_F(SpatterBrushTest, KeptDropletsLeaveTheGeneratorWhereEveryStrokeLeavesIt) {
  struct Nozzle {
    const char* name;
    float tilt;  // in quarter turns
    float spread;
    bool paints;
  };
  const Nozzle nozzles[] = {
      {"upright", 0.0f, 0.6f, true},
      {"tilted, rays past the horizon", 0.9f, 1.2f, true},
      {"pointing up, no ray lands", 1.5f, 0.3f, false},
  };
  static QDRect damage;
  host_.callbacks.accumulate_stroke_rect = [](const QDRect* r, bool, bool) {
    damage = {std::min(damage.top, r->top), std::min(damage.left, r->left),
              std::max(damage.bottom, r->bottom), std::max(damage.right, r->right)};
  };
  host_.Install();
  for (const Nozzle& nozzle : nozzles) {
    const stroke_point path[] = {Point(150, 90, nozzle.tilt, 0.2f),
                                 Point(210, 130, nozzle.tilt, 0.3f),
                                 Point(260, 200, nozzle.tilt, 0.4f)};
    v().spread = nozzle.spread;
    for (const int8_t type : {2, 3, 8, 18}) {
      for (const float jitter : {0.0f, 0.7f}) {
        SCOPED_TRACE(testing::Message() << nozzle.name << " " << int(type) << " jitter " << jitter);
        v().jitter = jitter;
        auto stroke = [&](bool depth) {
          Fill(kSpatterWhite);
          damage = {INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
          context_.random->Reseed(11);
          CSpatterBrush brush(type, &context_);
          brush.set_planes_drawn(depth, true);
          brush.Attach(layer_, layer_, nullptr);
          for (size_t i = 1; i < std::size(path); ++i)
            brush.PaintSegment(&path[i - 1], &path[i], 0, 0, 0);
          IntRect end;
          brush.EndStroke(&end);
          return std::tuple(context_.random->GetSeed(), context_.random->NextFloat(), Picture(),
                            damage.top, damage.left, damage.bottom, damage.right);
        };
        const auto kept = stroke(false);
        EXPECT_NE(std::get<0>(kept), 11);
        EXPECT_EQ(Reach() >= 0.0, nozzle.paints);
        EXPECT_EQ(kept, stroke(true));
      }
    }
  }
  v().jitter = 0.0f;
  host_.callbacks.accumulate_stroke_rect = nullptr;
  host_.Install();
}

TEST_F(SpatterBrushTest, StreaksRunAwayFromTheNozzleAndTheSameSeedRepeats) {
  CSpatterBrush brush(8, &context_);
  context_.random->Reseed(5);
  Spatter(brush);
  const std::vector<uint32_t> first = Picture();
  EXPECT_GT(Reach(), 0.0);
  IntRect end;
  brush.EndStroke(&end);
  EXPECT_LE(end.right, end.left);
  Fill(kSpatterWhite);
  context_.random->Reseed(5);
  Spatter(brush);
  EXPECT_EQ(Picture(), first);
}

TEST_F(SpatterBrushTest, ASegmentThrowsAsOnAFreshBrushWhateverItsBrushThrewBefore) {
  const stroke_point a = Point(200, 150, 0.5f, 0.2f), b = Point(230, 170, 0.5f, 0.2f);
  auto throw_segment = [&](CSpatterBrush& brush, const stroke_point& from, const stroke_point& to,
                           bool mirror) {
    brush.Attach(layer_, layer_, nullptr);
    brush.PaintSegment(&from, &to, 0, 0, mirror ? 1 : 0);
    IntRect end;
    brush.EndStroke(&end);
  };
  CSpatterBrush fresh(3, &context_);
  context_.random->Reseed(9);
  throw_segment(fresh, a, b, false);
  const std::vector<uint32_t> expected = Picture();
  EXPECT_GT(Reach(), 0.0);
  struct Case {
    const char* name;
    float tilt, bearing, spread;
    bool mirror;
  };
  for (const Case& c :
       {Case{"tilt", 0.8f, 0.2f, 0.6f, false}, Case{"bearing", 0.5f, 1.1f, 0.6f, false},
        Case{"spread", 0.5f, 0.2f, 0.3f, false}, Case{"mirrored", 0.5f, 0.2f, 0.6f, true}}) {
    SCOPED_TRACE(c.name);
    CSpatterBrush brush(3, &context_);
    v().spread = c.spread;
    throw_segment(brush, Point(100, 100, c.tilt, c.bearing), Point(120, 110, c.tilt, c.bearing),
                  c.mirror);
    v().spread = 0.6f;
    Fill(kSpatterWhite);
    context_.random->Reseed(9);
    throw_segment(brush, a, b, false);
    EXPECT_EQ(Picture(), expected);
  }
}

TEST_F(SpatterBrushTest, DropletsOffThePictureAddNothing) {
  CSpatterBrush brush(3, &context_);
  brush.Attach(layer_, layer_, nullptr);
  IntRect rect = empty_brush_rect();
  const stroke_point a = Point(-100, -100), b = Point(-100, -100);
  brush.SpatterSegment(&a, &b, false, &rect);
  EXPECT_LE(rect.right, rect.left);
  EXPECT_EQ(Reach(), -1.0);
}

TEST_F(SpatterBrushTest, EveryPaintedTileWasSavedForUndo) {
  v().radius = 60.0f;  // droplets across the tile corner at (240, 240)
  CSpatterBrush brush(2, &context_);
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(240, 240), b = Point(240, 240);
  brush.PaintSegment(&a, &b, 0, 0, 0);
  IntRect end;
  brush.EndStroke(&end);
  const std::vector<uint32_t> pic = Picture();
  std::set<std::pair<int, int>> painted, saved;
  for (size_t i = 0; i < pic.size(); ++i)
    if (pic[i] != kSpatterWhite) painted.insert({int(i % 500) / 240, int(i / 500) / 240});
  for (const auto& s : saves)
    if (s.plane == Colour()) saved.insert({s.column, s.row});
  EXPECT_GT(painted.size(), 1u);
  for (const auto& t : painted) EXPECT_TRUE(saved.count(t)) << t.first << "," << t.second;
}

// A stroke's discs, pixels and streaks are kept from segment to segment and
// painted together, by the team when they cover enough pixels: discs and
// pixels cell by cell, streaks in stripes; the droplets of segments kept
// before are thrown by the team while the next are stepped.
// Thousands of half-opaque droplets overlap across tile and cell edges, so
// a cell that applied them out of order, or a pixel painted twice or left
// out, shows: at every team size the colour and (on a watercolour layer)
// the water planes are those of one thread showing every segment as it is
// painted, which paints each segment's droplets before the next is thrown.
TEST_F(SpatterBrushTest, AStrokesKeptDropletsPaintAsWhenEachSegmentIsShown) {
  struct Case {
    const char* name;
    int8_t type;
    bool wet;  // a watercolour layer
    float flow;
  };
  const Case cases[] = {
      {"dry discs", 2, false, 3000.0f},   {"pixels", 3, false, 20000.0f},
      {"soft discs", 18, false, 3000.0f}, {"wet soft discs", 18, true, 3000.0f},
      {"wet discs", 2, true, 3000.0f},    {"streaks", 8, false, 3000.0f},
      {"wet streaks", 8, true, 3000.0f},
  };
  v().radius = 60.0f;
  v().feature_size = 6.0f;
  v().opacity = 0.5f;
  v().wetness = 38.0f;
  const int kept = omp_get_max_threads();
  const stroke_point path[] = {Point(150, 90), Point(210, 130), Point(260, 200), Point(330, 230)};
  const auto plain = layer_->kind;
  using Kind = std::remove_cv_t<decltype(plain)>;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v().flow = c.flow;
    layer_->kind = c.wet ? Kind(kFloaterWaterColour) : plain;
    auto planes = [&] {
      std::vector<uint32_t> all = Picture();
      if (!c.wet) return all;
      std::vector<uint32_t> row(500);
      for (TilePicture* p : {layer_->wet_plane.GetPicture(), layer_->wet_paint_plane.GetPicture()})
        for (int16_t y = 0; y < 300; ++y) {
          GetPictureRow(p, y, 0, 500, row.data());
          all.insert(all.end(), row.begin(), row.end());
        }
      return all;
    };
    auto stroke = [&](int threads, bool show_each) {
      omp_set_num_threads(threads);
      Fill(kSpatterWhite);
      const std::vector<uint32_t> dry(500, 0);
      for (TilePicture* p : {layer_->wet_plane.GetPicture(), layer_->wet_paint_plane.GetPicture()})
        for (int16_t y = 0; y < 300; ++y) PutPictureRow(p, y, 0, 500, dry.data());
      context_.random->Reseed(7);
      CSpatterBrush brush(c.type, &context_);
      // A watercolour layer paints its water when it is not also the source.
      brush.Attach(layer_, c.wet ? nullptr : layer_, nullptr);
      for (size_t i = 1; i < std::size(path); ++i) {
        brush.PaintSegment(&path[i - 1], &path[i], 0, 0, 0);
        if (show_each) finish_painting_behind();
      }
      IntRect end;
      brush.EndStroke(&end);
      return planes();
    };
    const std::vector<uint32_t> shown = stroke(1, true);
    for (const int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      const int64_t teams = spatter_batches_painted_by_teams();
      const int64_t behind = spatter_throws_left_behind();
      EXPECT_EQ(stroke(threads, false), shown);
      EXPECT_EQ(spatter_batches_painted_by_teams() > teams, threads > 1);
      // The first two segments' droplets are thrown by the team while the
      // third is stepped (two of pixels fill a batch, painted at once).
      EXPECT_EQ(spatter_throws_left_behind() > behind, threads > 1 && c.type != 3);
    }
    // The colour plane was white, the water planes dry.
    size_t painted = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      painted += shown[i] != (i < size_t(500) * 300 ? kSpatterWhite : 0u);
    EXPECT_GT(painted, 20000u) << "the droplets cover several cells and tiles";
  }
  layer_->kind = plain;
  omp_set_num_threads(kept);
}

// A watercolour stroke whose water planes have no tile in memory yet (as
// made, never written): a team brings them in before they are locked, and
// every tile is let go after. The same planes as one thread's, at team sizes
// 2, 3 and 8, and no tile left locked.
TEST_F(SpatterBrushTest, WaterTilesNotInMemoryAreBroughtInAndLetGo) {
  const auto plain = WetSpatterOnWatercolour();
  const int kept = omp_get_max_threads();
  const stroke_point path[] = {Point(150, 90), Point(210, 130), Point(260, 200), Point(330, 230)};
  std::vector<uint32_t> one;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    Fill(kSpatterWhite);
    layer_->wet_plane.Free();
    layer_->wet_paint_plane.Free();
    layer_->wet_plane.Create(layer_, 500, 300, 0, kPixelARGB, 1, 0, 0);
    layer_->wet_paint_plane.Create(layer_, 500, 300, 0, kPixelInt32, 1, 0, 0);
    const std::vector<uint32_t> all = WetStrokeRows(
        path, {Colour(), layer_->wet_plane.GetPicture(), layer_->wet_paint_plane.GetPicture()},
        threads);
    ExpectAsOneThread(all, threads, &one);
  }
  layer_->kind = plain;
  omp_set_num_threads(kept);
}

// The undo copies of the fresh-planes test below, one a plane of the layer.
std::vector<std::pair<TilePicture*, TilePicture*>> g_fresh_undo;

// A watercolour stroke on planes that have no tile in memory yet (as made,
// never written): their cells are saved for undo as their one value, a
// team brings their tiles in unfilled, and its painting writes that value
// before the droplets; every tile is let go after. At team sizes 2, 3 and 8
// the three planes are one thread's (a band left unfilled shows the pixels
// of a tile used before), every saved cell holds the plane's value without
// a tile of its own, and no tile is left locked.
TEST_F(SpatterBrushTest, FreshPlanesAreSavedAsTheirValueAndFilledByThePainting) {
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                          bool save, TilePicture*) -> int16_t {
    for (const auto& [live, undo] : g_fresh_undo)
      if (save && live == plane) CopyPictureTile(plane, undo, column, row);
    return 0;
  };
  host_.Install();
  const auto plain = WetSpatterOnWatercolour();
  const int kept = omp_get_max_threads();
  const stroke_point path[] = {Point(150, 90), Point(210, 130), Point(260, 200), Point(330, 230)};
  const uint32_t values[3] = {kSpatterWhite, 0, 0};  // colour, water colour, water
  std::vector<uint32_t> one;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    layer_->colour_plane.Free();
    layer_->wet_plane.Free();
    layer_->wet_paint_plane.Free();
    layer_->colour_plane.Create(layer_, 500, 300, int32_t(values[0]), kPixelARGB, 1, 0, 0);
    layer_->wet_plane.Create(layer_, 500, 300, 0, kPixelARGB, 1, 0, 0);
    layer_->wet_paint_plane.Create(layer_, 500, 300, 0, kPixelInt32, 1, 0, 0);
    TilePicture* const planes[3] = {Colour(), layer_->wet_plane.GetPicture(),
                                    layer_->wet_paint_plane.GetPicture()};
    for (int k = 0; k < 3; ++k)
      g_fresh_undo.push_back(
          {planes[k], CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelARGB, 0, 0)});
    const std::vector<uint32_t> all =
        WetStrokeRows(path, {planes[0], planes[1], planes[2]}, threads);
    int saved = 0;
    for (int k = 0; k < 3; ++k) {
      TilePicture* undo = g_fresh_undo[size_t(k)].second;
      for (int32_t n = 0; n < 3 * 2; ++n) {
        TileSlot* slot = GetTileSlot(undo, n);
        if (!(slot->flags.load() & kSlotSaved)) continue;
        ++saved;
        EXPECT_EQ(slot->tile.load(), nullptr) << "plane " << k << " cell " << n;
        EXPECT_EQ(GetPicturePixel(undo, int16_t(n / 3 * kTileSize), int16_t(n % 3 * kTileSize)),
                  values[k]);
      }
      FreeTilePicture(undo);
    }
    g_fresh_undo.clear();
    EXPECT_GE(saved, 3 * 2) << "the droplets reach two tiles of each plane";
    ExpectAsOneThread(all, threads, &one);
  }
  layer_->kind = plain;
  omp_set_num_threads(kept);
}

// Another writer that addresses the picture while a stroke keeps droplets
// comes after them: a fill over the whole picture leaves no droplet on top.
TEST_F(SpatterBrushTest, AnotherWriterPaintsOverTheKeptDroplets) {
  CSpatterBrush brush(2, &context_);
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(200, 150), b = Point(220, 160);
  brush.PaintSegment(&a, &b, 0, 0, 0);
  const QDRect all{0, 0, 300, 500};
  dab_state block{};
  resolve_dab_target(layer_, kTargetLayer, all, &block, nullptr,
                     [](PlaneRequest*, PlaneTileView* view) {
                       if (view->tiles[0] != nullptr)
                         std::fill_n(GetTilePixels(view->tiles[0]), kTileWords, 0x00123456u);
                       return int32_t(0);
                     });
  IntRect end;
  brush.EndStroke(&end);
  EXPECT_EQ(Picture(), std::vector<uint32_t>(size_t(500) * 300, 0x00123456u));
}

int g_other_work_painted = 0;

// Work another model keeps is painted before a stroke keeps its first
// droplets, not dropped when the stroke's own work takes the hook.
TEST_F(SpatterBrushTest, WorkAnotherModelKeepsIsPaintedFirst) {
  g_other_work_painted = 0;
  set_kept_model_work([] { ++g_other_work_painted; });
  CSpatterBrush brush(2, &context_);
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(200, 150), b = Point(220, 160);
  brush.PaintSegment(&a, &b, 0, 0, 0);
  EXPECT_EQ(g_other_work_painted, 1);
  IntRect end;
  brush.EndStroke(&end);
  EXPECT_EQ(g_other_work_painted, 1);
  EXPECT_GT(Reach(), 0.0);
}

TilePicture* g_spatter_undo = nullptr;

// A team's first jobs make the batch's undo copies, every one before any
// cell is painted: at every team size each saved tile holds every pixel as
// it was before the segment (a copy made late, from the painted picture or
// not at all shows), and the picture is one thread's.
TEST_F(SpatterBrushTest, ATeamsUndoCopiesHoldThePictureBeforeTheSegment) {
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                          bool save, TilePicture*) -> int16_t {
    if (save) CopyPictureTile(plane, g_spatter_undo, column, row);
    return 0;
  };
  host_.Install();
  v().flow = 3000.0f;
  v().radius = 60.0f;  // across the tile edge at x 240
  v().feature_size = 6.0f;
  v().opacity = 0.5f;
  const int kept = omp_get_max_threads();
  std::vector<uint32_t> one;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    std::vector<uint32_t> row(500);
    for (int16_t y = 0; y < 300; ++y) {
      for (size_t x = 0; x < row.size(); ++x) row[x] = 0x00FFFFFFu - uint32_t(y) * 0x010101u - x;
      PutPictureRow(Colour(), y, 0, int16_t(row.size()), row.data());
    }
    const std::vector<uint32_t> before = Picture();
    g_spatter_undo = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelARGB, 0, 0);
    context_.random->Reseed(7);
    const int64_t teams = spatter_batches_painted_by_teams();
    CSpatterBrush brush(2, &context_);
    Spatter(brush);
    EXPECT_EQ(spatter_batches_painted_by_teams() > teams, threads > 1);
    int saved = 0;
    size_t differ = 0;
    for (int32_t r = 0; r * kTileSize < 300; ++r) {
      for (int32_t c = 0; c * kTileSize < 500; ++c) {
        if (!(GetTileSlot(g_spatter_undo, r * 3 + c)->flags.load() & kSlotSaved)) continue;
        ++saved;
        for (int y = r * kTileSize; y < std::min(300, (r + 1) * kTileSize); ++y)
          for (int x = c * kTileSize; x < std::min(500, (c + 1) * kTileSize); ++x)
            differ += GetPicturePixel(g_spatter_undo, int16_t(y), int16_t(x)) !=
                      before[size_t(y * 500 + x)];
      }
    }
    EXPECT_GE(saved, 2) << "the droplets cross a tile edge";
    EXPECT_EQ(differ, 0u);
    FreeTilePicture(g_spatter_undo);
    g_spatter_undo = nullptr;
    if (threads == 1)
      one = Picture();
    else
      EXPECT_EQ(Picture(), one);
  }
  omp_set_num_threads(kept);
}

// Before a streak's depth pass a smoothing dab state samples the streak:
// the sample holds the picture's colour, and the picture is the same as
// without the sampling pass.
TEST_F(SpatterBrushTest, SmoothedStreaksSampleBeforeTheirDepthPass) {
  const std::vector<uint32_t> teal(500, 0x00208080u);
  for (int16_t y = 0; y < 300; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, teal.data()));
  std::vector<std::vector<uint32_t>> depths;
  for (const int32_t smoothing : {0, 0x8000}) {
    host_.dab.smoothing = smoothing;
    CSpatterBrush brush(8, &context_);
    brush.set_planes_drawn(true, false);
    context_.random->Reseed(5);
    Spatter(brush);
    EXPECT_EQ(brush.renderer_sample(), smoothing > 0 ? 0x00208080u : 0u);
    std::vector<uint32_t> depth(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y)
      GetPictureRow(Depth(), y, 0, 500, depth.data() + size_t(y) * 500);
    depths.push_back(depth);
    IntRect end;
    brush.EndStroke(&end);
  }
  host_.dab.smoothing = 0;
  EXPECT_EQ(depths[0], depths[1]);
}

// A liquid-ink droplet deposits once, whichever passes the stroke draws:
// depth only, colour only and both leave the same ink.
TEST_F(SpatterBrushTest, LiquidInkDropletsDepositOnceInWhicheverPassIsOn) {
  layer_->kind = kFloaterLiquidInk;
  v().liquid_ink_type = 2;
  v().volume = 1.0f;
  std::vector<std::vector<uint32_t>> inks;
  for (const auto& [colour, depth] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
    layer_->depth_plane.Release();
    layer_->depth_plane.Create(layer_, 500, 300, int32_t(std::bit_cast<uint32_t>(-0.5f)),
                               kPixelFloat, 1, 0, 0);
    CSpatterBrush brush(13, &context_);
    brush.set_planes_drawn(depth != 0, colour != 0);
    context_.random->Reseed(5);
    Spatter(brush);
    std::vector<uint32_t> ink(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y)
      GetPictureRow(Depth(), y, 0, 500, ink.data() + size_t(y) * 500);
    inks.push_back(ink);
  }
  size_t inked = 0;
  for (uint32_t word : inks[0]) inked += std::bit_cast<float>(word) > -0.5f;
  EXPECT_GT(inked, 10u);
  EXPECT_EQ(inks[1], inks[0]);
  EXPECT_EQ(inks[2], inks[0]);
}

// The coverage as hypot's distance gives it.
int32_t HypotCoverage(double dx, double dy, float radius, float opacity) {
  const double d = std::hypot(dx, dy) / radius;
  if (!(d < 1.0)) return -1;
  const double s = (1.0 - 3.0 * d * d + 2.0 * d * d * d) * opacity * 65536.0;
  if (!(s > 0.0)) return 0;
  return s >= 2147483647.0 ? 0x7FFFFFFF : int32_t(s);
}

TEST(SpatterDiscCoverage, IsWhatHypotsDistanceGives) {
  // Pixels where the distance sqrt(dx^2 + dy^2) gives (one unit in the
  // last place from hypot's) lands on the other side of a whole 65536th,
  // and pixels on and about the rim, at the centre and past saturation.
  struct Case {
    float x, y, radius;
    int32_t px, py;
    float opacity;
  };
  const Case cases[] = {
      {0x1.6a672ep+3f, 0x1.132822p-1f, 0x1.eba6d6p+2f, 16, 4, 0x1.55b1cp+2f},
      {0x1.93c8cap+2f, 0x1.1c3f4cp+3f, 0x1.ad249ep+1f, 4, 7, 0x1.09051cp+4f},
      {0x1.35a936p-1f, 0x1.629246p+3f, 0x1.c17832p+2f, 7, 10, 0x1.8c28b2p+3f},
      {0x1.2e5ebcp-2f, 0x1.f6642ep+2f, 0x1.e409fap+2f, 7, 6, 0x1.3802c6p+5f},
      {0x1.5ce20cp+3f, 0x1.04c5fep+3f, 0x1.95a95ep+2f, 13, 3, 0x1.2122eep+4f},
      {10.0f, 10.0f, 3.0f, 13, 10, 1.0f},  // on the rim
      {10.0f, 10.0f, 5.0f, 13, 14, 1.0f},  // on the rim, 3-4-5
      {10.5f, 10.5f, 4.0f, 10, 10, 0.5f},
      {10.0f, 10.0f, 4.0f, 10, 10, 1.0f},      // the centre: 65536
      {10.0f, 10.0f, 4.0f, 10, 10, 0.0f},      // nothing
      {10.0f, 10.0f, 4.0f, 10, 10, -0.25f},    // below nothing
      {10.0f, 10.0f, 4.0f, 11, 10, 1e30f},     // saturated
      {10.0f, 10.0f, 4.0f, 11, 10, 32767.0f},  // near saturation
      {1e-30f, 0.0f, 2.0f, 1, 1, 1.0f},
  };
  for (const Case& c : cases) {
    const double dx = double(c.px) - c.x, dy = double(c.py) - c.y;
    EXPECT_EQ(spatter_disc_coverage(dx, dy, c.radius, c.opacity),
              HypotCoverage(dx, dy, c.radius, c.opacity))
        << std::hexfloat << c.x << " " << c.y << " " << c.radius << " " << c.opacity;
  }
  // And every pixel of many small and large discs, of every kind of
  // opacity, wherever they land.
  std::mt19937 generator(20270102);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto next = [&] { return unit(generator); };
  int32_t checked = 0, inside = 0;
  for (int32_t k = 0; k < 20000; ++k) {
    const float x = next() * 40.0f, y = next() * 40.0f;
    const float radius = k % 3 == 0 ? 0.5f + next() * 3.0f : 0.5f + next() * 24.0f;
    const float opacity = k % 4 == 0   ? 1.0f
                          : k % 4 == 1 ? next()
                          : k % 4 == 2 ? next() * 300.0f
                                       : next() * 2.0f - 0.5f;
    for (int32_t py = int32_t(y - radius) - 1; py <= int32_t(y + radius) + 1; ++py)
      for (int32_t px = int32_t(x - radius) - 1; px <= int32_t(x + radius) + 1; ++px) {
        const double dx = double(px) - x, dy = double(py) - y;
        const int32_t want = HypotCoverage(dx, dy, radius, opacity);
        ASSERT_EQ(spatter_disc_coverage(dx, dy, radius, opacity), want)
            << std::hexfloat << x << " " << y << " " << radius << " " << opacity << " " << px << " "
            << py;
        ++checked;
        inside += want >= 0 ? 1 : 0;
      }
  }
  EXPECT_GT(inside, checked / 2);
}

TEST(SpatterFactory, IsInstalled) {
  reset_brush_models_for_tests();
  register_spatter_brush_model();
  ASSERT_NE(brush_model_for_dab_type(9), nullptr);
  EXPECT_EQ(brush_model_for_dab_type(9)->factory, &new_spatter_brush);
  reset_brush_models_for_tests();
}

}  // namespace
