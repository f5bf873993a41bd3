// Placing and plotting classic dabs: the pen of the grid, the dab's colour
// and material, stamping through the real layer stamp and row procedures,
// wrap copies, the image-hose parameters and the rake driven through the
// installed stroke core.
#include "BrushEngine/dabs/PlaceDab.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/Nozzles.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/pen_fixture.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/StrokeEnd.h"

namespace placedabtest {

using enginetest::Pen;
using enginetest::RoundPen;

constexpr EnginePixel kRed = 0x00FF0000;
constexpr int16_t kImageHose = 3;

stroke_point At(double x, double y, double pressure = 1.0) {
  stroke_point p;
  p.x = int32_t(x * 65536);
  p.y = int32_t(y * 65536);
  p.pressure = int32_t(pressure * 65536);
  return p;
}

// Covered pixels take the dab colour, their top byte kept; pixels without
// coverage are left alone.
void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

std::vector<QDRect> g_reported;

class PlaceDabTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    g_reported.clear();
    reset_place_dab_for_tests();
    brush_variant& v = host_.variant;
    v.pen_type = kPenOpacity;
    v.opacity = 1.0f;
    v.grain = 1.0f;
    v.max_grain = 1.0f;
    v.resat = 1.0f;
    v.thinness = 1.0f;
    host_.dab.dab_colour = kRed;
    host_.dab.z_drawing_mask = 1;
    host_.dab_proc = stamp_dab_on_layer;
    host_.current_colour = kRed;
    host_.callbacks.save_tile_for_undo = nullptr;
    host_.callbacks.accumulate_stroke_rect = [](const QDRect* r, bool, bool) {
      g_reported.push_back(*r);
    };
    host_.globals.colour_proc = &colour_proc_;
    host_.globals.dab_radius = &dab_size_;
    host_.globals.carried_colour = &carried_;
    host_.globals.current_colour_hls = &hls_;
    // One pen of radius 3 in a one-step grid.
    pen_bytes_ = RoundPen(3, 0);
    pen_.radius = 3 << 16;
    pen_.phase_count = 1;
    pen_.phases[0] = const_cast<pen_image*>(Pen(pen_bytes_));
    grid_[0] = &pen_;
    host_.pen_table = reinterpret_cast<void**>(grid_);
    host_.size_count = host_.angle_count = host_.squeeze_count = host_.pen_count = 1;
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = PaintCovered;
  }
  void TearDown() override {
    reset_dab_stamp_for_tests();
    PaintLayerTest::TearDown();
  }
  void Place(const stroke_point& p, int32_t dx = 0x10000, int32_t dy = 0) {
    const stroke_segment s{&p, 0x10000, dx, dy};
    paint_context paint = engine_paint_context();
    place_dab(paint, &s, nullptr, nullptr);
  }

  std::vector<uint8_t> pen_bytes_;
  pen_record pen_;
  pen_record* grid_[4] = {};
  colour_proc_t colour_proc_ = nullptr;
  int32_t dab_size_ = 0;
  EnginePixel carried_ = 0;
  uint32_t hls_ = 0;
};

TEST_F(PlaceDabTest, PaintsThePenInTheDabColourAndLeavesTheRestAlone) {
  const uint32_t outside = Pixel(100, 104);
  Place(At(100, 100));
  for (int dx = -3; dx <= 3; ++dx) EXPECT_EQ(Pixel(int16_t(100 + dx), 100), kRed) << dx;
  EXPECT_EQ(Pixel(100, 104), outside);
  EXPECT_EQ(dab_size_, 3 << 16);
  ASSERT_EQ(g_reported.size(), 1u);
  EXPECT_EQ(g_reported[0].left, 97);
  EXPECT_EQ(g_reported[0].right, 104);
  EXPECT_EQ(host_.dab.opacity, 0x10000);
}

TEST_F(PlaceDabTest, VariedColourPaintsTheDabAndIsGivenBack) {
  colour_proc_ = [](int16_t operation, void*, uint32_t* colour) -> uint8_t {
    if (operation == 2) return 1;
    if (operation != 3) return 0;
    *colour = 0x000000FF;
    return 1;
  };
  Place(At(50, 50));
  EXPECT_EQ(Pixel(50, 50), 0x000000FFu);
  EXPECT_EQ(host_.dab.dab_colour, kRed);
  EXPECT_EQ(host_.current_colour, kRed);
}

