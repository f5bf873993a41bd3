#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/pcx/PcxFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace pcx_test {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

struct PcxSpec {
  int version = 5, bits = 8, planes = 1;
  int width = 2, height = 1, bytes_per_line = 2;
  int manufacturer = 10;
};

// A header, `data` (already encoded), and optionally the 256-colour trailer
// with entry i = (i, 255 - i, 7). The header palette's entry i is
// (16 i, 8 i, 4 i).
std::vector<uint8_t> MakePcx(const PcxSpec& s, const std::vector<uint8_t>& data, bool trailer) {
  using bw::platform::StoreLE16;
  std::vector<uint8_t> f(128, 0);
  f[0] = uint8_t(s.manufacturer);
  f[1] = uint8_t(s.version);
  f[2] = 1;
  f[3] = uint8_t(s.bits);
  StoreLE16(&f[8], uint16_t(s.width - 1));
  StoreLE16(&f[10], uint16_t(s.height - 1));
  StoreLE16(&f[12], 150);
  for (int i = 0; i < 16; ++i) {
    f[size_t(16 + 3 * i)] = uint8_t(16 * i);
    f[size_t(17 + 3 * i)] = uint8_t(8 * i);
    f[size_t(18 + 3 * i)] = uint8_t(4 * i);
  }
  f[65] = uint8_t(s.planes);
  StoreLE16(&f[66], uint16_t(s.bytes_per_line));
  f.insert(f.end(), data.begin(), data.end());
  if (trailer) {
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
      f.push_back(uint8_t(i));
      f.push_back(uint8_t(255 - i));
      f.push_back(7);
    }
  }
  return f;
}

canvas* Open(std::vector<uint8_t>& f) {
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(read_pcx_file(s, "/x/test.pcx", false, false, false, false));
}

class PcxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shown().clear();
    set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
    const char* dir = std::getenv("TMPDIR");
    folder_ = dir != nullptr ? dir : "/tmp";
  }
  void TearDown() override { set_shown_message_watcher(nullptr); }
  std::string folder_;
};

TEST(PcxEncode, RunsLiteralsAndEscapedBytes) {
  struct Case {
    std::vector<uint8_t> in, out;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(100, 0x41), {255, 0x41, 229, 0x41}},
      {{0x7F}, {193, 0x7F}},
      {{0x3F}, {0x3F}},
      {{0xC5, 0xC5, 0x01}, {194, 0xC5, 0x01}},
      {std::vector<uint8_t>(64, 9), {255, 9, 9}},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> out(2 * k.in.size());
    out.resize(pcx_encode_line(k.in.data(), k.in.size(), out.data()));
    EXPECT_EQ(out, k.out) << k.in.size();
  }
}

