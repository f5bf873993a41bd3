// Dab runs: the dabs of a stroke segment painted by one team of threads give
// the same bytes, the same undo saves and the same stroke damage, in the same
// order, as every dab painted at once on one thread, at any team size; dabs
// kept in a run are painted before any other writer reaches the picture.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/pen_fixture.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/StrokeEnd.h"
#include "platform/os/clock.h"
#include "rip/Random.h"
#include "rip/Renderer.h"

namespace dab_run_test {
namespace {

using enginetest::Pen;
using enginetest::Pos;
using enginetest::RoundPen;

constexpr int16_t kWidth = 610, kHeight = 530;  // 3 x 3 tiles, the last ones cut

stroke_point At(double x, double y) {
  stroke_point p;
  p.x = int32_t(x * 65536);
  p.y = int32_t(y * 65536);
  p.pressure = 0x10000;
  return p;
}

// Colour variability that gives every dab a colour of its own: a kept dab
// must paint with the state it was placed with.
int g_colour_step = 0;
uint8_t VaryEveryDab(int16_t operation, void*, uint32_t* colour) {
  if (operation == 2) return 1;  // active
  if (operation == 1) return 0;  // red-green-blue
  if (operation == 3 && colour != nullptr) {
    *colour = (0x00C04020u + uint32_t(g_colour_step++) * 0x00070B03u) & 0x00FFFFFFu;
    return 1;
  }
  return 0;
}

// Marks a stroke's end among the undo saves.
constexpr enginetest::SaveCall kStrokeEnded{nullptr, -1, -1, false};

std::vector<QDRect> g_damage;
int32_t g_most_kept = 0;

struct Case {
  const char* name;
  row_proc_t row;
  merge_proc_t merge;
  uint8_t layer_transparency;
  uint8_t mask_mode;
  uint32_t behaviour;  // 0x4: a random grain offset for every dab
  bool kept = true;    // dabs wait in runs (each with a grain offset of its own mostly does not)
  bool refuse_centre = false;    // the undo cannot save the middle tile: it is never painted
  merge_proc_t depth = nullptr;  // each dab raises the depth plane too, by this merge
  bool one_value = false;        // the layer is one value, no tile of it in memory
};

class DabRunTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    saved_threads_ = omp_get_max_threads();
    reset_place_dab_for_tests();
    brush_variant& v = host_.variant;
    v.pen_type = kPenOpacity;
    v.opacity = 0.4f;
    v.grain = 0.7f;
    v.max_grain = 1.0f;
    v.resat = 1.0f;
    v.advance = 0.1f;
    v.radius = 18.0f;
    host_.dab.dab_colour = 0x00C04020;
    host_.dab.z_drawing_mask = 1;
    host_.dab.density_table = Renderer::getAbsorptionTable();
    host_.dab.absorption_table = Renderer::getDensityTable();
    host_.dab_proc = stamp_dab_on_layer;
    host_.current_colour = 0x00C04020;
    host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                            bool save, TilePicture*) -> int16_t {
      saves.push_back({plane, column, row, save});
      g_most_kept = std::max(g_most_kept, kept_dab_count());
      return refused.count({plane, column, row}) ? 1 : 0;
    };
    host_.callbacks.accumulate_stroke_rect = [](const QDRect* r, bool, bool) {
      g_damage.push_back(*r);
    };
    host_.globals.colour_proc = &colour_proc_;
    host_.globals.dab_radius = &dab_size_;
    host_.globals.carried_colour = &carried_;
    // A round pen of radius 18 with a soft rim as the whole pen grid.
    pen_bytes_ = RoundPen(18, 180);
    pen_.radius = 18 << 16;
    pen_.phase_count = 1;
    pen_.phases[0] = const_cast<pen_image*>(Pen(pen_bytes_));
    grid_[0] = &pen_;
    host_.pen_table = reinterpret_cast<void**>(grid_);
    host_.size_count = host_.angle_count = host_.squeeze_count = host_.pen_count = 1;
    // A 64 x 64 grain texture.
    texture_.resize(64 * 64);
    for (size_t i = 0; i < texture_.size(); ++i) texture_[i] = uint8_t(i * 37 + (i >> 6) * 11);
    texture_ptr_ = texture_.data();
    texture_handle_ = &texture_ptr_;
    host_.globals.grain_pixels = &texture_handle_;
    host_.globals.grain_width = host_.globals.grain_height = &grain_side_;
    host_.globals.grain_row_bytes = &grain_side_;
    host_.globals.grain_offset_x = &grain_x_;
    host_.globals.grain_offset_y = &grain_y_;
    host_.globals.grain_origin_x = &origin_x_;
    host_.globals.grain_origin_y = &origin_y_;
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
  }
  void TearDown() override {
    omp_set_num_threads(saved_threads_);
    set_dab_run_mode(kDabRunsOn);
    for (layer* l : layers_) release_picture(l);
    reset_dab_stamp_for_tests();
    PaintLayerTest::TearDown();
  }

  // A layer of three tiles by three whose pixels differ in colour and top
  // byte (the selection byte of the masked modes).
  // A new layer for the stroke, painted plainly at `opacity` by `mode`'s
  // runs on `threads` threads.
  layer* PlainRunLayer(DabRunMode mode, int threads, int32_t opacity) {
    layer* l = NewLayer();
    stroke_layer_ = l;
    omp_set_num_threads(threads);
    set_dab_run_mode(mode);
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = paint_opacity;
    store_dab_opacity(&host_.dab, opacity);
    return l;
  }
  // The pixels of `l` once the last run has ended and what was painted
  // behind is done: no dab may be left kept.
  std::vector<uint32_t> EndedRunPixels(layer* l, bool behind) {
    if (behind) end_painting_behind();
    EXPECT_EQ(kept_dab_count(), 0);
    return Pixels(l);
  }
  layer* NewLayer(bool depth = false, bool one_value = false) {
    auto* l = new layer();
    l->width = kWidth;
    l->height = kHeight;
    l->colour_plane.Create(l, kWidth, kHeight, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
    if (depth) l->depth_plane.Create(l, kWidth, kHeight, 0x7000, kPixelInt32, 1, 0, 0);
    layers_.push_back(l);
    if (one_value) return l;
    std::vector<uint32_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        row[size_t(x)] = (uint32_t((x * 3 + y) & 0xFF) << 24) | uint32_t(x * 0x0101 + y * 0x030000);
      WritePictureRow(l->colour_plane.GetPicture(), y, 0, kWidth, row.data());
    }
    return l;
  }

  // The layer's pixels, row by row, after those already in `pixels`; then
  // its depth words when it has a depth plane.
  static void AppendPixels(layer* l, std::vector<uint32_t>* pixels) {
    for (int16_t y = 0; y < kHeight; ++y)
      for (int16_t x = 0; x < kWidth; ++x)
        pixels->push_back(GetPicturePixel(l->colour_plane.GetPicture(), y, x));
    if (TilePicture* depth = l->depth_plane.GetPicture(); depth != nullptr && depth->valid)
      for (int16_t y = 0; y < kHeight; ++y)
        for (int16_t x = 0; x < kWidth; ++x) pixels->push_back(GetPicturePixel(depth, y, x));
  }
  static std::vector<uint32_t> Pixels(layer* l) {
    std::vector<uint32_t> pixels;
    AppendPixels(l, &pixels);
    return pixels;
  }

  std::vector<uint32_t> Unpainted(bool depth = false, bool one_value = false) {
    return Pixels(NewLayer(depth, one_value));
  }

  struct Result {
    std::vector<uint32_t> pixels;
    std::vector<enginetest::SaveCall> saves;
    std::vector<QDRect> damage;
  };

  // Four strokes over the tile corners and edges, one sample every 7 to 25
  // pixels, painted in `mode` by a team of `threads`.
  // With `pause`, the painting threads are left idle long enough after each
  // stroke to fall asleep, so that the next stroke's first run wakes them.
  // With `behind`, each stroke's points are placed as a script plays them,
  // each point's runs left painting while the next point is placed.
  Result Paint(const Case& k, DabRunMode mode, int threads, bool pause = false,
               bool behind = false) {
    layer* l = NewLayer(k.depth != nullptr, k.one_value);
    stroke_layer_ = l;
    omp_set_num_threads(threads);
    set_dab_run_mode(mode);
    saves.clear();
    refused.clear();
    if (k.refuse_centre) refused.insert({l->colour_plane.GetPicture(), int16_t(1), int16_t(1)});
    g_damage.clear();
    g_colour_step = 0;
    bw::platform::SetVirtualTickCount(77);
    ResetRandomGenerators();
    engine_state().row_proc = k.row;
    engine_state().merge_proc = k.merge;
    engine_state().dab_proc_2 = k.depth != nullptr ? depth_stamp : nullptr;
    engine_state().row_proc_2 = k.depth != nullptr ? row_proc_plain : nullptr;
    engine_state().merge_proc_2 = k.depth;
    host_.variant.z_drawing_mask = k.depth != nullptr ? 3 : 0;
    host_.variant.depth = 0.8f;
    host_.dab.z_drawing_mask = k.depth != nullptr ? 3 : 1;
    host_.dab.depth = 0x6000;
    host_.dab.depth_8_8 = 0x60;
    host_.variant.behavior_flags = k.behaviour;
    host_.dab.write_layer_transparency = k.layer_transparency;
    host_.dab.mask_mode = k.mask_mode;
    const std::vector<std::vector<stroke_point>> strokes = {
        {At(20, 235), At(120, 238), At(230, 242), At(330, 241), At(480, 236), At(600, 240)},
        {At(240, 20), At(238, 200), At(245, 330), At(243, 520)},
        {At(60, 60), At(200, 190), At(260, 260), At(420, 420), At(560, 500)},
        {At(300, 100), At(307, 100), At(330, 110), At(350, 150), At(340, 200), At(300, 230),
         At(260, 200), At(250, 150), At(270, 110), At(300, 100)},
    };
    for (size_t n = 0; n < strokes.size(); ++n) {
      std::vector<stroke_point> points = strokes[n];
      paint_context paint = engine_paint_context();
      begin_dab_stroke(paint, &points[0], nullptr, nullptr, 0);
      if (behind) begin_painting_behind();
      for (size_t i = 1; i < points.size(); ++i) {
        stroke_to_point(paint, &points[i], nullptr, nullptr, 0);
        painted_behind_ += run_painting_behind() ? 1 : 0;
      }
      // Every other stroke ends as a played script's does: its end record
      // has every dab painted while the stretch is still open.
      if (behind && n % 2 == 1) {
        finish_painting_behind();
        EXPECT_EQ(kept_dab_count(), 0);
        EXPECT_FALSE(run_painting_behind());
      }
      if (behind) end_painting_behind();
      EXPECT_FALSE(run_painting_behind());
      finish_stroke(paint);
      saves.push_back(kStrokeEnded);
      if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(kept_dab_count(), 0) << "a stroke left dabs unpainted";
    Result r;
    r.pixels = Pixels(l);
    r.saves = saves;
    r.damage = g_damage;
    return r;
  }

  int saved_threads_ = 1;
  int32_t painted_behind_ = 0;  // points after which a run was painting behind
  std::vector<uint8_t> pen_bytes_;
  pen_record pen_;
  pen_record* grid_[4] = {};
  colour_proc_t colour_proc_ = &VaryEveryDab;
  int32_t dab_size_ = 0;
  EnginePixel carried_ = 0;
  std::vector<uint8_t> texture_;
  uint8_t* texture_ptr_ = nullptr;
  uint8_t** texture_handle_ = nullptr;
  int16_t grain_side_ = 64, grain_x_ = 0, grain_y_ = 0, origin_x_ = 5, origin_y_ = 9;
  std::vector<layer*> layers_;
};

