// Rake strokes: bristle placement, turn and the contact of each bristle, and
// whole strokes painted bristle by bristle through the classic dab path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "app/document/model/Picture.h"

namespace {

class RakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_rake_for_tests();
    ASSERT_TRUE(alloc_rake_table());
  }
  void TearDown() override { reset_rake_for_tests(); }
  rake_settings Settings() {
    rake_settings s;
    s.bristle_scale = 1.0f;
    s.radius = 10.0f;
    s.contact_angle = 1.5707964f;  // pi / 2
    return s;
  }
};

TEST_F(RakeTest, FourBristlesSitAtQuarterTurns) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  EXPECT_EQ(t[0].angle, 0.0f);
  EXPECT_EQ(t[1].angle, 102944.0f);
  EXPECT_EQ(t[2].angle, 205888.0f);
  EXPECT_EQ(t[3].angle, 308832.0f);
  EXPECT_EQ(t[3].next, &t[0]);
  EXPECT_EQ(t[0].previous, &t[3]);
  EXPECT_FALSE(place_rake_bristles(0));
  EXPECT_FALSE(place_rake_bristles(31));
}

TEST_F(RakeTest, ContactAngleDecidesWhichBristlesTouch) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  rake_settings s = Settings();
  const int32_t x = 100 << 16, y = 100 << 16;
  const rake_contact centre = rake_bristle_contact(t[0], s, x, y, 0, 0x10000);
  const rake_contact edge = rake_bristle_contact(t[1], s, x, y, 0, 0x10000);
  const rake_contact behind = rake_bristle_contact(t[2], s, x, y, 0, 0x10000);
  EXPECT_TRUE(centre.in_contact);
  EXPECT_TRUE(edge.in_contact);
  EXPECT_FALSE(behind.in_contact);
  EXPECT_EQ(behind.grain, 0);
  EXPECT_EQ(behind.opacity, 0);
  EXPECT_EQ(centre.x, x);  // on the stroke path
  EXPECT_EQ(centre.y, y);
  // Across the stroke (direction 0): the edge bristle is moved in y only.
  EXPECT_NEAR(edge.x, x, 2);
  EXPECT_NE(edge.y, y);

  // Soft edges: the edge bristle paints with almost nothing, the centre full.
  s.soft_edges = 1;
  EXPECT_EQ(rake_bristle_contact(t[0], s, x, y, 0, 0x10000).opacity, 0x10000);
  EXPECT_LT(std::abs(rake_bristle_contact(t[1], s, x, y, 0, 0x10000).opacity), 64);
}

TEST_F(RakeTest, ZeroPressureOrContactAngleTouchesNothing) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  rake_settings s = Settings();
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0).in_contact);
  s.contact_angle = 0.0f;
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0x10000).in_contact);
  s.pressure_radius = 1;  // pressure widens the rake instead
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0x10000).in_contact);
}

TEST_F(RakeTest, TurnFollowsTheStrokeOnlyWhenAsked) {
  reset_rake_turn();
  rake_turn_step(50000, 0.0f);
  EXPECT_EQ(get_rake_turn(), 0);
  rake_turn_step(50000, 1.0f);
  EXPECT_EQ(get_rake_turn(), 50000);
  rake_turn_step(-50000, 0.5f);  // turns back by half the change
  EXPECT_EQ(get_rake_turn(), 0);
  rake_turn_step(400000, 1.0f);  // unwrapped: -11776 - (-50000) ... kept in [-pi, pi]
  EXPECT_LE(get_rake_turn(), kRakePi);
  EXPECT_GE(get_rake_turn(), -kRakePi);
}

// --- Whole strokes ----------------------------------------------------------

struct Dab {
  int16_t h, v;
  uint16_t opacity;
  EnginePixel colour;
  int32_t grain, depth;
};
std::vector<Dab> g_dabs;
int g_notified = 0;