TEST_F(PlaceDabTest, CloneSampleWithoutSourceOrStillDirectionalPenPaintsNothing) {
  const uint32_t before = Pixel(60, 60);
  host_.variant.clone_sample = 1;
  Place(At(60, 60));
  EXPECT_EQ(Pixel(60, 60), before);
  EXPECT_TRUE(g_reported.empty());
  host_.variant.clone_sample = 0;

  // Two angles following the stroke: a still pen has no angle, a moving one
  // takes the pen of its direction.
  pen_record second = pen_;
  grid_[1] = &second;
  host_.angle_count = 2;
  host_.pen_count = 2;
  host_.variant.angle_animator = int8_t(AnimatorKind::Angle);
  const stroke_point p = At(60, 60);
  const stroke_segment still{&p, 0, 0, 0};
  EXPECT_EQ(choose_pen(&still, nullptr), nullptr);
  Place(p, 0, 0);
  EXPECT_EQ(Pixel(60, 60), before);
  const stroke_segment moving{&p, 0x10000, 0, 0x10000};
  EXPECT_NE(choose_pen(&moving, nullptr), nullptr);
}

TEST_F(PlaceDabTest, DabAtTheRightEdgeOfAWrappedLayerAlsoPaintsTheLeftEdge) {
  layer_->wrap_on = 1;
  layer_->wrap_mode = 1;
  const uint32_t before = Pixel(1, 10);
  Place(At(499, 150));
  EXPECT_EQ(Pixel(499, 150), kRed);
  EXPECT_EQ(Pixel(1, 150), kRed);  // the copy one width to the left
  EXPECT_EQ(Pixel(1, 10), before);
  EXPECT_EQ(g_reported.size(), 2u);
}