// The first save of each tile in each stroke, in order: what Undo takes
// back. A run saves a tile it already holds no second time, where one dab
// at a time saves it for every dab (the later saves find it saved).
std::vector<enginetest::SaveCall> FirstSaves(const std::vector<enginetest::SaveCall>& all) {
  std::vector<enginetest::SaveCall> first, stroke;
  for (const enginetest::SaveCall& c : all) {
    if (c.plane == nullptr) {
      stroke.clear();
      continue;
    }
    const bool seen = std::any_of(stroke.begin(), stroke.end(), [&](const auto& s) {
      return s.plane == c.plane && s.column == c.column && s.row == c.row && s.save == c.save;
    });
    if (seen) continue;
    stroke.push_back(c);
    first.push_back(c);
  }
  return first;
}
bool SameSaves(const std::vector<enginetest::SaveCall>& a,
               const std::vector<enginetest::SaveCall>& b) {
  const std::vector<enginetest::SaveCall> x = FirstSaves(a), y = FirstSaves(b);
  return a.size() <= b.size() &&
         std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
           return p.column == q.column && p.row == q.row && p.save == q.save;
         });
}
bool SameRects(const std::vector<QDRect>& a, const std::vector<QDRect>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QDRect& x, const QDRect& y) {
    return x.top == y.top && x.left == y.left && x.bottom == y.bottom && x.right == y.right;
  });
}

