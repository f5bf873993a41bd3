#include <gtest/gtest.h>
#include "app/databinding/FeatureSwitches.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ReadReport.h"
#include "app/formats/tiff/TiffReader.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/packbits.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/feature_rule.h"
#include "support/progress_watch.h"
#include "support/read_result.h"
#include "support/test_env.h"
#include "tiff_builder.h"

using tifftest::BasicImage;
using tifftest::TiffImage;
using tifftest::TiffWriter;

namespace {

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}

class TiffReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
  }

  // The image's rows as pixels; the alert when it is refused.
  static int16_t Decode(const std::vector<uint8_t>& file, std::vector<uint32_t>* pixels,
                        TiffImageInfo* info = nullptr, bool clear_top_byte = false) {
    TVXstrstream s(reinterpret_cast<char*>(const_cast<uint8_t*>(file.data())), int32_t(file.size()),
                   TVXiostream::kRead);
    TiffImageReader r(s);
    if (const int16_t alert = r.Open(clear_top_byte); alert != 0) return alert;
    if (!r.Prepare()) return kAlertOutOfMemory;
    pixels->assign(size_t{r.info().width} * r.info().height, 0);
    for (uint32_t y = 0; y < r.info().height; ++y)
      if (!r.ReadRow(pixels->data() + size_t{y} * r.info().width)) return kAlertTiffDecode;
    if (info != nullptr) *info = r.info();
    return 0;
  }
};

std::vector<uint8_t> Gradient(size_t n, int step = 7) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * size_t(step) + i / 13);
  return v;
}

// An RGB image of 10 x 7 pixels in strips of 3 rows, in any compression.
std::vector<uint8_t> RgbFile(bool big_endian, uint16_t compression, const std::vector<uint8_t>& raw,
                             uint16_t predictor = 1) {
  std::vector<std::vector<uint8_t>> strips;
  for (size_t row = 0; row < 7; row += 3) {
    const size_t end = std::min<size_t>(7, row + 3);
    std::vector<uint8_t> s(raw.begin() + long(row * 30), raw.begin() + long(end * 30));
    if (compression == 5) {
      if (predictor == 2)
        for (size_t r = 0; r < s.size() / 30; ++r)
          for (size_t i = 29; i >= 3; --i)
            s[r * 30 + i] = uint8_t(s[r * 30 + i] - s[r * 30 + i - 3]);
      s = tifftest::LzwEncode(s);
    }
    strips.push_back(s);
  }
  TiffImage im = BasicImage(10, 7, 2, 3, 8, compression, strips, 3);
  if (predictor != 1) im.Short(317, predictor);
  return TiffWriter(big_endian).Build({im});
}

TEST_F(TiffReaderTest, RgbInBothByteOrdersAndCompressionsGivesTheSamePixels) {
  const std::vector<uint8_t> raw = Gradient(10 * 7 * 3);
  std::vector<uint32_t> expected(70);
  for (size_t i = 0; i < 70; ++i)
    expected[i] =
        0xFF000000u | uint32_t(raw[3 * i]) << 16 | uint32_t(raw[3 * i + 1]) << 8 | raw[3 * i + 2];
  struct Case {
    bool big_endian;
    uint16_t compression, predictor;
  } cases[] = {{false, 1, 1}, {true, 1, 1}, {false, 5, 1}, {true, 5, 2}, {false, 5, 2}};
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels;
    ASSERT_EQ(Decode(RgbFile(c.big_endian, c.compression, raw, c.predictor), &pixels), 0);
    EXPECT_EQ(pixels, expected) << c.big_endian << " " << c.compression << " " << c.predictor;
  }
}