TEST_F(PlaceDabTest, ResaturationFadeMixesTowardTheCarriedColour) {
  host_.dab.dab_colour = kRed;
  resaturate_dab(0, 0x10000, 0x000000FF, 1.0f, nullptr);
  EXPECT_EQ(host_.dab.dab_colour, kRed);  // 1.0 keeps the chosen colour
  resaturate_dab(0, 0x10000, 0x000000FF, 0.0f, nullptr);
  EXPECT_EQ(host_.dab.dab_colour & 0xFFFFFF, 0x0000FFu);  // 0 gives the carried one

  // The bleed mixes toward the paint picked before the dab.
  host_.variant.bleed = 1.0f;
  host_.callbacks.sample_stroke_colour = [](PaintTarget*, int16_t, int16_t, int16_t,
                                            int32_t) -> EnginePixel { return 0x0000FF00; };
  host_.Install();
  host_.dab.dab_colour = kRed;
  resaturate_dab(0, 0x10000, kRed, 1.0f, nullptr);
  EXPECT_EQ(bleed_dab(nullptr) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(PlaceDabTest, PlotDabReturnsThePaintedRectangleAndReportsNothing) {
  QDRect painted{};
  plot_dab_values values;
  plot_dab(engine_paint_context(), 40 << 16, 30 << 16, &painted, values, nullptr);
  EXPECT_EQ(painted.top, 27);
  EXPECT_EQ(painted.left, 37);
  EXPECT_EQ(painted.bottom, 34);
  EXPECT_EQ(painted.right, 44);
  EXPECT_EQ(Pixel(40, 30), kRed);
  EXPECT_TRUE(g_reported.empty());
  EXPECT_EQ(host_.dab.dab_colour, kRed);
}

// What a stamp procedure sees of the dab it stamps.
struct StampSeen {
  int32_t x, y;
  uint8_t painting;
  QDRect clip;
};
std::vector<StampSeen> g_stamps;
uint8_t g_painting_dab = 0;
void SeeStamp(const pen_image*, uint32_t, const QDRect* clip, PaintTarget*, dab_state* state) {
  g_stamps.push_back({state->position_x, state->position_y, g_painting_dab, *clip});
}

TEST_F(PlaceDabTest, StampsSeeTheDabPointAndPlotDabFlagsItsStamping) {
  g_stamps.clear();
  g_painting_dab = 0;
  host_.dab_proc = SeeStamp;
  host_.globals.painting_dab = &g_painting_dab;
  host_.Install();
  const int32_t x = int32_t(100.25 * 65536), y = int32_t(60.75 * 65536);
  Place(At(100.25, 60.75));
  QDRect painted{};
  plot_dab(engine_paint_context(), x + (5 << 16), y, &painted, plot_dab_values{}, nullptr);
  ASSERT_EQ(g_stamps.size(), 2u);
  EXPECT_EQ(g_stamps[0].x, x);
  EXPECT_EQ(g_stamps[0].y, y);
  EXPECT_EQ(g_stamps[0].painting, 0);  // the stroke's own dabs leave the flag alone
  EXPECT_EQ(g_stamps[1].x, x + (5 << 16));
  EXPECT_EQ(g_stamps[1].painting, 1);
  EXPECT_EQ(g_painting_dab, 0);  // cleared again after the dab
}

TEST_F(PlaceDabTest, WrapCopiesMoveTheDabPointWithThem) {
  g_stamps.clear();
  host_.dab_proc = SeeStamp;
  host_.Install();
  layer_->wrap_on = 1;
  layer_->wrap_mode = 1;
  const int32_t x = int32_t(498.5 * 65536), y = int32_t(150.25 * 65536);
  Place(At(498.5, 150.25));
  // The copy one layer width to the left reaches the picture too.
  bool left_copy = false;
  for (const StampSeen& s : g_stamps) {
    EXPECT_EQ(s.y, y);
    EXPECT_EQ((s.x - x) % (500 << 16), 0) << s.x;
    if (s.x == x - (500 << 16)) left_copy = true;
  }
  EXPECT_TRUE(left_copy);
}

TEST_F(PlaceDabTest, PlotDabWetsAWatercolourLayer) {
  water_color_layer* wl = new water_color_layer();
  wl->width = 500;
  wl->height = 300;
  stroke_layer_ = wl;
  host_.dab_proc = SeeStamp;
  host_.Install();
  QDRect painted{};
  plot_dab(engine_paint_context(), 40 << 16, 30 << 16, &painted, plot_dab_values{}, nullptr);
  EXPECT_EQ(wl->dry, 0);
  EXPECT_EQ(wl->wet_rect.top, 27);
  EXPECT_EQ(wl->wet_rect.left, 37);
  EXPECT_EQ(wl->wet_rect.bottom, 34);
  EXPECT_EQ(wl->wet_rect.right, 44);
  plot_dab(engine_paint_context(), 100 << 16, 10 << 16, &painted, plot_dab_values{}, nullptr);
  EXPECT_EQ(wl->wet_rect.top, 7);  // a wet layer unites the next dab in
  EXPECT_EQ(wl->wet_rect.left, 37);
  EXPECT_EQ(wl->wet_rect.bottom, 34);
  EXPECT_EQ(wl->wet_rect.right, 104);
  stroke_layer_ = layer_;
  release_picture(wl);
}

TEST_F(PlaceDabTest, PenGridBoundsUniteEveryPhaseImage) {
  auto wide = RoundPen(5, 0);
  pen_record big = pen_;
  big.phases[0] = const_cast<pen_image*>(Pen(wide));
  grid_[1] = &big;
  host_.size_count = 2;
  host_.pen_count = 2;
  QDRect r{};
  pen_grid_bounds(&r);
  EXPECT_EQ(r.top, -5);
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.bottom, 6);
  EXPECT_EQ(r.right, 6);
  host_.variant.stroke_type = kImageHose;
  pen_grid_bounds(&r);
  EXPECT_EQ(r.bottom, 0);
  EXPECT_EQ(r.right, 0);
}

TEST_F(PlaceDabTest, ImageHoseRanksAndSkippedStart) {
  brush_variant& v = host_.variant;
  v.stroke_type = kImageHose;
  v.rank1_animator = int8_t(AnimatorKind::Sequential);
  v.rank2_animator = int8_t(AnimatorKind::None);  // 1.0
  v.rank3_animator = int8_t(AnimatorKind::Pressure);
  const stroke_point p = At(10, 10, 0.5);
  stroke_segment s{&p, 0x20000, 0x10000, 0};
  image_hose_params out;
  ASSERT_TRUE(image_hose_parameters(&s, nullptr, &out));
  EXPECT_EQ(out.rank[0], kNozzleRankCounter);
  EXPECT_EQ(out.rank[1], 0xFFFF);
  EXPECT_EQ(out.rank[2], 0x8000);
  EXPECT_EQ(out.scale, 0x10000);
  v.rank3_animator = int8_t(AnimatorKind::Angle);
  s.length = 0xA0000;  // exactly ten pixels with a direction rank
  EXPECT_FALSE(image_hose_parameters(&s, nullptr, &out));
  // The hose's dab size follows the size animator; no pen.
  v.radius = 8.0f;
  v.min_radius_fraction = 0.5f;
  v.radius_animator = int8_t(AnimatorKind::Pressure);
  EXPECT_EQ(choose_pen(&s, nullptr), nullptr);
  EXPECT_EQ(dab_size_, 6 << 16);
}

TEST_F(PlaceDabTest, ImageHoseAngleFromBaseAngleAndViewRotation) {
  brush_variant& v = host_.variant;
  v.angle_animator = int8_t(AnimatorKind::None);
  EXPECT_EQ(image_hose_angle(nullptr), 0);
  v.base_angle = 1.5707964f;  // a quarter turn
  EXPECT_EQ(image_hose_angle(nullptr), 0x4000);
}

TEST_F(PlaceDabTest, StrandDabMovesByTheDabSizeAndTakesTheStrandColour) {
  colour_proc_ = [](int16_t operation, void*, uint32_t*) -> uint8_t { return operation == 2; };
  stroke_context strand;
  strand.is_strand = 1;
  strand.strand_dx = 0x20000;  // two dab sizes (3 pixels each) to the right
  strand.strand_colour = 0x0000FF00;
  const stroke_point p = At(100, 50);
  const stroke_segment s{&p, 0x10000, 0x10000, 0};
  const uint32_t at_point = Pixel(100, 50);
  paint_context paint = engine_paint_context();
  place_dab(paint, &s, &strand, nullptr);
  EXPECT_EQ(Pixel(106, 50), 0x0000FF00u);
  EXPECT_EQ(Pixel(100, 50), at_point);
  EXPECT_EQ(host_.dab.dab_colour, kRed);
  // With the offset in use the strand is moved by the offset instead.
  strand.use_offset = 1;
  strand.offset_y = 10 << 16;
  place_dab(paint, &s, &strand, nullptr);
  EXPECT_EQ(Pixel(100, 60), kRed);
  EXPECT_EQ(p.y, 50 << 16);  // the caller's point is left as it was
}

// Every tile a dab changes is saved for undo first; a tile whose save is
// refused is left unpainted.
TEST_F(PlaceDabTest, TilesAreSavedBeforePaintingAndARefusedTileIsLeftAlone) {
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                          bool save, TilePicture*) -> int16_t {
    saves.push_back({plane, column, row, save});
    if (refused.count({plane, column, row})) return 1;
    // As the host's save does: the saved tile is made writable.
    Tile* t = FetchTile(plane, column, row, true, false);
    if (t == nullptr) return 1;
    UnlockTile(t);
    return 0;
  };
  host_.Install();
  refused.insert({Colour(), 0, 0});
  const uint32_t before = Pixel(10, 10);
  Place(At(10, 10));
  EXPECT_EQ(Pixel(10, 10), before);
  ASSERT_FALSE(saves.empty());
  EXPECT_EQ(saves.back().plane, Colour());
  saves.clear();
  Place(At(300, 100));
  EXPECT_EQ(Pixel(300, 100), kRed);
  ASSERT_FALSE(saves.empty());
  EXPECT_EQ(saves[0].plane, Colour());
}

