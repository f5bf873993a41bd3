#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/formats/quantize/ColorQuantizer.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace quantizer_test {

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r << 16 | g << 8 | b;
}

struct Rgb8 {
  int r, g, b;
  bool operator==(const Rgb8&) const = default;
};

Rgb8 EntryOf(const ColorTable& t, int i) {
  return {t.table[i].rgb.red >> 8, t.table[i].rgb.green >> 8, t.table[i].rgb.blue >> 8};
}

// A table whose every entry is a colour the quantiser never writes.
ColorTable Sentinels() {
  ColorTable t;
  t.size = 255;
  for (ColorSpec& s : t.table) s.rgb = {0x1234, 0x1234, 0x1234};
  return t;
}

ColorTable Cut(const std::vector<uint32_t>& pixels, int16_t first, int16_t k, int16_t n) {
  ColorTable t = Sentinels();
  EXPECT_TRUE(alloc_color_histogram(n));
  add_to_color_histogram(pixels.data(), int32_t(pixels.size()), n);
  EXPECT_TRUE(median_cut_palette(&t, first, k, n));
  free_color_histogram();
  return t;
}

class QuantizerTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_quantizer_for_tests(); }
};

TEST_F(QuantizerTest, LeafColourIsItsDominantCellElseTheWeightedMean) {
  // At 5 bits cell (3, 10, 20) holds 5 of 8 pixels (more than 40 %): its
  // centre.
  std::vector<uint32_t> px(5, Rgb(24, 80, 160));
  px.insert(px.end(), 3, Rgb(24, 80, 168));
  EXPECT_EQ(EntryOf(Cut(px, 0, 1, 5), 0), (Rgb8{28, 84, 164}));
  // Four cells of one pixel each along blue: none dominates; the mean index
  // maps to 0..255.
  px = {Rgb(24, 80, 160), Rgb(24, 80, 168), Rgb(24, 80, 176), Rgb(24, 80, 184)};
  EXPECT_EQ(EntryOf(Cut(px, 0, 1, 5), 0), (Rgb8{25, 82, 177}));
}