TEST_F(TiffReaderTest, GreyLevelsScaleByTheTableAndBilevelIsPure) {
  // 4-bit 15 is 240, not 255; 6-bit packs four pixels in three bytes.
  std::vector<uint32_t> px;
  ASSERT_EQ(Decode(TiffWriter(false).Build({BasicImage(3, 1, 1, 1, 4, 1, {{0xF0, 0x80}}, 1)}), &px),
            0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFFF0F0F0u, 0xFF000000u, 0xFF808080u}));
  ASSERT_EQ(
      Decode(TiffWriter(true).Build({BasicImage(4, 1, 1, 1, 6, 1, {{0xFC, 0x10, 0x3F}}, 1)}), &px),
      0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFCFCFCu, 0xFF040404u, 0xFF000000u, 0xFFFCFCFCu}));
  // A fifth 6-bit pixel starts a byte of its own and ends the row there.
  ASSERT_EQ(
      Decode(TiffWriter(false).Build({BasicImage(5, 1, 1, 1, 6, 1, {{0xFC, 0x10, 0x3F, 0x80}}, 1)}),
             &px),
      0);
  EXPECT_EQ(px[4], 0xFF808080u);
  // White-is-zero bilevel read with a clear top byte.
  ASSERT_EQ(Decode(TiffWriter(false).Build({BasicImage(10, 1, 0, 1, 1, 1, {{0x80, 0x40}}, 1)}), &px,
                   nullptr, true),
            0);
  EXPECT_EQ(px[0], 0x00000000u);
  EXPECT_EQ(px[1], 0x00FFFFFFu);
  EXPECT_EQ(px[9], 0x00000000u);
}

TEST_F(TiffReaderTest, PaletteTakesTheHighByteAndGetsNoAlpha) {
  TiffImage im = BasicImage(3, 1, 3, 1, 4, 1, {{0x01, 0xF0}}, 1);
  std::vector<uint32_t> map(48, 0);
  map[1] = 0x12FF;        // red of entry 1
  map[16 + 1] = 0x3400;   // green
  map[32 + 15] = 0xFFFF;  // blue of entry 15
  im.Shorts(320, map);
  std::vector<uint32_t> px;
  TiffImageInfo info;
  ASSERT_EQ(Decode(TiffWriter(false).Build({im}), &px, &info), 0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFF000000u, 0xFF123400u, 0xFF0000FFu}));
  EXPECT_FALSE(info.extra_samples);
}

TEST_F(TiffReaderTest, AlphaSampleGoesToTheTopByte) {
  std::vector<uint32_t> px;
  TiffImageInfo info;
  ASSERT_EQ(Decode(TiffWriter(false).Build(
                       {BasicImage(2, 1, 2, 4, 8, 1, {{1, 2, 3, 255, 4, 5, 6, 0}}, 1)}),
                   &px, &info),
            0);
  EXPECT_TRUE(info.extra_samples);
  EXPECT_EQ(px, (std::vector<uint32_t>{0x00010203u, 0xFF040506u}));
  EXPECT_TRUE(take_read_report().notes.empty());

  // A second extra sample has no place: the first is kept, and the open
  // tells the user once, through the read's notes, instead of an alert
  // from inside the reader.
  ASSERT_EQ(Decode(TiffWriter(false).Build({BasicImage(1, 1, 2, 5, 8, 1, {{1, 2, 3, 255, 9}}, 1)}),
                   &px, &info),
            0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0x00010203u}));
  const ReadReport report = take_read_report();
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(report.notes[0].key, "Error Messages|Extra Channels Dropped");
  EXPECT_TRUE(alerts().empty());
}

TEST_F(TiffReaderTest, SeparatePlanesAndPackBits) {
  // Three planes of 2 x 2 in one strip each, PackBits.
  TiffImage im =
      BasicImage(2, 2, 2, 3, 8, 32773,
                 {{0xFF, 10, 0xFF, 10}, {1, 20, 21, 1, 22, 23}, {0xFF, 30, 1, 31, 32}}, 2);
  im.Short(284, 2);
  std::vector<uint32_t> px;
  ASSERT_EQ(Decode(TiffWriter(true).Build({im}), &px), 0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFF0A141Eu, 0xFF0A151Eu, 0xFF0A161Fu, 0xFF0A1720u}));
  // The green plane's strip runs short in its second row.
  im.strips[1] = {1, 20, 21};
  EXPECT_EQ(Decode(TiffWriter(true).Build({im}), &px), kAlertTiffDecode);
}

