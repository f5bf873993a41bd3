#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/CurrentVariant.h"
#include "app/document/document_wiring.h"
#include "app/document/seams/ToolSeams.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/tools_wiring.h"
#include "foundation/FixedPoint.h"
#include "rip/FixedMath.h"
#include "support/data_source_log.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

// A tablet that hands out queued samples.
class FakeTablet : public TVXTablet {
 public:
  explicit FakeTablet(uint16_t levels) { pressureLevels_ = levels; }
  void SetLevels(uint16_t levels) { pressureLevels_ = levels; }
  bool SyncToMouseDown(uint32_t ticks, int32_t h, int32_t v) override {
    synced_ticks = ticks;
    synced_h = h;
    synced_v = v;
    return sync_answer;
  }
  bool NextPacket(TVXTabletSample* sample) override {
    if (queue.empty()) return false;
    *sample = queue.front();
    queue.pop_front();
    return true;
  }
  bool HoverPacket(TVXTabletSample*) override { return false; }

  std::deque<TVXTabletSample> queue;
  bool sync_answer = true;
  uint32_t synced_ticks = 0;
  int32_t synced_h = 0, synced_v = 0;
};

TVXTabletSample PenSample(double x, double y, uint16_t pressure, bool down = true) {
  TVXTabletSample s;
  s.device = kTabletDeviceTablet;
  s.buttonDown = down;
  s.pressureValid = true;
  s.pressure = pressure;
  s.x = static_cast<int32_t>(x);
  s.y = static_cast<int32_t>(y);
  s.subPixelValid = true;
  s.subPixelX = static_cast<float>(x);
  s.subPixelY = static_cast<float>(y);
  s.eventTicks = 77;
  return s;
}

class StrokeInputTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_tools_for_tests(); }
  void TearDown() override { reset_tools_for_tests(); }
};

TEST_F(StrokeInputTest, PressureTableFollowsScaleAndPower) {
  FakeTablet tablet(4096);
  set_stroke_input_tablet(&tablet);
  StrokeInput& input = get_stroke_input();
  build_pressure_table(input, true, 0x47AE, 0x23AE1);
  ASSERT_EQ(input.pressure_last, 4095);
  ASSERT_EQ(input.pressure_table.size(), 4096u);
  EXPECT_EQ(input.pressure_table[0], 0);
  // Full pressure from about 28% of the range on, a rising curve below.
  size_t first_full = 0;
  while (first_full < 4096 && input.pressure_table[first_full] != 65536) ++first_full;
  EXPECT_GE(first_full, 1140u);
  EXPECT_LE(first_full, 1150u);
  for (size_t i = first_full; i < 4096; ++i) ASSERT_EQ(input.pressure_table[i], 65536) << i;
  for (size_t i = 1; i < first_full; ++i)
    ASSERT_LE(input.pressure_table[i - 1], input.pressure_table[i]) << i;
  EXPECT_GT(input.pressure_table[600], 0);
  EXPECT_LT(input.pressure_table[600], 65536);
}

TEST_F(StrokeInputTest, FewLevelsGiveFullPressure) {
  for (uint16_t levels : {uint16_t{1}, uint16_t{2}}) {
    reset_stroke_input_for_tests();
    FakeTablet tablet(levels);
    set_stroke_input_tablet(&tablet);
    StrokeInput& input = get_stroke_input();
    build_pressure_table(input, true, 0x47AE, 0x23AE1);
    ASSERT_GE(input.pressure_table.size(), 2u);
    EXPECT_EQ(input.pressure_table[0], 65536);
    EXPECT_EQ(input.pressure_table[1], 65536);
  }
}

// The table takes whole powers without pow: every entry is still the one
// the curve gives through fixed_pow, for those and for other powers.
TEST_F(StrokeInputTest, PressureTableEntriesAreTheCurvesFixedPow) {
  struct Case {
    uint16_t levels;
    int32_t scale, power;
  } const cases[] = {{4096, 65536, 2 * 65536}, {4096, 0x47AE, 2 * 65536}, {32767, 65536, 2 * 65536},
                     {32767, 65536, 65536},    {32767, 65536, 3 * 65536}, {1024, 100000, 3 * 65536},
                     {4096, 0x47AE, 0x23AE1},  {4096, 65536, 0x14CCD},    {4096, 0, 2 * 65536},
                     {512, 65536, 4 * 65536},  {40000, 65536, 2 * 65536}, {65535, 0x47AE, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.levels << " levels, scale " << c.scale << ", power " << c.power);
    reset_stroke_input_for_tests();
    FakeTablet tablet(c.levels);
    set_stroke_input_tablet(&tablet);
    StrokeInput& input = get_stroke_input();
    build_pressure_table(input, true, c.scale, c.power);
    const int32_t n = c.levels - 1;
    ASSERT_EQ(input.pressure_table.size(), size_t(c.levels));
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t r = fix_ratio(int16_t(i), int16_t(n));
      const int64_t u =
          c.scale > 0 ? std::min<int64_t>(int64_t(r) * 65536 / c.scale, 65536) : 65536;
      ASSERT_EQ(input.pressure_table[size_t(i)], fixed_pow(int32_t(u), c.power)) << i;
    }
  }
}