TEST_F(DabRunTest, StrokesPaintTheSameBytesAtOneTwoAndEightThreads) {
  const Case cases[] = {
      {"opacity, layer transparency", row_proc_plain, paint_opacity, 1, kMaskNone, 0},
      {"opacity, transparency kept", row_proc_plain, paint_opacity, 0, kMaskNone, 0},
      {"opacity, inside the selection", row_proc_plain, paint_opacity, 1, kMaskInverted, 0},
      {"flat overwrite, outside", row_proc_plain, paint_flat_overwrite, 0, kMaskSelection, 0},
      {"subtractive", row_proc_plain, paint_subtractive, 1, kMaskNone, 0},
      {"grain opacity", row_proc_grain, paint_grain_opacity, 1, kMaskNone, 0},
      {"grain opacity, random offsets", row_proc_grain, paint_grain_opacity, 1, kMaskNone, 0x4,
       false},
      {"grain bandpass subtractive", row_proc_grain, paint_grain_bandpass_subtractive, 0,
       kMaskSelection, 0},
      {"opacity, a tile undo cannot save", row_proc_plain, paint_opacity, 1, kMaskNone, 0, true,
       true},
      // Each dab's depth dab is kept beside it, in its place among the run's.
      {"opacity and depth to a limit", row_proc_plain, paint_opacity, 1, kMaskNone, 0, true, false,
       depth_merge_pen_limit},
      {"opacity and depth, inside the selection", row_proc_plain, paint_opacity, 1, kMaskInverted,
       0, true, false, depth_merge_pen},
      {"opacity and depth, a tile undo cannot save", row_proc_plain, paint_opacity, 1, kMaskNone, 0,
       true, true, depth_merge_pen_limit},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Result oracle = Paint(k, kDabRunsOff, 1);
    const std::vector<uint32_t> unpainted = Unpainted(k.depth != nullptr, k.one_value);
    ASSERT_NE(oracle.pixels, unpainted) << "the strokes painted nothing";
    if (k.depth != nullptr) {
      const auto half = ptrdiff_t(unpainted.size() / 2);
      ASSERT_FALSE(
          std::equal(oracle.pixels.begin() + half, oracle.pixels.end(), unpainted.begin() + half))
          << "the strokes raised no depth";
    }
    if (k.refuse_centre) {
      ASSERT_EQ(oracle.pixels[size_t(300 * kWidth + 300)], unpainted[size_t(300 * kWidth + 300)]);
    }
    // Every run by the team, as a stroke paints them by default, and with
    // each run left painting behind the next point.
    struct Way {
      DabRunMode mode;
      int threads;
      bool behind;
    };
    for (const auto& [mode, threads, behind] :
         {Way{kDabRunsTeam, 1, false}, Way{kDabRunsTeam, 2, false}, Way{kDabRunsTeam, 8, false},
          Way{kDabRunsOn, 8, false}, Way{kDabRunsTeam, 8, true}, Way{kDabRunsTeam, 4, true},
          Way{kDabRunsTeam, 2, true}, Way{kDabRunsOn, 8, true}, Way{kDabRunsOn, 3, true}}) {
      SCOPED_TRACE(::testing::Message()
                   << "mode " << int(mode) << ", " << threads << " threads, behind " << behind);
      g_most_kept = 0;
      painted_behind_ = 0;
      const int64_t teams = dab_runs_painted_by_teams();
      const Result r = Paint(k, mode, threads, false, behind);
      // Plain and grain rows are painted behind, by three helpers or more
      // (with random offsets, each dab's run is painted behind while the
      // next dab's offset is chosen); by default the clock judges whether
      // they are.
      if (mode == kDabRunsTeam) {
        EXPECT_EQ(painted_behind_ > 0, behind && threads >= 4);
      }
      if (mode == kDabRunsTeam && k.kept) {
        EXPECT_EQ(dab_runs_painted_by_teams() > teams, threads > 1);
      }
      if (k.kept) {
        EXPECT_GT(g_most_kept, 0) << "no dab waited in a run";
      }
      ASSERT_EQ(r.pixels.size(), oracle.pixels.size());
      size_t differ = 0;
      for (size_t i = 0; i < r.pixels.size(); ++i) differ += r.pixels[i] != oracle.pixels[i];
      EXPECT_EQ(differ, 0u);
      EXPECT_TRUE(SameSaves(r.saves, oracle.saves));
      EXPECT_TRUE(SameRects(r.damage, oracle.damage));
    }
  }
}

