#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "app/document/model/Picture.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/tree_fixture.h"
#include "rip/PicDB.h"

namespace magic_wand_test {

constexpr int32_t kOne = 0x10000;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r << 16) | (g << 8) | b;
}
int32_t cell(int32_t r_cell, int32_t b_cell, int32_t g_cell) {
  return r_cell + (b_cell << 6) + (g_cell << 11);
}

class MagicWandTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_magic_wand_for_tests(); }
  void TearDown() override { reset_magic_wand_for_tests(); }
};

TEST_F(MagicWandTest, ColourCellsRunRedThenBlueThenGreen) {
  EXPECT_EQ(wand_cell_of(rgb(8, 4, 16)), 2178);
  EXPECT_EQ(wand_cell_of(rgb(255, 255, 255)), kWandCubeCells - 1);
  EXPECT_EQ(wand_cell_of(0xFF000000u | rgb(3, 3, 7)), 0);
}

TEST_F(MagicWandTest, ToleranceAndFeatherGiveReachAndFalloff) {
  struct Case {
    int32_t tolerance, feather;
    int32_t red, blue, green, falloff;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 255},
      {255 * kOne, 255 * kOne, 63, 31, 63, 0},
      {128 * kOne, 0, 32, 16, 32, 255},
      // Rounded half up: 3.5 -> 4 -> reach 1.
      {3 * kOne + 0x8000, kOne / 2, 1, 0, 1, 254},
      {-5, 300 * kOne, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.tolerance << " " << k.feather);
    set_wand_tolerance(k.tolerance);
    set_wand_feather(k.feather);
    const WandReach r = wand_reach();
    EXPECT_EQ(r.red, k.red);
    EXPECT_EQ(r.blue, k.blue);
    EXPECT_EQ(r.green, k.green);
    EXPECT_EQ(r.falloff, k.falloff);
  }
}

TEST_F(MagicWandTest, GrowthIsABoxStoppingAtTheCubesEnds) {
  set_wand_tolerance(128 * kOne);
  enter_wand_sample(rgb(255, 0, 0));
  EXPECT_EQ(wand_match_at(cell(63, 0, 0)), 255);
  EXPECT_EQ(wand_match_at(cell(31, 0, 0)), 255);
  EXPECT_EQ(wand_match_at(cell(30, 0, 0)), 0);
  // No wrap onto the low reds.
  EXPECT_EQ(wand_match_at(cell(0, 0, 0)), 0);
  EXPECT_EQ(wand_match_at(cell(0, 0, 1)), 0);
  // The corner of the box on all three axes, and just beyond it on blue.
  EXPECT_EQ(wand_match_at(cell(31, 16, 32)), 255);
  EXPECT_EQ(wand_match_at(cell(31, 17, 32)), 0);
  EXPECT_TRUE(wand_colour_matches(rgb(124, 128, 128)));
  EXPECT_FALSE(wand_colour_matches(rgb(120, 0, 0)));
}

TEST_F(MagicWandTest, FeatherSpreadsByCityBlockDistance) {
  enter_wand_sample(rgb(128, 128, 128));
  const int32_t centre = wand_cell_of(rgb(128, 128, 128));
  // Feather 0: a hard edge.
  EXPECT_EQ(wand_match_at(centre), 255);
  EXPECT_EQ(wand_match_at(centre + 1), 0);
  set_wand_feather(205 * kOne);  // falloff 50
  EXPECT_EQ(wand_match_at(centre + 1), 205);
  EXPECT_EQ(wand_match_at(centre - 64 + 2048), 155);
  EXPECT_EQ(wand_match_at(centre + 2 + 64 - 2048), 55);
  EXPECT_EQ(wand_match_at(centre + 6), 0);
  set_wand_feather(255 * kOne);
  for (int32_t i = 0; i < kWandCubeCells; ++i) ASSERT_EQ(wand_match_at(i), 255) << i;
}

TEST_F(MagicWandTest, MatchValueInterpolatesInsideACellAndFollowsTheStyle) {
  enter_wand_sample(rgb(0, 0, 0));
  // Feather off: the cell's own value, whatever the place inside it.
  EXPECT_EQ(wand_match_value(0xFF000000u | rgb(3, 3, 7)), 0);
  EXPECT_EQ(wand_match_value(rgb(4, 0, 0)), 255);
  set_wand_feather(155 * kOne);  // falloff 100: red cell 1 holds 155
  // Red 2 lies halfway to red cell 1: (255 + 155) / 2.
  EXPECT_EQ(wand_match_value(rgb(2, 0, 0)), 255 - 205);
  // At the top of the cube the neighbour is the cell itself.
  reset_magic_wand_buffers();
  enter_wand_sample(rgb(255, 255, 255));
  EXPECT_EQ(wand_match_value(rgb(255, 255, 255)), 0);
  set_wand_sel_style(kWandStyleSubtract);
  EXPECT_EQ(wand_match_value(rgb(255, 255, 255)), 255);
  EXPECT_EQ(wand_match_value(rgb(0, 0, 0)), 0);
}

