#include "BrushEngine/DeformableMedia/CDeformableBrush.h"
#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/stroke/CBrush.h"

namespace {

// A bristle record laid out like the bristle brush's: the media's fields
// among others.
struct TestBristle {
  float prev_x = 0, prev_y = 0;
  float x = 0, y = 0;
  float offset_x = 0, offset_y = 0;
  float radial_x = 0, radial_y = 0;
  uint32_t colour = 0;
  float deformable_opacity = -1;
};

// A bristle brush that records what the media ask of it.
class RecordingBristleBrush : public CDeformableBristleBrush {
 public:
  void PaintFirstPoint(const stroke_point*, const stroke_point*) override { ++starts; }
  void PaintNextPoint(const stroke_point*, const stroke_point* to, uint8_t, IntRect*) override {
    ++marks;
    mark_points.push_back(*to);
    float sum = 0;
    for (const TestBristle& b : *records) sum += b.deformable_opacity;
    mark_opacity.push_back(sum);
  }
  std::vector<TestBristle>* records = nullptr;
  int starts = 0, marks = 0;
  std::vector<stroke_point> mark_points;
  std::vector<float> mark_opacity;
};

std::vector<TestBristle> BristleDisc(float radius) {
  std::vector<TestBristle> out;
  for (float x = -radius; x <= radius; x += radius / 4) {
    for (float y = -radius; y <= radius; y += radius / 4) {
      if (x * x + y * y >= radius * radius) continue;
      TestBristle b;
      b.offset_x = x;
      b.offset_y = y;
      out.push_back(b);
    }
  }
  return out;
}

stroke_point Point(double x, double y, double pressure) {
  stroke_point p;
  p.x = int32_t(x * 65536);
  p.y = int32_t(y * 65536);
  p.pressure = int32_t(pressure * 65536);
  p.tilt = 0x2000;
  p.bearing = 0x4000;
  return p;
}

class DeformableBrushTest : public testing::Test {
 protected:
  void SetUp() override {
    host.variant.radius = 10;
    host.variant.boost = 1;  // a ramp of 10 points
    host.variant.dab_type = 5;
    host.variant.oil_profile = 1;
    host.variant.min_radius_fraction = 1;
    host.Install();
    brush.records = &records;
  }
  deformable_bristle_fields Fields() {
    return bristle_fields_of(records.data(), int32_t(records.size()));
  }
  // A stroke of n points, then its end and the lift.
  void Stroke(int n) {
    std::vector<stroke_point> points;
    for (int i = 0; i < n; ++i) points.push_back(Point(100 + 3 * i, 100, 0.8));
    brush.BeginStroke(Fields(), &points[0]);
    IntRect rect = empty_brush_rect();
    for (int i = 1; i < n; ++i)
      brush.StrokeTo(Fields(), &points[size_t(i - 1)], &points[size_t(i)], 0, &rect);
    brush.FinishStroke(Fields(), &rect);
    brush.Relax(Fields());
  }

