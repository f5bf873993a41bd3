// Picture files: the layout the writer gives (opening block, bands, row
// counts), what the reader makes of the alpha plane, the probe, and the
// refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/FormatFiles.h"
#include "app/formats/ImageSize.h"
#include "app/formats/pict/PictFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/packbits.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/read_result.h"
#include "support/saved_file.h"
#include "support/test_env.h"

namespace pict_test {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

canvas* Open(std::vector<uint8_t>& f) {
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(read_pict_file(s, "/x/test.pct", false, false, false, false));
}

// Rows of varied colours with flat stretches, so that both runs and
// literals are packed.
canvas* MakeDocument(const std::string& path, int32_t height, int32_t width, float resolution) {
  canvas* c = NewPicture(height, width, path.c_str(), 0xFFFFFFFFu, false);
  if (c == nullptr) return nullptr;
  c->resolution = resolution;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      row[size_t(x)] = 0xFF000000u | uint32_t((x / 5 * 37 + y) & 255) << 16 |
                       uint32_t((y * 11) & 255) << 8 | uint32_t((x * x + y) & 255);
    WritePictureRow(colour_plane_of(c), y, 0, width, row.data());
  }
  return c;
}

struct Band {
  size_t header;  // offset of its DirectBitsRect record
  int rows;
  std::vector<size_t> counts;  // each row's packed byte count
};

// Walks the written file by the layout alone (not through the decoder):
// the bands, their headers and each row's count, up to the end opcode.
std::vector<Band> Walk(const std::vector<uint8_t>& f, int32_t height, int32_t width) {
  std::vector<Band> bands;
  size_t at = 564;
  int done = 0;
  while (done < height) {
    if ((at & 1) != 0) {
      EXPECT_EQ(f.at(at), 0) << "pad byte at " << at;
      ++at;
    }
    Band b{at, 0, {}};
    EXPECT_EQ(LoadBE16(&f.at(at)), 0x009A);
    EXPECT_EQ(LoadBE16(&f.at(at + 6)), 0x8000 | (4 * width));
    b.rows = LoadBE16(&f.at(at + 12));
    EXPECT_EQ(LoadBE16(&f.at(at + 18)), 4);       // pack type
    EXPECT_EQ(LoadBE16(&f.at(at + 36)), 4);       // components
    EXPECT_EQ(LoadBE16(&f.at(at + 56)), b.rows);  // source bottom
    EXPECT_EQ(LoadBE16(&f.at(at + 60)), done);    // destination top
    EXPECT_EQ(LoadBE16(&f.at(at + 64)), done + b.rows);
    EXPECT_EQ(LoadBE16(&f.at(at + 66)), width);
    EXPECT_EQ(LoadBE16(&f.at(at + 68)), 64);  // transfer mode
    at += 70;
    for (int r = 0; r < b.rows; ++r) {
      size_t n = 4;
      if (width > 1) {
        n = 4 * width > 250 ? LoadBE16(&f.at(at)) : f.at(at);
        at += 4 * width > 250 ? 2 : 1;
      }
      b.counts.push_back(n);
      at += n;
    }
    done += b.rows;
    bands.push_back(b);
    if (bands.size() > 100) break;
  }
  if ((at & 1) != 0) ++at;
  EXPECT_EQ(at + 2, f.size());
  EXPECT_EQ(LoadBE16(&f.at(at)), 0x00FF);
  return bands;
}

class PictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shown().clear();
    set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
    const char* dir = std::getenv("TMPDIR");
    folder_ = std::string(dir != nullptr ? dir : "/tmp") + "/pict-test";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { set_shown_message_watcher(nullptr); }
  std::string folder_;
};

