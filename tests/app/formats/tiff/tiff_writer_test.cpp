#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/EditCommands.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FormatSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/formats/tiff/TiffReader.h"
#include "app/formats/tiff/TiffWriter.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/finderinfo.h"
#include "platform/os/seams.h"
#include "platform/toolbox/clipboard.h"
#include "rip/PicDB.h"
#include "support/file_size_limit.h"
#include "support/saved_file.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}

// The entry of `tag`: {type, count, value field as 32 bits}; type 0 when
// the directory has none.
struct Found {
  uint16_t type = 0;
  uint32_t count = 0, value = 0;
};
Found FindEntry(const std::vector<uint8_t>& b, uint16_t tag) {
  const uint16_t n = Le16(b, 8);
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = 10 + 12 * size_t(i);
    if (Le16(b, e) == tag) return Found{Le16(b, e + 2), Le32(b, e + 4), Le32(b, e + 8)};
  }
  return {};
}

std::vector<uint8_t> Encode(int32_t w, int32_t h, int samples, double resolution,
                            size_t profile_size) {
  TiffEncodeJob job;
  job.width = w;
  job.height = h;
  job.samples = samples;
  job.resolution = resolution;
  job.profile.assign(profile_size, 0x5A);
  job.row = [w](int32_t y, uint32_t* row) {
    for (int32_t x = 0; x < w; ++x)
      row[x] = uint32_t((x + y) & 255) << 24 | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 |
               uint32_t((x * y) & 255);
  };
  std::vector<uint8_t> out;
  TiffMemorySink sink(&out);
  EXPECT_TRUE(encode_tiff(job, sink));
  return out;
}

std::vector<uint32_t> DecodeAll(const std::vector<uint8_t>& file, TiffImageInfo* info) {
  TVXstrstream s(reinterpret_cast<char*>(const_cast<uint8_t*>(file.data())), int32_t(file.size()),
                 TVXiostream::kRead);
  TiffImageReader r(s);
  EXPECT_EQ(r.Open(false), 0);
  EXPECT_TRUE(r.Prepare());
  std::vector<uint32_t> px(size_t{r.info().width} * r.info().height);
  for (uint32_t y = 0; y < r.info().height; ++y)
    EXPECT_TRUE(r.ReadRow(px.data() + size_t{y} * r.info().width));
  *info = r.info();
  return px;
}

TEST(TiffWriterLayout, StripsEntriesAndOffsets) {
  // 100 x 100: one strip whose offset and count sit in the entries.
  std::vector<uint8_t> f = Encode(100, 100, 3, 72.0, 0);
  EXPECT_EQ(Le16(f, 8), 14);
  EXPECT_EQ(FindEntry(f, 273).value, 210u);
  EXPECT_EQ(FindEntry(f, 279).type, 3);
  EXPECT_EQ(Le16(f, 10 + 12 * 9 + 8), 30000);  // StripByteCounts is the tenth entry
  const uint32_t xres = FindEntry(f, 282).value;
  EXPECT_EQ(Le32(f, xres), 720000u);
  EXPECT_EQ(Le32(f, xres + 4), 10000u);
  EXPECT_EQ(FindEntry(f, 296).value & 0xFFFF, 2u);
  EXPECT_EQ(f.size(), 210u + 30000u);
  // 300 x 300: nine strips of 35 rows, the last of 20 rows.
  f = Encode(300, 300, 3, 300.0, 0);
  EXPECT_EQ(FindEntry(f, 278).value, 35u);
  const Found counts = FindEntry(f, 279);
  ASSERT_EQ(counts.count, 9u);
  EXPECT_EQ(Le16(f, counts.value + 16), 18000);
  EXPECT_EQ(Le32(f, FindEntry(f, 282).value), 3000000u);
  // A 3,145-byte profile: 15 entries in ascending order, BitsPerSample on
  // the next even offset.
  f = Encode(10, 10, 3, 72.0, 3145);
  EXPECT_EQ(Le16(f, 8), 15);
  EXPECT_EQ(FindEntry(f, 258).value, 3356u);
  EXPECT_EQ(FindEntry(f, 34675).count, 3145u);
  for (uint16_t i = 1; i < Le16(f, 8); ++i)
    EXPECT_LT(Le16(f, 10 + 12 * size_t(i - 1)), Le16(f, 10 + 12 * size_t(i)));
  // 12,000 wide: a row a strip.
  EXPECT_EQ(tiff_layout(12000, 5, 3, 0).rows_per_strip, 1);
  EXPECT_EQ(tiff_layout(12000, 5, 3, 0).strips, 5);
}

