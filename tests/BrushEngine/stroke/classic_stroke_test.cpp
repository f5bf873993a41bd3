// The classic stroke walk: where the dabs of a stroke land, the stroke
// set-up's dab state, its undo and wet-plane preparation, and the hand-over
// to the rake, a stroke callback and a brush model.
#include "BrushEngine/stroke/ClassicStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/StrokeDabState.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "app/document/model/Picture.h"
#include "rip/Tiles.h"

namespace {

std::vector<placed_dab> g_placed;
int g_undo_preparations = 0;

stroke_point WalkSample(double x, double y) {
  stroke_point p;
  p.x = int32_t(std::lround(x * 65536));
  p.y = int32_t(std::lround(y * 65536));
  p.pressure = 0x10000;
  return p;
}

double WalkPx(int32_t v) {
  return v / 65536.0;
}

class ClassicStrokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_placed.clear();
    g_undo_preparations = 0;
    ASSERT_TRUE(register_engine_globals());
    engine_host_variables& h = engine_host_store();
    h.dab_radius = 10 * 65536;
    h.variant.radius = 5.0f;
    h.variant.advance = 0.5f;
    h.variant.thinness = 1.0f;
    h.variant.dab_type = 0;
    h.variant.resat = 1.0f;
    canvas_ = new canvas();
    canvas_->paper_colour = 0x00ABCDEF;
    h.stroke_canvas = canvas_;
    h.stroke_layer = canvas_;
    record_placed_dabs(&g_placed);
    engine_host_callbacks cb = engine_state().callbacks;
    cb.stroke_start_notify = [] { ++g_undo_preparations; };
    engine_host_globals g = engine_state().globals;
    install_engine_host_tables(&g, &cb);
  }
  void TearDown() override {
    record_placed_dabs(nullptr);
    release_picture(canvas_);
  }

  brush_variant& Variant() { return engine_host_store().variant; }

  // A stroke through the samples; every sample goes to the engine as given.
  void Stroke(std::initializer_list<stroke_point> samples, stroke_context* context = nullptr) {
    auto it = samples.begin();
    stroke_point first = *it;
    paint_ = engine_paint_context();
    begin_dab_stroke(paint_, &first, context, nullptr, 0);
    for (++it; it != samples.end(); ++it) {
      stroke_point p = *it;
      stroke_to_point(paint_, &p, context, nullptr, 0);
    }
  }
  // Continues the last stroke.
  void To(stroke_point p, stroke_context* context = nullptr) {
    stroke_to_point(paint_, &p, context, nullptr, 0);
  }
  std::vector<double> DabXs() const {
    std::vector<double> xs;
    for (const placed_dab& d : g_placed) xs.push_back(WalkPx(d.point.x));
    return xs;
  }

  canvas* canvas_ = nullptr;
  paint_context paint_;
};

TEST_F(ClassicStrokeTest, DabsLandOneSpacingApartFromTheFirstSample) {
  Stroke({WalkSample(0, 0), WalkSample(100, 0)});
  ASSERT_EQ(g_placed.size(), 21u);
  for (size_t i = 0; i < g_placed.size(); ++i) {
    EXPECT_EQ(g_placed[i].point.x, int32_t(i) * 5 * 65536) << i;
    EXPECT_EQ(g_placed[i].point.y, 0);
  }
  // A sample where the last one was adds nothing.
  To(WalkSample(100, 0));
  EXPECT_EQ(g_placed.size(), 21u);
}

TEST_F(ClassicStrokeTest, ContinuousDepositionPaintsOneDabPerStillSample) {
  Variant().continuous_time_deposition = 1;
  Stroke({WalkSample(0, 0), WalkSample(100, 0), WalkSample(100, 0)});
  ASSERT_EQ(g_placed.size(), 22u);
  EXPECT_EQ(g_placed.back().point.x, 100 * 65536);
  // The next dab is one full spacing on.
  To(WalkSample(104, 0));
  EXPECT_EQ(g_placed.size(), 22u);
  To(WalkSample(105, 0));
  ASSERT_EQ(g_placed.size(), 23u);
  EXPECT_EQ(g_placed.back().point.x, 105 * 65536);
}