// A depth dab over the tiles its run holds takes them as its layer dab
// does, without walking and saving them again: in each stroke its depth
// tiles are saved no more often than the layer dabs' colour tiles.
TEST_F(DabRunTest, DepthDabsOverHeldTilesAreNotSavedAgain) {
  const Case k{"opacity and depth",  row_proc_plain, paint_opacity, 1, kMaskNone, 0, true, false,
               depth_merge_pen_limit};
  const Result oracle = Paint(k, kDabRunsOff, 1);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Result r = Paint(k, kDabRunsTeam, threads);
    EXPECT_EQ(r.pixels, oracle.pixels);
    EXPECT_TRUE(SameSaves(r.saves, oracle.saves));
    const TilePicture* colour = layers_.back()->colour_plane.GetPicture();
    const TilePicture* depth = layers_.back()->depth_plane.GetPicture();
    int strokes = 0, colour_saves = 0, depth_saves = 0;
    for (const enginetest::SaveCall& c : r.saves) {
      colour_saves += c.plane == colour ? 1 : 0;
      depth_saves += c.plane == depth ? 1 : 0;
      if (c.plane != nullptr || c.column != -1) continue;
      ++strokes;
      EXPECT_GT(depth_saves, 0) << "stroke " << strokes << " raised no depth";
      EXPECT_LE(depth_saves, colour_saves) << "stroke " << strokes;
      colour_saves = depth_saves = 0;
    }
    EXPECT_EQ(strokes, 4);
  }
}

