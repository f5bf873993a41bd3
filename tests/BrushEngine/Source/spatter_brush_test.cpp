#include "BrushEngine/Source/SpatterBrush.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "BrushEngine/Source/BrushEngineStartup.h"
#include "bristle_model_fixture.h"
#include "platform/seams.h"
#include "rip/Random.h"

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
  void Spatter(CSpatterBrush& brush, uint8_t first = 0) {
    brush.Attach(layer_, layer_, nullptr);
    const stroke_point a = Point(200, 150), b = Point(200, 150);
    brush.PaintSegment(first ? nullptr : &a, &b, first, 0, 0);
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
  const std::vector<uint32_t> pic = Picture();
  std::set<std::pair<int, int>> painted, saved;
  for (size_t i = 0; i < pic.size(); ++i)
    if (pic[i] != kSpatterWhite) painted.insert({int(i % 500) / 240, int(i / 500) / 240});
  for (const auto& s : saves)
    if (s.plane == Colour()) saved.insert({s.column, s.row});
  EXPECT_GT(painted.size(), 1u);
  for (const auto& t : painted) EXPECT_TRUE(saved.count(t)) << t.first << "," << t.second;
}

TEST(SpatterFactory, IsInstalled) {
  bw::seams::install(brush_factory_services{});
  install_spatter_brush_factory();
  EXPECT_EQ(brush_factory_of(BrushModelClass::Spatter), &new_spatter_brush);
  bw::seams::install(brush_factory_services{});
}

}  // namespace
