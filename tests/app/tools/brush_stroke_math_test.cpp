#include "app/tools/BrushStrokeMath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/tools/CatmullRom.h"
#include "app/tools/StrokePointFilter.h"
#include "platform/toolbox/tablet.h"

namespace {

using namespace Quarn::Brushwerk::Tools;
using bw::platform::kModifierCapsLock;
using bw::platform::kModifierCommand;
using bw::platform::kModifierControl;
using bw::platform::kModifierOption;
using bw::platform::kModifierShift;

constexpr double kPi = 3.14159265358979323846;

TEST(BrushStrokeMode, ModifierTable) {
  struct Case {
    uint32_t modifiers;
    bool clones, delegate, presets;
    BrushStrokeMode mode;
  };
  const Case cases[] = {
      {kModifierCommand | kModifierOption, false, false, false, kStrokeInteractiveSize},
      {kModifierCommand | kModifierOption, true, true, false, kStrokeInteractiveSize},
      {kModifierOption, false, false, false, kStrokeSampleColour},
      {kModifierOption, true, false, false, kStrokeCloneSourcePoint},
      {kModifierShift | kModifierOption, true, false, false, kStrokeCloneDestinationPoint},
      {kModifierShift | kModifierOption, false, false, false, kStrokePaint},
      {kModifierOption, true, false, true, kStrokePaint},
      {kModifierShift | kModifierOption, true, false, true, kStrokePaint},
      {kModifierOption | kModifierCapsLock, false, false, false, kStrokeSampleColour},
      {kModifierCapsLock, false, false, false, kStrokePaint},
      {kModifierCommand, false, false, false, kStrokeTemporaryTool},
      {kModifierCommand | kModifierShift, false, false, false, kStrokeTemporaryTool},
      {kModifierCommand | kModifierShift | kModifierOption, false, false, false,
       kStrokeTemporaryTool},
      {kModifierCommand, false, true, false, kStrokePaint},
      {kModifierCommand | kModifierControl, false, false, false, kStrokePaint},
      {kModifierShift, false, false, false, kStrokePaint},
  };
  for (const Case& c : cases) {
    StrokeModeInputs in;
    in.modifiers = c.modifiers;
    in.variant_clones = c.clones;
    in.event_delegate = c.delegate;
    in.autopaint_presets = c.presets;
    EXPECT_EQ(brush_stroke_mode(in), c.mode) << std::hex << c.modifiers;
  }
  // The rubber stamp picks source points without a cloning variant.
  StrokeModeInputs stamp;
  stamp.modifiers = kModifierOption;
  stamp.rubber_stamp = true;
  EXPECT_EQ(brush_stroke_mode(stamp), kStrokeCloneSourcePoint);
}

stroke_point Sample(double x, double y, double pressure, double bearing, int32_t time) {
  stroke_point p;
  p.x = stroke_fixed(x);
  p.y = stroke_fixed(y);
  p.pressure = stroke_fixed(pressure);
  p.bearing = stroke_fixed(bearing);
  p.time = time;
  return p;
}

TEST(BrushStrokeSubsampling, FourPointsOnTheMiddleSpan) {
  const stroke_point ring[4] = {Sample(0, 0, 0.0, 0.9, 10), Sample(10, 0, 0.2, 0.95, 20),
                                Sample(20, 0, 0.4, 0.05, 30), Sample(30, 0, 0.6, 0.1, 40)};
  stroke_point out[4];
  subsample_stroke_span(ring, out);
  // Even steps along a straight, evenly spaced line land at p1 + t (p2 - p1).
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].x, stroke_fixed(10 + 2.5 * i)) << i;
    EXPECT_EQ(out[i].y, 0) << i;
    EXPECT_EQ(out[i].time, std::lround(20 + 2.5 * i)) << i;
  }
  EXPECT_EQ(out[0].pressure, 13107);
  EXPECT_NEAR(out[2].pressure, stroke_fixed(0.3), 1);  // single precision
  // 0.95 -> 0.05 turns goes through 1.0 (0.0), never through 0.5.
  EXPECT_NEAR(out[1].bearing, stroke_fixed(0.975), 1);
  EXPECT_EQ(out[2].bearing, 0);
  EXPECT_NEAR(out[3].bearing, stroke_fixed(0.025), 1);
}

