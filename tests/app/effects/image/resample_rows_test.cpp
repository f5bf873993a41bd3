// Row resampling: the copy of equal sizes, and the bilinear and cubic
// enlargers and the area-averaging reducer of every pixel layout, with the
// tile-picture pumps.
#include "app/effects/image/ResampleRows.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "app/brushes/VariantSaving.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/services/InterfaceState.h"
#include "platform/os/seams.h"
#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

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
               int32_t* reads = nullptr, int32_t stop_after = -1, bool smooth = false,
               double low = 0.0, double high = 0.0, bool check_cancel = false) {
  Pump pump{&source, Image{rows, cols, {}}, 0, stop_after};
  *result = resample_rows(
      smooth, source.rows, source.cols, rows, cols,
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
      &pump, check_cancel, method, low, high);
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
  for (int8_t method : {1, -1, 6}) {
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

uint32_t bits(float f) {
  return std::bit_cast<uint32_t>(f);
}
float real(uint32_t w) {
  return std::bit_cast<float>(w);
}

TEST(ResampleRows, CubicEnlargingKeepsCornersAndClampsItsOvershoot) {
  build_cubic_weight_table();
  int16_t result = -1;
  // Exact steps keep the corners; a constant stays constant in every lane.
  Image grid{3, 3, {}};
  for (uint32_t i = 0; i < 9; ++i) grid.pixels.push_back(i * 0x1D1D1D1Du);
  const Image big = resample(grid, 5, 5, 0, &result, nullptr, -1, true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(big.at(0, 0), grid.at(0, 0));
  EXPECT_EQ(big.at(0, 4), grid.at(0, 2));
  EXPECT_EQ(big.at(4, 0), grid.at(2, 0));
  EXPECT_EQ(big.at(4, 4), grid.at(2, 2));
  EXPECT_EQ(big.at(2, 2), grid.at(1, 1));
  const Image flat = resample(Image{2, 2, std::vector<uint32_t>(4, 0xC8641E0Au)}, 7, 5, 0, &result,
                              nullptr, -1, true);
  EXPECT_EQ(flat.pixels, std::vector<uint32_t>(35, 0xC8641E0Au));
  // A hard edge in lane 0 alone: the undershoot before it is clamped to 0
  // and never borrows from the lanes above.
  const Image edge = resample(Image{1, 4, {0, 0, 255, 255}}, 1, 13, 0, &result, nullptr, -1, true);
  ASSERT_EQ(edge.pixels.size(), 13u);
  for (uint32_t w : edge.pixels) EXPECT_EQ(w & 0xFFFFFF00u, 0u) << std::hex << w;
  EXPECT_EQ(edge.pixels[0], 0u);
  EXPECT_EQ(edge.pixels[12], 255u);
  // One source row repeats in every output row.
  const Image line = resample(Image{1, 2, {5, 9}}, 3, 2, 0, &result, nullptr, -1, true);
  EXPECT_EQ(line.pixels, (std::vector<uint32_t>{5, 9, 5, 9, 5, 9}));
}

TEST(ResampleRows, PackedLayoutsResampleTheirOwnFields) {
  build_cubic_weight_table();
  int16_t result = -1;
  // Method 4: the top byte alone; the other bytes come out 0.
  const Image top = resample(Image{2, 1, {0x00123456u, 0xFF654321u}}, 3, 1, 4, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(top.pixels, (std::vector<uint32_t>{0x00000000u, 0x7F000000u, 0xFF000000u}));
  // Method 5: three 10-bit fields; bits 30-31 never survive, whichever routine.
  const Image wide = resample(Image{2, 1, {0u, 0xFFFFFFFFu}}, 3, 1, 5, &result);
  EXPECT_EQ(wide.pixels,
            (std::vector<uint32_t>{0u, (511u << 20) | (511u << 10) | 511u, 0x3FFFFFFFu}));
  for (bool smooth : {false, true}) {
    const Image flat = resample(Image{2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)}, 5, 3, 5,
                                &result, nullptr, -1, smooth);
    EXPECT_EQ(flat.pixels, std::vector<uint32_t>(15, 0x3FFFFFFFu));
  }
  int32_t reads = 0;
  const Image small =
      resample(Image{4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)}, 2, 2, 5, &result, &reads);
  EXPECT_EQ(small.pixels, std::vector<uint32_t>(4, 0x3FFFFFFFu));
  EXPECT_EQ(reads, 4);
  const Image shaded = resample(Image{2, 2, {0u, 1023u << 10, 0u, 1023u << 10}}, 1, 1, 5, &result);
  EXPECT_NEAR(double((shaded.pixels[0] >> 10) & 0x3FF), 511.5, 1.0);
  EXPECT_EQ(shaded.pixels[0] & 0xFFF003FFu, 0u);
}

TEST(ResampleRows, IntegerPlanesAreSignedAndClampedToTheirRange) {
  build_cubic_weight_table();
  int16_t result = -1;
  const auto word = [](int32_t v) { return uint32_t(v); };
  const Image mid = resample(Image{2, 1, {word(-1000), word(1000)}}, 3, 1, 2, &result, nullptr, -1,
                             false, -2000, 2000);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(mid.pixels, (std::vector<uint32_t>{word(-1000), 0u, word(1000)}));
  // A hard edge between negative and positive values: the overshoot is
  // clamped to the range, and negative words count as negative.
  const Image edge = resample(Image{1, 4, {word(-100), word(-100), word(100), word(100)}}, 1, 13, 2,
                              &result, nullptr, -1, true, -100, 100);
  ASSERT_EQ(edge.pixels.size(), 13u);
  for (uint32_t w : edge.pixels) {
    EXPECT_GE(int32_t(w), -100);
    EXPECT_LE(int32_t(w), 100);
  }
  EXPECT_EQ(int32_t(edge.pixels[0]), -100);
  EXPECT_EQ(int32_t(edge.pixels[12]), 100);
  EXPECT_NEAR(double(int32_t(edge.pixels[6])), 0.0, 1.0);
  const Image flat = resample(Image{2, 2, std::vector<uint32_t>(4, word(-5))}, 4, 5, 2, &result,
                              nullptr, -1, true, -10, 10);
  EXPECT_EQ(flat.pixels, std::vector<uint32_t>(20, word(-5)));
  const Image box = resample(Image{4, 4, std::vector<uint32_t>(16, word(7))}, 2, 2, 2, &result,
                             nullptr, -1, false, 0, 10);
  EXPECT_EQ(box.pixels, std::vector<uint32_t>(4, word(7)));
}

TEST(ResampleRows, FloatPlanesAreResampledAsFloats) {
  build_cubic_weight_table();
  int16_t result = -1;
  const Image mid = resample(Image{2, 1, {bits(0.0f), bits(1.0f)}}, 3, 1, 3, &result, nullptr, -1,
                             false, 0.0, 1.0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(mid.pixels, (std::vector<uint32_t>{bits(0.0f), bits(0.5f), bits(1.0f)}));
  const Image edge = resample(Image{1, 4, {bits(0), bits(0), bits(1), bits(1)}}, 1, 13, 3, &result,
                              nullptr, -1, true, 0.0, 1.0);
  for (uint32_t w : edge.pixels) {
    EXPECT_GE(real(w), 0.0f);
    EXPECT_LE(real(w), 1.0f);
  }
  const Image flat = resample(Image{2, 2, std::vector<uint32_t>(4, bits(0.75f))}, 4, 5, 3, &result,
                              nullptr, -1, true, 0.0, 1.0);
  for (uint32_t w : flat.pixels) EXPECT_NEAR(real(w), 0.75f, 1e-6f);
  const Image box = resample(Image{4, 4, std::vector<uint32_t>(16, bits(0.25f))}, 2, 2, 3, &result,
                             nullptr, -1, false, 0.0, 1.0);
  for (uint32_t w : box.pixels) EXPECT_NEAR(real(w), 0.25f, 1e-6f);
  // A plane that keeps no range (maximum not above minimum) is not clamped.
  const Image free = resample(Image{1, 1, {bits(5.0f)}}, 2, 2, 3, &result);
  EXPECT_EQ(free.pixels, std::vector<uint32_t>(4, bits(5.0f)));
}

TEST(ResampleRows, CancelIsPolledOnlyWhenAskedFor) {
  const Image src{2, 2, {1, 2, 3, 4}};
  int16_t result = 0;
  post_user_cancel();
  EXPECT_EQ(resample(src, 4, 4, 0, &result).pixels.size(), 16u);
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(user_cancelled());
  EXPECT_EQ(resample(src, 4, 4, 0, &result, nullptr, -1, false, 0, 0, true).pixels.size(), 4u);
  EXPECT_EQ(result, -32768);
  clear_user_cancelled();
  // A single output pixel: its zero-size step is never divided by.
  const Image one = resample(src, 1, 1, 0, &result, nullptr, -1, true);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(one.pixels.size(), 1u);
}

TEST(ResampleRows, PumpsMoveRectanglesOfTilePictures) {
  TilePictureRef from, to;
  from.Create(nullptr, 40, 30, 0, kPixelARGB, 0, 0.0, 0.0);
  to.Create(nullptr, 90, 70, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  ASSERT_TRUE(from.IsValid() && to.IsValid());
  std::vector<uint32_t> row(40);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) row[size_t(x)] = uint32_t(y * 40 + x) * 0x01010101u;
    ASSERT_TRUE(WritePictureRow(from.GetPicture(), y, 0, 40, row.data()));
  }
  // Rows 5..14, columns 10..29 of the source, copied to rows 20.. of the target.
  picture_row_pump in, out;
  in.picture_ref = from;
  in.height = 10, in.width = 20, in.left = 10, in.top = 5;
  out.picture_ref = to;
  out.height = 10, out.width = 20, out.left = 3, out.top = 20;
  EXPECT_EQ(resample_rows(false, 10, 20, 10, 20, &read_next_picture_row, &in,
                          &write_next_picture_row, &out, false, 0, 0, 0),
            0);
  EXPECT_EQ(in.row, 10);
  EXPECT_EQ(out.row, 10);
  EXPECT_EQ(GetPicturePixel(to.GetPicture(), 20, 3), GetPicturePixel(from.GetPicture(), 5, 10));
  EXPECT_EQ(GetPicturePixel(to.GetPicture(), 29, 22), GetPicturePixel(from.GetPicture(), 14, 29));
  EXPECT_EQ(GetPicturePixel(to.GetPicture(), 30, 3), 0xFF000000u);
  // Mask pictures: bytes in lane 3, four to a word. 5 samples become 10.
  TilePictureRef mask, wide;
  mask.Create(nullptr, 2, 2, 0, kPixelARGB, 0, 0.0, 0.0);
  wide.Create(nullptr, 3, 4, 0, kPixelARGB, 0, 0.0, 0.0);
  const uint8_t bytes[5] = {0, 255, 255, 0, 255};
  for (int16_t y = 0; y < 2; ++y)
    ASSERT_TRUE(PutPictureRowBytes(mask.GetPicture(), y, 0, 5, bytes));
  picture_row_pump mi, mo;
  mi.picture_ref = mask;
  mi.height = 2, mi.width = 5;
  mo.picture_ref = wide;
  mo.height = 4, mo.width = 10;
  EXPECT_EQ(resample_rows(true, 2, 5, 4, 10, &read_next_mask_row, &mi, &write_next_mask_row, &mo,
                          false, 4, 0, 0),
            0);
  uint8_t got[10] = {};
  ASSERT_TRUE(GetPictureRowBytes(wide.GetPicture(), 3, 0, 10, got, false));
  EXPECT_EQ(got[0], 0);
  EXPECT_GE(got[9], 250);  // 4/9 is no exact step: the last position falls just short
}

}  // namespace resample_rows_test