// A variant made current rebuilds the table under its own curve, or under
// the brush-tracking settings when it has none.
TEST_F(StrokeInputTest, AVariantsCurveOrTheSettingsRebuildTheTable) {
  install_tools_services();
  FakeTablet tablet(4096);
  set_stroke_input_tablet(&tablet);
  StrokeInput& input = get_stroke_input();
  set_brush_tracking_pressure(0x47AE, 0x23AE1);
  const std::vector<int32_t> settings = input.pressure_table;
  build_pressure_table(input, true, 0x47AE, 0x23AE1);
  EXPECT_EQ(settings, input.pressure_table);
  EXPECT_EQ(settings[1200], 65536);
  variant_pressure_curve_changed(true, 65536, 65536);  // linear
  EXPECT_NEAR(input.pressure_table[600], 600 * 65536 / 4095, 2);
  // A variant without a curve of its own gives the settings' back.
  variant_pressure_curve_changed(false, 0, 0);
  EXPECT_EQ(settings, input.pressure_table);
}

TEST_F(StrokeInputTest, TableRebuiltOnlyWhenForcedOrLevelsChange) {
  StrokeInput& input = get_stroke_input();
  build_pressure_table(input, true, 0x47AE, 0x23AE1);  // no tablet: untouched
  EXPECT_EQ(input.pressure_last, kPressureTableUnbuilt);

  FakeTablet tablet(4096);
  set_stroke_input_tablet(&tablet);
  build_pressure_table(input, true, 0x47AE, 0x23AE1);
  const int32_t* table = input.pressure_table.data();
  const int32_t mid = input.pressure_table[600];
  build_pressure_table(input, false, 65536, 65536);
  EXPECT_EQ(input.pressure_table.data(), table);
  EXPECT_EQ(input.pressure_table[600], mid);
  build_pressure_table(input, true, 65536, 65536);  // linear
  EXPECT_EQ(input.pressure_table.data(), table);
  EXPECT_NEAR(input.pressure_table[600], 600 * 65536 / 4095, 2);

  // The mouse-down rebuilds for a new level count, under the tracking curve.
  input.pressure_scale = 65536;
  input.pressure_power = 65536;
  tablet.SetLevels(1024);
  stroke_input_sample(input, 10, 20, 5);
  EXPECT_EQ(input.pressure_last, 1023);
  EXPECT_NEAR(input.pressure_table[512], 512 * 65536 / 1023, 2);
}

TEST_F(StrokeInputTest, MouseDownPairsTheTabletAndSamplesFollowTheButton) {
  StrokeInput& input = get_stroke_input();
  StrokePoint p;
  // Without a tablet nothing is read and the pen stays up.
  stroke_input_sample(input, 1, 2, 3);
  EXPECT_TRUE(input.sampled);
  EXPECT_TRUE(input.pen_up);
  EXPECT_FALSE(stroke_input_tablet_sample(input, &p));

  FakeTablet tablet(4096);
  set_stroke_input_tablet(&tablet);
  stroke_input_sample(input, 30, 40, 99);
  EXPECT_EQ(tablet.synced_ticks, 99u);
  EXPECT_EQ(tablet.synced_h, 30);
  EXPECT_EQ(tablet.synced_v, 40);
  EXPECT_TRUE(stroke_input_button_down(input));
  EXPECT_FALSE(peek_tablet_sample(input, &p));

  tablet.queue.push_back(PenSample(10.5, 20.25, 4095));
  tablet.queue.push_back(PenSample(11.0, 21.0, 0, false));
  ASSERT_TRUE(stroke_input_tablet_sample(input, &p));
  EXPECT_EQ(p.x, 10 * 65536 + 32768);
  EXPECT_EQ(p.y, 20 * 65536 + 16384);
  EXPECT_EQ(p.pressure, input.pressure_table[4095]);
  EXPECT_EQ(p.time, 77);
  StrokePoint peeked;
  ASSERT_TRUE(peek_tablet_sample(input, &peeked));
  EXPECT_EQ(peeked.x, p.x);
  EXPECT_EQ(tablet.queue.size(), 1u);
  // The lifted pen ends the stroke; later reads give nothing.
  EXPECT_FALSE(stroke_input_tablet_sample(input, &p));
  EXPECT_TRUE(input.pen_up);
  tablet.queue.push_back(PenSample(12, 22, 100));
  EXPECT_FALSE(stroke_input_tablet_sample(input, &p));
  EXPECT_EQ(tablet.queue.size(), 1u);

  // A mouse-down the tablet does not claim leaves the loop to the mouse.
  tablet.sync_answer = false;
  stroke_input_sample(input, 0, 0, 0);
  EXPECT_FALSE(stroke_input_button_down(input));
}

