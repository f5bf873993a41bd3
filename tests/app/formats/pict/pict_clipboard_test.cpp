// Pictures for the clipboard: rows encoded in memory and drawn back band by
// band, as copying and pasting a layer does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/document/seams/FormatSeams.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/pict/PictFiles.h"
#include "platform/os/endian.h"

namespace pict_clipboard_test {
namespace {

uint32_t PixelAt(int32_t y, int32_t x) {
  // Flat runs beside changing colours, so both packings occur.
  return x < 20 ? 0x00336699u
                : uint32_t((x * 7 + y * 13) & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
                      uint32_t(x & 0xFF);
}

bool Rows(void* context, int32_t y, uint32_t* pixels) {
  const int32_t width = *static_cast<int32_t*>(context);
  for (int32_t x = 0; x < width; ++x) pixels[x] = PixelAt(y, x) | 0xAB000000u;
  return true;
}

bool RefuseRow(void*, int32_t y, uint32_t* pixels) {
  pixels[0] = 0;
  return y < 3;
}

// Draws the whole picture in bands of `band` rows, as the paste does.
bool DrawAll(const std::vector<uint8_t>& data, int32_t height, int32_t width, int32_t band,
             std::vector<uint32_t>* out) {
  out->assign(size_t(height) * size_t(width), 0x00FFFFFFu);
  for (int32_t first = 0; first < height; first += band)
    if (!draw_pict_band(data.data(), data.size(), first, std::min(band, height - first),
                        out->data() + size_t(first) * size_t(width), width))
      return false;
  return true;
}

TEST(PictClipboard, RowsComeBackOpaqueInEveryBand) {
  reset_pict_drawing_for_tests();
  struct Case {
    int32_t height, width, band;
  };
  // One band; several bands in the file (65 rows a band at 1,000); one
  // pixel wide (raw rows).
  for (const Case c : {Case{20, 30, 7}, Case{100, 1000, 30}, Case{5, 1, 2}}) {
    int32_t width = c.width;
    std::vector<uint8_t> data;
    ASSERT_TRUE(encode_pict_rows(c.height, c.width, &Rows, &width, &data)) << c.width;
    // The frame, at 72 dpi, is the pixel size.
    EXPECT_EQ(bw::platform::LoadBE16(&data[6]), c.height);
    EXPECT_EQ(bw::platform::LoadBE16(&data[8]), c.width);
    std::vector<uint32_t> drawn;
    ASSERT_TRUE(DrawAll(data, c.height, c.width, c.band, &drawn)) << c.width;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        ASSERT_EQ(drawn[size_t(y) * size_t(c.width) + size_t(x)], PixelAt(y, x))
            << c.width << " at " << x << "," << y;
  }
}

TEST(PictClipboard, PictureIsDrawnOntoItsFrame) {
  reset_pict_drawing_for_tests();
  int32_t width = 40;
  std::vector<uint8_t> data;
  ASSERT_TRUE(encode_pict_rows(40, 40, &Rows, &width, &data));
  // A frame of half the pixel size, as a 144-dpi picture has.
  bw::platform::StoreBE16(&data[6], 20);
  bw::platform::StoreBE16(&data[8], 20);
  std::vector<uint32_t> drawn;
  ASSERT_TRUE(DrawAll(data, 20, 20, 6, &drawn));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      ASSERT_EQ(drawn[size_t(y) * 20 + size_t(x)], PixelAt(2 * y + 1, 2 * x + 1)) << x << "," << y;
}

TEST(PictClipboard, RefusalsLeaveNothing) {
  reset_pict_drawing_for_tests();
  std::vector<uint8_t> data{1, 2, 3};
  int32_t width = kPictMaxWidth + 1;
  EXPECT_FALSE(encode_pict_rows(2, width, &Rows, &width, &data));
  EXPECT_TRUE(data.empty());
  data = {1, 2, 3};
  EXPECT_FALSE(encode_pict_rows(10, 10, &RefuseRow, nullptr, &data));
  EXPECT_TRUE(data.empty());

  width = 30;
  ASSERT_TRUE(encode_pict_rows(20, 30, &Rows, &width, &data));
  std::vector<uint32_t> band(30 * 20, 0x00FFFFFFu);
  // Cut short inside the pixel data: no picture.
  const std::vector<uint8_t> cut(data.begin(), data.begin() + long(data.size() / 2));
  EXPECT_FALSE(draw_pict_band(cut.data(), cut.size(), 0, 20, band.data(), 30));
  const std::vector<uint8_t> junk(64, 0xEE);
  EXPECT_FALSE(draw_pict_band(junk.data(), junk.size(), 0, 20, band.data(), 30));
  // The sound picture still draws after the refused ones.
  EXPECT_TRUE(draw_pict_band(data.data(), data.size(), 0, 20, band.data(), 30));
  EXPECT_EQ(band[25], PixelAt(0, 25));
}

// Pasting and copying layers as pictures go through the document's table.
TEST(PictClipboard, TheFormatsFillTheDocumentsPictureServices) {
  install_formats_services();
  EXPECT_EQ(document_quickdraw_services().draw_pict, &draw_pict_band);
  EXPECT_EQ(document_quickdraw_services().encode_pict, &encode_pict_rows);
  reset_formats_for_tests();
}

}  // namespace
}  // namespace pict_clipboard_test
