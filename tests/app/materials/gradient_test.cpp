// The current gradient: directions as turns, the orders, colour lists,
// two-colour and control-point ramps, the table's staleness, the four types
// over a fill, the thumbnail, damaged stored gradients and the fill tool's
// table of it once the area is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
#include "app/materials/materials_wiring.h"
#include "app/tools/ToolMaterialSeams.h"
#include "rip/PackedColour.h"

namespace {

GradientRamp ColourList(std::vector<uint32_t> colours) {
  GradientRamp ramp;
  ramp.count = int16_t(colours.size());
  ramp.colours = std::move(colours);
  return ramp;
}

GradientRamp Points(uint32_t a, uint32_t b, int32_t bias, uint16_t segment_flags, int16_t blend) {
  GradientRamp ramp;
  ramp.kind = kControlPointRamp;
  ramp.count = 2;
  ramp.points = {RampPoint{0, 0, a, bias}, RampPoint{0, 0x10000, b, bias}};
  ramp.segments = {RampSegment{segment_flags, blend, 0x8000}};
  return ramp;
}

GradientFillRegion Rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  GradientFillRegion r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  r.centre_h = int16_t((left + right) / 2);
  r.centre_v = int16_t((top + bottom) / 2);
  return r;
}

std::vector<uint32_t> Row(int32_t x, int32_t y, int32_t n) {
  std::vector<uint32_t> out(size_t(n), 0xDEADBEEF);
  render_gradient_row(out.data(), x, y, n);
  return out;
}

class GradientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    set_current_colours(0x000000, 0xFFFFFF);
  }
  void TearDown() override { reset_materials_for_tests(); }
};

TEST_F(GradientTest, DirectionsAreTurnsGrowingClockwise) {
  struct Case {
    int16_t dy, dx;
    uint16_t turn;
  };
  for (const Case& c :
       {Case{0, 5, 0}, Case{0, -5, 0x8000}, Case{5, 5, 0x2000}, Case{5, 0, 0x4000},
        Case{-5, 0, 0xC000}, Case{-5, 5, 0xE000}, Case{5, -5, 0x6000}, Case{-5, -5, 0xA000}})
    EXPECT_EQ(turn_atan2(c.dy, c.dx), c.turn) << c.dy << "," << c.dx;
  // Around the circle the turn only grows.
  uint32_t last = 0;
  for (int32_t deg = 1; deg < 360; ++deg) {
    const double r = deg * 3.14159265358979 / 180.0;
    const uint16_t t = turn_atan2(int16_t(1000 * std::sin(r)), int16_t(1000 * std::cos(r)));
    EXPECT_GT(t, last) << deg;
    last = t;
  }
}

TEST_F(GradientTest, OrdersFoldThePosition) {
  struct Case {
    int16_t order;
    int32_t at, folded;
  };
  for (const Case& c : {Case{0, 0x4000, 0x4000}, Case{1, 0x4000, 0x8000}, Case{1, 0xC000, 0x8000},
                        Case{1, 0x10000, 0}, Case{2, 0xC000, 0x8000}, Case{3, 0x10000, -1},
                        Case{4, 0x4000, 0x7FFF}, Case{5, 0xC000, 0x7FFF}, Case{9, 0x1234, 0x1234}})
    EXPECT_EQ(fold_ramp_position(c.at, c.order), c.folded) << c.order << " " << c.at;
}

TEST_F(GradientTest, ColourListsBlendEvenlySpacedColours) {
  set_current_gradient_ramp(ColourList({0xFF0000, 0x00FF00, 0x0000FF}));
  EXPECT_EQ(ramp_color_at(0x8000), 0x00FF00u);
  EXPECT_EQ(ramp_color_at(0x4000), lerp_rgb(0xFF0000, 0x00FF00, 0x8000));
  EXPECT_EQ(ramp_color_at(0x10000), 0x0000FFu);
  EXPECT_EQ(ramp_color_at(-1), 0xFF0000u);  // a reversed order's end
  set_current_gradient_ramp(ColourList({0x123456}));
  EXPECT_EQ(ramp_color_at(0x7000), 0x123456u);
  // A list without colours draws black instead of reading before the list.
  set_current_gradient_ramp(ColourList({}));
  EXPECT_EQ(ramp_color_at(0x7000), 0u);
  build_gradient_ramp_table();
  ASSERT_NE(gradient_ramp_table(), nullptr);
  EXPECT_EQ(gradient_ramp_table()[100], 0u);
}