TEST_F(StrokeInputTest, MissingFieldsTakeTheMouseStandIns) {
  FakeTablet tablet(4096);
  set_stroke_input_tablet(&tablet);
  StrokeInput& input = get_stroke_input();
  build_pressure_table(input, true, 65536, 65536);
  brush_variant variant{};
  variant.mouse_tilt = 0.25f;
  variant.mouse_bearing = 0.75f;

  struct Case {
    bool pressure, tilt, wheel, rotation;
  };
  for (const Case c : {Case{false, false, false, false}, Case{true, true, true, true}}) {
    TVXTabletSample s = PenSample(3, 4, 2048);
    s.pressureValid = c.pressure;
    s.tiltValid = c.tilt;
    s.tangentialValid = c.wheel;
    s.rotationValid = c.rotation;
    s.tiltMagnitude = 0.5;
    s.azimuth = 0.125;
    s.normTangential = 0.375;
    s.normRotation = 0.625;
    input.mouse_pressure = 40000;
    input.mouse_wheel = 65536;
    const StrokePoint p = decode_tablet_sample(input, s, &variant);
    EXPECT_EQ(p.pressure, c.pressure ? input.pressure_table[2048] : 40000);
    EXPECT_EQ(p.tilt, c.tilt ? 32768 : 16384);
    EXPECT_EQ(p.bearing, c.tilt ? 8192 : 49152);
    EXPECT_EQ(p.wheel, c.wheel ? 24576 : 65536);
    EXPECT_EQ(p.rotation, c.rotation ? 40960 : 0);
  }
  // A raw level beyond the table reads its last entry.
  TVXTabletSample s = PenSample(0, 0, 60000);
  EXPECT_EQ(decode_tablet_sample(input, s, nullptr).pressure, 65536);
}

// --- The tilt curve ---

TEST_F(StrokeInputTest, TiltCurveWidthAndEnds) {
  CTiltMapper same(0.5, 0.5);
  EXPECT_NEAR(same.width, 0.01, 1e-12);
  CTiltMapper low(0.0, 0.0);  // nothing above: the width opens upwards
  EXPECT_NEAR(low.width, 0.01, 1e-12);

  CTiltMapper mapper(0.3, 1.2);
  EXPECT_EQ(mapper.count, 91);
  EXPECT_EQ(mapper.Lookup(1.0), mapper.curve[90]);
  EXPECT_EQ(mapper.Lookup(2.0), mapper.curve[90]);
  EXPECT_EQ(mapper.Lookup(-1.0), mapper.curve[0]);
  EXPECT_EQ(mapper.Lookup(0.5), mapper.curve[45]);
  for (int i = 1; i < 91; ++i) EXPECT_GE(mapper.curve[i], mapper.curve[i - 1]) << i;
  EXPECT_LT(mapper.curve[0], 0.05);
  EXPECT_GT(mapper.curve[90], 0.95);
}

TEST_F(StrokeInputTest, TiltCurveRebuildsOnlyForARealThresholdChange) {
  brush_variant variant{};
  variant.transition_start = 0.5f;
  variant.transition_finish = 1.0f;
  CTiltMapper mapper(variant.transition_start, variant.transition_finish);
  const double built_start = mapper.transition_start;
  variant.transition_start = 0.5f + 1e-6f;
  EXPECT_FALSE(mapper.Follow(variant.transition_start, variant.transition_finish));
  EXPECT_EQ(mapper.transition_start, built_start);
  variant.transition_start = 0.5f + 2e-5f;
  EXPECT_TRUE(mapper.Follow(variant.transition_start, variant.transition_finish));
  EXPECT_EQ(mapper.transition_start, double(variant.transition_start));
}