TEST_F(PictTest, WritesTheOpeningBlockAtTheDocumentsResolution) {
  const std::string path = folder_ + "/opening.pct";
  canvas* c = MakeDocument(path, 50, 100, 144.0f);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
  const std::vector<uint8_t> f = Slurp(path);
  ASSERT_GT(f.size(), 636u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(LoadBE16(&f[512]), (f.size() - 512) & 0xFFFF);
  // The 72-dpi frame; version 2 with the extended header.
  const uint16_t frame[4] = {LoadBE16(&f[514]), LoadBE16(&f[516]), LoadBE16(&f[518]),
                             LoadBE16(&f[520])};
  EXPECT_EQ(frame[2], 25);
  EXPECT_EQ(frame[3], 50);
  EXPECT_EQ(frame[0] | frame[1], 0);
  EXPECT_EQ(LoadBE32(&f[522]), 0x001102FFu);
  EXPECT_EQ(LoadBE32(&f[526]), 0x0C00FFFEu);
  for (const size_t at : {532u, 536u, 588u, 592u}) EXPECT_EQ(LoadBE32(&f[at]), 0x00900000u) << at;
  EXPECT_EQ(LoadBE16(&f[544]), 50);  // source rectangle
  EXPECT_EQ(LoadBE16(&f[546]), 100);
  EXPECT_EQ(LoadBE32(&f[552]), 0x0001000Au);  // clip
  EXPECT_EQ(LoadBE16(&f[560]), 50);
  const std::vector<Band> bands = Walk(f, 50, 100);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].rows, 50);
  bw::platform::FinderInfo fi;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &fi), 0);
  EXPECT_EQ(fi.type, bw::platform::FourCC("PICT"));
  EXPECT_EQ(fi.creator, bw::platform::FourCC("QZPC"));

  // The probe gives the pixel size, not the frame's.
  int16_t h = 0, w = 0;
  probe_format_file(path, &probe_pict_file, &h, &w);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(w, 100);
  release_picture(c);

  // At 1 pixel per inch the frame would pass 16 bits: it stops at 32767.
  c = MakeDocument(path, 600, 500, 1.0f);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
  const std::vector<uint8_t> low = Slurp(path);
  EXPECT_EQ(LoadBE16(&low[518]), 32767);
  EXPECT_EQ(LoadBE16(&low[520]), 32767);
  EXPECT_EQ(LoadBE32(&low[532]), 0x00010000u);
  probe_format_file(path, &probe_pict_file, &h, &w);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(w, 500);
  release_picture(c);
  EXPECT_TRUE(shown().empty());
}

TEST_F(PictTest, BandsAndRowCountsFollowTheWidth) {
  struct Case {
    int32_t height, width;
    std::vector<int> band_rows;
  };
  const Case cases[] = {
      {7, 1, {7}},            // raw 4-byte rows, one band
      {100, 1000, {65, 35}},  // 65,536 pixels a band
      {3, 62, {3}},           // 248 row bytes: one-byte counts
      {3, 63, {3}},           // 252: two-byte counts
      {20, 4095, {16, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.width);
    const std::string path = folder_ + "/bands.pct";
    canvas* c = MakeDocument(path, k.height, k.width, 72.0f);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
    std::vector<uint8_t> f = Slurp(path);
    const std::vector<Band> bands = Walk(f, k.height, k.width);
    std::vector<int> rows;
    for (const Band& b : bands) rows.push_back(b.rows);
    EXPECT_EQ(rows, k.band_rows);
    if (k.width == 1) {
      EXPECT_EQ(bands[0].counts, std::vector<size_t>(7, 4));
    }
    // The file reads back to the same colours.
    canvas* back = Open(f);
    ASSERT_NE(back, nullptr);
    const std::vector<uint32_t> want = bwtest::PicturePixels(c), got = bwtest::PicturePixels(back);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i], want[i] & 0x00FFFFFFu) << i;
    }
    release_picture(back);
    release_picture(c);
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(PictTest, RefusesPicturesItCannotWrite) {
  const std::string path = folder_ + "/wide.pct";
  std::filesystem::remove(path);
  canvas* c = NewPicture(2, 4096, path.c_str(), 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 1);
  EXPECT_EQ(shown(), std::vector<int16_t>{kAlertPictTooWide});
  EXPECT_FALSE(std::filesystem::exists(path));
  release_picture(c);
  shown().clear();
  EXPECT_EQ(bwtest::SaveDocument(nullptr, write_pict_file, false), 1);
  EXPECT_EQ(shown(), std::vector<int16_t>{kAlertNoPixels});
}

TEST_F(PictTest, TheFirstMaskChannelIsTheAlphaPlane) {
  const std::string path = folder_ + "/alpha.pct";
  canvas* c = MakeDocument(path, 4, 6, 300.0f);
  ASSERT_NE(c, nullptr);
  mask_channel* m = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(m, nullptr);
  // All zero: the picture's alpha plane is empty, so no channel comes back.
  const uint8_t zeros[6] = {};
  for (int16_t y = 0; y < 4; ++y) ASSERT_TRUE(write_channel_bytes(m, y, 0, 6, zeros));
  ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
  std::vector<uint8_t> f = Slurp(path);
  canvas* back = Open(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(mask_channel_count(back), 0);
  EXPECT_FLOAT_EQ(back->resolution, 300.0f);
  release_picture(back);

  // Any non-zero byte: one new channel (of the default name) holding the plane, and the
  // canvas top bytes cleared.
  const uint8_t values[6] = {0, 10, 128, 250, 255, 7};
  for (int16_t y = 0; y < 4; ++y) ASSERT_TRUE(write_channel_bytes(m, y, 0, 6, values));
  m->view_masked = 1;  // the inverted flag is not consulted
  ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
  f = Slurp(path);
  back = Open(f);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(mask_channel_count(back), 1);
  mask_channel* got = mask_channel_of(back->channels.next);
  for (int16_t y = 0; y < 4; ++y) {
    uint8_t row[6] = {};
    ASSERT_TRUE(read_channel_bytes(got, y, 0, 6, row));
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), std::vector<uint8_t>(values, values + 6));
  }
  const std::vector<uint32_t> want = bwtest::PicturePixels(c), px = bwtest::PicturePixels(back);
  for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(px[i], want[i] & 0x00FFFFFFu) << i;
  EXPECT_EQ(back->marquee_shown, 0);
  release_picture(back);
  release_picture(c);
  EXPECT_TRUE(shown().empty());
}