TEST_F(ClassicStrokeTest, SpacingFollowsAdvanceMinAdvanceAndTheCarriedRemainder) {
  struct Case {
    float advance, min_advance;
    std::vector<stroke_point> samples;
    std::vector<double> xs;
  };
  const std::vector<Case> cases = {
      {0.5f, 8.0f, {WalkSample(0, 0), WalkSample(30, 0)}, {0, 8, 16, 24}},
      // Segments shorter than the spacing carry their length over.
      {1.0f,
       0.0f,
       {WalkSample(0, 0), WalkSample(4, 0), WalkSample(8, 0), WalkSample(12, 0)},
       {0, 10}},
      // Nothing to advance by: one pixel rather than never leaving the spot.
      {0.0f, 0.0f, {WalkSample(0, 0), WalkSample(3, 0)}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    g_placed.clear();
    Variant().advance = c.advance;
    Variant().min_advance = c.min_advance;
    stroke_point first = c.samples[0];
    paint_ = engine_paint_context();
    begin_dab_stroke(paint_, &first, nullptr, nullptr, 0);
    for (size_t i = 1; i < c.samples.size(); ++i) To(c.samples[i]);
    EXPECT_EQ(DabXs(), c.xs) << c.advance << " " << c.min_advance;
  }
}

TEST_F(ClassicStrokeTest, CorruptValuesNeitherHangNorOverflow) {
  brush_variant& v = Variant();
  v.advance = std::numeric_limits<float>::quiet_NaN();
  v.min_advance = -5.0f;
  stroke_point a = WalkSample(0, 0), b = WalkSample(40, 0);
  a.bearing = a.rotation = INT32_MAX - 10;
  b.bearing = b.rotation = INT32_MIN + 10;
  a.pressure = INT32_MIN;
  b.pressure = INT32_MAX;
  Stroke({a, b});
  EXPECT_EQ(g_placed.size(), 41u);  // one pixel apart
  // Coordinates at the ends of the range.
  g_placed.clear();
  v.advance = 1000.0f;
  stroke_point far_left{}, far_right{};
  far_left.x = INT32_MIN + 1;
  far_right.x = INT32_MAX;
  Stroke({far_left, far_right});
  EXPECT_FALSE(g_placed.empty());
  EXPECT_LT(g_placed.size(), 100u);
}

TEST_F(ClassicStrokeTest, SpacingIsMeasuredUnderTheDabTransform) {
  // A dab squeezed to half its height and turned a quarter turn: a step
  // along x is half as long under the transform, so dabs come twice as
  // close.
  Variant().base_angle = float(std::numbers::pi / 2);
  Variant().thinness = 0.5f;
  Stroke({WalkSample(0, 0), WalkSample(20, 0)});
  ASSERT_GE(g_placed.size(), 2u);
  EXPECT_NEAR(WalkPx(g_placed[1].point.x), 2.5, 0.01);
}

TEST_F(ClassicStrokeTest, BearingTakesTheShortWayRound) {
  stroke_point a = WalkSample(0, 0), b = WalkSample(100, 0);
  a.bearing = int32_t(0.95 * 65536);
  b.bearing = int32_t(0.05 * 65536);
  Stroke({a, b});
  ASSERT_EQ(g_placed.size(), 21u);
  for (const placed_dab& d : g_placed) {
    const double turn = std::fmod(d.point.bearing / 65536.0 + 1.0, 1.0);
    EXPECT_TRUE(turn >= 0.94 || turn <= 0.06) << turn;
  }
  // The middle dab is at the full turn.
  const double middle = std::fmod(g_placed[10].point.bearing / 65536.0 + 1.0, 1.0);
  EXPECT_LT(std::min(middle, 1.0 - middle), 0.001);
}

TEST_F(ClassicStrokeTest, InterpolatedSpeedRunsFromTheLastSegmentToThisOne) {
  Stroke({WalkSample(0, 0), WalkSample(10, 0), WalkSample(50, 0)});
  // The second segment (40 px after one of 10 px): the speed handed with its
  // dabs grows from 10 toward 40 in proportion to the distance walked.
  std::vector<double> lengths;
  for (const placed_dab& d : g_placed)
    if (d.point.x > 10 * 65536) lengths.push_back(WalkPx(d.length));
  ASSERT_EQ(lengths.size(), 8u);
  EXPECT_NEAR(lengths.front(), 10 + 30 * 5.0 / 40, 0.01);
  EXPECT_NEAR(lengths.back(), 40, 0.01);
}

TEST_F(ClassicStrokeTest, DirectionIsReportedAndKeptInTheAngleSlot) {
  int32_t direction = 0;
  stroke_context context;
  context.direction_out = &direction;
  Stroke({WalkSample(10, 10)}, &context);
  EXPECT_EQ(direction, 0x640000);
  EXPECT_EQ(engine_host_store().stroke_angle, 0x640000);
  To(WalkSample(10, 0), &context);  // -y: three quarters of a turn
  EXPECT_NEAR(direction / 65536.0, -std::numbers::pi / 2, 1e-4);
  EXPECT_NEAR(paint_.stroke.stroke_direction, 3 * std::numbers::pi / 2, 1e-4);
  EXPECT_NEAR(engine_host_store().stroke_angle / 65536.0, 3 * std::numbers::pi / 2, 1e-4);
}

TEST_F(ClassicStrokeTest, DabStateFromTheVariantAndTheCanvas) {
  brush_variant& v = Variant();
  v.smoothing = 0.5f;
  v.z_drawing_type = 3;
  v.z_drawing_mask = 2;
  v.clone_sample = 7;
  v.behavior_flags = 0x10;
  layer* l = new layer();
  struct Case {
    uint8_t draw_mode, inside;
    picture* target;
    uint8_t mask_mode, separate;
  };
  const Case cases[] = {
      {0, 0, canvas_, 1, 0}, {1, 0, canvas_, 2, 0}, {2, 1, canvas_, 3, 0},
      {1, 0, l, 2, 1},       {0, 0, l, 1, 0},
  };
  for (const Case& c : cases) {
    canvas_->selection_draw_mode = c.draw_mode;
    canvas_->draw_inside = c.inside;
    engine_host_store().stroke_layer = c.target;
    Stroke({WalkSample(1, 1)});
    const dab_state& d = engine_host_store().dab;
    EXPECT_EQ(d.mask_mode, c.mask_mode);
    EXPECT_EQ(d.uses_mask_buffer, c.separate);
    EXPECT_EQ(d.smoothing, 0x8000);
    EXPECT_EQ(d.smoothing_8_8, 0x80);
    EXPECT_EQ(d.z_drawing_type, 3);
    EXPECT_EQ(d.z_drawing_mask, 2);
    EXPECT_EQ(d.paper_colour, 0x00ABCDEFu);
    EXPECT_EQ(d.clone_sample, 1);
    EXPECT_EQ(d.behavior_bit4, 1);
  }
  release_picture(l);
}

// The first dab of a stroke paints with the layer's transparency rule of
// this stroke, not with whatever the last effect dab left in the dab state.
TEST_F(ClassicStrokeTest, LayerTransparencyAndSamplingBelowFollowTheTarget) {
  layer* l = new layer();
  struct Case {
    picture* target;
    uint8_t keep_mask, below, stale;
    uint8_t write, sample;
  };
  const Case cases[] = {
      {l, 0, 0, 0, 1, 0},       {l, 1, 0, 0, 0, 0},       {l, 0, 1, 0, 1, 1},
      {canvas_, 0, 1, 1, 0, 0}, {canvas_, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    engine_host_variables& h = engine_host_store();
    h.stroke_layer = c.target;
    h.keep_mask_byte = c.keep_mask;
    h.sample_below_pref = c.below;
    h.dab.write_layer_transparency = c.stale;
    h.dab.sample_layers_below = c.stale;
    Stroke({WalkSample(1, 1)});
    EXPECT_EQ(h.dab.write_layer_transparency, c.write) << int(c.keep_mask);
    EXPECT_EQ(h.dab.sample_layers_below, c.sample) << int(c.below);
    h.dab.write_layer_transparency = c.stale;
    h.dab.sample_layers_below = c.stale;
    refill_stroke_dab_state(engine_paint_context());
    EXPECT_EQ(h.dab.write_layer_transparency, c.write);
    EXPECT_EQ(h.dab.sample_layers_below, c.sample);
  }
  release_picture(l);
}

TEST_F(ClassicStrokeTest, UndoIsPreparedOnceUnlessMultiOrPreparedByTheDriver) {
  Stroke({WalkSample(0, 0), WalkSample(10, 0)});
  EXPECT_EQ(g_undo_preparations, 1);
  stroke_context prepared;
  prepared.undo_prepared = 1;
  Stroke({WalkSample(0, 0)}, &prepared);
  EXPECT_EQ(g_undo_preparations, 1);
  Variant().stroke_type = 1;  // "Multi"
  Stroke({WalkSample(0, 0)});
  EXPECT_EQ(g_undo_preparations, 1);
}

TEST_F(ClassicStrokeTest, WetPenTypesGetTheirWetAreaAndPlane) {
  reset_tile_store_for_tests();
  layer* l = new layer();
  l->width = 64;
  l->height = 64;
  l->colour_plane.Create(l, 64, 64, int32_t(0xFFFFFFFFu), kPixelARGB, 1, 0, 0);
  engine_host_store().stroke_layer = l;
  Variant().pen_type = 35;
  Stroke({WalkSample(1, 1)});
  ASSERT_NE(l->wet_paint_state, nullptr);
  EXPECT_EQ(l->wet_paint_state->tag, 0x99);
  EXPECT_TRUE(l->wet_paint_plane.IsValid());
  // A marker pen on the same layer gets the marker plane.
  Variant().pen_type = 38;
  EXPECT_FALSE(l->wet_paint_plane_2.IsValid());
  Stroke({WalkSample(1, 1)});
  EXPECT_TRUE(l->wet_paint_plane_2.IsValid());
  destroy_wet_paint_record(l->wet_paint_state);
  l->wet_paint_state = nullptr;
  release_picture(l);
}

TEST_F(ClassicStrokeTest, BeginCallbackReplacesTheFirstDabButNotTheSetUp) {
  static int calls = 0;
  calls = 0;
  engine_state().begin_stroke_callback = [](PaintTarget*, const stroke_segment* first) {
    EXPECT_EQ(first->length, 0);
    ++calls;
  };
  Stroke({WalkSample(3, 4)});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(g_placed.empty());
  EXPECT_EQ(paint_.stroke.last_point.x, 3 * 65536);
  EXPECT_FALSE(paint_.stroke.spacing_started);
  engine_state().begin_stroke_callback = nullptr;
}

TEST_F(ClassicStrokeTest, ResaturationTapersOverTheTaperDistance) {
  brush_variant& v = Variant();
  v.resat = 0.8f;
  v.tapering_resat = 1;
  v.resat_taper_dist = 10.0f;
  Stroke({WalkSample(0, 0)});
  EXPECT_FLOAT_EQ(paint_.stroke.resaturation_fade, 0.8f);
  To(WalkSample(5, 0));
  EXPECT_FLOAT_EQ(paint_.stroke.resaturation_fade, 0.4f);
  To(WalkSample(10, 0));
  EXPECT_EQ(paint_.stroke.resaturation_fade, 0.0f);
  // A taper distance of nothing fades at once rather than dividing by it.
  v.resat_taper_dist = 0.0f;
  Stroke({WalkSample(0, 0), WalkSample(1, 0)});
  EXPECT_EQ(paint_.stroke.resaturation_fade, 0.0f);
}

TEST_F(ClassicStrokeTest, SegmentCallbackTakesEverySegmentInsteadOfTheWalk) {
  static std::vector<stroke_segment> seen;
  seen.clear();
  engine_state().segment_callback = [](const stroke_segment* s) { seen.push_back(*s); };
  Stroke({WalkSample(0, 0), WalkSample(0, 30)});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].length, 30 * 65536);
  EXPECT_EQ(seen[0].dx, 0);
  EXPECT_EQ(seen[0].dy, 0x10000);
  EXPECT_EQ(g_placed.size(), 1u);  // the first dab only
  engine_state().segment_callback = nullptr;
}