// The linear type over a rectangle: constant down each column at angle 0,
// background at the left end and current colour at the right; the reversed
// order swaps the ends, and a colour change reaches the next row only for
// the two-colour ramp.
TEST_F(GradientTest, TwoColourRampFollowsTheLiveColours) {
  GradientRamp two;
  two.type = kLinearGradient;
  set_current_gradient_ramp(two);
  set_gradient_angle(0);
  setup_gradient_geometry(Rect(0, 0, 4, 64));
  // Drawing rebuilds only a missing table: whoever changes the ramp asks.
  build_gradient_ramp_table();
  const std::vector<uint32_t> top = Row(0, 0, 65);
  EXPECT_EQ(top[0], 0xFFFFFFu);
  EXPECT_EQ(top[64], 0x000000u);
  EXPECT_EQ(Row(0, 3, 65), top);
  EXPECT_TRUE(std::is_sorted(top.rbegin(), top.rend()));

  two.order = kOrderReversed;
  set_current_gradient_ramp(two);
  set_gradient_angle(0);
  build_gradient_ramp_table();
  EXPECT_EQ(Row(0, 0, 1)[0], 0x000000u);
  EXPECT_EQ(Row(64, 0, 1)[0], 0xFFFFFFu);

  // Mirrored: the first colour at both ends, the last in the middle.
  two.order = kOrderMirrored;
  set_current_gradient_ramp(two);
  set_gradient_angle(0);
  build_gradient_ramp_table();
  EXPECT_EQ(Row(0, 0, 1)[0], 0xFFFFFFu);
  EXPECT_EQ(Row(32, 0, 1)[0], 0x000000u);
  EXPECT_EQ(Row(64, 0, 1)[0], 0xFFFFFFu);

  clear_gradient_table_rebuilt();
  set_current_colours(0xFF0000, 0xFFFFFF);
  build_gradient_ramp_table();
  EXPECT_TRUE(gradient_table_rebuilt());
  EXPECT_EQ(Row(32, 0, 1)[0], 0xFF0000u);

  set_current_gradient_ramp(ColourList({0x101010, 0x202020}));
  build_gradient_ramp_table();
  clear_gradient_table_rebuilt();
  set_current_colours(0x00FF00, 0x000000);
  build_gradient_ramp_table();
  EXPECT_FALSE(gradient_table_rebuilt());
}

TEST_F(GradientTest, ControlPointSegmentsEaseAndBlend) {
  // Both biases 1.0 with the ease on is the straight line, up to truncation.
  set_current_gradient_ramp(Points(0x000000, 0xFFFFFF, 0x10000, 0, kBlendRgb));
  std::vector<uint32_t> eased;
  for (int32_t a = 0; a <= 0x10000; a += 0x400) eased.push_back(point_ramp_color_at(a));
  set_current_gradient_ramp(Points(0x000000, 0xFFFFFF, 0x10000, kSegmentLinear, kBlendRgb));
  for (size_t i = 0; i < eased.size(); ++i) {
    const uint32_t straight = point_ramp_color_at(int32_t(i) * 0x400);
    EXPECT_LE(std::abs(int(eased[i] & 0xFF) - int(straight & 0xFF)), 1) << i;
  }
  // The bias 0 of a new point gives the smooth curve: slow at both ends.
  set_current_gradient_ramp(Points(0x000000, 0xFFFFFF, 0, 0, kBlendRgb));
  EXPECT_LT(point_ramp_color_at(0x1000) & 0xFF, 0x10u);
  EXPECT_EQ(point_ramp_color_at(0x8000) & 0xFF, 0x7Fu);
  set_current_gradient_ramp(Points(0x102030, 0x405060, 0x10000, kSegmentLinear, 7));
  EXPECT_EQ(point_ramp_color_at(0x8000), 0u);  // an unknown blend is black
  EXPECT_EQ(point_ramp_color_at(0x10000), 0x405060u);

  // The HLS blends turn the hue one way only; saturation and lightness run
  // straight between the ends.
  for (int16_t blend : {kBlendHueIncreasing, kBlendHueDecreasing}) {
    set_current_gradient_ramp(Points(0xFF2020, 0x2020FF, 0x10000, kSegmentLinear, blend));
    hls_record last{};
    rgb_to_hls_record(point_ramp_color_at(0), &last);
    int32_t travelled = 0;
    for (int32_t a = 0x800; a < 0x10000; a += 0x800) {
      hls_record h{};
      rgb_to_hls_record(point_ramp_color_at(a), &h);
      int32_t step = (h.hue - last.hue + 4096) % 4096;
      if (blend == kBlendHueDecreasing) step = (4096 - step) % 4096;
      EXPECT_LT(step, 2048) << blend << " at " << a;
      travelled += step;
      last = h;
    }
    EXPECT_GT(travelled, 0);
  }
}

TEST_F(GradientTest, RadialSpiralAndCircularTypes) {
  GradientRamp ramp = ColourList({0x000000, 0xFFFFFF});
  ramp.type = kRadialGradient;
  set_current_gradient_ramp(ramp);
  setup_gradient_geometry(Rect(0, 0, 20, 20));
  build_gradient_ramp_table();
  const uint32_t* table = gradient_ramp_table();
  EXPECT_EQ(Row(10, 10, 1)[0], table[0]);       // the centre
  EXPECT_EQ(Row(-200, 10, 1)[0], table[4096]);  // beyond the farthest corner
  // A region of one point has no radius: everything is the ramp's start.
  setup_gradient_geometry(Rect(5, 5, 5, 5));
  EXPECT_EQ(Row(0, 0, 3), std::vector<uint32_t>(3, table[0]));

  ramp.type = kCircularGradient;
  set_current_gradient_ramp(ramp);
  setup_gradient_geometry(Rect(0, 0, 20, 20));
  std::vector<uint32_t> circular;
  for (int32_t y = 0; y < 20; ++y) {
    const std::vector<uint32_t> row = Row(0, y, 20);
    circular.insert(circular.end(), row.begin(), row.end());
  }
  ramp.type = kSpiralGradient;
  set_current_gradient_ramp(ramp);
  gradient_options().spirality = 0;
  setup_gradient_geometry(Rect(0, 0, 20, 20));
  std::vector<uint32_t> spiral;
  for (int32_t y = 0; y < 20; ++y) {
    const std::vector<uint32_t> row = Row(0, y, 20);
    spiral.insert(spiral.end(), row.begin(), row.end());
  }
  EXPECT_EQ(spiral, circular);
}