void RecordDab(const pen_image*, uint32_t position, const QDRect*, PaintTarget*, dab_state* state) {
  g_dabs.push_back({int16_t(position >> 16), int16_t(position & 0xFFFF), state->opacity_16,
                    state->dab_colour, state->grain, state->depth});
}

// One pen of radius 1 with a single 1 x 1 phase, and a pen grid of it alone
// for the host's pen table slot.
struct OnePixelPen {
  pen_image image{1, 1, 0, 0};
  uint8_t coverage = 255;
  pen_record record;
  void* grid[1] = {&record};
  OnePixelPen() {
    record.radius = 0x10000;
    record.phase_count = 1;
    record.phases[0] = &image;
  }
};
OnePixelPen g_pen;

stroke_point At(double x, double y, double pressure = 1.0) {
  stroke_point p;
  p.x = int32_t(x * 65536);
  p.y = int32_t(y * 65536);
  p.pressure = int32_t(pressure * 65536);
  return p;
}

// Four bristles of a 10-pixel brush touching over half a turn, full grain
// and opacity, no resaturation.
void set_rake_variant(brush_variant& v, float min_advance) {
  v.njitter = 4;
  v.bristle_scale = 1.0f;
  v.radius = 10.0f;
  v.contact_angle = 1.5707964f;
  v.grain = 1.0f;
  v.opacity = 1.0f;
  v.max_grain = 1.0f;
  v.min_advance = min_advance;
  v.resat = 1.0f;
}

class RakeStrokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    reset_rake_for_tests();
    ASSERT_TRUE(alloc_rake_table());
    g_dabs.clear();
    g_notified = 0;
    layer_ = new layer();
    layer_->width = 400;
    layer_->height = 300;
    stroke_layer_ = layer_;
    canvas_ = new canvas();
    canvas_->paper_colour = 0x00ABCDEF;
    brush_variant& v = host_.variant;
    set_rake_variant(v, 2.0f);
    host_.dab.dab_colour = 0x00102030;
    host_.dab.z_drawing_mask = 1;
    host_.dab_proc = RecordDab;
    host_.globals.stroke_layer = &stroke_layer_;
    canvas_target_ = canvas_;
    host_.globals.stroke_canvas = &canvas_target_;
    host_.callbacks.stroke_start_notify = [] { ++g_notified; };
    host_.pen_table = g_pen.grid;
    host_.Install();
  }
  void TearDown() override {
    release_picture(layer_);
    release_picture(canvas_);
    reset_rake_for_tests();
    enginetest::ResetEngine();
  }
  // Paints a stroke through the points; returns the dabs of its last segment.
  std::vector<Dab> Stroke(std::initializer_list<stroke_point> points) {
    auto it = points.begin();
    begin_rake_stroke(&*it, nullptr);
    std::vector<Dab> last;
    for (++it; it != points.end(); ++it) {
      g_dabs.clear();
      rake_to_point(&*it, nullptr);
      last = g_dabs;
    }
    return last;
  }
  static std::vector<Dab> OnRow(const std::vector<Dab>& dabs, int16_t row) {
    std::vector<Dab> out;
    for (const Dab& d : dabs)
      if (d.v == row) out.push_back(d);
    return out;
  }

  enginetest::FakeHost host_;
  layer* layer_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  canvas* canvas_ = nullptr;
  PaintTarget* canvas_target_ = nullptr;
};

TEST_F(RakeStrokeTest, CentreAndEdgeBristlesPaintTheBristleBehindDoesNot) {
  // Direction 0 (along x): the centre bristle on the path, the two edge
  // bristles 15.7 pixels to either side, the one behind 31.4 below.
  const auto dabs = Stroke({At(100, 100), At(130, 100), At(160, 100)});
  EXPECT_FALSE(OnRow(dabs, 100).empty());
  EXPECT_FALSE(OnRow(dabs, 116).empty());
  EXPECT_FALSE(OnRow(dabs, 84).empty());
  EXPECT_TRUE(OnRow(dabs, 131).empty());
  EXPECT_EQ(dabs.size(), OnRow(dabs, 100).size() * 3);
  for (const Dab& d : dabs) EXPECT_EQ(d.opacity, 0xFFFF);  // full once in contact
  EXPECT_EQ(host_.dab.dab_colour, 0x00102030u);
}