TEST_F(TiffReaderTest, RefusalsGiveTheirAlert) {
  const auto rgb = [](uint16_t compression) {
    return BasicImage(2, 1, 2, 3, 8, compression, {{1, 2, 3, 4, 5, 6}}, 1);
  };
  std::vector<uint8_t> mx = TiffWriter(false).Build({rgb(1)});
  mx[0] = 'M';
  mx[1] = 'X';
  std::vector<uint8_t> magic = TiffWriter(false).Build({rgb(1)});
  magic[2] = 43;
  TiffImage pred = rgb(5);
  pred.Short(317, 3);
  TiffImage photometric = rgb(1);
  photometric.Short(262, 8);
  TiffImage sixteen = BasicImage(1, 1, 1, 1, 16, 1, {{0, 0}}, 1);
  TiffImage grey_planar = BasicImage(2, 1, 1, 1, 8, 1, {{1, 2}}, 1);
  grey_planar.Short(284, 2);
  TiffImage grey_two = BasicImage(1, 1, 1, 2, 8, 1, {{1, 2}}, 1);
  TiffImage huge = BasicImage(70000, 1, 1, 1, 8, 1, {{1}}, 1);
  std::vector<uint8_t> cut = tifftest::LzwEncode(Gradient(600));
  cut.resize(cut.size() / 2);
  TiffImage lzw_cut = BasicImage(200, 1, 2, 3, 8, 5, {cut}, 1);
  TiffImage thumb = rgb(1);
  thumb.Long(254, 1);
  TiffImage outside = rgb(1);
  outside.Long(273, 100000);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int16_t alert;
  } cases[] = {
      {"byte order MX", mx, kAlertTiffNotTiff},
      {"magic 43", magic, kAlertTiffNotTiff},
      {"compression 7", TiffWriter(false).Build({rgb(7)}), kAlertTiffCompression},
      {"LZW predictor 3", TiffWriter(false).Build({pred}), kAlertTiffCompression},
      {"compression 32865", TiffWriter(false).Build({rgb(32865)}), kAlertTiffCompression32865},
      {"photometric 8", TiffWriter(false).Build({photometric}), kAlertTiffPhotometric},
      {"16 bits", TiffWriter(false).Build({sixteen}), kAlertTiffBitsPerSample},
      {"grey with two samples", TiffWriter(false).Build({grey_two}), kAlertTiffBitsPerSample},
      {"planar 2 on grey", TiffWriter(false).Build({grey_planar}), kAlertTiffPlanar},
      {"70,000 pixels wide", TiffWriter(false).Build({huge}), kAlertCannotCreatePicture},
      {"LZW strip cut in half", TiffWriter(false).Build({lzw_cut}), kAlertTiffDecode},
      {"strip beyond the end", TiffWriter(false).Build({outside}), TiffImageReader::kCutShort},
      {"loop of thumbnails", TiffWriter(true).Build({thumb, thumb}, true), kAlertTiffNoImage},
      {"empty", {}, kAlertTiffNotTiff},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> px;
    EXPECT_EQ(Decode(c.file, &px), c.alert) << c.what;
  }
}

TEST_F(TiffReaderTest, ThumbnailFirstOpensTheSecondImage) {
  TiffImage thumb = BasicImage(1, 1, 1, 1, 8, 1, {{9}}, 1);
  thumb.Long(254, 1);
  const std::vector<uint8_t> file =
      TiffWriter(false).Build({thumb, BasicImage(2, 1, 1, 1, 8, 1, {{7, 8}}, 1)});
  std::vector<uint32_t> px;
  ASSERT_EQ(Decode(file, &px), 0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFF070707u, 0xFF080808u}));
  TVXstrstream s(reinterpret_cast<char*>(const_cast<uint8_t*>(file.data())), int32_t(file.size()),
                 TVXiostream::kRead);
  int16_t h = -1, w = -1;
  probe_tiff_file(s, &h, &w);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(w, 2);
}

