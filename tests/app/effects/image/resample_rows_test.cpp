// Row resampling: the copy of equal sizes, the bilinear enlarger and the
// area-averaging reducer of four 8-bit lanes.
#include "app/effects/image/ResampleRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/brushes/VariantSaving.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "platform/os/seams.h"

namespace resample_rows_test {

struct Image {
  int32_t rows = 0, cols = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t y, int32_t x) const { return pixels[size_t(y * cols + x)]; }
};

struct Pump {
  const Image* source;
  Image out;
  int32_t read = 0;
  int32_t stop_after = -1;  // rows written before the writer asks to stop
};

Image resample(const Image& source, int32_t rows, int32_t cols, int8_t method, int16_t* result,
               int32_t* reads = nullptr, int32_t stop_after = -1) {
  Pump pump{&source, Image{rows, cols, {}}, 0, stop_after};
  *result = resample_rows(
      false, source.rows, source.cols, rows, cols,
      [](void* data, uint32_t* row) {
        auto* p = static_cast<Pump*>(data);
        ASSERT_LT(p->read, p->source->rows);
        for (int32_t x = 0; x < p->source->cols; ++x) row[x] = p->source->at(p->read, x);
        ++p->read;
      },
      &pump,
      [](void* data, const uint32_t* row) -> int16_t {
        auto* p = static_cast<Pump*>(data);
        p->out.pixels.insert(p->out.pixels.end(), row, row + p->out.cols);
        const auto written = int32_t(p->out.pixels.size() / size_t(p->out.cols));
        return written == p->stop_after ? 1 : 0;
      },
      &pump, false, method, 0.0, 0.0);
  if (reads != nullptr) *reads = pump.read;
  return pump.out;
}

TEST(ResampleRows, EqualSizesCopyForEveryMethod) {
  const Image src{2, 2, {1, 2, 3, 0xFFFFFFFFu}};
  for (int8_t method : {0, 1, 4}) {
    int16_t result = -1;
    EXPECT_EQ(resample(src, 2, 2, method, &result).pixels, src.pixels);
    EXPECT_EQ(result, 0);
  }
}

TEST(ResampleRows, BilinearEnlargingKeepsCornersAndAveragesDown) {
  // Two rows to three: the middle row is the average, rounded down per lane.
  const Image src{2, 1, {0x00000000u, 0xFF0101FFu}};
  int16_t result = -1;
  const Image out = resample(src, 3, 1, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x00000000u, 0x7F00007Fu, 0xFF0101FFu}));
  // 3 to 5 both ways: exact steps keep every corner.
  Image grid{3, 3, {}};
  for (uint32_t i = 0; i < 9; ++i) grid.pixels.push_back(i * 0x10101010u);
  const Image big = resample(grid, 5, 5, 0, &result);
  EXPECT_EQ(big.at(0, 0), grid.at(0, 0));
  EXPECT_EQ(big.at(0, 4), grid.at(0, 2));
  EXPECT_EQ(big.at(4, 0), grid.at(2, 0));
  EXPECT_EQ(big.at(4, 4), grid.at(2, 2));
  // One row serves every output row.
  const Image line = resample(Image{1, 2, {5, 9}}, 3, 2, 0, &result);
  EXPECT_EQ(line.pixels, (std::vector<uint32_t>{5, 9, 5, 9, 5, 9}));
}

TEST(ResampleRows, BoxReductionAveragesBlocks) {
  Image src{4, 4, std::vector<uint32_t>(16, 0xFF804020u)};
  int16_t result = -1;
  int32_t reads = 0;
  EXPECT_EQ(resample(src, 2, 2, 0, &result, &reads).pixels,
            std::vector<uint32_t>(4, 0xFF804020u));  // constant stays constant
  EXPECT_EQ(reads, 4);                               // each row once
  src.pixels = {0, 0x64, 0, 0, 0x64, 0x64, 0, 0, 0, 0, 0xC8, 0xC8, 0, 0, 0xC8, 0xC8};
  const Image out = resample(src, 2, 2, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_NEAR(double(out.at(0, 0)), 75.0, 1.0);
  EXPECT_NEAR(double(out.at(0, 1)), 0.0, 1.0);
  EXPECT_NEAR(double(out.at(1, 1)), 200.0, 1.0);
}

TEST(ResampleRows, RefusesWhatItCannotDoBeforeReading) {
  const Image src{2, 2, {1, 2, 3, 4}};
  int16_t result = 0;
  int32_t reads = -1;
  for (int8_t method : {1, 2, -1, 6}) {
    EXPECT_TRUE(resample(src, 3, 3, method, &result, &reads).pixels.empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(reads, 0);
  }
  EXPECT_TRUE(resample(src, 0, 3, 0, &result, &reads).pixels.empty());
  EXPECT_EQ(result, 1);
  // A writer that stops at once: one row, then 2.
  const Image one = resample(src, 4, 4, 0, &result, nullptr, 1);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(one.pixels.size(), 4u);
}

TEST(ResampleRows, TheBrushLibrarysTableReachesTheResampler) {
  install_effectsimage_services();
  const auto resample_for_brushes = bw::seams::current<BrushCaptureServices>().resample_rows;
  ASSERT_NE(resample_for_brushes, nullptr);
  std::vector<uint32_t> out;
  const bool done = resample_for_brushes(
      1, 1, 2, 2, 0,
      [](void*, int32_t row, uint32_t* pixels) {
        pixels[0] = 0x11223344u + uint32_t(row);
        return true;
      },
      [](void* user, const uint32_t* pixels) {
        auto* o = static_cast<std::vector<uint32_t>*>(user);
        o->insert(o->end(), pixels, pixels + 2);
      },
      &out);
  EXPECT_TRUE(done);
  EXPECT_EQ(out, std::vector<uint32_t>(4, 0x11223344u));
  // A reader that fails stops the pass.
  EXPECT_FALSE(resample_for_brushes(
      1, 2, 2, 4, 0, [](void*, int32_t, uint32_t*) { return false; }, [](void*, const uint32_t*) {},
      nullptr));
}

}  // namespace resample_rows_test