TEST_F(StrokeInputTest, ThresholdCommandsMoveThePassedThresholdAndTheTable) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& v = *engine_current_variant();
  using Call = bwtest::DataSourceLog::Call;
  struct Case {
    const char* name;
    float start, finish;  // before
    int32_t value;
    float want_start, want_finish;
    std::vector<Call> heard;
  };
  const Case cases[] = {
      // The finish below the start takes the start down with it, told at once.
      {"Set Transition Finish",
       1.0f,
       1.5f,
       0x8000,
       0.5f,
       0.5f,
       {{'c', 487, 0x8000, false}, {'c', 486, 0x8000, true}}},
      // The start above the finish raises the finish.
      {"Set Transition Start",
       0.2f,
       0.5f,
       0x10000,
       1.0f,
       1.0f,
       {{'c', 486, 0x10000, false}, {'c', 487, 0x10000, true}}},
      // Within the other's side nothing else moves.
      {"Set Transition Start", 0.2f, 1.5f, 0x8000, 0.5f, 1.5f, {{'c', 486, 0x8000, false}}},
  };
  for (const Case& c : cases) {
    v.transition_start = c.start;
    v.transition_finish = c.finish;
    follow_tilt_thresholds();
    bwtest::DataSourceLog log;
    ASSERT_TRUE(run_tilt_threshold_command(c.name, c.value)) << c.name;
    EXPECT_EQ(v.transition_start, c.want_start) << c.name;
    EXPECT_EQ(v.transition_finish, c.want_finish) << c.name;
    EXPECT_EQ(log.of('c'), c.heard) << c.name;
    // The table follows the command at once.
    EXPECT_EQ(tilt_mapper().transition_start, double(c.want_start)) << c.name;
    EXPECT_EQ(tilt_mapper().transition_finish, double(c.want_finish)) << c.name;
  }
  EXPECT_FALSE(run_tilt_threshold_command("Set Brush Size", 0x10000));
  reset_brushengine_for_tests();
}

TEST_F(StrokeInputTest, TiltLookupsOnlyReadTheTable) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& v = *engine_current_variant();
  v.transition_start = 0.0f;
  v.transition_finish = 1.5707964f;
  follow_tilt_thresholds();
  const std::vector<double> before = tilt_mapper().curve;
  EXPECT_LT(before[0], 0.05);
  EXPECT_GT(before[90], 0.95);
  // A threshold changed behind the mapper's back is not picked up by a
  // look-up (the engine's threads make them); the main thread's follow does.
  v.transition_finish = 0.5f;
  EXPECT_EQ(map_tilt(0.5, 0.0), before[45]);
  EXPECT_EQ(tilt_mapper().curve, before);
  follow_tilt_thresholds();
  EXPECT_NE(tilt_mapper().curve, before);
  EXPECT_EQ(map_tilt(0.5, 0.0), tilt_mapper().curve[45]);
  // Before the mapper exists a tilt maps to itself, and a look-up makes none.
  reset_tilt_mapper_for_tests();
  EXPECT_EQ(map_tilt(0.25, 0.0), 0.25);
  reset_brushengine_for_tests();
}

// The engine's painting threads map tilts while the variant's thresholds
// differ from the table's: each look-up reads the table as the main thread
// last built it (a rebuild there would be a data race).
TEST_F(StrokeInputTest, TiltLookupsFromEngineThreadsOnlyRead) {
  install_document_services();
  install_brushengine_services();
  install_tools_services();
  brush_variant& v = *engine_current_variant();
  v.transition_start = 0.2f;
  v.transition_finish = 1.3f;
  follow_tilt_thresholds();
  const std::vector<double> table = tilt_mapper().curve;
  v.transition_start = 0.9f;  // not followed yet
  constexpr int kLookups = 20000;
  std::vector<double> got(kLookups);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < kLookups; ++i) got[size_t(i)] = map_tilt(double(i % 91) / 90.0, 0.0);
  for (int i = 0; i < kLookups; ++i) ASSERT_EQ(got[size_t(i)], table[size_t(i % 91)]) << i;
  EXPECT_EQ(tilt_mapper().curve, table);
  reset_brushengine_for_tests();
}

TEST_F(StrokeInputTest, StrokeServicesAreInstalled) {
  install_tools_services();
  // The layer switches re-resolve the target; the engine reaches the target,
  // the paint undo, the painted rectangles and the tilt curve.
  EXPECT_NE(bw::seams::current<DocumentToolServices>().resolve_stroke_target, nullptr);
  const engine_host_callbacks& cb = engine_state().callbacks;
  EXPECT_NE(cb.resolve_stroke_target, nullptr);
  EXPECT_NE(cb.stroke_start_notify, nullptr);
  EXPECT_NE(cb.accumulate_stroke_rect, nullptr);
  ASSERT_EQ(cb.map_tilt, &map_tilt);
  EXPECT_EQ(map_tilt(1.0, 0.0), tilt_mapper().curve[90]);
}

}  // namespace
