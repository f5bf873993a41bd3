#include "app/formats/gif/GifFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "gif_blocks.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/read_result.h"
#include "support/saved_file.h"
#include "support/test_env.h"

namespace gif_files_test {

using gif_blocks::Decode;

std::vector<uint8_t> Encode(const std::vector<uint8_t>& indices, int minimum, size_t row) {
  GifLzwEncoder encoder(minimum);
  std::vector<uint8_t> all;
  for (size_t at = 0; at < indices.size(); at += row) {
    encoder.add(indices.data() + at, std::min(row, indices.size() - at));
    all.insert(all.end(), encoder.bytes().begin(), encoder.bytes().end());
    encoder.bytes().clear();
  }
  encoder.finish();
  all.insert(all.end(), encoder.bytes().begin(), encoder.bytes().end());
  return all;
}

TEST(GifLzw, EveryStreamDecodesToItsIndices) {
  std::mt19937 random(7);
  struct Case {
    const char* what;
    int minimum;
    std::vector<uint8_t> indices;
  };
  std::vector<Case> cases;
  cases.push_back({"one pixel", 2, {3}});
  cases.push_back({"one long run", 2, std::vector<uint8_t>(70000, 1)});
  std::vector<uint8_t> noise(200000);
  for (uint8_t& v : noise) v = uint8_t(random());
  cases.push_back({"noise fills the table many times", 8, noise});
  std::vector<uint8_t> pattern(50000);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t((i * i / 7) % 4);
  cases.push_back({"repeating pattern", 2, pattern});
  std::vector<uint8_t> sixteen(30000);
  for (uint8_t& v : sixteen) v = uint8_t(random() % 16);
  cases.push_back({"sixteen colours", 4, sixteen});
  for (const Case& c : cases) {
    for (const size_t row : {size_t(1), size_t(37), size_t(100000)}) {
      std::vector<uint8_t> back;
      ASSERT_TRUE(Decode(Encode(c.indices, c.minimum, row), c.minimum, &back))
          << c.what << ", rows of " << row;
      EXPECT_EQ(back, c.indices) << c.what << ", rows of " << row;
    }
  }
}

struct GifFile {
  std::string signature;
  int width = 0, height = 0, bits = 0;
  bool interlaced = false;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indices;
  bool trailer = false;
};

// Splits a written file into its parts; false when its layout is not the
// one the writer promises.
bool Parse(const std::vector<uint8_t>& f, GifFile* g) {
  using bw::platform::LoadLE16;
  if (f.size() < 13) return false;
  g->signature.assign(f.begin(), f.begin() + 6);
  g->width = LoadLE16(&f[6]);
  g->height = LoadLE16(&f[8]);
  if ((f[10] & 0x80) == 0) return false;
  g->bits = (f[10] & 7) + 1;
  size_t at = 13;
  for (int i = 0; i < (1 << g->bits); ++i, at += 3) {
    if (at + 3 > f.size()) return false;
    g->palette.push_back(uint32_t(f[at]) << 16 | uint32_t(f[at + 1]) << 8 | f[at + 2]);
  }
  if (at + 11 > f.size() || f[at] != 0x2C) return false;
  if (LoadLE16(&f[at + 5]) != g->width || LoadLE16(&f[at + 7]) != g->height) return false;
  g->interlaced = (f[at + 9] & 0x40) != 0;
  const int minimum = f[at + 10];
  at += 11;
  std::vector<uint8_t> data;
  while (at < f.size() && f[at] != 0) {
    const size_t n = f[at];
    if (at + 1 + n > f.size()) return false;
    data.insert(data.end(), f.begin() + std::ptrdiff_t(at + 1),
                f.begin() + std::ptrdiff_t(at + 1 + n));
    at += 1 + n;
  }
  g->trailer = at + 2 == f.size() && f[at] == 0 && f[at + 1] == 0x3B;
  return Decode(data, minimum, &g->indices);
}

class GifWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gif_files_for_tests();
    set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
    shown().clear();
    const char* dir = std::getenv("TMPDIR");
    folder_ = dir != nullptr ? dir : "/tmp";
  }
  void TearDown() override {
    set_shown_message_watcher(nullptr);
    reset_gif_files_for_tests();
  }
  static std::vector<int16_t>& shown() {
    static std::vector<int16_t> list;
    return list;
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string folder_;
};

