#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/bmp/BmpFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "rip/PicDB.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace bmp_test {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

struct BmpSpec {
  int32_t width = 5, height = 5;
  int bits = 24;
  int32_t info_size = 40;
  uint32_t compression = 0;
  int planes = 1;
  int32_t ppm = 2835;
  char magic = 'B';
};

// A bitmap with the given header whose pixel data is `rows` (stored order,
// each already padded) after a palette of entry i = (i, 2i, 3i) for 4 and 8
// bits.
std::vector<uint8_t> MakeBmp(const BmpSpec& s, const std::vector<uint8_t>& rows) {
  using bw::platform::StoreLE16;
  using bw::platform::StoreLE32;
  const size_t palette = s.bits == 24 ? 0 : 1024;
  const size_t offset = 14 + size_t(std::max(s.info_size, 40)) + palette;
  std::vector<uint8_t> f(offset, 0);
  f[0] = uint8_t(s.magic);
  f[1] = 'M';
  StoreLE32(&f[10], uint32_t(offset));
  StoreLE32(&f[14], uint32_t(s.info_size));
  StoreLE32(&f[18], uint32_t(s.width));
  StoreLE32(&f[22], uint32_t(s.height));
  StoreLE16(&f[26], uint16_t(s.planes));
  StoreLE16(&f[28], uint16_t(s.bits));
  StoreLE32(&f[30], s.compression);
  StoreLE32(&f[38], uint32_t(s.ppm));
  for (size_t i = 0; palette != 0 && i < 256; ++i) {
    uint8_t* e = &f[14 + size_t(s.info_size) + 4 * i];
    e[0] = uint8_t(3 * i);  // blue
    e[1] = uint8_t(2 * i);
    e[2] = uint8_t(i);
    e[3] = 0x77;  // reserved: never reaches a pixel
  }
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

canvas* Open(std::vector<uint8_t>& f, bool clear_top = false) {
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(read_bmp_file(s, "/x/test.bmp", false, clear_top, false, false));
}

uint32_t PixelOf(canvas* c, int32_t x, int32_t y) {
  uint32_t v = 0;
  ReadPictureRow(colour_plane_of(c), y, x, 1, &v);
  return v;
}

uint32_t Entry(uint32_t i) {
  return 0xFF000000u | (i & 0xFF) << 16 | (2 * i & 0xFF) << 8 | (3 * i & 0xFF);
}

class BmpTest : public ::testing::Test {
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

TEST_F(BmpTest, ReadsEachDepthBottomUpAndTopDown) {
  // 3 x 2 at 4 bits: row bytes 0x12 0x30 give entries 1, 2, 3; the palette
  // follows a 108-byte info header (at 122).
  BmpSpec four;
  four.width = 3;
  four.height = 2;
  four.bits = 4;
  four.info_size = 108;
  std::vector<uint8_t> f = MakeBmp(four, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0});
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  // The first stored row is the bottom one.
  EXPECT_EQ(PixelOf(c, 0, 1), Entry(1));
  EXPECT_EQ(PixelOf(c, 1, 1), Entry(2));
  EXPECT_EQ(PixelOf(c, 2, 1), Entry(3));
  EXPECT_EQ(PixelOf(c, 2, 0), Entry(6));
  EXPECT_NEAR(c->resolution, 72.009, 1e-3);
  release_picture(c);

  BmpSpec eight;
  eight.width = 2;
  eight.height = 1;
  eight.bits = 8;
  f = MakeBmp(eight, {200, 7, 0, 0});
  c = Open(f, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PixelOf(c, 0, 0), Entry(200) & 0xFFFFFF);
  EXPECT_EQ(PixelOf(c, 1, 0), Entry(7) & 0xFFFFFF);
  release_picture(c);

  // 24 bits, top-down (negative height), 1 x 2: blue, green, red per pixel.
  BmpSpec rgb;
  rgb.width = 1;
  rgb.height = -2;
  f = MakeBmp(rgb, {0x30, 0x20, 0x10, 0, 0x03, 0x02, 0x01, 0});
  c = Open(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->height, 2);
  EXPECT_EQ(PixelOf(c, 0, 0), 0xFF102030u);
  EXPECT_EQ(PixelOf(c, 0, 1), 0xFF010203u);
  release_picture(c);
  EXPECT_TRUE(shown().empty());
}

TEST_F(BmpTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    BmpSpec spec;
    size_t cut;  // bytes dropped from the end
    int16_t alert;
  };
  BmpSpec not_bm, no_width, bits16, packed, planes, small_info;
  not_bm.magic = 'X';
  no_width.width = 0;
  bits16.bits = 16;
  packed.compression = 1;
  planes.planes = 2;
  small_info.info_size = 12;
  const Case cases[] = {
      {"magic", not_bm, 0, kAlertBmpNotBmp},        {"width 0", no_width, 0, kAlertBmpNotBmp},
      {"16 bits", bits16, 0, kAlertBmpUnsupported}, {"compressed", packed, 0, kAlertBmpUnsupported},
      {"planes", planes, 0, kAlertBmpUnsupported},  {"old header", small_info, 0, kAlertBmpNotBmp},
  };
  for (const Case& k : cases) {
    shown().clear();
    std::vector<uint8_t> f = MakeBmp(k.spec, std::vector<uint8_t>(5 * 16, 0x55));
    f.resize(f.size() - k.cut);
    EXPECT_EQ(Open(f), nullptr) << k.what;
    EXPECT_EQ(shown(), std::vector<int16_t>{k.alert}) << k.what;
  }
  // Small bitmaps are valid: 4 x 100 and 1 x 1 open.
  BmpSpec narrow;
  narrow.width = 4;
  narrow.height = 100;
  std::vector<uint8_t> f = MakeBmp(narrow, std::vector<uint8_t>(100 * 12, 0));
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  release_picture(c);
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(BmpTest, WritesThePaddedCompositeAndReadsItBack) {
  const std::string path = folder_ + "/ten.bmp";
  canvas* c = NewPicture(3, 10, path.c_str(), 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const uint32_t v = 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 70) << 8 | 0x0F;
      WritePictureRow(colour_plane_of(c), y, x, 1, &v);
    }
  ASSERT_EQ(bwtest::SaveDocument(c, write_bmp_file, false), 0);
  std::vector<uint8_t> f = Slurp(path);
  ASSERT_EQ(f.size(), 54u + 3 * 32);
  EXPECT_EQ(bw::platform::LoadLE32(&f[2]), 54u + 96);
  EXPECT_EQ(bw::platform::LoadLE32(&f[34]), 96u);
  EXPECT_EQ(bw::platform::LoadLE32(&f[38]), 2835u);
  EXPECT_EQ(bw::platform::LoadLE32(&f[42]), 2835u);
  // Bottom row first; 30 colour bytes and 2 zero bytes.
  EXPECT_EQ(f[54 + 0], 0x0F);
  EXPECT_EQ(f[54 + 1], 140);
  EXPECT_EQ(f[54 + 30], 0);
  EXPECT_EQ(f[54 + 31], 0);
  canvas* back = Open(f);
  ASSERT_NE(back, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(PixelOf(back, x, y), PixelOf(c, x, y)) << x << y;
  bw::platform::FinderInfo fi;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &fi), 0);
  EXPECT_EQ(fi.type, 0x424D5020u);
  if (std::system("command -v bmptopnm >/dev/null 2>&1") == 0) {
    FILE* p = popen(("bmptopnm '" + path + "' 2>/dev/null | tail -c 90").c_str(), "r");
    std::vector<uint8_t> rgb(90);
    ASSERT_EQ(std::fread(rgb.data(), 1, 90, p), 90u);
    pclose(p);
    // The last 90 bytes are the bottom row, red first.
    EXPECT_EQ(rgb[3 * 9], 180);
    EXPECT_EQ(rgb[3 * 9 + 1], 140);
  }
  release_picture(back);
  release_picture(c);
}

TEST_F(BmpTest, EmptyDocumentIsNotWritten) {
  canvas c;
  EXPECT_EQ(bwtest::SaveDocument(&c, write_bmp_file, false), 1);
  EXPECT_EQ(shown(), std::vector<int16_t>{kAlertNoPixels});
}

// The Open dialog's browser shows a bitmap's size as its rows: a top-down
// file (negative height in its header) has as many rows as a bottom-up one.
TEST_F(BmpTest, TheProbeGivesTheRowsEitherWayUp) {
  for (const int32_t stored : {480, -480}) {
    BmpSpec spec;
    spec.width = 640;
    spec.height = stored;
    std::vector<uint8_t> f = MakeBmp(spec, {});
    TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
    int16_t h = 0, w = 0;
    probe_bmp_file(s, &h, &w);
    EXPECT_EQ(w, 640) << stored;
    EXPECT_EQ(h, 480) << stored;
  }
}

}  // namespace bmp_test
