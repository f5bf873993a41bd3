#include "app/materials/paper/PaperGrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/services/UpdateFlags.h"
#include "platform/os/memory.h"

namespace {

// A grain whose value says where it is: 10 x row + column.
std::vector<uint8_t> Numbered(int16_t columns, int16_t rows) {
  std::vector<uint8_t> values;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) values.push_back(uint8_t(10 * r + c));
  return make_paper_grain_item(columns, rows, values);
}

bool Install(const std::vector<uint8_t>& item, const char* name = "test") {
  return install_paper_grain(item.data(), item.size(), name).ok();
}

std::vector<uint8_t> Row(int16_t row, int16_t column, int16_t count) {
  std::vector<uint8_t> out(size_t(count), 0xEE);
  get_grain_row(row, column, count, out.data());
  return out;
}

class PaperGrain : public ::testing::Test {
 protected:
  void SetUp() override { register_engine_globals(); }
  void TearDown() override { reset_materialspaper_for_tests(); }
};

TEST_F(PaperGrain, TheTileRowsRepeatPastTheGrainForOneStoreTile) {
  struct Case {
    int16_t columns, stride;
  } const cases[] = {{1, 300}, {60, 300}, {100, 340}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    ASSERT_TRUE(Install(Numbered(c.columns, 2)));
    const current_paper_state& p = current_paper();
    EXPECT_EQ(p.stride, c.stride);
    ASSERT_EQ(p.tile.size(), size_t(2) * size_t(c.stride));
    for (int k = 0; k < c.stride; ++k) EXPECT_EQ(p.tile[size_t(c.stride + k)], 10 + k % c.columns);
  }
}

TEST_F(PaperGrain, GrainRowsWrapAtTheGrainAndFollowThePaintedLayer) {
  ASSERT_TRUE(Install(Numbered(4, 3)));
  // Past the last column the walk starts the row again, not the stride.
  EXPECT_EQ(Row(1, 2, 5), (std::vector<uint8_t>{12, 13, 10, 11, 12}));
  // Negative points read the last row and column.
  EXPECT_EQ(Row(-1, -1, 2), (std::vector<uint8_t>{23, 20}));
  // A layer's position in its canvas is added.
  layer painted;
  painted.origin_h = 1;
  painted.origin_v = 2;
  engine_host_store().stroke_layer = &painted;
  EXPECT_EQ(Row(0, 0, 2), (std::vector<uint8_t>{21, 22}));
  engine_host_store().stroke_layer = nullptr;
  // The dab path reads the same paper through the engine's host slots.
  const uint8_t* engine_row = grain_row(2, 1, 3);
  ASSERT_NE(engine_row, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(engine_row, engine_row + 3), (std::vector<uint8_t>{12, 13, 10}));
  EXPECT_EQ(*engine_state().globals.grain_range_low, 0);
  EXPECT_EQ(*engine_state().globals.grain_range_high, 23);
}

TEST_F(PaperGrain, AdjustmentsAreBakedInAndInversionMapsTheRangeOntoItself) {
  const std::vector<uint8_t> item = make_paper_grain_item(4, 1, {0, 100, 128, 200});
  ASSERT_TRUE(Install(item));
  EXPECT_EQ(Row(0, 0, 4), (std::vector<uint8_t>{0, 100, 128, 200}));
  EXPECT_EQ(current_paper().median, 128);
  set_paper_inverted(true);
  EXPECT_EQ(Row(0, 0, 4), (std::vector<uint8_t>{200, 100, 72, 0}));
  set_paper_inverted(false);
  EXPECT_EQ(Row(0, 0, 4), (std::vector<uint8_t>{0, 100, 128, 200}));
  // Brightness 0 takes 128 off every value; it shows at the next install.
  set_paper_brightness(0);
  EXPECT_EQ(Row(0, 1, 1)[0], 100);
  ASSERT_TRUE(Install(item));
  EXPECT_EQ(Row(0, 0, 4), (std::vector<uint8_t>{0, 0, 0, 72}));
  EXPECT_EQ(current_paper().minimum, 0);
  EXPECT_EQ(current_paper().maximum, 72);
}

TEST_F(PaperGrain, AMalformedItemLeavesTheCurrentPaper) {
  ASSERT_TRUE(Install(Numbered(3, 3), "kept"));
  std::vector<uint8_t> no_columns = make_paper_grain_item(0, 3, {});
  std::vector<uint8_t> short_values = Numbered(3, 3);
  short_values.pop_back();
  for (const std::vector<uint8_t>* bad : {&no_columns, &short_values}) {
    EXPECT_FALSE(Install(*bad, "bad"));
    EXPECT_EQ(current_paper().name, "kept");
    EXPECT_EQ(Row(2, 2, 1)[0], 22);
  }
  EXPECT_FALSE(install_paper_grain(no_columns.data(), 10, "bad").ok());
}