TEST_F(RakeStrokeTest, SoftEdgesFadeTheEdgeBristles) {
  host_.variant.behavior_flags = 0x20;
  const auto dabs = Stroke({At(100, 100), At(130, 100), At(160, 100)});
  for (const Dab& d : OnRow(dabs, 100)) EXPECT_EQ(d.opacity, 0xFFFF);
  for (int16_t row : {84, 116}) {
    ASSERT_FALSE(OnRow(dabs, row).empty());
    for (const Dab& d : OnRow(dabs, row)) EXPECT_LT(d.opacity, 64) << row;
  }
}

TEST_F(RakeStrokeTest, SpacingCarriesOverFromPointToPoint) {
  begin_rake_stroke(&*std::data({At(100, 100)}), nullptr);
  for (const stroke_point& p : {At(130, 100), At(135, 100), At(140, 100), At(141, 100)})
    rake_to_point(&p, nullptr);
  std::vector<int16_t> columns;
  for (const Dab& d : OnRow(g_dabs, 100)) columns.push_back(d.h);
  // The two edge bristles touch down at the stroke's first point too.
  EXPECT_EQ(std::count(columns.begin(), columns.end(), 100), 3);
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  // The touch-down at 100, then one dab every 2 pixels whatever the segments.
  ASSERT_EQ(columns.size(), 21u);
  for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(columns[i], 100 + 2 * int(i));
}

TEST_F(RakeStrokeTest, ZeroPressureOrNoPenPaintsNothing) {
  Stroke({At(100, 100, 0.0), At(130, 100, 0.0), At(160, 100, 0.0)});
  EXPECT_TRUE(g_dabs.empty());
  host_.variant.pressure_radius = 1;  // zero width: every bristle on the path
  Stroke({At(100, 100, 0.0), At(130, 100, 0.0)});
  EXPECT_TRUE(OnRow(g_dabs, 100).size() == g_dabs.size());
  host_.pen_table = nullptr;
  g_dabs.clear();
  Stroke({At(100, 100), At(130, 100)});
  EXPECT_TRUE(g_dabs.empty());
}

TEST_F(RakeStrokeTest, BristleThatJumpsFadesOutAndBackInWithoutANewTouchDown) {
  Stroke({At(100, 100), At(130, 100), At(160, 100)});
  // A quarter turn in one pixel: the edge bristle at +pi/2 leaves (160, 116)
  // for (144.3, 101), far more than twice the step.
  const stroke_point turn = At(160, 101);
  g_dabs.clear();
  rake_to_point(&turn, nullptr);
  const rake_bristle& edge = get_rake_bristles()[1];
  EXPECT_EQ(edge.current.in_contact, 0);
  EXPECT_EQ(edge.started, 1);
  const Dab* last = nullptr;  // the edge bristle's dab nearest its new place
  for (const Dab& d : g_dabs)
    if (d.h < 150 && d.v < 110 && (last == nullptr || d.h < last->h)) last = &d;
  ASSERT_NE(last, nullptr);
  EXPECT_LT(last->opacity, 0x2000);
  const stroke_point on = At(160, 102);
  g_dabs.clear();
  rake_to_point(&on, nullptr);
  EXPECT_EQ(edge.current.in_contact, 1);
  // A touch-down would plot at the old place with the old (zero) opacity.
  for (const Dab& d : g_dabs) EXPECT_NE(d.opacity, 0) << d.h << "," << d.v;
}