TEST(BrushStrokeSubsampling, ValuesStayInRange) {
  // A sharp swing overshoots the cubic: pressure is held to 0 .. 1.0.
  const stroke_point ring[4] = {Sample(0, 0, 0.0, 0, 0), Sample(1, 0, 1.0, 0, 1),
                                Sample(2, 0, 1.0, 0, 2), Sample(3, 0, 0.0, 0, 3)};
  stroke_point out[4];
  subsample_stroke_span(ring, out);
  for (const stroke_point& p : out) {
    EXPECT_GE(p.pressure, 0);
    EXPECT_LE(p.pressure, 65536);
  }
}

TEST(BrushStrokeDamping, PullsTowardsThePreviousSample) {
  stroke_point now = Sample(20, 10, 0, 0, 0);
  damp_stroke_sample(&now, Sample(10, 30, 0, 0, 0), stroke_damping_factor(0.5f));
  EXPECT_EQ(now.x, stroke_fixed(15));
  EXPECT_EQ(now.y, stroke_fixed(20));
  EXPECT_EQ(stroke_damping_factor(1.0f), 0xF800);
  EXPECT_EQ(stroke_damping_factor(0.0f), 0);
}

TEST(BrushStrokeConstraint, SnapsToEighthsWithWideAxes) {
  struct Case {
    double angle, snapped;
  };
  const Case cases[] = {
      {std::atan2(10.0, 30.0), 0.0},
      {std::atan2(30.0, 10.0), kPi / 2},
      {kPi / 6 + 0.01, kPi / 4},
      {-kPi / 4, -kPi / 4},
      {kPi, kPi},
      {-kPi + 0.2, kPi},
      {-kPi / 2 + 0.3, -kPi / 2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(snap_constrain_angle(c.angle), c.snapped) << c.angle;

  stroke_point start = Sample(50, 40, 1, 0, 0);
  stroke_point p = Sample(80, 31, 1, 0, 0);
  project_onto_constrain_line(&p, start, 0.0);
  EXPECT_EQ(p.x, stroke_fixed(80));
  EXPECT_EQ(p.y, start.y);
  p = Sample(61, 10, 1, 0, 0);
  project_onto_constrain_line(&p, start, kPi / 2);
  EXPECT_EQ(p.x, start.x);
  EXPECT_EQ(p.y, stroke_fixed(10));
}

TEST(StraightLineConstraint, OffsetTable) {
  struct Case {
    int32_t dx, dy, want_dx, want_dy;
  };
  const Case cases[] = {
      {40, -10, 40, 0}, {-40, 10, -40, 0},  {10, -40, 0, -40},
      {-10, 40, 0, 40}, {30, -20, 25, -25}, {-21, -30, -25, -25},
      {0, 17, 0, 17},   {5, -5, 5, -5},     {30, 20, 25, 25},
  };
  for (const Case& c : cases) {
    int32_t dx = c.dx, dy = c.dy;
    constrain_line_offset(&dx, &dy);
    EXPECT_EQ(dx, c.want_dx) << c.dx << "," << c.dy;
    EXPECT_EQ(dy, c.want_dy) << c.dx << "," << c.dy;
  }
}

TEST(ClonePointPick, NearestWithinTenLaterWinsTies) {
  const QDPoint points[3] = {{10, 10}, {10, 20}, {40, 40}};
  EXPECT_EQ(pick_nearest_point(points, 3, QDPoint{10, 15}, 10), 1);  // tie: the later
  EXPECT_EQ(pick_nearest_point(points, 3, QDPoint{10, 11}, 10), 0);
  EXPECT_EQ(pick_nearest_point(points, 3, QDPoint{47, 47}, 10), 2);  // 9.9 truncates to 9
  EXPECT_EQ(pick_nearest_point(points, 3, QDPoint{60, 60}, 10), -1);
  EXPECT_EQ(pick_nearest_point(points, 0, QDPoint{10, 10}, 10), -1);
}

TEST(CatmullRom, PassesThroughTheMiddlePoints) {
  CatmullRomSegment1D s;
  s.p0 = 1;
  s.p1 = 2;
  s.p2 = 5;
  s.p3 = 3;
  catmull_rom_segment_1d(&s);
  EXPECT_FLOAT_EQ(evaluate_segment_1d(s, 0), 2);
  EXPECT_FLOAT_EQ(evaluate_segment_1d(s, 1), 5);
  CatmullRomSegment2D q{0, 0, 1, 2, 2, 4, 3, 6};
  catmull_rom_segment_2d(&q);
  const CatmullRomPoint mid = evaluate_segment_2d(q, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 1.5f);
  EXPECT_FLOAT_EQ(mid.y, 3.0f);
}

TEST(StrokePointFilterRules, AlikeAndStraight) {
  stroke_point a = Sample(0, 0, 0.5, 0.5, 0);
  stroke_point b = a;
  b.pressure = stroke_fixed(0.505);
  EXPECT_TRUE(stroke_samples_alike(b, a));
  b.pressure = stroke_fixed(0.52);
  EXPECT_FALSE(stroke_samples_alike(b, a));
  const stroke_point p0 = Sample(0, 0, 1, 0, 0), p1 = Sample(10, 0, 1, 0, 0);
  EXPECT_TRUE(continues_straight_run(p0, p1, Sample(30, 0.5, 1, 0, 0), 5, 1));
  EXPECT_FALSE(continues_straight_run(p0, p1, Sample(30, 2, 1, 0, 0), 5, 1));  // turns
  EXPECT_FALSE(continues_straight_run(p0, p1, Sample(40, 0, 1, 0, 0), 5, 1));  // 30 > 25
  EXPECT_TRUE(continues_straight_run(p0, p1, Sample(60, 0, 1, 0, 0), 50, 1));
}

}  // namespace

#include <algorithm>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolScriptCommands.h"
#include "support/script_lines.h"

using namespace bw::scriptcore;

namespace strokeplaybackrecordtest {

using namespace Quarn::Brushwerk::Tools;

// Both records named "stroke_playback" read back from the lines they print:
// with a position the click playback, the name alone the playback mode.
TEST(StrokePlaybackRecord, PrintedLinesReadBackAsTheirOwnRecords) {
  register_tool_script_commands();
  for (int16_t centered : {0, 1}) {
    StrokePlaybackCommand command{int32_t(12.5 * 65536), int32_t(-3.25 * 65536), centered};
    const std::vector<uint8_t> record = encode_stroke_playback(command);
    ASSERT_EQ(record.size(), 18u);
    std::vector<std::string> lines;
    ASSERT_TRUE(bwtest::PrintScriptRecords(record, &lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], centered ? "stroke_playback x   12.50000 y   -3.25000 centered"
                                 : "stroke_playback x   12.50000 y   -3.25000");
    std::vector<uint8_t> parsed;
    ASSERT_EQ(bwtest::ParseScriptLine(lines[0], &parsed), ScriptTextError::kNone);
    EXPECT_EQ(parsed, record);
  }
  const std::vector<uint8_t> mode = encode_stroke_mode_record(kRecordStrokePlaybackMode);
  std::vector<std::string> lines;
  ASSERT_TRUE(bwtest::PrintScriptRecords(mode, &lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"stroke_playback"}));
  std::vector<uint8_t> parsed;
  ASSERT_EQ(bwtest::ParseScriptLine("stroke_playback  ", &parsed), ScriptTextError::kNone);
  EXPECT_EQ(parsed, mode);
  parsed.clear();
  for (const auto& [line, error] :
       {std::pair{"stroke_playback x 1 y 2 sideways", ScriptTextError::kWrongKeyword},
        std::pair{"stroke_playback x 1 y 2 centered twice", ScriptTextError::kTextLeft},
        std::pair{"stroke_playback x 1", ScriptTextError::kLineEndedEarly},
        std::pair{"stroke_playback x 32767.999995 y 0", ScriptTextError::kOutOfRange}})
    EXPECT_EQ(bwtest::ParseScriptLine(line, &parsed), error) << line;
  EXPECT_TRUE(parsed.empty());
  // The click playback comes first in the command table.
  const auto decls = script_command_decls();
  const auto place = [&](int16_t type) {
    return std::find_if(decls.begin(), decls.end(),
                        [&](const ScriptCommandDecl& d) { return d.type == type; }) -
           decls.begin();
  };
  EXPECT_LT(place(kRecordStrokePlayback), place(kRecordStrokePlaybackMode));
  reset_script_command_specs_for_tests();
}

}  // namespace strokeplaybackrecordtest