// Runs of a team whose threads slept between strokes, and runs painted
// again and again by the same threads, paint the bytes of one thread.
TEST_F(DabRunTest, TeamRunsPaintTheSameAfterTheThreadsSleptAndWhenRepeated) {
  const Case k{"opacity", row_proc_plain, paint_opacity, 1, kMaskNone, 0};
  const Result oracle = Paint(k, kDabRunsOff, 1);
  for (const int threads : {2, 8}) {
    for (const bool pause : {true, false, false, false}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, pause " << pause);
      const int64_t teams = dab_runs_painted_by_teams();
      const Result r = Paint(k, kDabRunsTeam, threads, pause);
      EXPECT_GT(dab_runs_painted_by_teams(), teams);
      EXPECT_EQ(r.pixels, oracle.pixels);
      EXPECT_TRUE(SameSaves(r.saves, oracle.saves));
      EXPECT_TRUE(SameRects(r.damage, oracle.damage));
    }
  }
}

// A writer that is not a kept dab (another merge, another stamp) paints
// after the dabs the run keeps, as it would have one dab at a time; a kept
// dab whose method merges from its own pixel alone is the only one kept.
TEST_F(DabRunTest, OtherWritersComeAfterTheKeptDabs) {
  // With `behind`, every dab but the colourize one ends its run, which is
  // left painting behind: the colourize writer waits for it, as does the
  // run that comes next.
  auto paint = [&](DabRunMode mode, int threads, bool behind = false) {
    layer* l = NewLayer();
    stroke_layer_ = l;
    omp_set_num_threads(threads);
    set_dab_run_mode(mode);
    const std::vector<uint8_t> big = RoundPen(60, 200);
    engine_state().row_proc = row_proc_plain;
    if (behind) begin_painting_behind();
    begin_dab_run();
    for (int i = 0; i < 5; ++i) {
      if (behind && i > 0) {
        end_dab_run();
        EXPECT_TRUE(run_painting_behind() || i == 2) << i;
        begin_dab_run();
      }
      engine_state().merge_proc = paint_opacity;
      host_.dab.dab_colour = 0x00102030u * uint32_t(i + 1);
      store_dab_opacity(&host_.dab, 0x6000);
      stamp_dab_on_layer(Pen(big), Pos(200 + 25 * i, 230), nullptr, l, &host_.dab);
      if (mode != kDabRunsOff && !behind) {
        EXPECT_EQ(kept_dab_count(), i < 2 ? i + 1 : i - 1);
      }
      if (i == 1) {
        // The colourize merge reads a ramp every dab shares: painted at once.
        engine_state().merge_proc = paint_mask_colorize;
        build_colour_ramp();
        stamp_dab_on_layer(Pen(big), Pos(240, 240), nullptr, l, &host_.dab);
        EXPECT_EQ(kept_dab_count(), 0);
        EXPECT_FALSE(run_painting_behind());
      }
    }
    end_dab_run();
    if (behind) end_painting_behind();
    EXPECT_EQ(kept_dab_count(), 0);
    EXPECT_FALSE(run_painting_behind());
    return Pixels(l);
  };
  host_.dab.dab_second_colour = 0x000000FF;
  host_.dab.write_layer_transparency = 1;
  const std::vector<uint32_t> oracle = paint(kDabRunsOff, 1);
  for (int threads : {1, 8}) EXPECT_EQ(paint(kDabRunsTeam, threads), oracle) << threads;
  EXPECT_EQ(paint(kDabRunsTeam, 8, true), oracle) << "behind";
}