  enginetest::FakeHost host;
  std::vector<TestBristle> records = BristleDisc(10);
  RecordingBristleBrush brush;
};

TEST_F(DeformableBrushTest, EveryStrokeLengthLeavesItsMark) {
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  ASSERT_NE(brush.media(), nullptr);
  struct Case {
    int points, marks;
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    brush.marks = 0;
    brush.mark_points.clear();
    brush.mark_opacity.clear();
    Stroke(c.points);
    EXPECT_EQ(brush.marks, c.marks);
    // A short stroke's mark is at its first point, at that point's pressure.
    if (c.points <= 3) {
      ASSERT_EQ(brush.mark_points.size(), 1u);
      EXPECT_EQ(brush.mark_points[0].x, Point(100, 100, 0.8).x);
      EXPECT_EQ(brush.mark_points[0].pressure, Point(100, 100, 0.8).pressure);
      EXPECT_GT(brush.mark_opacity[0], 0.0f);
    }
  }
}

TEST_F(DeformableBrushTest, NoContactAtTheFirstTwoPoints) {
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  const stroke_point a = Point(50, 50, 1), b = Point(52, 50, 1);
  brush.BeginStroke(Fields(), &a);
  for (const TestBristle& r : records) EXPECT_EQ(r.deformable_opacity, 0.0f);
  EXPECT_EQ(a.pressure, 65536);  // the caller's point is left alone
  IntRect rect = empty_brush_rect();
  brush.StrokeTo(Fields(), &a, &b, 0, &rect);
  for (const TestBristle& r : records) EXPECT_EQ(r.deformable_opacity, 0.0f);
  EXPECT_EQ(brush.ramp_length(), 10);
  // The written positions are picture pixels near the pen (y down again).
  for (const TestBristle& r : records) {
    EXPECT_NEAR(r.x, 52, 40);
    EXPECT_NEAR(r.y, 50, 40);
  }
}

TEST_F(DeformableBrushTest, ConfigureRebuildsOnlyForChangedValues) {
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  const CDeformableMedia* first = brush.media();
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  EXPECT_EQ(brush.media(), first);

  deformable_settings changed = deformable_settings_of(host.variant);
  changed.height_min = 0.25;
  brush.Configure(Fields(), changed);
  EXPECT_NE(brush.media(), first);
  EXPECT_DOUBLE_EQ(brush.min_height(), 0.35 + 0.65 * 0.25);

  const CDeformableMedia* second = brush.media();
  records.pop_back();
  brush.Configure(Fields(), changed);
  EXPECT_NE(brush.media(), second);
  EXPECT_EQ(brush.bristle_count(), int32_t(records.size()));

  // A bitmap brush keeps its media when only the radius changes.
  CDeformableBitmapBrush bitmap;
  bitmap.Configure(deformable_settings_of(host.variant));
  const CDeformableMedia* media = bitmap.media();
  host.variant.radius = 30;
  bitmap.Configure(deformable_settings_of(host.variant));
  EXPECT_EQ(bitmap.media(), media);
  bitmap.Release();
  EXPECT_EQ(bitmap.media(), nullptr);
}

TEST_F(DeformableBrushTest, RelaxLiftsTheRootAboveTheReach) {
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  Stroke(6);
  const CDeformableMedia& media = *brush.media();
  const stroke_point p = Point(10, 10, 1);
  brush.BeginStroke(Fields(), &p);
  brush.Relax(Fields());
  // Relax uses the offset the last update left: the root sits at minus it.
  EXPECT_NEAR(media.brush_joint().position[2], 1.1 * media.bristle_length(), 1e-9);
  for (const TestBristle& r : records) EXPECT_EQ(r.deformable_opacity, 0.0f);
}

TEST_F(DeformableBrushTest, RigidOrFrictionlessBristlesNeverSplay) {
  for (int variant = 0; variant < 2; ++variant) {
    deformable_settings s = deformable_settings_of(host.variant);
    s.rigidity = variant == 0 ? 1.0 : 0.5;
    s.friction = variant == 0 ? 0.5 : 0.0;
    RecordingBristleBrush b;
    b.records = &records;
    b.Configure(Fields(), s);
    // Drag the root back and forth against the handle.
    stroke_point p = Point(100, 100, 1);
    b.BeginStroke(Fields(), &p);
    IntRect rect = empty_brush_rect();
    for (int i = 1; i < 30; ++i) {
      stroke_point q = Point(100 + (i % 2 ? 20 : -20), 100 + i, 1);
      b.StrokeTo(Fields(), &p, &q, 0, &rect);
      EXPECT_EQ(b.splay(), 0.0);
      p = q;
    }
  }
}

TEST_F(DeformableBrushTest, KnifeRootStaysOnTheCanvasPlane) {
  host.variant.dab_type = 7;
  brush.Configure(Fields(), deformable_settings_of(host.variant));
  for (double pressure : {0.0, 1.0}) {
    const stroke_point p = Point(40, 40, pressure);
    brush.BeginStroke(Fields(), &p);
    // The media raised the root from 0 just enough for the first joints.
    double lowest = 1e9;
    for (const CSpine& spine : brush.media()->control_spines()) {
      lowest = std::min(lowest, spine.joint(0).position[2]);
    }
    EXPECT_GE(lowest, -1e-9);
    EXPECT_LT(lowest, 0.01);  // on the canvas, give or take the bend of a solve
    EXPECT_GT(brush.media()->brush_joint().position[2], 0.0);
  }
}

TEST_F(DeformableBrushTest, BitmapBrushMovesThePointOntoTheTip) {
  static int draws = 0;
  draws = 0;
  host.callbacks.debug_draw = [](float a, float, float, float, float, float f) {
    ++draws;
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(f, 0.0f);
  };
  host.Install();
  CDeformableBitmapBrush bitmap;
  bitmap.Configure(deformable_settings_of(host.variant));
  ASSERT_TRUE(bitmap.has_tip());
  stroke_point p = Point(200, 150, 1);
  bitmap.Update(&p, true);
  const std::array<double, 4> tip = bitmap.media()->GetControlTip(0);
  EXPECT_EQ(p.x, int32_t(std::trunc(tip[0] * 65536 + 0.5)));
  EXPECT_EQ(p.y, int32_t(std::trunc(-tip[1] * 65536 + 0.5)));
  EXPECT_NEAR(p.x / 65536.0, 200, 40);
  bitmap.Update(nullptr, false);
  EXPECT_EQ(draws, 0);  // only the bristle bases report to the debug view

  brush.Configure(Fields(), deformable_settings_of(host.variant));
  brush.Relax(Fields());
  EXPECT_EQ(draws, 1);
}

TEST(PackedTriangleArea, TwiceTheSignedArea) {
  auto pack = [](int16_t u, int16_t w) {
    return uint32_t(uint16_t(u)) | uint32_t(uint16_t(w)) << 16;
  };
  EXPECT_EQ(packed_triangle_area(pack(0, 0), pack(4, 0), pack(0, 3)), -12.0f);
  EXPECT_EQ(packed_triangle_area(pack(0, 0), pack(0, 3), pack(4, 0)), 12.0f);
  EXPECT_EQ(packed_triangle_area(pack(-5, -5), pack(-1, -5), pack(-5, -2)), -12.0f);
  // Corners far apart: the 32-bit products wrap as the packed arithmetic
  // does, without undefined behaviour.
  const float wide =
      packed_triangle_area(pack(-32768, -32768), pack(32767, -32768), pack(-32768, 32767));
  EXPECT_EQ(wide, float(int32_t(uint32_t(0) - uint32_t(65535) * uint32_t(65535))));
}

TEST_F(DeformableBrushTest, ClassicStrokeDabBrushFollowsTheTip) {
  stroke_point first = Point(300, 200, 1);
  create_deformable_dab_brush(&first);
  ASSERT_TRUE(deformable_dab_brush_held());
  // The tip, not the pen (the bristle leans in y under this stylus).
  EXPECT_NE(first.y, Point(300, 200, 1).y);
  EXPECT_NEAR(first.x / 65536.0, 300, 40);
  stroke_point next = Point(310, 200, 1);
  feed_deformable_dab_brush(&next);
  EXPECT_NEAR(next.x / 65536.0, 310, 40);
  release_deformable_dab_brush();
  EXPECT_FALSE(deformable_dab_brush_held());
  stroke_point after = Point(320, 200, 1);
  feed_deformable_dab_brush(&after);  // no brush: the sample stays the pen's
  EXPECT_EQ(after.x, Point(320, 200, 1).x);

  // Without a current variant nothing is built.
  host.variant_ptr = nullptr;
  stroke_point lone = Point(5, 5, 1);
  create_deformable_dab_brush(&lone);
  EXPECT_FALSE(deformable_dab_brush_held());
  EXPECT_EQ(lone.x, Point(5, 5, 1).x);
}

}  // namespace