TEST_F(TiffReaderTest, ResolutionAndAlphaReachTheDocument) {
  struct Case {
    uint32_t num, den;
    uint16_t unit;
    float resolution;
    int16_t unit_code;
  } cases[] = {{7200, 100, 2, 72.0f, 1}, {300, 1, 3, 762.0f, 2}, {1, 3, 2, 72.0f, 1}};
  for (const Case& c : cases) {
    TiffImage im = BasicImage(2, 1, 2, 4, 8, 1, {{1, 2, 3, 200, 4, 5, 6, 0}}, 1);
    im.Rational(282, c.num, c.den);
    im.Short(296, c.unit);
    std::vector<uint8_t> file = TiffWriter(false).Build({im});
    TVXstrstream s(reinterpret_cast<char*>(file.data()), int32_t(file.size()), TVXiostream::kRead);
    canvas* doc =
        bwtest::ShownOnFailure(read_tiff_file(s, "/tmp/a.tif", false, false, false, false));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->resolution, c.resolution);
    EXPECT_EQ(doc->resolution_settings[3], c.unit_code);
    uint32_t row[2];
    ReadPictureRow(doc->colour_plane.GetPicture(), 0, 0, 2, row);
    EXPECT_EQ(row[0], 0x00010203u);
    EXPECT_EQ(row[1], 0x00040506u);
    EXPECT_EQ(doc->marquee_rect.bottom, 1);
    EXPECT_EQ(doc->marquee_rect.right, 2);
    EXPECT_EQ(doc->marquee_shown, 0);
    // The fourth sample is kept in one mask channel with its entry in the
    // channel list.
    ASSERT_EQ(mask_channel_count(doc), 1);
    mask_channel* m = mask_channel_of(doc->channels.next);
    uint8_t alpha[2] = {1, 1};
    ASSERT_TRUE(read_channel_bytes(m, 0, 0, 2, alpha));
    EXPECT_EQ(alpha[0], 200);
    EXPECT_EQ(alpha[1], 0);
    EXPECT_NE(entry_for_mask(doc, m), nullptr);
    release_picture(doc);
  }
  EXPECT_TRUE(alerts().empty());
}

TEST_F(TiffReaderTest, ImagesWithoutAlphaGetNoMaskChannel) {
  std::vector<uint8_t> file = RgbFile(false, 1, Gradient(210));
  TVXstrstream s(reinterpret_cast<char*>(file.data()), int32_t(file.size()), TVXiostream::kRead);
  canvas* doc = bwtest::ShownOnFailure(read_tiff_file(s, "/tmp/b.tif", false, false, false, false));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(mask_channel_count(doc), 0);
  release_picture(doc);
}

TEST_F(TiffReaderTest, CmykNeedsItsSwitch) {
  const std::vector<uint8_t> file =
      TiffWriter(false).Build({BasicImage(1, 1, 5, 4, 8, 1, {{10, 20, 30, 40}}, 1)});
  std::vector<uint32_t> px;
  EXPECT_EQ(Decode(file, &px), TiffImageReader::kRefusedCmyk);
  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "ft_TIFF_CMYK"; });
  ASSERT_EQ(Decode(file, &px), 0);
  EXPECT_EQ(px[0], 0xFF000000u | uint32_t(255 - 50) << 16 | uint32_t(255 - 60) << 8 | (255 - 70));
}

}  // namespace

namespace {

TEST_F(TiffReaderTest, DamagedFilesAreRefused) {
  const std::string dir = bwtest::Fixture("bad/tiff/").string();
  for (const char* name : {"tiff_loop.tif", "tiff_huge_width.tif", "tiff_strip_past_end.tif",
                           "tiff_lzw_cut.tif", "tiff_fax_zeros.tif", "tiff_huge_strip_count.tif"}) {
    std::ifstream in(dir + name, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(file.empty()) << name;
    std::vector<uint32_t> px;
    EXPECT_NE(Decode(file, &px), 0) << name;
  }
}

}  // namespace

namespace {

TEST_F(TiffReaderTest, ThunderScanAndFaxStripsThroughTheReader) {
  // ThunderScan 4-bit grey, 3 x 2: value 15 then 0 (2x) per row.
  std::vector<uint32_t> px;
  ASSERT_EQ(Decode(TiffWriter(false).Build(
                       {BasicImage(3, 2, 1, 1, 4, 32809, {{0xCF, 0xC0, 0x01, 0xC1, 0x02}}, 2)}),
                   &px),
            0);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFFF0F0F0u, 0xFF000000u, 0xFF000000u, 0xFF101010u,
                                       0xFF101010u, 0xFF101010u}));
  // Fax-coded white-is-zero bilevel, 12 x 2 in two strips.
  tifftest::FaxWriter a, b;
  a.Run(false, 4);
  a.Run(true, 8);
  a.EndRow();
  b.Run(false, 12);
  b.EndRow();
  ASSERT_EQ(
      Decode(TiffWriter(true).Build({BasicImage(12, 2, 0, 1, 1, 2, {a.bytes, b.bytes}, 1)}), &px),
      0);
  for (size_t x = 0; x < 12; ++x) {
    EXPECT_EQ(px[x], x < 4 ? 0xFFFFFFFFu : 0xFF000000u) << x;
    EXPECT_EQ(px[12 + x], 0xFFFFFFFFu) << x;
  }
}