// The stroke's undo copies, made by the painters of a team's runs (each its
// own rows, painted behind or at once) or by the calling thread before a
// run it paints alone, hold every tile as it was before the stroke first
// touched it. On a layer of one value the tiles come in unfilled and are
// saved as that value: the runs' painters write it before they paint, and
// a tile the undo refuses is neither saved nor painted.
TilePicture* g_undo_copy = nullptr;
bool g_refuse_centre = false;
TEST_F(DabRunTest, UndoCopiesHoldThePixelsBeforeTheStroke) {
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                          bool save, TilePicture*) -> int16_t {
    if (g_refuse_centre && column == 1 && row == 1) return 1;
    if (save) CopyPictureTile(plane, g_undo_copy, column, row);
    return 0;
  };
  host_.Install();
  struct Way {
    DabRunMode mode;
    int threads;
    bool behind;
  };
  for (const auto& [one_value, refuse] : {std::pair{false, false}, {true, false}, {true, true}}) {
    Case k{"opacity", row_proc_plain, paint_opacity, 1, kMaskNone, 0};
    k.one_value = one_value;
    g_refuse_centre = refuse;
    const std::vector<uint32_t> before = Unpainted(false, one_value);
    std::vector<uint32_t> oracle;
    for (const auto& [mode, threads, behind] :
         {Way{kDabRunsOff, 1, false}, Way{kDabRunsTeam, 1, false}, Way{kDabRunsTeam, 8, false},
          Way{kDabRunsTeam, 3, false}, Way{kDabRunsTeam, 8, true}, Way{kDabRunsTeam, 5, true},
          Way{kDabRunsOn, 2, true}}) {
      SCOPED_TRACE(::testing::Message() << "one value " << one_value << ", refused " << refuse
                                        << ", " << threads << " threads, behind " << behind);
      g_undo_copy = CreateTilePicture(kWidth, kHeight, 0x5A5A5A5A, kPixelARGB, 0, 0);
      painted_behind_ = 0;
      const Result r = Paint(k, mode, threads, false, behind);
      if (mode == kDabRunsOff) oracle = r.pixels;
      EXPECT_EQ(r.pixels, oracle);
      if (mode == kDabRunsTeam) {
        EXPECT_EQ(painted_behind_ > 0, behind);
      }
      EXPECT_EQ(r.pixels[size_t(300 * kWidth + 300)] == before[size_t(300 * kWidth + 300)], refuse);
      int saved = 0;
      size_t differ = 0;
      for (int32_t row = 0; row * kTileSize < kHeight; ++row) {
        for (int32_t col = 0; col * kTileSize < kWidth; ++col) {
          if (!(GetTileSlot(g_undo_copy, row * 3 + col)->flags.load() & kSlotSaved)) continue;
          ++saved;
          for (int y = row * kTileSize; y < std::min<int>(kHeight, (row + 1) * kTileSize); ++y)
            for (int x = col * kTileSize; x < std::min<int>(kWidth, (col + 1) * kTileSize); ++x)
              differ += GetPicturePixel(g_undo_copy, int16_t(y), int16_t(x)) !=
                        before[size_t(y * kWidth + x)];
        }
      }
      EXPECT_EQ(saved, refuse ? 8 : 9) << "every tile is painted";
      EXPECT_EQ(differ, 0u);
      FreeTilePicture(g_undo_copy);
      g_undo_copy = nullptr;
    }
  }
  g_refuse_centre = false;
}

// Hundreds of runs painted behind, more than the stream lets go by before
// it gives their dab and view lists to new runs: the same bytes as one
// thread, the lists given again included. Each run ends at its dab limit,
// so none grows into the next while the stream is full.
TEST_F(DabRunTest, ManyRunsBehindPaintAsOneThread) {
  const std::vector<uint8_t> pen = RoundPen(4, 200);
  constexpr int kRuns = 420;
  auto paint = [&](DabRunMode mode, int threads, bool behind) {
    layer* l = PlainRunLayer(mode, threads, 0x3000);
    if (behind) begin_painting_behind();
    begin_dab_run();
    for (int i = 0; i < kRuns * kDabRunLimit; ++i) {
      host_.dab.dab_colour = 0x00010203u * uint32_t(i % 80);
      stamp_dab_on_layer(Pen(pen), Pos(10 + (i * 7) % 590, 10 + (i / 59 * 3) % 510), nullptr, l,
                         &host_.dab);
    }
    end_dab_run();
    return EndedRunPixels(l, behind);
  };
  host_.dab.write_layer_transparency = 1;
  const std::vector<uint32_t> oracle = paint(kDabRunsOff, 1, false);
  const int64_t teams = dab_runs_painted_by_teams();
  EXPECT_EQ(paint(kDabRunsTeam, 8, true), oracle);
  EXPECT_GE(dab_runs_painted_by_teams() - teams, kRuns) << "the runs did not all paint behind";
}