// The strips hold every pixel as red, green, blue and, with a fourth
// sample, 255 minus the top byte, row after row with nothing between.
TEST(TiffWriterLayout, PixelBytesAreTheSamplesInOrder) {
  for (int samples : {3, 4}) {
    const int32_t w = 301, h = 47;
    const std::vector<uint8_t> f = Encode(w, h, samples, 72.0, 0);
    const Found offsets = FindEntry(f, 273);
    const size_t first = offsets.count == 1 ? offsets.value : Le32(f, offsets.value);
    ASSERT_EQ(f.size(), first + size_t(w) * size_t(h) * size_t(samples));
    const uint8_t* b = f.data() + first;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x, b += samples) {
        ASSERT_EQ(b[0], x & 255) << samples << " " << x << "," << y;
        ASSERT_EQ(b[1], y & 255) << samples << " " << x << "," << y;
        ASSERT_EQ(b[2], (x * y) & 255) << samples << " " << x << "," << y;
        if (samples == 4) {
          ASSERT_EQ(b[3], 255 - ((x + y) & 255)) << x << "," << y;
        }
      }
  }
}

TEST(TiffWriterLayout, ReadsBackWithItsAlphaMarked) {
  for (int samples : {3, 4}) {
    const std::vector<uint8_t> f = Encode(300, 120, samples, 72.0, 7);
    TiffImageInfo info;
    const std::vector<uint32_t> px = DecodeAll(f, &info);
    EXPECT_EQ(info.extra_samples, samples == 4);
    EXPECT_EQ(FindEntry(f, 338).type != 0, samples == 4) << "ExtraSamples with the fourth sample";
    if (samples == 4) {
      EXPECT_EQ(FindEntry(f, 338).value & 0xFFFF, 2u);
    }
    for (int32_t y = 0; y < 120; y += 37)
      for (int32_t x = 0; x < 300; x += 29) {
        const uint32_t colour =
            uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x * y) & 255);
        const uint32_t top = samples == 4 ? uint32_t((x + y) & 255) << 24 : 0xFF000000u;
        EXPECT_EQ(px[size_t(y) * 300 + size_t(x)], colour | top);
      }
  }
}

TEST(TiffWriterLayout, OutsideToolsAcceptTheFile) {
  if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "tiffinfo (libtiff-tools) is not installed";
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/w.tif";
  const std::vector<uint8_t> f = Encode(301, 250, 4, 150.0, 3145);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
  // Exit status 0 and nothing on the error stream.
  EXPECT_EQ(std::system(("test -z \"$(tiffinfo -D " + path + " 2>&1 >/dev/null)\"").c_str()), 0);
}

std::vector<int16_t>& write_alerts() {
  static std::vector<int16_t> list;
  return list;
}

class TiffWriteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_alerts().clear();
    set_shown_message_watcher([](int16_t n) { write_alerts().push_back(n); });
    const char* dir = std::getenv("TMPDIR");
    folder_ = dir != nullptr ? dir : "/tmp";
  }
  std::string folder_;
};