TEST_F(TiffReaderTest, CancelledOpeningGivesNothingAndNoAlert) {
  bwtest::ProgressWatch progress;
  progress.cancel = [] { return true; };
  std::vector<uint8_t> file =
      TiffWriter(false).Build({BasicImage(2, 3, 1, 1, 8, 1, {{1, 2, 3, 4, 5, 6}}, 3)});
  TVXstrstream s(reinterpret_cast<char*>(file.data()), int32_t(file.size()), TVXiostream::kRead);
  EXPECT_EQ(bwtest::ShownOnFailure(read_tiff_file(s, "c.tif", false, false, false, false)),
            nullptr);
  EXPECT_TRUE(alerts().empty());
}

}  // namespace

namespace {

TEST(TiffProbe, NotTiffLoopsAndOversizeGiveZero) {
  TiffImage thumb = BasicImage(5, 5, 1, 1, 8, 1, {std::vector<uint8_t>(25)}, 5);
  thumb.Long(254, 1);
  std::vector<uint8_t> not_tiff = {'P', 'K', 3, 4, 0, 0, 0, 0};
  const std::vector<std::vector<uint8_t>> files = {
      not_tiff, TiffWriter(true).Build({thumb, thumb}, true),
      TiffWriter(false).Build({BasicImage(20000, 3, 1, 1, 8, 1, {{1}}, 3)})};
  for (const auto& f : files) {
    std::vector<uint8_t> bytes = f;
    TVXstrstream s(reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()),
                   TVXiostream::kRead);
    int16_t h = -1, w = -1;
    probe_tiff_file(s, &h, &w);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);
  }
}

}  // namespace

namespace {

// Rows of noise `width` pixels wide with `spp` samples, in one strip per
// `rows_per_strip` rows, in the given compression (LZW with the predictor).
std::vector<uint8_t> NoiseFile(uint32_t width, uint32_t height, uint16_t spp, uint16_t compression,
                               const std::vector<uint8_t>& raw, uint32_t rows_per_strip) {
  const size_t row = size_t{width} * spp;
  std::vector<std::vector<uint8_t>> strips;
  for (uint32_t y = 0; y < height; y += rows_per_strip) {
    const uint32_t end = std::min(height, y + rows_per_strip);
    std::vector<uint8_t> s(raw.begin() + long(y * row), raw.begin() + long(end * row));
    if (compression == 5) {
      for (size_t r = 0; r < end - y; ++r)
        for (size_t i = row - 1; i >= spp; --i)
          s[r * row + i] = uint8_t(s[r * row + i] - s[r * row + i - spp]);
      s = tifftest::LzwEncode(s);
    } else if (compression == 32773) {
      // Each row opens with a repeat of its first four bytes (equal in the
      // caller's rows), then literal runs of at most 128 bytes.
      std::vector<uint8_t> packed;
      for (size_t r = 0; r < end - y; ++r) {
        const uint8_t* p = s.data() + r * row;
        packed.push_back(uint8_t(-3));
        packed.push_back(p[0]);
        for (size_t i = 4; i < row; i += 128) {
          const size_t n = std::min<size_t>(128, row - i);
          packed.push_back(uint8_t(n - 1));
          packed.insert(packed.end(), p + i, p + i + n);
        }
      }
      s = packed;
    }
    strips.push_back(s);
  }
  TiffImage im = BasicImage(width, height, 2, spp, 8, compression, strips, rows_per_strip);
  if (compression == 5) im.Short(317, 2);
  return TiffWriter(false).Build({im});
}

}  // namespace