TEST_F(PcxTest, ReadsEachDepthWithItsPalette) {
  struct Case {
    const char* what;
    PcxSpec spec;
    std::vector<uint8_t> data;
    bool trailer;
    std::vector<uint32_t> pixels;  // without the top byte
  };
  const auto header = [](uint32_t i) { return (16 * i) << 16 | (8 * i) << 8 | 4 * i; };
  const Case cases[] = {
      // EGA: 1 bit in 4 planes, the header's palette. Pixel 0 has planes 0
      // and 2 set (5), pixel 1 plane 3 (8).
      {"ega", {5, 1, 4, 2, 1, 2}, {0x80, 0, 0, 0, 0x80, 0, 0x40, 0}, false, {header(5), header(8)}},
      // Version 3, 1 bit in 3 planes: the fixed colours, plane p giving bit
      // p of the index (blue bit 0): blue, yellow.
      {"v3 rgb", {3, 1, 3, 2, 1, 2}, {0x80, 0, 0x40, 0, 0x40, 0}, false, {0x0000FF, 0xFFFF00}},
      // 8 bits with the trailer's palette; a run of two.
      {"v5 trailer",
       {5, 8, 1, 2, 1, 2},
       {194, 200},
       true,
       {200u << 16 | 55u << 8 | 7, 200u << 16 | 55u << 8 | 7}},
      // Without the trailer no entry is filled: every pixel is 0.
      {"v5 no trailer", {5, 8, 1, 2, 1, 2}, {0x05, 0x06}, false, {0, 0}},
      // 2 bits: four pixels a byte, the first in the top pair.
      {"2 bits",
       {5, 2, 1, 4, 1, 2},
       {0x1B, 0},
       false,
       {header(0), header(1), header(2), header(3)}},
      // True colour in 3 planes; a run that crosses into the next line.
      {"rgb",
       {5, 8, 3, 2, 2, 2},
       {0x10, 0x11, 0x20, 0x21, 0x30, 194, 0x31, 0x32, 0x40, 0x41, 0x05, 0x06},
       false,
       {0x102030, 0x112131, 0x314005, 0x324106}},
  };
  for (const Case& k : cases) {
    // A single row is refused (as a single column is): the one-row cases
    // are stored twice and their first row checked.
    PcxSpec spec = k.spec;
    std::vector<uint8_t> data = k.data;
    if (spec.height == 1) {
      spec.height = 2;
      data.insert(data.end(), k.data.begin(), k.data.end());
    }
    std::vector<uint8_t> f = MakePcx(spec, data, k.trailer);
    canvas* c = Open(f);
    ASSERT_NE(c, nullptr) << k.what;
    std::vector<uint32_t> px = bwtest::PicturePixels(c);
    px.resize(k.pixels.size());
    const bool opaque_or_zero = k.pixels[0] == 0 || (px[0] >> 24) == 255;
    for (uint32_t& p : px) p &= 0xFFFFFF;
    EXPECT_EQ(px, k.pixels) << k.what;
    EXPECT_TRUE(opaque_or_zero) << k.what;
    EXPECT_FLOAT_EQ(c->resolution, 150.0f);
    release_picture(c);
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(PcxTest, RefusesHeadersWithoutAConversionOrThatOverflowTheRow) {
  struct Case {
    const char* what;
    PcxSpec spec;
  };
  const Case cases[] = {
      {"one column", {5, 8, 1, 1, 2, 2}},       {"one row", {5, 8, 1, 2, 1, 2}},
      {"manufacturer", {5, 8, 1, 2, 2, 2, 11}}, {"8 planes x 65535", {5, 8, 8, 8, 2, 65535}},
      {"4 bits, 1 plane", {5, 4, 1, 4, 2, 2}},  {"8 bits, 2 planes", {5, 8, 2, 4, 2, 4}},
      {"short line", {5, 8, 1, 4, 2, 2}},       {"33 bits", {5, 33, 1, 4, 2, 200}},
  };
  for (const Case& k : cases) {
    shown().clear();
    std::vector<uint8_t> f = MakePcx(k.spec, std::vector<uint8_t>(64, 1), false);
    EXPECT_EQ(Open(f), nullptr) << k.what;
    EXPECT_EQ(shown(), std::vector<int16_t>{kAlertPcxHeader}) << k.what;
  }
}

TEST_F(PcxTest, TruncatedDataLeavesTheRestBlank) {
  PcxSpec s{5, 8, 3, 2, 3, 2};
  // One full row (6 bytes), then half a row.
  std::vector<uint8_t> f = MakePcx(s, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false);
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  const std::vector<uint32_t> px = bwtest::PicturePixels(c);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x010305u);
  EXPECT_EQ(px[4] & 0xFFFFFF, 0xFFFFFFu);  // the new document's white
  release_picture(c);
}

TEST_F(PcxTest, WritesThreePlanesAndReadsBack) {
  const std::string path = folder_ + "/three.pcx";
  canvas* c = NewPicture(2, 3, path.c_str(), 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 299.6f;
  const uint32_t row0[3] = {0xFF804020u, 0xFF804020u, 0xFFC0C0C0u};
  const uint32_t row1[3] = {0xFF000000u, 0xFF112233u, 0xFFFFFFFFu};
  WritePictureRow(colour_plane_of(c), 0, 0, 3, row0);
  WritePictureRow(colour_plane_of(c), 1, 0, 3, row1);
  ASSERT_EQ(bwtest::SaveDocument(c, write_pcx_file, false), 0);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(f.size(), 128u);
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[65], 3);
  EXPECT_EQ(bw::platform::LoadLE16(&f[66]), 4);
  EXPECT_EQ(bw::platform::LoadLE16(&f[8]), 2);
  EXPECT_EQ(bw::platform::LoadLE16(&f[12]), 300);
  // Red plane 80 80 C0 00 | green 40 40 C0 00 | blue 20 20 C0 00.
  const std::vector<uint8_t> first(f.begin() + 128, f.begin() + 128 + 15);
  EXPECT_EQ(first, (std::vector<uint8_t>{194, 0x80, 193, 0xC0, 0, 194, 0x40, 193, 0xC0, 0, 194,
                                         0x20, 193, 0xC0, 0}))
      << "first row";
  canvas* back = Open(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(back), bwtest::PicturePixels(c));
  if (std::system("command -v pcxtoppm >/dev/null 2>&1") == 0) {
    FILE* p = popen(("pcxtoppm '" + path + "' 2>/dev/null | tail -c 18").c_str(), "r");
    std::vector<uint8_t> rgb(18);
    ASSERT_EQ(std::fread(rgb.data(), 1, 18, p), 18u);
    pclose(p);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0x80, 0x40, 0x20, 0x80, 0x40, 0x20, 0xC0, 0xC0, 0xC0, 0, 0,
                                         0, 0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF}));
  }
  release_picture(back);
  release_picture(c);
}

}  // namespace pcx_test