TEST_F(MagicWandTest, OptionChangesAndNewSamplesRebuildTheTable) {
  enter_wand_sample(rgb(0, 0, 0));
  EXPECT_FALSE(wand_colour_matches(rgb(40, 0, 0)));
  set_wand_tolerance(60 * kOne);
  EXPECT_TRUE(wand_colour_matches(rgb(40, 0, 0)));
  enter_wand_sample(rgb(200, 200, 200));
  EXPECT_TRUE(wand_colour_matches(rgb(220, 200, 200)));
  clear_wand_samples();
  EXPECT_FALSE(wand_has_samples());
  EXPECT_FALSE(wand_colour_matches(rgb(0, 0, 0)));
}

// The buffers skip their zero fill while nothing was written since the last
// one: every path that writes must still leave them all zero after a reset.
TEST_F(MagicWandTest, ResetsAndClearsLeaveNoSampleOrMatchBehind) {
  auto all_clear = [] {
    for (int32_t i = 0; i < kWandCubeCells; ++i)
      if (wand_sample_marked(i) || wand_match_at(i) != 0) return false;
    return true;
  };
  reset_magic_wand_buffers();
  reset_magic_wand_buffers();
  EXPECT_TRUE(all_clear());
  const uint32_t colours[] = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(120, 64, 200)};
  for (const uint32_t colour : colours) {
    // Samples only, then a built match table, then clear and reset.
    enter_wand_sample(colour);
    reset_magic_wand_buffers();
    EXPECT_TRUE(all_clear()) << colour;
    enter_wand_sample(colour);
    set_wand_tolerance(40 * kOne);
    EXPECT_NE(wand_match_at(wand_cell_of(colour)), 0) << colour;
    clear_wand_samples();
    EXPECT_FALSE(wand_sample_marked(wand_cell_of(colour))) << colour;
    EXPECT_EQ(wand_match_at(wand_cell_of(colour)), 0) << colour;
    enter_wand_sample(colour);
    EXPECT_NE(wand_match_at(wand_cell_of(colour)), 0) << colour;
    reset_magic_wand_buffers();
    EXPECT_TRUE(all_clear()) << colour;
    set_wand_tolerance(0);
  }
}

// A 4 x 3 canvas whose pixel (x, y) has its own cell: red 8x, green 8y.
class WandCanvasTest : public MagicWandTest {
 protected:
  void SetUp() override {
    MagicWandTest::SetUp();
    c = d.doc;
    c->width = kW;
    c->height = kH;
    ASSERT_TRUE(c->colour_plane.Create(c, kW, kH, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
  }
  void put(int x, int y, uint32_t pixel) {
    ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &pixel));
  }
  uint32_t at(int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  static constexpr int kW = 6, kH = 4;
  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(WandCanvasTest, AClickSamplesItsNeighboursInsideTheTarget) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) put(x, y, rgb(uint32_t(x * 8), uint32_t(y * 8), 0));
  enter_wand_samples_around(c, kW - 1, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool expected = (x == kW - 1 && y <= 2) || (x == kW - 2 && y == 1);
      EXPECT_EQ(wand_sample_marked(wand_cell_of(rgb(uint32_t(x * 8), uint32_t(y * 8), 0))),
                expected)
          << x << "," << y;
    }
}

TEST_F(WandCanvasTest, EdgeSofteningMixesEdgePixelsWithTheirNeighbours) {
  // Black everywhere; the left half selected.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) put(x, y, x < 3 ? 0x00000000u : 0xFF000000u);
  enter_wand_sample(0);
  ASSERT_TRUE(soften_wand_edge(c, QDRect{0, 0, int16_t(kH), int16_t(kW)}));
  // Black's cell blurred along the three axes: 255 -> 146 -> 83 -> 47, so
  // its own mask byte is 208.
  EXPECT_EQ(at(2, 1), (uint32_t((208 + 0 * 5 + 255 * 3) / 9) << 24));
  // The guard row above the rectangle counts as unselected.
  EXPECT_EQ(at(1, 0) >> 24, uint32_t(208 + 255 * 3) / 9);
  EXPECT_EQ(at(0, 1) >> 24, uint32_t(208 + 255 * 3) / 9);
  // Inside the selection and outside it nothing changes.
  EXPECT_EQ(at(1, 1), 0u);
  EXPECT_EQ(at(3, 1), 0xFF000000u);
  // The table was blurred: it is built again from the samples.
  EXPECT_EQ(wand_match_at(0), 255);
}

TEST_F(MagicWandTest, ByteSpansAndBitShifts) {
  uint8_t a[3] = {0xF0, 0x0F, 0x55}, b[3] = {0x0F, 0x0F, 0xFF};
  or_bytes(a, b, 3);
  EXPECT_EQ(a[0], 0xFF);
  EXPECT_EQ(a[2], 0xFF);
  and_bytes(b, a, 2);
  EXPECT_EQ(b[0], 0x0F);
  uint8_t bits[2] = {0x81, 0x01}, out[2], scratch[2];
  shift_bits(bits, out, scratch, 2, 3);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[1], 0x20);
  shift_bits(bits, bits, scratch, 2, -1);
  EXPECT_EQ(bits[0], 0x02);
  EXPECT_EQ(bits[1], 0x02);
}

}  // namespace magic_wand_test