// Noise over odd widths decodes to exactly its samples in every compression,
// with three samples and with an alpha sample, the last pixel of each row too.
TEST_F(TiffReaderTest, NoiseRowsDecodeToTheirSamplesInEveryCompression) {
  for (uint16_t spp : {uint16_t{3}, uint16_t{4}}) {
    for (uint16_t compression : {uint16_t{1}, uint16_t{5}, uint16_t{32773}}) {
      const uint32_t width = 301, height = 37;
      std::vector<uint8_t> raw(size_t{width} * height * spp);
      uint32_t seed = 12345u + spp * 7u + compression;
      for (uint8_t& b : raw) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
      if (compression == 32773)
        for (uint32_t y = 0; y < height; ++y) {
          uint8_t* p = raw.data() + size_t{y} * width * spp;
          p[1] = p[2] = p[3] = p[0];
        }
      std::vector<uint32_t> pixels;
      ASSERT_EQ(Decode(NoiseFile(width, height, spp, compression, raw, 5), &pixels), 0)
          << spp << " " << compression;
      for (size_t i = 0; i < size_t{width} * height; ++i) {
        const uint8_t* px = raw.data() + i * spp;
        const uint32_t top = spp == 4 ? uint32_t(255 - px[3]) << 24 : 0xFF000000u;
        ASSERT_EQ(pixels[i], top | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2])
            << spp << " " << compression << " at " << i;
      }
    }
  }
}

// A PackBits RGB row whose run passes the end of the row fails that row and
// every row after it, white and clear, while the rows before it keep their
// samples: strips of two rows 90 pixels wide, the fourth row damaged.
TEST_F(TiffReaderTest, DamagedPackBitsRgbRowFailsFromThatRowOn) {
  const uint32_t width = 90, height = 6;
  std::vector<uint8_t> raw(size_t{width} * 3 * height);
  uint32_t seed = 7;
  for (uint8_t& b : raw) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
  std::vector<std::vector<uint8_t>> strips(3);
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> packed(bw::platform::packed_bits_bound(size_t{width} * 3));
    packed.resize(bw::platform::pack_bits(raw.data() + size_t{y} * width * 3, size_t{width} * 3,
                                          packed.data()));
    // The row's last run is made one byte longer than what is left of it.
    if (y == 3) {
      size_t at = 0, header = 0;
      while (at < packed.size()) {
        header = at;
        const auto n = int8_t(packed[at]);
        at += n >= 0 ? size_t(n) + 2 : 2;
      }
      ASSERT_GE(int8_t(packed[header]), 0);
      ++packed[header];
      packed.push_back(0);
    }
    strips[y / 2].insert(strips[y / 2].end(), packed.begin(), packed.end());
  }
  const std::vector<uint8_t> file =
      TiffWriter(false).Build({BasicImage(width, height, 2, 3, 8, 32773, strips, 2)});
  TVXstrstream s(reinterpret_cast<char*>(const_cast<uint8_t*>(file.data())), int32_t(file.size()),
                 TVXiostream::kRead);
  TiffImageReader r(s);
  ASSERT_EQ(r.Open(false), 0);
  ASSERT_TRUE(r.Prepare());
  std::vector<uint32_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(r.ReadRow(row.data()), y < 3) << "row " << y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = raw.data() + (size_t{y} * width + x) * 3;
      const uint32_t want =
          y < 3 ? 0xFF000000u | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2] : 0x00FFFFFFu;
      ASSERT_EQ(row[x], want) << "row " << y << " pixel " << x;
    }
  }
}