TEST_F(RakeStrokeTest, StrandOffsetMovesTheDabsAndGraduationColoursThem) {
  // The graduation by the wheel at half way, toward a black secondary colour:
  // halfway to black.
  EnginePixel secondary = 0;
  host_.globals.background_colour = &secondary;
  host_.variant.graduation_animator = int8_t(AnimatorKind::Wheel);
  host_.Install();
  host_.current_colour = 0x00808080;
  stroke_context strand;
  strand.is_strand = 1;
  strand.use_offset = 1;
  strand.offset_y = 3 << 16;
  stroke_point a = At(100, 100), b = At(130, 100), c = At(160, 100);
  for (stroke_point* p : {&a, &b, &c}) p->wheel = 0x8000;
  begin_rake_stroke(&a, &strand);
  rake_to_point(&b, &strand);
  g_dabs.clear();
  rake_to_point(&c, &strand);
  ASSERT_FALSE(OnRow(g_dabs, 103).empty());  // the centre track, moved down 3
  EXPECT_TRUE(OnRow(g_dabs, 100).empty());
  for (const Dab& d : g_dabs) EXPECT_EQ(d.colour, 0x00404040u);  // not compounded
  // The stroke gives the dab colour and the user's colour back.
  EXPECT_EQ(host_.dab.dab_colour, 0x00102030u);
  EXPECT_EQ(host_.current_colour, 0x00808080u);
  // A strand without the offset skips the colour steps.
  strand.use_offset = 0;
  begin_rake_stroke(&a, &strand);
  rake_to_point(&b, &strand);
  g_dabs.clear();
  rake_to_point(&c, &strand);
  ASSERT_FALSE(OnRow(g_dabs, 100).empty());
  for (const Dab& d : g_dabs) EXPECT_EQ(d.colour, 0x00102030u);
}