TEST_F(PaperGrain, ATileTheHeapRefusesLeavesTheCurrentPaperWhole) {
  ASSERT_TRUE(Install(Numbered(3, 3), "kept"));
  bw::platform::SetRawAllocator([](size_t) -> void* { return nullptr; });
  const std::vector<uint8_t> other = Numbered(5, 4);
  const Status installed = install_paper_grain(other.data(), other.size(), "other");
  bw::platform::SetRawAllocator(nullptr);
  EXPECT_EQ(installed.message, kNoMemoryMessage);
  // The sizes still describe the tile that is there, and it reads as before.
  const current_paper_state& p = current_paper();
  EXPECT_EQ(p.name, "kept");
  EXPECT_EQ(p.columns, 3);
  EXPECT_EQ(p.rows, 3);
  EXPECT_EQ(p.tile.size(), size_t(3) * size_t(p.stride));
  EXPECT_EQ(Row(2, 1, 3), (std::vector<uint8_t>{21, 22, 20}));
  EXPECT_EQ(engine_host_store().grain_width, 3);
}

TEST_F(PaperGrain, AGrainTooWideForTheEnginesStrideIsRefused) {
  ASSERT_TRUE(Install(Numbered(3, 3), "kept"));
  for (const int16_t columns : {int16_t(kLargestGrainColumns), int16_t(kLargestGrainColumns + 1)}) {
    SCOPED_TRACE(columns);
    const std::vector<uint8_t> wide =
        make_paper_grain_item(columns, 1, std::vector<uint8_t>(size_t(columns), 7));
    const Status installed = install_paper_grain(wide.data(), wide.size(), "wide");
    if (columns == kLargestGrainColumns) {
      ASSERT_TRUE(installed.ok());
      EXPECT_EQ(current_paper().stride, 32767);
      ASSERT_TRUE(Install(Numbered(3, 3), "kept"));
    } else {
      EXPECT_EQ(installed.message, kUnusableGrainMessage);
      EXPECT_EQ(current_paper().name, "kept");
      EXPECT_EQ(current_paper().stride, 300);
    }
  }
}