// A file held in memory is decoded in place, one on disk through copies of
// its bytes: both give the same rows, the same refusal and the same failing
// row, over every sample layout the conversions treat apart, uncompressed
// (where the rows are read in place), PackBits and LZW, whole and cut short.
TEST_F(TiffReaderTest, FilesOnDiskDecodeAsFilesInMemory) {
  const auto decode_rows = [](TVXiostream& s, std::vector<uint32_t>* px) -> int {
    TiffImageReader r(s);
    if (const int16_t alert = r.Open(false); alert != 0) return alert;
    if (!r.Prepare()) return kAlertOutOfMemory;
    px->assign(size_t{r.info().width} * r.info().height, 0x12345678u);
    for (uint32_t y = 0; y < r.info().height; ++y)
      if (!r.ReadRow(px->data() + size_t{y} * r.info().width)) return 1000 + int(y);
    return 0;
  };
  std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
  for (uint16_t spp : {uint16_t{3}, uint16_t{4}, uint16_t{5}})
    for (uint16_t compression : {uint16_t{1}, uint16_t{5}, uint16_t{32773}}) {
      const uint32_t width = 67, height = 13;
      std::vector<uint8_t> raw(size_t{width} * height * spp);
      uint32_t seed = 99u + spp + compression;
      for (uint8_t& b : raw) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
      for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = raw.data() + size_t{y} * width * spp;
        p[1] = p[2] = p[3] = p[0];
      }
      files.emplace_back("noise", NoiseFile(width, height, spp, compression, raw, 4));
    }
  files.emplace_back("grey",
                     TiffWriter(false).Build({BasicImage(40, 2, 1, 1, 8, 1, {Gradient(80)}, 2)}));
  files.emplace_back("white is zero",
                     TiffWriter(true).Build({BasicImage(40, 2, 0, 1, 8, 1, {Gradient(80)}, 2)}));
  TiffImage planes =
      BasicImage(30, 2, 2, 3, 8, 1, {Gradient(60), Gradient(60, 3), Gradient(60, 5)}, 2);
  planes.Short(284, 2);
  files.emplace_back("planes", TiffWriter(false).Build({planes}));
  const size_t whole = files.size();
  for (size_t i = 0; i < whole; ++i) {
    std::vector<uint8_t> cut = files[i].second;
    cut.resize(cut.size() * 2 / 3);
    files.emplace_back("cut", cut);
  }
  const std::filesystem::path dir = bwtest::FreshDir("tiff_disk_and_memory");
  int n = 0;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(std::string(name) + " " + std::to_string(n));
    const std::filesystem::path path = dir / ("f" + std::to_string(n++) + ".tif");
    bwtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    std::vector<uint32_t> on_disk, in_memory;
    TVXfstream disk(TVXStringUTF8(path.c_str()), TVXiostream::kRead | TVXiostream::kNoCreate, 4096);
    ASSERT_FALSE(disk.fail());
    TVXstrstream memory(reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data())),
                        int32_t(bytes.size()), TVXiostream::kRead);
    const int disk_result = decode_rows(disk, &on_disk);
    EXPECT_EQ(disk_result, decode_rows(memory, &in_memory));
    EXPECT_EQ(on_disk, in_memory);
    if (std::string(name) != "cut") {
      EXPECT_EQ(disk_result, 0);
    }
  }
}

// A file shrunk on disk by another program while it is read: its strips,
// read straight from the file, fail at the same row as through the stream's
// own buffer (the path of a stream that may write), with the same rows
// before it, and no row decodes after it.
TEST_F(TiffReaderTest, AFileShrunkWhileReadFailsAtTheSameRowAsThroughTheStreamBuffer) {
  const uint32_t width = 1000, height = 40;
  std::vector<uint8_t> raw(size_t{width} * height * 3);
  uint32_t seed = 7;
  for (uint8_t& b : raw) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 23);
  const std::vector<uint8_t> bytes = NoiseFile(width, height, 3, 32773, raw, 4);
  const std::filesystem::path dir = bwtest::FreshDir("tiff_shrunk_while_read");
  std::vector<uint32_t> rows[2];
  int failed[2] = {-1, -1};
  for (int writable = 0; writable < 2; ++writable) {
    SCOPED_TRACE(writable ? "read and write" : "read only");
    const std::filesystem::path path = dir / ("f" + std::to_string(writable) + ".tif");
    bwtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
    const uint8_t mode = TVXiostream::kRead | TVXiostream::kNoCreate |
                         (writable != 0 ? TVXiostream::kWrite : uint8_t{0});
    TVXfstream disk(TVXStringUTF8(path.c_str()), mode, 4096);
    ASSERT_FALSE(disk.fail());
    TiffImageReader r(disk);
    ASSERT_EQ(r.Open(false), 0);
    ASSERT_TRUE(r.Prepare());
    std::filesystem::resize_file(path, bytes.size() / 2);
    rows[writable].assign(size_t{width} * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
      const bool ok = r.ReadRow(rows[writable].data() + size_t{y} * width);
      if (!ok && failed[writable] < 0) failed[writable] = int(y);
      EXPECT_TRUE(!ok || failed[writable] < 0) << "row " << y << " decoded after a failed row";
    }
  }
  EXPECT_GT(failed[0], 0);
  EXPECT_EQ(failed[0], failed[1]);
  EXPECT_EQ(rows[0], rows[1]);
}