// Dabs shorter than a team's rows are many, one to five rows tall, in
// strokes that cross a tile's edge and overlap themselves: the bands that
// own none of a dab's rows pass it by, and each pixel still meets the dabs
// of every run in order, painted at once or behind, at any team size.
TEST_F(DabRunTest, DabsShorterThanTheBandsPaintAsOneThread) {
  const std::vector<uint8_t> pens[] = {RoundPen(0, 0), RoundPen(1, 120), RoundPen(2, 200)};
  auto paint = [&](DabRunMode mode, int threads, bool behind) {
    layer* l = PlainRunLayer(mode, threads, 0x5000);
    if (behind) begin_painting_behind();
    for (int stroke = 0; stroke < 6; ++stroke) {
      begin_dab_run();
      for (int i = 0; i < 3 * kDabRunLimit; ++i) {
        host_.dab.dab_colour = 0x00030507u * uint32_t((i + stroke * 11) % 50);
        const int x = 200 + stroke * 9 + i / 2, y = 220 + (i * 3 + stroke * 5) % 41;
        stamp_dab_on_layer(Pen(pens[size_t(i + stroke) % 3]), Pos(x, y), nullptr, l, &host_.dab);
      }
      end_dab_run();
    }
    return EndedRunPixels(l, behind);
  };
  host_.dab.write_layer_transparency = 1;
  const std::vector<uint32_t> oracle = paint(kDabRunsOff, 1, false);
  ASSERT_NE(oracle, Unpainted()) << "the dabs painted nothing";
  struct Way {
    int threads;
    bool behind;
  };
  for (const auto& [threads, behind] :
       {Way{2, false}, Way{3, false}, Way{8, false}, Way{4, true}, Way{5, true}, Way{8, true}}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads, behind " << behind);
    const int64_t teams = dab_runs_painted_by_teams();
    EXPECT_EQ(paint(kDabRunsTeam, threads, behind), oracle);
    EXPECT_GT(dab_runs_painted_by_teams(), teams) << "no run was painted by a team";
  }
}

// The damage of a dab that comes while the stream is open waits for the
// stream's close, after that of the runs before it, also when those runs
// have all been painted and let go already.
TEST_F(DabRunTest, DamageAfterRunsLetGoWaitsForTheStreamToClose) {
  // On one processor no helper is woken to paint the run.
  if (omp_get_num_procs() < 2) GTEST_SKIP() << "one processor";
  layer* l = PlainRunLayer(kDabRunsTeam, 8, 0x6000);
  const std::vector<uint8_t> big = RoundPen(60, 200);
  g_damage.clear();
  const QDRect first{170, 140, 291, 261}, later{10, 10, 20, 20};
  begin_painting_behind();
  begin_dab_run();
  stamp_dab_on_layer(Pen(big), Pos(200, 230), nullptr, l, &host_.dab);
  EXPECT_TRUE(hold_stroke_damage(first));
  end_dab_run();
  ASSERT_TRUE(run_painting_behind());
  // Segments that keep nothing let the run go once the helpers painted it.
  const int64_t teams = dab_runs_painted_by_teams();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dab_runs_painted_by_teams() == teams && std::chrono::steady_clock::now() < give_up) {
    begin_dab_run();
    end_dab_run();
    std::this_thread::yield();
  }
  ASSERT_GT(dab_runs_painted_by_teams(), teams) << "the run was never let go";
  ASSERT_TRUE(run_painting_behind());
  EXPECT_TRUE(hold_stroke_damage(later));
  EXPECT_TRUE(g_damage.empty());
  end_painting_behind();
  EXPECT_FALSE(run_painting_behind());
  EXPECT_TRUE(SameRects(g_damage, {first, later})) << g_damage.size() << " rectangles";
}