TEST_F(ClassicStrokeTest, RakeVariantHandsTheStrokeToTheRake) {
  reset_rake_for_tests();
  ASSERT_TRUE(alloc_rake_table());
  // A pen grid of two tilt steps and no pens: each pen choice maps the tilt
  // once and finds no pen.
  static int pens_asked = 0;
  pens_asked = 0;
  void* no_pens[2] = {nullptr, nullptr};
  engine_host_store().pen_table = no_pens;
  engine_host_store().pen_squeeze_count = 2;
  engine_host_callbacks cb = engine_state().callbacks;
  cb.map_tilt = [](double tilt, double) {
    ++pens_asked;
    return tilt;
  };
  engine_host_globals g = engine_state().globals;
  install_engine_host_tables(&g, &cb);
  brush_variant& v = Variant();
  v.stroke_type = 2;  // "Rake"
  v.njitter = 4;
  v.bristle_scale = 1.0f;
  v.radius = 10.0f;
  v.contact_angle = 1.5707964f;
  v.opacity = v.grain = v.max_grain = 1.0f;
  v.min_advance = 2.0f;
  v.smoothing = 1.0f;
  const stroke_point first = WalkSample(100, 100);
  Stroke({first});
  EXPECT_EQ(rake_bristle_count(), 4);
  EXPECT_EQ(engine_host_store().dab.smoothing, 0x10000);  // the dab state is set up
  EXPECT_EQ(g_undo_preparations, 1);                      // by the rake, once
  EXPECT_EQ(paint_.stroke.last_point.x, first.x);
  EXPECT_EQ(pens_asked, 0);
  for (double x : {130.0, 160.0}) To(WalkSample(x, 100));
  EXPECT_TRUE(g_placed.empty());  // nothing through the classic walk
  EXPECT_GT(pens_asked, 0);       // the rake's bristles paint
  engine_host_store().pen_table = nullptr;
  reset_rake_for_tests();
}