TEST_F(TiffWriteFileTest, SavesTheCompositeWithTypeAndCreator) {
  canvas* c = NewPicture(20, 30, (folder_ + "/doc.tif").c_str(), 0xFF336699u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 300.0f;
  ASSERT_EQ(bwtest::SaveDocument(c, write_tiff_file, false, false), 0);
  EXPECT_TRUE(write_alerts().empty());
  std::ifstream in(folder_ + "/doc.tif", std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  TiffImageInfo info;
  const std::vector<uint32_t> px = DecodeAll(f, &info);
  ASSERT_EQ(px.size(), 600u);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(info.resolution, 300u);
  bw::platform::FinderInfo fi;
  ASSERT_EQ(bw::platform::ReadFinderInfo(folder_ + "/doc.tif", &fi), 0);
  EXPECT_EQ(fi.type, 0x54494646u);
  EXPECT_EQ(fi.creator, 0x515A5043u);
  release_picture(c);
}

TEST_F(TiffWriteFileTest, FourthSampleIsTheFirstMaskChannel) {
  canvas* c = NewPicture(3, 5, (folder_ + "/alpha.tif").c_str(), 0xFF102030u, false);
  ASSERT_NE(c, nullptr);
  const uint8_t values[5] = {0, 10, 128, 250, 255};
  const auto samples = [&] {
    std::ifstream in(folder_ + "/alpha.tif", std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    TiffImageInfo info;
    const std::vector<uint32_t> px = DecodeAll(f, &info);
    std::vector<int> fourth;
    if (!info.extra_samples || px.size() < 10) return fourth;
    for (size_t x = 0; x < 5; ++x) fourth.push_back(255 - int(px[5 + x] >> 24));
    return fourth;
  };
  // Without a mask channel: three samples whatever with_alpha says.
  ASSERT_EQ(bwtest::SaveDocument(c, write_tiff_file, true, false), 0);
  std::ifstream in3(folder_ + "/alpha.tif", std::ios::binary);
  EXPECT_EQ(FindEntry(std::vector<uint8_t>((std::istreambuf_iterator<char>(in3)), {}), 277).value &
                0xFFFF,
            3u);
  mask_channel* m = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(m, nullptr);
  for (int16_t y = 0; y < 3; ++y) ASSERT_TRUE(write_channel_bytes(m, y, 0, 5, values));
  // The fourth sample is the mask value, or 255 minus it for an inverted
  // channel; without with_alpha there is none.
  ASSERT_EQ(bwtest::SaveDocument(c, write_tiff_file, true, false), 0);
  EXPECT_EQ(samples(), (std::vector<int>{0, 10, 128, 250, 255}));
  m->view_masked = 1;
  ASSERT_EQ(bwtest::SaveDocument(c, write_tiff_file, true, false), 0);
  EXPECT_EQ(samples(), (std::vector<int>{255, 245, 127, 5, 0}));
  ASSERT_EQ(bwtest::SaveDocument(c, write_tiff_file, false, false), 0);
  EXPECT_TRUE(samples().empty());
  release_picture(c);
}

TEST_F(TiffWriteFileTest, AFailedWriteKeepsThePreviousFile) {
  const std::string path = folder_ + "/keep.tif";
  std::ofstream(path) << "previous";
  canvas* c = NewPicture(400, 400, path.c_str(), 0xFF000000u, false);
  ASSERT_NE(c, nullptr);
  // The file system refuses to grow the file beyond 100 KB.
  int16_t result = 0;
  {
    const bwtest::FileSizeLimit limit(100000);
    result = bwtest::SaveDocument(c, write_tiff_file, false, false);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(write_alerts(), std::vector<int16_t>{kAlertWriteFailed});
  std::ifstream in(path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous");
  // No temporary is left beside it.
  EXPECT_EQ(std::system(("test -z \"$(ls -A " + folder_ + " | grep keep.tif.)\"").c_str()), 0);
  release_picture(c);
}

TEST(TiffClipboard, InstalledEncoderPromisesTiffWithAlpha) {
  install_formats_services();
  ASSERT_NE(document_format_services().encode_native_picture, nullptr);
  const ImageFormat* registered = image_format_for_code(kSaveTiff);
  ASSERT_NE(registered, nullptr);
  EXPECT_TRUE(registered->probe != nullptr && registered->open != nullptr &&
              registered->save != nullptr);
  RgbaImage image;
  image.width = 2;
  image.height = 1;
  image.rgba = {255, 0, 0, 255, 0, 0, 255, 64};
  std::vector<uint8_t> tiff;
  ASSERT_TRUE(
      document_format_services().encode_native_picture(image, bw::platform::kFlavorTIFF, &tiff));
  TiffImageInfo info;
  const std::vector<uint32_t> px = DecodeAll(tiff, &info);
  EXPECT_EQ(px, (std::vector<uint32_t>{0x00FF0000u, uint32_t(255 - 64) << 24 | 0x0000FFu}));
  bw::seams::install(DocumentFormatServices{});
}

}  // namespace