// A run saves each tile it holds once, and knows its tiles only while it
// holds them: a dab on another picture, a dab after the run ended and a dab
// whose save would be made another way all save (and so hold) their tile
// again; the bytes are those of one dab at a time.
TEST_F(DabRunTest, ARunSavesAHeldTileOnceAndForgetsItsTilesWithTheRun) {
  const std::vector<uint8_t> pen = RoundPen(12, 200);
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = paint_opacity;
  store_dab_opacity(&host_.dab, 0x6000);
  host_.dab.write_layer_transparency = 1;
  auto paint = [&](DabRunMode mode, int threads) {
    layer* a = NewLayer();
    layer* b = NewLayer();
    omp_set_num_threads(threads);
    set_dab_run_mode(mode);
    saves.clear();
    auto saves_of = [&](layer* l, bool save) {
      return std::count_if(saves.begin(), saves.end(), [&](const enginetest::SaveCall& c) {
        return c.plane == l->colour_plane.GetPicture() && c.column == 0 && c.row == 0 &&
               c.save == save;
      });
    };
    auto dab = [&](layer* l, int i) {
      host_.dab.dab_colour = 0x00102030u * uint32_t(i + 1);
      stamp_dab_on_layer(Pen(pen), Pos(40 + 9 * i, 60 + 5 * i), nullptr, l, &host_.dab);
    };
    const bool runs = mode != kDabRunsOff;
    begin_dab_run();
    for (int i = 0; i < 5; ++i) dab(a, i);
    if (runs) {
      EXPECT_EQ(kept_dab_count(), 5);
      EXPECT_EQ(saves_of(a, true), 1) << "a held tile was saved again";
    }
    dab(b, 5);  // another picture: a's dabs are painted, b's tile saved
    EXPECT_EQ(saves_of(b, true), 1);
    dab(a, 6);  // back again: a new run, which saves its tile anew
    if (runs) {
      EXPECT_EQ(saves_of(a, true), 2);
    }
    plane_flag_ = 0;  // the stroke stops saving: the tile is made writable instead
    dab(a, 7);
    EXPECT_EQ(saves_of(a, false), 1);
    plane_flag_ = 1;
    end_dab_run();
    begin_dab_run();
    dab(a, 8);
    if (runs) {
      EXPECT_EQ(saves_of(a, true), 3) << "a tile last made writable was taken as saved";
    }
    end_dab_run();
    // The next segment's run holds the last run's tile as it was saved.
    begin_dab_run();
    dab(a, 9);
    if (runs) {
      EXPECT_EQ(saves_of(a, true), 3) << "the tile handed on was saved again";
    }
    end_dab_run();
    // Every dab painted at once (anything else comes next): nothing is
    // handed on.
    finish_painting_behind();
    begin_dab_run();
    dab(a, 10);
    if (runs) {
      EXPECT_EQ(saves_of(a, true), 4) << "an ended run's tiles were taken as held";
    }
    end_dab_run();
    finish_painting_behind();
    EXPECT_EQ(kept_dab_count(), 0);
    std::vector<uint32_t> pixels;
    for (layer* l : {a, b}) AppendPixels(l, &pixels);
    return pixels;
  };
  const std::vector<uint32_t> oracle = paint(kDabRunsOff, 1);
  for (int threads : {1, 8}) EXPECT_EQ(paint(kDabRunsTeam, threads), oracle) << threads;
}

// The covered widths by which a run's work is weighed are kept per pen
// image, and worked out again once any pen image is made (a freed one's
// address may serve a new one) or the image's header is not the one kept.
TEST_F(DabRunTest, PenWidthsAreKeptUntilAPenImageIsMade) {
  std::vector<uint8_t> bytes = RoundPen(6, 200);
  auto* pen = const_cast<pen_image*>(Pen(bytes));
  auto widths = [](const pen_image* p) {
    std::vector<int16_t> w;
    for (int32_t y = 0; y < p->rows; ++y) {
      const uint8_t* row = p->Coverage() + y * p->columns;
      int32_t l = 0, r = p->columns;
      while (l < r && row[l] == 0) ++l;
      while (r > l && row[r - 1] == 0) --r;
      w.push_back(int16_t(r - l));
    }
    return w;
  };
  const std::vector<int16_t> first = dab_run_pen_widths(pen);
  ASSERT_EQ(first, widths(pen));
  const int32_t middle = pen->rows / 2;
  std::memset(pen->Coverage() + middle * pen->columns, 0, size_t(pen->columns / 2));
  ASSERT_NE(widths(pen), first);
  EXPECT_EQ(dab_run_pen_widths(pen), first) << "the widths were not kept";
  const owned_pen_image made = owned_pen_image::allocate(2, 2, 1, 1);
  ASSERT_TRUE(made);
  EXPECT_EQ(dab_run_pen_widths(pen), widths(pen)) << "kept past a pen image made";
  const std::vector<int16_t> second = widths(pen);
  std::memset(pen->Coverage() + (middle + 1) * pen->columns + pen->columns / 2, 0,
              size_t(pen->columns - pen->columns / 2));
  ASSERT_NE(widths(pen), second);
  ++pen->origin_row;
  EXPECT_EQ(dab_run_pen_widths(pen), widths(pen)) << "kept for another header";
}

}  // namespace
}  // namespace dab_run_test
