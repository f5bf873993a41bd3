#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/targa/TargaFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace targa_test {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

struct TgaSpec {
  int type = 2, bits = 24, width = 5, height = 5, descriptor = 0x20;  // top-down
  int map_type = 0, map_first = 0, map_length = 0, map_bits = 0;
  int id_length = 0;
};

// A header, an identifier of 'i' bytes, a map of `map` bytes and the pixel
// data.
std::vector<uint8_t> MakeTga(const TgaSpec& s, const std::vector<uint8_t>& map,
                             const std::vector<uint8_t>& data) {
  using bw::platform::StoreLE16;
  std::vector<uint8_t> f(18, 0);
  f[0] = uint8_t(s.id_length);
  f[1] = uint8_t(s.map_type);
  f[2] = uint8_t(s.type);
  StoreLE16(&f[3], uint16_t(s.map_first));
  StoreLE16(&f[5], uint16_t(s.map_length));
  f[7] = uint8_t(s.map_bits);
  StoreLE16(&f[12], uint16_t(s.width));
  StoreLE16(&f[14], uint16_t(s.height));
  f[16] = uint8_t(s.bits);
  f[17] = uint8_t(s.descriptor);
  f.insert(f.end(), size_t(s.id_length), 'i');
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

canvas* Open(std::vector<uint8_t>& f) {
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(read_targa_file(s, "/x/test.tga", false, false, false, false));
}

// 25 pixels of `bytes` each: pixel i is bytes of value i.
std::vector<uint8_t> Ramp(int bytes) {
  std::vector<uint8_t> d;
  for (int i = 0; i < 25; ++i) d.insert(d.end(), size_t(bytes), uint8_t(i));
  return d;
}

class TargaTest : public ::testing::Test {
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

TEST_F(TargaTest, DecodesTypesDepthsAndPackets) {
  // Packet 0x83 and one pixel give four; 0x89 (ten) runs on into the next
  // row; a literal packet of 11 fills the rest.
  std::vector<uint8_t> rle = {0x83, 0x30, 0x20, 0x10, 0x89, 1, 2, 3, 0x8A};
  rle.insert(rle.end(), {9, 9, 9});
  TgaSpec packed;
  packed.type = 10;
  std::vector<uint8_t> f = MakeTga(packed, {}, rle);
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  std::vector<uint32_t> px = bwtest::PicturePixels(c);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px[size_t(i)], 0xFF102030u) << i;
  for (int i = 4; i < 14; ++i) EXPECT_EQ(px[size_t(i)], 0xFF030201u) << i;
  for (int i = 14; i < 25; ++i) EXPECT_EQ(px[size_t(i)], 0xFF090909u) << i;
  release_picture(c);

  // 16 bits: 0x7FFF is grey 248.
  TgaSpec sixteen;
  sixteen.bits = 16;
  std::vector<uint8_t> data(50, 0);
  data[0] = 0xFF;
  data[1] = 0x7F;
  f = MakeTga(sixteen, {}, data);
  c = Open(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(c)[0], 0xFFF8F8F8u);
  release_picture(c);

  // Mapped: first index 16, a pixel of 20 takes entry 4; 25 maps past the
  // entries to 0. The 12-byte identifier is skipped.
  TgaSpec mapped;
  mapped.type = 1;
  mapped.bits = 8;
  mapped.map_type = 1;
  mapped.map_first = 16;
  mapped.map_length = 8;
  mapped.map_bits = 24;
  mapped.id_length = 12;
  std::vector<uint8_t> map;
  for (int i = 0; i < 8; ++i) map.insert(map.end(), {uint8_t(i), uint8_t(10 * i), 0xEE});
  data.assign(25, 20);
  data[1] = 25;
  f = MakeTga(mapped, map, data);
  c = Open(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(c)[0], 0xFFEE2804u);
  // An index the map does not hold is opaque black.
  EXPECT_EQ(bwtest::PicturePixels(c)[1], 0xFF000000u);
  release_picture(c);
  EXPECT_TRUE(shown().empty());
}

TEST_F(TargaTest, LongAndUnreadableMapsAreSkippedByTheirSize) {
  struct Case {
    int length, bits;
  };
  for (const Case& k : {Case{1500, 24}, Case{3, 8}}) {
    TgaSpec s;
    s.type = 3;
    s.bits = 8;
    s.map_type = 1;
    s.map_length = k.length;
    s.map_bits = k.bits;
    std::vector<uint8_t> f =
        MakeTga(s, std::vector<uint8_t>(size_t(k.length * ((k.bits + 7) / 8)), 0xAB), Ramp(1));
    canvas* c = Open(f);
    ASSERT_NE(c, nullptr) << k.length;
    EXPECT_EQ(bwtest::PicturePixels(c)[7], 0xFF070707u) << k.length;
    release_picture(c);
  }
  // An entry beyond 1024 is kept.
  TgaSpec s;
  s.type = 1;
  s.bits = 16;
  s.map_type = 1;
  s.map_length = 2048;
  s.map_bits = 32;
  std::vector<uint8_t> map(2048 * 4, 0);
  map[2000 * 4] = 0x42;
  std::vector<uint8_t> data(50, 0);
  bw::platform::StoreLE16(&data[0], 2000);
  std::vector<uint8_t> f = MakeTga(s, map, data);
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(c)[0], 0xFF000042u);
  release_picture(c);
}