TEST_F(PictTest, DamagedPicturesAreRefusedWithTheirReason) {
  const std::string path = folder_ + "/sound.pct";
  canvas* c = MakeDocument(path, 10, 40, 72.0f);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_pict_file, false), 0);
  release_picture(c);
  const std::vector<uint8_t> sound = Slurp(path);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the rows", {sound.begin(), sound.begin() + 700}});
  cases.push_back({"no end opcode", {sound.begin(), sound.end() - 2}});
  std::vector<uint8_t> bad = sound;
  bad[634] = 0x01;  // a row count too short for its row
  cases.push_back({"row count", bad});
  cases.push_back({"not a picture", std::vector<uint8_t>(700, 0x41)});
  for (Case& k : cases) {
    SCOPED_TRACE(k.what);
    shown().clear();
    EXPECT_EQ(Open(k.bytes), nullptr);
    EXPECT_EQ(shown(), std::vector<int16_t>{kAlertPictDamaged});
    // The probe leaves its outputs for what is not a picture.
    TVXstrstream s(reinterpret_cast<char*>(k.bytes.data()), int32_t(k.bytes.size()),
                   TVXiostream::kRead);
    int16_t h = -1, w = -1;
    probe_pict_file(s, &h, &w);
    if (k.bytes[0] == 0x41) {  // not a picture
      EXPECT_EQ(h, -1);
      EXPECT_EQ(w, -1);
    }
  }
  // A sound picture larger than a document may be: refused by its size.
  set_image_byte_budget(1000);
  std::vector<uint8_t> large = sound;
  shown().clear();
  EXPECT_EQ(Open(large), nullptr);
  EXPECT_EQ(shown(), std::vector<int16_t>{kAlertCannotCreatePicture});
  reset_image_size_for_tests();
}

// The hand-built seed pictures (made without the writer) open at their
// natural bounds; only one with a non-zero alpha plane gets a channel.
TEST_F(PictTest, HandBuiltPicturesOpen) {
  struct Case {
    const char* file;
    int16_t height, width;
    int channels;
    float resolution;
  };
  const Case cases[] = {
      {"rgb.pct", 6, 8, 0, 72.0f},        {"alpha_144dpi.pct", 6, 8, 1, 144.0f},
      {"pack_types.pct", 2, 4, 0, 72.0f}, {"indexed.pct", 3, 8, 0, 72.0f},
      {"bitmap_v1.pct", 2, 12, 0, 72.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    std::vector<uint8_t> f = Slurp((bwtest::SourceDir() / "fuzz/corpus/pict" / k.file).string());
    ASSERT_FALSE(f.empty());
    canvas* c = Open(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->height, k.height);
    EXPECT_EQ(c->width, k.width);
    EXPECT_EQ(mask_channel_count(c), k.channels);
    EXPECT_FLOAT_EQ(c->resolution, k.resolution);
    release_picture(c);
  }
  EXPECT_TRUE(shown().empty());
}

// Noise packs to more than 64 bytes over its 4 x width at the widest rows:
// the packed buffer is sized by the chunks, and the row unpacks to its
// planes.
TEST(PictRows, NoiseAtTheWidestRowFitsItsBuffer) {
  constexpr int32_t kWidth = kPictMaxWidth;
  std::vector<uint32_t> row(static_cast<size_t>(kWidth));
  uint32_t seed = 7;
  for (uint32_t& p : row) p = (seed = seed * 1664525u + 1013904223u);
  std::vector<uint8_t> planes(size_t(kWidth) * 4), out(pict_packed_row_bound(kWidth));
  const size_t n = pict_pack_row(row.data(), kWidth, planes.data(), out.data());
  ASSERT_LE(n, out.size());
  EXPECT_GT(n, size_t(kWidth) * 4 + 64 + 2);
  EXPECT_EQ(LoadBE16(out.data()), n - 2);
  std::vector<uint8_t> unpacked(size_t(kWidth) * 4);
  ASSERT_EQ(bw::platform::unpack_bits(out.data() + 2, n - 2, unpacked.data(), unpacked.size()),
            int64_t(n - 2));
  EXPECT_EQ(unpacked, planes);
  EXPECT_EQ(planes[0], uint8_t(row[0] >> 24));
  EXPECT_EQ(planes[size_t(kWidth) * 3 + 1], uint8_t(row[1]));
}

}  // namespace
}  // namespace pict_test
