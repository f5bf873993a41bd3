#include "app/text/DTFillSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os/endian.h"

namespace {

std::vector<uint8_t> Written(const DTFillSource& f) {
  std::vector<uint8_t> out(fill_source_stored_size(f));
  uint8_t* at = out.data();
  fill_source_write(f, &at);
  EXPECT_EQ(at, out.data() + out.size());
  return out;
}

bool ReadFrom(DTFillSource* f, const std::vector<uint8_t>& bytes, size_t* left_after = nullptr) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  const bool ok = fill_source_read(f, &at, &left);
  EXPECT_EQ(size_t(at - bytes.data()) + left, bytes.size());
  if (left_after) *left_after = left;
  return ok;
}

std::vector<uint8_t> BlockHeader(uint8_t kind, int16_t top, int16_t left, int16_t bottom,
                                 int16_t right) {
  std::vector<uint8_t> out(9);
  out[0] = kind;
  bw::platform::StoreBE16(out.data() + 1, uint16_t(top));
  bw::platform::StoreBE16(out.data() + 3, uint16_t(left));
  bw::platform::StoreBE16(out.data() + 5, uint16_t(bottom));
  bw::platform::StoreBE16(out.data() + 7, uint16_t(right));
  return out;
}

TEST(FillSource, ColourFillIsFiveBigEndianBytes) {
  DTFillSource f;
  fill_source_init_colour(&f, 0x11, 0x22, 0x33, 0x44);
  EXPECT_EQ(f.colour, 0x11223344u);
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_EQ(Written(f), (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44}));
  DTFillSource back;
  size_t left = 0;
  std::vector<uint8_t> bytes = Written(f);
  bytes.push_back(0xEE);  // the next field of the record
  ASSERT_TRUE(ReadFrom(&back, bytes, &left));
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(back.kind, kFillSourceColour);
  EXPECT_EQ(back.colour, 0x11223344u);
}

TEST(FillSource, BlockRoundTripKeepsEveryByte) {
  DTFillSource f;
  f.kind = kFillSourceStretch;
  ASSERT_TRUE(fill_source_alloc(&f, QDRect{10, 20, 12, 23}));  // 3 wide, 2 high
  for (uint32_t i = 0; i < 6; ++i) f.pixels[i] = 0xA0000000u | (i * 0x010203u);
  const std::vector<uint8_t> bytes = Written(f);
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bw::platform::LoadBE16(bytes.data() + 1), 10);  // top, left, bottom, right
  EXPECT_EQ(bw::platform::LoadBE16(bytes.data() + 7), 23);
  EXPECT_EQ(bw::platform::LoadBE32(bytes.data() + 9 + 4 * 5), 0xA0000000u | 0x050A0Fu);
  DTFillSource back;
  fill_source_init_colour(&back, 1, 2, 3, 4);
  ASSERT_TRUE(ReadFrom(&back, bytes));
  EXPECT_EQ(back.kind, kFillSourceStretch);
  ASSERT_NE(back.pixels, nullptr);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(back.pixels[i], f.pixels[i]);  // top bytes too
  EXPECT_EQ(Written(back), bytes);
}

TEST(FillSource, BlocksWithoutPixels) {
  struct Case {
    const char* what;
    QDRect r;
  };
  const Case cases[] = {
      {"empty", {5, 5, 5, 9}},
      // Both sides negative: their product is positive, but no pixels are there.
      {"inverted", {10, 10, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DTFillSource f;
    f.kind = kFillSourceTile;
    ASSERT_TRUE(fill_source_alloc(&f, k.r));
    EXPECT_EQ(f.pixels, nullptr);
    const std::vector<uint8_t> bytes = Written(f);
    EXPECT_EQ(bytes.size(), 9u);
    DTFillSource back;
    ASSERT_TRUE(ReadFrom(&back, bytes));
    EXPECT_EQ(back.pixels, nullptr);
    EXPECT_EQ(back.block.bottom, k.r.bottom);
  }
}

TEST(FillSource, RecordsShorterThanTheirRectangleAreRefused) {
  std::vector<uint8_t> ten_by_ten = BlockHeader(1, 0, 0, 10, 10);
  ten_by_ten.resize(9 + 4 * 99);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"short colour", {0, 1, 2, 3}},
      {"short rectangle", {1, 0, 0, 0, 1, 0, 0, 0}},
      {"one pixel short", ten_by_ten},
      {"the largest rectangle", BlockHeader(2, -32768, -32768, 32767, 32767)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DTFillSource f;
    fill_source_init_colour(&f, 0, 9, 8, 7);
    size_t left = 0;
    EXPECT_FALSE(ReadFrom(&f, k.bytes, &left));
    EXPECT_EQ(left, k.bytes.size());
    EXPECT_EQ(f.kind, kFillSourceColour);  // the fill is as it was
    EXPECT_EQ(f.colour, 0x00090807u);
    EXPECT_EQ(f.pixels, nullptr);
  }
}

}  // namespace