// The rake's own stroke driving paints through the classic dab steps.
TEST_F(PlaceDabTest, RakeStrokeLaysDabsThroughTheInstalledStrokeCore) {
  reset_rake_for_tests();
  ASSERT_TRUE(alloc_rake_table());
  brush_variant& v = host_.variant;
  v.stroke_type = 2;  // "Rake"
  v.njitter = 4;
  v.bristle_scale = 1.0f;
  v.radius = 10.0f;
  v.contact_angle = 1.5707964f;
  v.min_advance = 1.0f;
  const uint32_t before = Pixel(150, 131);
  const stroke_point points[] = {At(100, 100), At(130, 100), At(160, 100)};
  begin_rake_stroke(&points[0], nullptr);
  rake_to_point(&points[1], nullptr);
  rake_to_point(&points[2], nullptr);
  EXPECT_EQ(Pixel(150, 100), kRed);
  EXPECT_EQ(Pixel(150, 131), before);
  EXPECT_FALSE(g_reported.empty());

  // With the graduation procedure and a pressure animator, half pressure
  // paints halfway to the secondary colour; the user's colour stays.
  EnginePixel secondary = 0;
  host_.globals.background_colour = &secondary;
  host_.Install();
  v.graduation_animator = int8_t(AnimatorKind::Pressure);
  const stroke_point half[] = {At(100, 200, 0.5), At(130, 200, 0.5), At(160, 200, 0.5)};
  begin_rake_stroke(&half[0], nullptr);
  rake_to_point(&half[1], nullptr);
  rake_to_point(&half[2], nullptr);
  EXPECT_EQ(Pixel(150, 200), 0x00800000u);
  EXPECT_EQ(host_.current_colour, kRed);
  reset_rake_for_tests();
}