// Row y of the test picture: stripes of four colours whose order depends on
// the row, so a row written out of place is noticed.
uint32_t Colour(int32_t x, int32_t y) {
  constexpr uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return kColours[size_t((x / 3 + y) % 4)];
}

TEST_F(GifWriterTest, WritesThePictureInRowOrderOrInterlaced) {
  for (const bool interlace : {false, true}) {
    const std::string path = folder_ + (interlace ? "/interlaced.gif" : "/plain.gif");
    const int32_t w = 23, h = 13;
    canvas* c = NewPicture(int16_t(h), int16_t(w), path.c_str(), 0xFF000000u, false);
    ASSERT_NE(c, nullptr);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) row[size_t(x)] = 0xFF000000u | Colour(x, y);
      WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
    }
    gif_save_options().interlace = interlace;
    gif_save_options().colour_bits = 3;
    ASSERT_EQ(bwtest::SaveDocument(c, write_gif_file, false, false), 0);
    EXPECT_TRUE(shown().empty());

    GifFile g;
    ASSERT_TRUE(Parse(Read(path), &g));
    EXPECT_EQ(g.signature, interlace ? "GIF89a" : "GIF87a");
    EXPECT_EQ(g.width, w);
    EXPECT_EQ(g.height, h);
    EXPECT_EQ(g.bits, 3);
    EXPECT_EQ(g.interlaced, interlace);
    EXPECT_TRUE(g.trailer);
    ASSERT_EQ(g.indices.size(), size_t(w) * size_t(h));
    std::vector<int32_t> order;
    if (interlace) {
      for (const auto& [start, step] :
           std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int32_t y = start; y < h; y += step) order.push_back(y);
    } else {
      for (int32_t y = 0; y < h; ++y) order.push_back(y);
    }
    ASSERT_EQ(order.size(), size_t(h));
    for (size_t k = 0; k < order.size(); ++k)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t got = g.palette[g.indices[k * size_t(w) + size_t(x)]];
        const uint32_t want = Colour(x, order[k]);
        for (int shift : {0, 8, 16})
          ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 8)
              << "row " << order[k] << " column " << x;
      }

    int16_t ph = 0, pw = 0;
    std::vector<uint8_t> bytes = Read(path);
    TVXstrstream in(reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()),
                    TVXiostream::kRead);
    probe_gif_file(in, &ph, &pw);
    EXPECT_EQ(ph, h);
    EXPECT_EQ(pw, w);
    release_picture(c);
  }
}

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in((bwtest::SourceDir() / "fuzz/corpus/gif" / name).string(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

canvas* Open(std::vector<uint8_t> bytes, bool clear_top_byte = false) {
  TVXstrstream s(reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(
      read_gif_file(s, "/x/test.gif", false, clear_top_byte, false, false));
}

constexpr uint32_t kR = 0xFF0000, kG = 0x00FF00, kB = 0x0000FF, kW = 0xFFFFFF;

TEST_F(GifWriterTest, ReadsRowsInterlacedRowsAndTheTransparentColour) {
  struct Case {
    const char* file;
    bool clear_top_byte;
    std::vector<uint32_t> pixels;
    bool marquee;
  };
  const uint32_t o = 0xFF000000u;
  const std::vector<Case> cases = {
      {"rgb.gif",
       false,
       {o | kR, o | kG, o | kB, o | kW, o | kR, o | kG, o | kG, o | kB, o | kW, o | kR, o | kB,
        o | kB, o | kW, o | kW, o | kR},
       false},
      {"rgb.gif", true, {kR, kG, kB, kW, kR, kG, kG, kB, kW, kR, kB, kB, kW, kW, kR}, false},
      // The file's rows are rows 0, 4, 2, 1 and 3.
      {"interlaced.gif",
       false,
       {o | kR, o | kR, o | kW, o | kW, o | kB, o | kB, o | kR, o | kG, o | kG, o | kG},
       false},
      // Only the transparent pixel is selected.
      {"transparent.gif", false, {kR, o | kW, kG}, true},
  };
  for (const Case& k : cases) {
    canvas* c = Open(Fixture(k.file), k.clear_top_byte);
    ASSERT_NE(c, nullptr) << k.file;
    EXPECT_EQ(bwtest::PicturePixels(c), k.pixels) << k.file;
    EXPECT_EQ(c->marquee_shown != 0, k.marquee) << k.file;
    EXPECT_FLOAT_EQ(c->resolution, 72.0f);
    release_picture(c);
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(GifWriterTest, RefusesWhatItCannotReadWithItsMessage) {
  const std::vector<uint8_t> good = Fixture("rgb.gif");
  ASSERT_GT(good.size(), 40u);
  const size_t descriptor = 13 + 12;  // after the 4-entry table
  ASSERT_EQ(good[descriptor], 0x2C);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int16_t alert;  // 0: read, the rows it reached
  };
  std::vector<Case> cases;
  auto changed = [&good](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  cases.push_back({"not a GIF", changed(0, 'J'), kAlertGifNotGif});
  cases.push_back({"version 88a", changed(4, '8'), kAlertGifVersion});
  cases.push_back({"unknown block", changed(descriptor, 0x3B), kAlertGifNotGif});
  cases.push_back({"code size 9", changed(descriptor + 10, 9), kAlertGifNotGif});
  cases.push_back({"no width", changed(descriptor + 5, 0), kAlertCannotCreatePicture});
  // The first code after the clear is 7, which no table holds yet.
  std::vector<uint8_t> bad_code = good;
  bad_code[descriptor + 12] = 0x3C;  // codes 4, 7
  cases.push_back({"a code not yet defined", bad_code, kAlertGifDamaged});
  // Four bytes of codes: the first row and one index of the second.
  cases.push_back(
      {"cut inside the data",
       std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(descriptor + 16)), 0});
  for (const Case& k : cases) {
    shown().clear();
    canvas* c = Open(k.bytes);
    if (k.alert == 0) {
      ASSERT_NE(c, nullptr) << k.what;
      const std::vector<uint32_t> px = bwtest::PicturePixels(c);
      EXPECT_EQ(px[0], 0xFF000000u | kR) << k.what;
      // Blank, as opaque as the rows read.
      EXPECT_EQ(px[5], 0xFFFFFFFFu) << k.what;
      release_picture(c);
    } else {
      EXPECT_EQ(c, nullptr) << k.what;
      EXPECT_EQ(shown(), std::vector<int16_t>{k.alert}) << k.what;
    }
  }
}

// Damaged files: every one is read or refused with one message, never
// read outside its bytes (the sanitizers watch).
TEST_F(GifWriterTest, DamagedFilesAreReadOrRefusedWithOneMessage) {
  std::mt19937 random(11);
  for (const char* name : {"rgb.gif", "interlaced.gif", "transparent.gif"}) {
    const std::vector<uint8_t> good = Fixture(name);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bytes = good;
      const int changes = 1 + int(random() % 4);
      for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = uint8_t(random());
      if (random() % 4 == 0) bytes.resize(random() % bytes.size());
      shown().clear();
      canvas* c = Open(bytes);
      if (c != nullptr) {
        EXPECT_TRUE(shown().empty()) << name << " round " << round;
        release_picture(c);
      } else {
        EXPECT_EQ(shown().size(), 1u) << name << " round " << round;
      }
    }
  }
}

TEST(GifProbe, StopsAtAnythingButAGifHeaderAndSkipsExtensions) {
  // A header with a two-entry table, a comment extension, then the image.
  std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  f.insert(f.end(), comment.begin(), comment.end());
  const std::vector<uint8_t> image = {0x2C, 0, 0, 0, 0, 40, 0, 30, 0, 0};
  f.insert(f.end(), image.begin(), image.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int16_t height, width;
  };
  std::vector<uint8_t> version = f;
  version[4] = '8';
  std::vector<uint8_t> cut(f.begin(), f.end() - 5);
  std::vector<uint8_t> zero = f;
  zero[size_t(f.size() - 5)] = 0;  // width 0
  for (const Case& c : std::vector<Case>{{"image", f, 30, 40},
                                         {"version 88a", version, -1, -1},
                                         {"ends in the descriptor", cut, -1, -1},
                                         {"no width", zero, -1, -1}}) {
    std::vector<uint8_t> bytes = c.bytes;
    TVXstrstream s(reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()),
                   TVXiostream::kRead);
    int16_t h = -1, w = -1;
    probe_gif_file(s, &h, &w);
    EXPECT_EQ(h, c.height) << c.what;
    EXPECT_EQ(w, c.width) << c.what;
  }
}

}  // namespace gif_files_test