TEST_F(QuantizerTest, BlackAndWhiteGiveBlackAndWhite) {
  std::vector<uint32_t> px;
  for (int i = 0; i < 50; ++i) px.push_back(i % 3 == 0 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
  const ColorTable t = Cut(px, 0, 2, 5);
  EXPECT_EQ(EntryOf(t, 0), (Rgb8{0, 0, 0}));
  EXPECT_EQ(EntryOf(t, 1), (Rgb8{255, 255, 255}));
  EXPECT_EQ(t.table[1].rgb.red, 0xFF00);
  // One colour: a single box, only the first entry written.
  const ColorTable one = Cut(std::vector<uint32_t>(10, Rgb(100, 50, 25)), 3, 4, 5);
  EXPECT_EQ(EntryOf(one, 3), (Rgb8{100, 52, 28}));
  for (int i : {0, 4, 5, 6}) EXPECT_EQ(one.table[i].rgb.red, 0x1234) << i;
}

TEST_F(QuantizerTest, EntriesRiseTo127ThenCountDownFromTheLast) {
  // 200 blues, one cell each at 8 bits: every split is on blue, so the
  // leaves in tree order are blue 0, 1, ... 199.
  std::vector<uint32_t> px;
  for (uint32_t b = 0; b < 200; ++b) px.push_back(Rgb(0, 0, b));
  const ColorTable t = Cut(px, 0, 200, 8);
  for (int leaf = 0; leaf < 200; ++leaf) {
    const int entry = leaf < 128 ? leaf : 199 - (leaf - 128);
    ASSERT_EQ(EntryOf(t, entry), (Rgb8{0, 0, leaf})) << leaf;
  }
  EXPECT_EQ(t.table[200].rgb.blue, 0x1234);
}

TEST_F(QuantizerTest, FullCounterKeepsCounterAndTotal) {
  ASSERT_TRUE(alloc_color_histogram(5));
  const std::vector<uint32_t> px(65535, Rgb(8, 8, 8));
  add_to_color_histogram(px.data(), int32_t(px.size()), 5);
  const uint32_t more[2] = {Rgb(8, 8, 8), Rgb(0, 0, 0)};
  add_to_color_histogram(more, 2, 5);
  const int32_t cell = 1 * 1024 + 1 * 32 + 1;
  EXPECT_EQ(color_histogram_count(cell), 65535);
  EXPECT_EQ(color_histogram_count(0), 1);
  EXPECT_EQ(color_histogram_total(), 65536u);
  // A pass at another resolution counts nothing.
  add_to_color_histogram(more, 2, 4);
  EXPECT_EQ(color_histogram_total(), 65536u);
}

TEST_F(QuantizerTest, BadArgumentsAreRefused) {
  ColorTable t = Sentinels();
  EXPECT_FALSE(median_cut_palette(&t, 0, 2, 5));  // no histogram
  ASSERT_TRUE(alloc_color_histogram(5));
  EXPECT_FALSE(median_cut_palette(&t, 200, 100, 5));
  EXPECT_FALSE(median_cut_palette(&t, 0, 0, 5));
  EXPECT_FALSE(median_cut_palette(&t, 0, 2, 4));
  EXPECT_FALSE(alloc_color_histogram(0));
  bw::platform::Handle h = bw::platform::NewHandle(0);
  EXPECT_FALSE(build_inverse_table(&t, h, 2));
  EXPECT_FALSE(build_inverse_table(&t, h, 7));
  bw::platform::DisposeHandle(h);
}

// The palette entry the inverse table gives a cell.
uint8_t Cell(bw::platform::Handle h, int32_t cell) {
  return reinterpret_cast<uint8_t*>(*h)[kInverseCellsOffset + cell];
}

TEST_F(QuantizerTest, InverseTableGivesEveryCellANearestEntry) {
  // 256 colours spread over the cube at 6 bits: every cell must hold an
  // entry at the least city-block distance (the flood's metric).
  ColorTable t;
  t.size = 255;
  t.seed = 77;
  uint32_t lcg = 12345;
  std::vector<std::array<int, 3>> at;
  for (int i = 0; i < 256; ++i) {
    std::array<int, 3> c{};
    const int grid[3] = {i / 32, (i / 4) % 8, i % 4};
    const int cells[3] = {8, 8, 16};
    for (int a = 0; a < 3; ++a) {
      lcg = lcg * 1103515245u + 12345u;
      c[size_t(a)] = grid[a] * cells[a] + int((lcg >> 16) % uint32_t(cells[a]));
    }
    at.push_back(c);
    t.table[i].rgb = {uint16_t(c[0] << 10), uint16_t(c[1] << 10), uint16_t(c[2] << 10)};
  }
  bw::platform::Handle h = bw::platform::NewHandle(0);
  ASSERT_TRUE(build_inverse_table(&t, h, 6));
  ASSERT_EQ(bw::platform::GetHandleSize(h), 262144 + 268);
  const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
  EXPECT_EQ(bw::platform::LoadBE32(bytes), 77u);
  EXPECT_EQ(bw::platform::LoadBE16(bytes + 4), 6u);
  // The exact city-block distance of every cell to its nearest colour:
  // forward and backward passes along each axis.
  std::vector<int> best(size_t(1) << 18, 1 << 20);
  for (const auto& c : at) best[size_t((c[0] * 64 + c[1]) * 64 + c[2])] = 0;
  for (const int stride : {1, 64, 4096})
    for (int line = 0; line < 4096; ++line) {
      const int base = stride == 1    ? line * 64
                       : stride == 64 ? (line / 64) * 4096 + line % 64
                                      : line;
      for (int i = 1; i < 64; ++i)
        best[size_t(base + i * stride)] =
            std::min(best[size_t(base + i * stride)], best[size_t(base + (i - 1) * stride)] + 1);
      for (int i = 62; i >= 0; --i)
        best[size_t(base + i * stride)] =
            std::min(best[size_t(base + i * stride)], best[size_t(base + (i + 1) * stride)] + 1);
    }
  int wrong = 0;
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 64; ++b) {
        const int cell = (r * 64 + g) * 64 + b;
        const std::array<int, 3>& c = at[Cell(h, cell)];
        if (std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b) != best[size_t(cell)])
          ++wrong;
      }
  EXPECT_EQ(wrong, 0);
  bw::platform::DisposeHandle(h);
}