TEST_F(PaperGrain, LongRunsWrapAsTheValueByValueWalkDoes) {
  // Runs past the row's extension, from every kind of start: each value
  // as the walk that wraps at the grain's columns gives it.
  struct Case {
    int16_t columns, rows;
  } const cases[] = {{1, 1}, {4, 3}, {61, 2}, {300, 2}, {517, 3}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    std::vector<uint8_t> values(size_t(c.columns) * size_t(c.rows));
    for (uint8_t& v : values) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(Install(make_paper_grain_item(c.columns, c.rows, values)));
    for (const int16_t column : {int16_t(-1), int16_t(0), int16_t(c.columns - 1), int16_t(1000)})
      for (const int16_t count : {int16_t(1), int16_t(240), int16_t(241), int16_t(1500)}) {
        const std::vector<uint8_t> got = Row(1, column, count);
        const int32_t r = 1 % c.rows;
        int32_t k = ((column % c.columns) + c.columns) % c.columns;
        for (int32_t i = 0; i < count; ++i, k = (k + 1) % c.columns)
          ASSERT_EQ(got[size_t(i)], values[size_t(r) * size_t(c.columns) + size_t(k)])
              << "column " << column << " count " << count << " at " << i;
      }
  }
  // A count of 0 or less writes nothing.
  EXPECT_EQ(Row(0, 0, 0), std::vector<uint8_t>{});
  std::vector<uint8_t> untouched(4, 0xEE);
  get_grain_row(0, 0, -3, untouched.data());
  EXPECT_EQ(untouched, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(PaperGrain, AFlatGrainHasOneValueForItsRangeAndMedian) {
  ASSERT_TRUE(Install(make_paper_grain_item(5, 4, std::vector<uint8_t>(20, 77))));
  EXPECT_EQ(current_paper().minimum, 77);
  EXPECT_EQ(current_paper().maximum, 77);
  EXPECT_EQ(current_paper().median, 77);
  // Inverting a flat grain maps it onto itself.
  set_paper_inverted(true);
  EXPECT_EQ(Row(3, 0, 5), std::vector<uint8_t>(5, 77));
}

TEST_F(PaperGrain, TheScaleIsBakedInByResamplingTheGrain) {
  struct Case {
    int32_t scale;
    int16_t columns, rows, scaled_columns, scaled_rows;
  } const cases[] = {
      {0x20000, 100, 80, 200, 160},
      {0x8000, 3, 3, 2, 2},  // 1.5 rounds up
      {0x10000, 7, 5, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    set_paper_scale(c.scale);
    ASSERT_TRUE(Install(Numbered(c.columns, c.rows)));
    EXPECT_EQ(current_paper().columns, c.scaled_columns);
    EXPECT_EQ(current_paper().rows, c.scaled_rows);
    EXPECT_EQ(current_paper().stride, std::max(c.scaled_columns + 240, 300));
  }
  // At 1.0 the grain is the stored one, value for value.
  EXPECT_EQ(Row(2, 0, 3), (std::vector<uint8_t>{20, 21, 22}));
  // A library of the older kind is never resampled.
  set_paper_scale(0x20000);
  set_paper_older_kind(true);
  ASSERT_TRUE(Install(make_older_paper_grain_item(3, 1, {0x000000u, 0x010203u, 0xFFFFFEu})));
  EXPECT_EQ(current_paper().columns, 3);
  // The grey of each pixel: (red + green + blue + 1) / 3, rounded down.
  EXPECT_EQ(Row(0, 0, 3), (std::vector<uint8_t>{0, 2, 255}));
}

TEST_F(PaperGrain, InstallsAndInversionsMarkTheArtMaterialsChanged) {
  take_update_flags();
  ASSERT_TRUE(Install(Numbered(3, 3)));
  EXPECT_EQ(take_update_flags() & kArtMaterialsChanged, kArtMaterialsChanged);
  set_paper_inverted(true);
  EXPECT_EQ(take_update_flags() & kArtMaterialsChanged, kArtMaterialsChanged);
  set_paper_inverted(true);  // no change, no mark
  EXPECT_EQ(take_update_flags(), 0u);
  EXPECT_FALSE(Install(make_paper_grain_item(0, 3, {})));
  EXPECT_EQ(take_update_flags(), 0u);
}

TEST_F(PaperGrain, WiringGivesTheEngineAPaperWithToothAndItsTwoCallbacks) {
  install_materialspaper_services();
  const current_paper_state& p = current_paper();
  EXPECT_EQ(p.name, kDefaultPaperName);
  EXPECT_EQ(p.columns, 128);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 255);
  EXPECT_GT(p.median, 64);
  EXPECT_LT(p.median, 192);
  EXPECT_EQ(engine_state().callbacks.get_grain_row, &get_grain_row);
  ASSERT_NE(engine_state().callbacks.emboss_grain_switch, nullptr);
  EXPECT_EQ(engine_state().callbacks.emboss_grain_switch(), 0);
  set_directional_grain(3);
  EXPECT_EQ(engine_state().callbacks.emboss_grain_switch(), 1);
}

}  // namespace

namespace paper_grain_default_detail {

// The default grain as first written: every lattice value hashed where it is
// read. The shipped grain must stay byte for byte what it was.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

float Lattice(int32_t x, int32_t y, int32_t side, int32_t cells, uint32_t seed) {
  const int32_t cell = side / cells;
  const int32_t cx = x / cell, cy = y / cell;
  const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
  auto at = [&](int32_t i, int32_t j) {
    return float(Hash(uint32_t(i % cells), uint32_t(j % cells), seed) >> 8) / 16777216.0f;
  };
  const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
  const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
  const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
  return top + (bottom - top) * sy;
}

TEST(PaperGrainDefault, IsTheGrainOfTheLatticeHashedPointByPoint) {
  constexpr int32_t kSide = 128;
  std::vector<float> height(size_t(kSide) * kSide);
  float low = 1e9f, high = -1e9f;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const float h = 0.5f * Lattice(x, y, kSide, 16, 1) + 0.3f * Lattice(x, y, kSide, 32, 2) +
                      0.2f * Lattice(x, y, kSide, 64, 3);
      height[size_t(y) * kSide + size_t(x)] = h;
      low = std::min(low, h);
      high = std::max(high, h);
    }
  std::vector<uint8_t> values(height.size());
  const float range = high > low ? high - low : 1.0f;
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = uint8_t(std::lround((height[i] - low) / range * 255.0f));
  EXPECT_EQ(default_paper_grain_item(), make_paper_grain_item(kSide, kSide, values));
}

}  // namespace paper_grain_default_detail
