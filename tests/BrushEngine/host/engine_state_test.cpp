#include "BrushEngine/host/EngineState.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

class EngineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_state().reset_for_tests();
    globals_.dab_state_holder = &dab_;
    globals_.dab_proc = &host_dab_proc_;
    ASSERT_TRUE(install_engine_host_tables(&globals_, &callbacks_));
  }
  void TearDown() override { engine_state().reset_for_tests(); }

  dab_state dab_{};
  dab_proc_t host_dab_proc_ = nullptr;
  engine_host_globals globals_{};
  engine_host_callbacks callbacks_{};
};

struct OpacityCase {
  int32_t opacity;
  int16_t x16447, x516, x258;
  uint16_t clamped;
  int16_t x257;
};

TEST_F(EngineStateTest, OpacityScaledFormsRoundHalfUpAndClamp) {
  const OpacityCase cases[] = {
      {0x10000, 16447, 516, 258, 0xFFFF, 257},
      {0x8000, 8224, 258, 129, 0x8000, 129},
      {0, 0, 0, 0, 0, 0},
      {0x18000, 24671, 774, 387, 0xFFFF, 386},
  };
  for (const OpacityCase& c : cases) {
    SCOPED_TRACE(c.opacity);
    set_dab_opacity(c.opacity);
    EXPECT_EQ(dab_.opacity_x16447, c.x16447);
    EXPECT_EQ(dab_.opacity_x516, c.x516);
    EXPECT_EQ(dab_.opacity_x258, c.x258);
    EXPECT_EQ(dab_.opacity_16, c.clamped);
    EXPECT_EQ(dab_.opacity_x257, c.x257);
    EXPECT_EQ(dab_.opacity, c.opacity);
  }
}

// The forms are made in integers; the double-precision product they stand
// for is the oracle, over the whole int32 range (products past 32 bits, the
// rounding half, negative values).
TEST_F(EngineStateTest, ScaledFormsEqualTheDoublePrecisionProduct) {
  std::vector<int32_t> values = {
      INT32_MIN, INT32_MIN + 1, -0x10000, -0x8000,       -1,       0, 1, 0x7FFF, 0x8000,
      0xFFFF,    0x10000,       0x18000,  INT32_MAX - 1, INT32_MAX};
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1664525u + 1013904223u;
    values.push_back(static_cast<int32_t>(i < 2000 ? x : x % 0x30000));
  }
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    const DabScaledForms f = dab_scaled_forms(v);
    EXPECT_EQ(f.x16447, dab_scaled_form(v, 16447));
    EXPECT_EQ(f.x516, dab_scaled_form(v, 516));
    EXPECT_EQ(f.x258, dab_scaled_form(v, 258));
    EXPECT_EQ(f.x257, dab_scaled_form(v, 257));
  }
}

TEST_F(EngineStateTest, GrainFractionMapsBetweenMinAndMaxGrain) {
  const int32_t fractions[] = {0, 0x8000, 0x10000};
  const int32_t expected[] = {0x4000, 0x8000, 0xC000};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(set_dab_opacity_fraction(fractions[i], 0.25f, 0.75f), expected[i]);
    EXPECT_EQ(dab_.grain, expected[i]);
  }
  // The grain forms follow the stored value exactly as the opacity forms do.
  DabScaledForms f = dab_scaled_forms(0xC000);
  EXPECT_EQ(dab_.grain_x16447, f.x16447);
  EXPECT_EQ(dab_.grain_x516, f.x516);
  EXPECT_EQ(dab_.grain_x258, f.x258);
  EXPECT_EQ(dab_.grain_16, 0xC000);
  EXPECT_EQ(dab_.grain_x257, f.x257);
  // The opacity forms are left alone.
  EXPECT_EQ(dab_.opacity, 0);
}

TEST_F(EngineStateTest, ColourSettersAndInstalledDabProcGoThroughTheHostTables) {
  set_dab_color(0x00112233);
  set_dab_second_color(0x00445566);
  EXPECT_EQ(dab_.dab_colour, 0x00112233u);
  EXPECT_EQ(dab_.dab_second_colour, 0x00445566u);

  dab_proc_t proc = [](const pen_image*, uint32_t, const QDRect*, PaintTarget*, dab_state*) {};
  install_dab_proc(proc);
  EXPECT_EQ(host_dab_proc_, proc);
  EXPECT_EQ(installed_dab_proc(), proc);
}

TEST_F(EngineStateTest, SettersDoNothingWithoutInstalledTables) {
  engine_state().reset_for_tests();
  set_dab_opacity(0x10000);
  set_dab_color(1);
  EXPECT_EQ(dab_.opacity, 0);
  EXPECT_EQ(dab_.dab_colour, 0u);
  EXPECT_EQ(installed_dab_proc(), nullptr);
  EXPECT_FALSE(install_engine_host_tables(nullptr, &callbacks_));
}

}  // namespace