TEST_F(QuantizerTest, InverseTableLinksColoursSharingACell) {
  ColorTable t;
  t.size = 2;
  t.table[0].rgb = {0, 0, 0};
  t.table[1].rgb = {0xFF00, 0xFF00, 0xFF00};
  t.table[2].rgb = {0x0100, 0x0100, 0x0100};  // same 4-bit cell as entry 0
  bw::platform::Handle h = bw::platform::NewHandle(0);
  ASSERT_TRUE(build_inverse_table(&t, h, 4));
  const uint8_t* hidden = reinterpret_cast<uint8_t*>(*h) + kInverseCellsOffset + 4096;
  EXPECT_EQ(hidden[0], 1);
  EXPECT_EQ(hidden[3 + 0], 2);
  EXPECT_EQ(hidden[3 + 1], 1);
  EXPECT_EQ(hidden[3 + 2], 0);
  EXPECT_EQ(Cell(h, 0), 0);
  EXPECT_EQ(Cell(h, 4095), 1);
  bw::platform::DisposeHandle(h);
}

// Black and white (or black and a dark grey) at 4 bits.
bw::platform::Handle TwoColourTable(ColorTable* t, bool grey) {
  *t = ColorTable{};
  t->size = 1;
  const uint16_t v = grey ? 0x3000 : 0xFF00;
  t->table[1].rgb = {v, v, v};
  bw::platform::Handle h = bw::platform::NewHandle(0);
  EXPECT_TRUE(build_inverse_table(t, h, 4));
  return h;
}

TEST_F(QuantizerTest, DitherNeedsALargeEnoughTable) {
  ColorTable t;
  bw::platform::Handle small = bw::platform::NewHandle(999);
  EXPECT_FALSE(begin_dither(10, &t, small));
  bw::platform::Handle h = TwoColourTable(&t, false);
  EXPECT_TRUE(begin_dither(10, &t, h));
  end_dither();
  bw::platform::DisposeHandle(small);
  bw::platform::DisposeHandle(h);
}

TEST_F(QuantizerTest, DitherMixesEntriesAndBoundsTheError) {
  ColorTable t;
  bw::platform::Handle h = TwoColourTable(&t, false);
  // Mid grey between black and white comes out about half white.
  const int32_t w = 64;
  ASSERT_TRUE(begin_dither(w, &t, h));
  std::vector<uint32_t> grey(size_t(w), Rgb(128, 128, 128));
  std::vector<uint8_t> out(size_t(w) + 8, 0xEE);
  int white = 0;
  for (int y = 0; y < 16; ++y) {
    dither_row(grey.data(), out.data(), w + 8);  // more pixels than the width
    white += int(std::count(out.begin(), out.begin() + w, uint8_t{1}));
    ASSERT_EQ(out[size_t(w)], 0xEE);
  }
  EXPECT_GT(white, 16 * w * 2 / 5);
  EXPECT_LT(white, 16 * w * 3 / 5);
  end_dither();
  bw::platform::DisposeHandle(h);

  // At 4 bits the error carried is at most 384: white (taken as the grey)
  // then black leaves the black pixel at 96 / 4096 (cell 0: black); the
  // unbounded error would reach cell 3 (the grey).
  h = TwoColourTable(&t, true);
  ASSERT_TRUE(begin_dither(2, &t, h));
  const uint32_t row[2] = {Rgb(255, 255, 255), Rgb(0, 0, 0)};
  uint8_t idx[2] = {9, 9};
  dither_row(row, idx, 2);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(idx[1], 0);
  end_dither();
  bw::platform::DisposeHandle(h);
}

}  // namespace quantizer_test