// A brush model that records what the stroke hands it.
class SegmentRecordingModel : public CBrush {
 public:
  explicit SegmentRecordingModel(engine_context* c) : CBrush(5, c) {}
  void Reset() override {}
  void Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) override {
    StoreAttachment(target, source, settings);
    ++attached;
  }
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first, uint8_t,
                    uint8_t) override {
    segments.push_back({from != nullptr, first != 0, to->x});
  }
  void EndStroke(IntRect*) override {}
  EnginePixel GetPaintColor() override { return 0; }
  void ReloadColor() override {}

  struct Segment {
    bool has_from, first;
    int32_t to_x;
  };
  int attached = 0;
  std::vector<Segment> segments;
};

TEST_F(ClassicStrokeTest, ModelReceivesSegmentsLongerThanAQuarterOfItsBoostedRadius) {
  engine_context context;
  SegmentRecordingModel brush(&context);
  context.current_brush = &brush;
  engine_host_globals g = engine_state().globals;
  g.engine_context_holder = &context;
  engine_host_callbacks cb = engine_state().callbacks;
  install_engine_host_tables(&g, &cb);
  brush_variant& v = Variant();
  v.dab_type = 5;
  v.radius = 8.0f;
  v.boost = 1.0f;  // a quarter of the radius: 2 pixels
  v.depth = 1.0f;
  Stroke(
      {WalkSample(0, 0), WalkSample(1, 0), WalkSample(2, 0), WalkSample(2.5, 0), WalkSample(5, 0)});
  EXPECT_EQ(brush.attached, 1);
  ASSERT_EQ(brush.segments.size(), 3u);
  EXPECT_TRUE(brush.segments[0].first);
  EXPECT_FALSE(brush.segments[0].has_from);
  EXPECT_EQ(brush.segments[1].to_x, int32_t(2.5 * 65536));
  EXPECT_EQ(brush.segments[2].to_x, 5 * 65536);
  EXPECT_TRUE(g_placed.empty());
  // No depth plane: the model draws colour only; the depth comes from the
  // variant scaled by its animator (none: 1.0).
  EXPECT_FALSE(brush.draws_depth());
  EXPECT_TRUE(brush.draws_colour());
  EXPECT_EQ(engine_host_store().dab.depth, 0x10000);
}

}  // namespace