// Every stroke starts with the well full of the current colour, whatever
// the last stroke's bleed left in it: a variant that never resaturates lays
// the current colour at its first dab, not a stale one.
TEST_F(PlaceDabTest, EachStrokeStartsWithTheWellLoadedWithTheCurrentColour) {
  brush_variant& v = host_.variant;
  v.resat = 0.0f;
  v.bleed = 1.0f;
  host_.callbacks.sample_stroke_colour = [](PaintTarget*, int16_t, int16_t, int16_t,
                                            int32_t) -> EnginePixel { return 0x0000FF00; };
  host_.Install();
  carried_ = 0x000000FF;  // what an earlier stroke left
  for (int16_t x : {100, 200}) {
    SCOPED_TRACE(x);
    stroke_point first = At(x, 100);
    paint_context paint = engine_paint_context();
    begin_dab_stroke(paint, &first, nullptr, nullptr, 0);
    EXPECT_EQ(Pixel(x, 100), kRed);
    // The bleed soils the well with what lay under the dab.
    EXPECT_EQ(carried_ & 0xFFFFFF, 0x00FF00u);
    finish_stroke(paint);
  }
}

// A classic variant with a deformable dab brush lays its dabs where the
// simulated tip is, not under the pen, and the brush lives only for the
// stroke.
TEST_F(PlaceDabTest, DeformableDabStrokePaintsAlongTheTip) {
  brush_variant& v = host_.variant;
  v.radius = 10;
  v.boost = 1;
  v.min_radius_fraction = 1;
  v.oil_profile = 1;
  auto pen_at = [](double x, double y) {
    stroke_point p = At(x, y);
    p.tilt = 0x2000;
    p.bearing = 0x4000;
    return p;
  };
  auto stroke = [&](std::vector<stroke_point>* samples) {
    paint_context paint = engine_paint_context();
    begin_dab_stroke(paint, &(*samples)[0], nullptr, nullptr, 0);
    const bool held = deformable_dab_brush_held();
    for (size_t i = 1; i < samples->size(); ++i)
      stroke_to_point(paint, &(*samples)[i], nullptr, nullptr, 0);
    finish_stroke(paint);
    EXPECT_FALSE(deformable_dab_brush_held());
    return held;
  };
  const std::vector<stroke_point> pen = {pen_at(100, 100), pen_at(110, 100), pen_at(120, 100),
                                         pen_at(130, 100)};

  v.behavior_flags |= 0x400000;  // DeformableBrush
  std::vector<stroke_point> tip = pen;
  EXPECT_TRUE(stroke(&tip));
  bool moved = false;
  for (size_t i = 0; i < tip.size(); ++i) {
    SCOPED_TRACE(i);
    moved = moved || tip[i].x != pen[i].x || tip[i].y != pen[i].y;
    // Every sample was replaced by the tip, and a dab lies on it.
    EXPECT_EQ(Pixel(int16_t(tip[i].x >> 16), int16_t(tip[i].y >> 16)), kRed);
  }
  EXPECT_TRUE(moved);

  // With the straight-line draw style the stroke follows the pen.
  host_.callbacks.brush_draw_style_flag = []() -> uint8_t { return 1; };
  host_.Install();
  std::vector<stroke_point> straight = pen;
  for (stroke_point& p : straight) p.y += 100 << 16;
  const std::vector<stroke_point> asked = straight;
  EXPECT_FALSE(stroke(&straight));
  for (size_t i = 0; i < straight.size(); ++i) EXPECT_EQ(straight[i].x, asked[i].x) << i;
  EXPECT_EQ(Pixel(115, 200), kRed);
}

// The tilt step is chosen from the smoothed tilt: the first 25 dabs take the
// raw tilt, the 26th the mean of the last 25.
TEST_F(PlaceDabTest, TiltStepFollowsTheSmoothedTilt) {
  pen_record tilted = pen_;
  grid_[1] = &tilted;
  host_.squeeze_count = 2;
  host_.Install();
  point_smoother().Reset();
  auto choose = [](double tilt) {
    stroke_point p = At(10, 10);
    p.tilt = int32_t(tilt * 65536);
    const stroke_segment s{&p, 0x10000, 0x10000, 0};
    return choose_pen(&s, nullptr);
  };
  for (int i = 0; i < 25; ++i) ASSERT_EQ(choose(i == 24 ? 1.0 : 0.0), i == 24 ? &tilted : &pen_);
  EXPECT_EQ(choose(1.0), &pen_);  // (2 / 25) of full tilt
  point_smoother().Reset();
  EXPECT_EQ(choose(1.0), &tilted);
}

}  // namespace placedabtest