TEST_F(RakeStrokeTest, StrokeStartNotifiesAndTakesTheColourUnderThePoint) {
  stroke_context context;
  begin_rake_stroke(&*std::data({At(100, 100)}), &context);
  EXPECT_EQ(g_notified, 1);
  EXPECT_EQ(rake_bristle_count(), 4);
  context.undo_prepared = 1;
  begin_rake_stroke(&*std::data({At(100, 100)}), &context);
  EXPECT_EQ(g_notified, 1);

  // resat 0: the paint under the point itself; resat 1: the dab colour.
  static EnginePixel under = 0x00123456;
  host_.callbacks.get_layer_pixel = [](PaintTarget*, int16_t, int16_t, int16_t) { return under; };
  host_.Install();
  host_.variant.resat = 0.0f;
  begin_rake_stroke(&*std::data({At(100, 100)}), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(get_rake_bristles()[i].base_colour, 0x00123456u);
  // A transparent layer pixel gives the paper colour.
  under = 0xFF000000;
  const stroke_point p = At(5, 5);
  EXPECT_EQ(rake_canvas_colour(&p), 0x00ABCDEFu);
  // Bad input: no bristles paints nothing.
  host_.variant.njitter = 0;
  Stroke({At(100, 100), At(130, 100)});
  EXPECT_EQ(rake_bristle_count(), 0);
  EXPECT_TRUE(g_dabs.empty());
}

// What the animators and the pen choice receive with each dab, seen through
// the animators' inputs: the "Clone" animator reads the clone source's
// averaged colour at the point it is handed, "Angle" against the x axis gives
// the square of the direction's x part, "Velocity" follows the speed.
struct ReadAt {
  int16_t h, v;
};
std::vector<ReadAt> g_read;

TEST_F(RakeStrokeTest, EachDabHandsItsOwnPointDirectionAndSpeed) {
  g_read.clear();
  PaintTarget* source = layer_;
  host_.globals.clone_source = &source;
  host_.callbacks.get_layer_color_pixel_avg = [](PaintTarget*, int16_t h, int16_t v, int32_t) {
    g_read.push_back({h, v});
    return EnginePixel{0x00FFFFFF};
  };
  // Two sizes, so that the pen choice animates the size (by "Clone").
  void* grid[2] = {&g_pen.record, &g_pen.record};
  host_.pen_table = grid;
  host_.size_count = 2;
  host_.Install();
  brush_variant& v = host_.variant;
  v.radius_animator = int8_t(AnimatorKind::Clone);
  v.opacity_animator = int8_t(AnimatorKind::Clone);
  v.grain_animator = int8_t(AnimatorKind::Angle);
  v.direction_grain = 0.0f;
  v.depth_animator = int8_t(AnimatorKind::Velocity);
  v.depth = 1.0f;
  // A speed of 25 pixels is 1/50 of the velocity scale (4 x 312.5 pixels):
  // within one velocity step of rest, so the factor follows the speed at once.
  v.velocity_bias = 312.5f;
  auto velocity_at = [](int32_t length) {
    reset_velocity_animator();
    const stroke_point p;
    const stroke_segment s{&p, length, 0, 0};
    return evaluate_animator(int8_t(AnimatorKind::Velocity), 0, 0.0f, 0, &s, kAnimatorChannelDepth);
  };
  const int32_t at_speed = velocity_at(25 << 16), at_rest = velocity_at(0xA0000);  // 10 pixels
  ASSERT_GT(at_rest, at_speed);
  // Along x at full grain, the grain a dab takes with the direction (1, 0).
  reset_velocity_animator();
  Stroke({At(100, 100), At(130, 100), At(160, 100)});
  ASSERT_FALSE(g_dabs.empty());
  const int32_t full_grain = g_dabs.back().grain;
  ASSERT_GT(full_grain, 0);

  // Down and to the right at 3-4-5: each bristle moves 25 pixels a point.
  const stroke_point a = At(100, 100), b = At(115, 120), c = At(130, 140);
  reset_velocity_animator();
  begin_rake_stroke(&a, nullptr);
  rake_to_point(&b, nullptr);
  g_read.clear();
  g_dabs.clear();
  rake_to_point(&c, nullptr);
  ASSERT_FALSE(g_dabs.empty());
  // The pen choice and the opacity each read once a dab, at the same point.
  ASSERT_EQ(g_read.size(), 2 * g_dabs.size());
  for (size_t i = 0; i < g_dabs.size(); ++i) {
    const ReadAt& pen = g_read[2 * i];
    const ReadAt& opacity = g_read[2 * i + 1];
    EXPECT_EQ(pen.h, opacity.h);
    EXPECT_EQ(pen.v, opacity.v);
    // The dab's own interpolated point (read at its whole pixel, the dab at
    // the nearest one), not the input sample.
    EXPECT_GE(g_dabs[i].h - opacity.h, 0);
    EXPECT_LE(g_dabs[i].h - opacity.h, 1);
    EXPECT_GE(g_dabs[i].v - opacity.v, 0);
    EXPECT_LE(g_dabs[i].v - opacity.v, 1);
    // The bristle's speed, and its direction (0.6, 0.8): 0.36 of full grain.
    EXPECT_EQ(g_dabs[i].depth, at_speed);
    EXPECT_NEAR(double(g_dabs[i].grain) / full_grain, 0.36, 0.001);
  }
  EXPECT_NE(g_read.front().h, g_read.back().h);
  // A bristle touching down is at rest, with the touch-down spacing as speed.
  reset_velocity_animator();
  g_dabs.clear();
  begin_rake_stroke(&a, nullptr);
  rake_to_point(&b, nullptr);
  ASSERT_FALSE(g_dabs.empty());
  EXPECT_EQ(g_dabs.front().depth, at_rest);
  EXPECT_EQ(g_dabs.front().grain, 0);  // no direction
}

TEST_F(RakeStrokeTest, VelocityFollowsTheMoveWhateverTheSampleTimes) {
  host_.variant.opacity_animator = int8_t(AnimatorKind::Velocity);
  host_.variant.velocity_bias = 1.0f;
  auto paint = [&](int32_t t0, int32_t step) {
    reset_velocity_animator();
    g_dabs.clear();
    stroke_point p[] = {At(100, 100), At(130, 100), At(160, 100), At(190, 100)};
    for (int i = 0; i < 4; ++i) p[i].time = t0 + i * step;
    begin_rake_stroke(&p[0], nullptr);
    for (int i = 1; i < 4; ++i) rake_to_point(&p[i], nullptr);
    return g_dabs;
  };
  const std::vector<Dab> rising = paint(0, 16 << 16);
  // Equal times (which a division by the time difference would trap on) and
  // times that run back paint the very same dabs.
  for (int32_t step : {0, -(16 << 16)}) {
    const std::vector<Dab> other = paint(5 << 16, step);
    ASSERT_EQ(other.size(), rising.size()) << step;
    for (size_t i = 0; i < other.size(); ++i) {
      EXPECT_EQ(other[i].h, rising[i].h);
      EXPECT_EQ(other[i].opacity, rising[i].opacity) << step << " " << i;
    }
  }
  // A fast stroke wears the velocity factor down dab by dab.
  ASSERT_GT(rising.size(), 40u);
  uint16_t most = 0;
  for (const Dab& d : rising) most = std::max(most, d.opacity);
  EXPECT_LT(rising.back().opacity, most / 2);
  EXPECT_LT(velocity_animator_state(), kVelocityRest / 2);
}

// A rake stroke painted for real through the layer stamp and row
// procedures.
class RakePaintTest : public enginetest::PaintLayerTest {
 protected:
  static inline pen_record pen;
  static inline void* pen_grid[1] = {&pen};
  void SetUp() override {
    PaintLayerTest::SetUp();
    reset_rake_for_tests();
    ASSERT_TRUE(alloc_rake_table());
    brush_variant& v = host_.variant;
    set_rake_variant(v, 1.0f);
    // The user's colour is the dab colour, as when a stroke starts: each
    // bristle's dab takes the current colour through the graduation step.
    host_.dab.dab_colour = 0x00204060;
    host_.current_colour = 0x00204060;
    host_.dab.z_drawing_mask = 1;
    host_.dab_proc = stamp_dab_on_layer;
    host_.callbacks.save_tile_for_undo = nullptr;  // tiles are only made writable
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    // Covered pixels take the dab colour, their top byte kept.
    engine_state().merge_proc = [](merge_run* run, dab_state* state) {
      uint32_t* pixels = reinterpret_cast<uint32_t*>(run->destination);
      for (int i = 0; i < run->count; ++i)
        if (run->coverage[i] != 0)
          pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
    };
    single_pen_request request;
    request.radius = request.extent = 2 << 16;
    request.profile = kProfileRounded;
    image_ = render_single_round_pen(PenShape{}, request, CapturedDab{});
    ASSERT_TRUE(image_);
    pen = pen_record{};
    pen.radius = 2 << 16;
    pen.phase_count = 1;
    pen.phases[0] = image_.get();
    host_.pen_table = pen_grid;
  }
  void TearDown() override {
    reset_rake_for_tests();
    reset_dab_stamp_for_tests();
    PaintLayerTest::TearDown();
  }
  owned_pen_image image_;
};

TEST_F(RakePaintTest, BristlesPaintTheirTracksAndTheBristleBehindLeavesItsOwn) {
  const uint32_t before = Pixel(150, 100);
  const stroke_point points[] = {At(100, 100), At(130, 100), At(160, 100)};
  begin_rake_stroke(&points[0], nullptr);
  rake_to_point(&points[1], nullptr);
  rake_to_point(&points[2], nullptr);
  EXPECT_EQ(Pixel(150, 100) & 0xFFFFFF, 0x204060u);  // the centre track
  EXPECT_EQ(Pixel(150, 116) & 0xFFFFFF, 0x204060u);  // an edge track
  EXPECT_EQ(Pixel(150, 131), before);                // behind: untouched
  EXPECT_EQ(Pixel(150, 108), before);                // between the tracks
  EXPECT_EQ(host_.dab.dab_colour, 0x00204060u);
}

}  // namespace