// A linear region whose extents all project alike (a single point) has no
// scale: the whole row is the ramp's start instead of an undefined result.
TEST_F(GradientTest, EmptyExtentsAndMasks) {
  GradientRamp ramp = ColourList({0x000000, 0xFFFFFF});
  set_current_gradient_ramp(ramp);
  set_gradient_angle(0);
  setup_gradient_geometry(Rect(3, 3, 3, 3));
  build_gradient_ramp_table();
  EXPECT_EQ(Row(0, 3, 8), std::vector<uint32_t>(8, gradient_ramp_table()[0]));

  // The mask's set runs give the extents: columns 8 to 15 of a 32-wide row.
  std::vector<uint8_t> mask(4 * 2, 0);
  mask[1] = 0xFF;
  mask[5] = 0xFF;
  GradientFillRegion r = Rect(0, 0, 2, 32);
  r.mask = mask.data();
  r.mask_stride = 4;
  setup_gradient_geometry_in_mask(r);
  EXPECT_EQ(Row(8, 0, 1)[0], 0x000000u);
  EXPECT_EQ(Row(16, 1, 1)[0], 0xFFFFFFu);
}

TEST_F(GradientTest, ThumbnailAndStrip) {
  GradientRamp ramp = ColourList({0x000000, 0xFFFFFF});
  ramp.type = kRadialGradient;
  set_current_gradient_ramp(ramp);
  std::vector<uint32_t> block(64 * 64, 7);
  render_gradient_thumbnail(block.data(), 64, 64);
  const uint32_t* table = gradient_ramp_table();
  EXPECT_EQ(block[32 * 64 + 32], table[0]);
  EXPECT_EQ(block[0], table[4096]);  // the corner reaches the ramp's end
  std::vector<uint32_t> odd(50 * 64, 7);
  render_gradient_thumbnail(odd.data(), 64, 50);
  EXPECT_EQ(odd, std::vector<uint32_t>(50 * 64, 7));

  std::vector<uint32_t> strip(2 * 8, 7);
  draw_gradient_strip(strip.data(), 8, 2);
  EXPECT_EQ(strip[0], table[0]);
  EXPECT_EQ(strip[8 + 4], table[2048]);
}

TEST_F(GradientTest, StoredGradientsRoundTripAndDamageIsRefused) {
  GradientRamp points = Points(0x102030, 0x405060, 0x8000, kSegmentLinear, kBlendHueIncreasing);
  points.order = kOrderMirrored;
  points.angle = 12345;
  const std::vector<uint8_t> stored = write_gradient_resource(points);
  ASSERT_EQ(stored.size(), 24u + 24u * 2);
  std::string why;
  auto back = read_gradient_resource(stored.data(), stored.size(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(write_gradient_resource(*back), stored);

  const std::vector<uint8_t> list = write_gradient_resource(ColourList({1, 2, 3}));
  EXPECT_EQ(list.size(), 32u + 12u);
  back = read_gradient_resource(list.data(), list.size(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->colours, (std::vector<uint32_t>{1, 2, 3}));

  // A count the body does not hold is refused, not read past the block.
  std::vector<uint8_t> damaged = stored;
  damaged[5] = 9;
  EXPECT_FALSE(read_gradient_resource(damaged.data(), damaged.size(), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(read_gradient_resource(list.data(), list.size() - 1, &why));
  EXPECT_FALSE(read_gradient_resource(list.data(), 20, &why));
}

TEST_F(GradientTest, InstalledForTheFillAndTheEngine) {
  install_materials_services();
  const ToolMaterialServices& tools = tool_material_services();
  ASSERT_NE(tools.render_gradient_row, nullptr);
  ASSERT_NE(tools.setup_gradient_geometry, nullptr);
  ASSERT_NE(tools.render_gradient_thumbnail, nullptr);
  EXPECT_EQ(engine_host_store().gradient_ramp, gradient_ramp_table_handle());
  tools.set_gradient_angle(0);
  EXPECT_EQ(gradient_options().angle, 0);
  EXPECT_EQ(current_gradient_ramp()->angle, 0);
  EXPECT_EQ(gradient_options().ramp_dirty, 1);
  bw::seams::install(ToolMaterialServices{});
}

}  // namespace