TEST_F(TargaTest, FourOrientations) {
  // Pixel i has value i; where pixel 0 lands for each descriptor.
  struct Case {
    int descriptor;
    size_t at;  // index in the canvas
  };
  for (const Case& k : {Case{0x20, 0}, Case{0x30, 4}, Case{0x00, 20}, Case{0x10, 24}}) {
    TgaSpec s;
    s.type = 3;
    s.bits = 8;
    s.descriptor = k.descriptor;
    std::vector<uint8_t> data = Ramp(1);
    data[0] = 200;
    std::vector<uint8_t> f = MakeTga(s, {}, data);
    canvas* c = Open(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(bwtest::PicturePixels(c)[k.at], 0xFFC8C8C8u) << k.descriptor;
    release_picture(c);
  }
}

TEST_F(TargaTest, AlphaBecomesTheSelectionAndAMaskChannel) {
  TgaSpec s;
  s.bits = 32;
  std::vector<uint8_t> data;
  for (int i = 0; i < 25; ++i) data.insert(data.end(), {1, 2, 3, uint8_t(10 * i)});
  std::vector<uint8_t> f = MakeTga(s, {}, data);
  canvas* c = Open(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(c)[3], uint32_t(255 - 30) << 24 | 0x030201u);
  ASSERT_TRUE(has_single_mask_channel(c));
  uint8_t row[5];
  ASSERT_TRUE(read_channel_bytes(mask_channel_of(c->channels.next), 0, 0, 5, row));
  EXPECT_EQ(row[3], 30);
  EXPECT_EQ(c->marquee_shown, 1);
  EXPECT_EQ(c->marquee_rect.bottom, 5);
  EXPECT_EQ(c->marquee_rect.right, 5);
  release_picture(c);
  EXPECT_FALSE(has_single_mask_channel(nullptr));
}

TEST_F(TargaTest, RefusesHeadersItCannotConvert) {
  struct Case {
    const char* what;
    int type, bits, width;
  };
  const Case cases[] = {
      {"4 x 4", 2, 24, 4},         {"255 bits", 2, 255, 5},      {"type 0", 0, 24, 5},
      {"type 4", 4, 24, 5},        {"type 12", 12, 24, 5},       {"grey 16", 3, 16, 5},
      {"mapped, no map", 1, 8, 5}, {"rle 255 bits", 10, 255, 5},
  };
  for (const Case& k : cases) {
    shown().clear();
    TgaSpec s;
    s.type = k.type;
    s.bits = k.bits;
    s.width = s.height = k.width;
    std::vector<uint8_t> f = MakeTga(s, {}, std::vector<uint8_t>(200, 0x81));
    EXPECT_EQ(Open(f), nullptr) << k.what;
    EXPECT_EQ(shown(), std::vector<int16_t>{kAlertTargaHeader}) << k.what;
  }
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(TargaTest, WritesIdentifierPixelsAndTheChannelAsAlpha) {
  const std::string path = folder_ + "/abc";
  canvas* c = NewPicture(5, 6, path.c_str(), 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  const uint32_t top_row[6] = {0xFF112233u, 0xFF445566u, 0xFF000000u,
                               0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
  WritePictureRow(colour_plane_of(c), 0, 0, 6, top_row);
  ASSERT_EQ(bwtest::SaveDocument(c, write_targa_file, true, false, "abc"), 0);
  std::vector<uint8_t> f = Slurp(path);
  ASSERT_EQ(f.size(), 18u + 3 + 6 * 5 * 3);
  EXPECT_EQ(f[0], 3);
  EXPECT_EQ(std::string(f.begin() + 18, f.begin() + 21), "abc");
  EXPECT_EQ(f[2], 2);
  EXPECT_EQ(f[16], 24);
  EXPECT_EQ(f[17], 0);
  bw::platform::FinderInfo fi;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &fi), 0);
  EXPECT_EQ(fi.type, 0x54504943u);
  canvas* back = Open(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bwtest::PicturePixels(back), bwtest::PicturePixels(c));
  release_picture(back);

  // With a mask channel: 32 bits, 8 alpha bits in the descriptor, the
  // channel's value as alpha (255 minus it for an inverted channel).
  mask_channel* m = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(m, nullptr);
  const uint8_t values[6] = {0, 10, 128, 250, 255, 7};
  for (int16_t y = 0; y < 5; ++y) ASSERT_TRUE(write_channel_bytes(m, y, 0, 6, values));
  for (const bool inverted : {false, true}) {
    m->view_masked = inverted ? 1 : 0;
    ASSERT_EQ(bwtest::SaveDocument(c, write_targa_file, true, false, ""), 0);
    f = Slurp(path);
    ASSERT_EQ(f.size(), 18u + 6 * 5 * 4);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 8);
    for (size_t x = 0; x < 6; ++x)
      EXPECT_EQ(f[18 + 4 * x + 3], inverted ? 255 - values[x] : values[x]) << x;
  }
  release_picture(c);
}

}  // namespace targa_test
