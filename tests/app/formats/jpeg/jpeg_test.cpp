#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadReport.h"
#include "app/formats/jpeg/JpegCodec.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/support/failing_allocation.h"
#include "app/services/Status.h"
#include "foundation/TVXiostream.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace {

bool VecWrite(void* ctx, const void* data, size_t size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return true;
}

// The document's composite as the JPEG writer encodes it into memory at
// the quality and smoothing given; the shared options stay as they were.
int16_t EncodeInMemory(canvas* c, float quality, float smoothing, std::vector<uint8_t>* bytes) {
  const JpegSaveOptions shared = jpeg_save_options();
  jpeg_save_options().quality = quality;
  jpeg_save_options().smoothing = smoothing;
  MemoryOutputTarget out;
  const int16_t result = bwtest::WriteResult(write_jpeg_file(c, out, false, false));
  jpeg_save_options() = shared;
  *bytes = out.bytes();
  return result;
}

// Encodes a w x h gradient with the handles; grey when `grey`.
std::vector<uint8_t> Encode(uint32_t w, uint32_t h, bool grey, const std::vector<uint8_t>& profile,
                            int16_t density = 72, float quality = 0.65f) {
  std::vector<uint8_t> out;
  JpegCodecHandle* hd =
      OpenJpegCompressorOn(JpegOutput{&VecWrite, nullptr, &out}, w, h, grey ? 1 : 3,
                           grey ? kJpegColourGrey : kJpegColourRGB, false, quality, 0.0f, density,
                           uint32_t(profile.size()), profile.empty() ? nullptr : profile.data());
  EXPECT_EQ(hd->failed, 0);
  std::vector<uint32_t> row(w);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = (x * 255 / (w > 1 ? w - 1 : 1)) & 255;
      row[x] = grey ? v * 0x01010101u : 0xAB000000u | v << 16 | ((255 - v) << 8) | 0x40u;
    }
    if (grey) {
      std::vector<uint8_t> g(w);
      for (uint32_t x = 0; x < w; ++x) g[x] = uint8_t(row[x]);
      EXPECT_EQ(WriteJpegRow(hd, g.data()), 0);
    } else {
      EXPECT_EQ(WriteJpegRow(hd, row.data()), 0);
    }
  }
  EXPECT_NE(WriteJpegRow(hd, row.data()), 0) << "a row past the last is refused";
  EXPECT_FALSE(CloseJpegCompressor(hd));
  return out;
}

// The APP2 segments: {length field, sequence, count}.
struct Segment {
  uint32_t length, seq, count;
  size_t at;
};
std::vector<Segment> App2Segments(const std::vector<uint8_t>& f) {
  std::vector<Segment> s;
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF && f[i + 1] != 0xDA) {
    const uint32_t len = uint32_t(f[i + 2]) << 8 | f[i + 3];
    if (f[i + 1] == 0xE2) s.push_back({len, f[i + 4 + 12], f[i + 4 + 13], i});
    i += 2 + len;
  }
  return s;
}

bool HasMarker(const std::vector<uint8_t>& f, uint8_t m) {
  size_t i = 2;
  while (i + 4 <= f.size() && f[i] == 0xFF) {
    if (f[i + 1] == m) return true;
    if (f[i + 1] == 0xDA) return false;
    i += 2 + (size_t(f[i + 2]) << 8 | f[i + 3]);
  }
  return false;
}

// Cuts the file in the middle of its image data.
void CutInTheScan(std::vector<uint8_t>* f) {
  size_t sos = 2;
  while (sos + 1 < f->size() && !((*f)[sos] == 0xFF && (*f)[sos + 1] == 0xDA)) ++sos;
  f->resize(sos + (f->size() - sos) / 2);
}

std::vector<uint8_t> Profile(size_t n) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = uint8_t(i * 7 + (i >> 9));
  return p;
}

TEST(JpegCodec, ProfileSegmentsAreChunkedAndCollectedBack) {
  struct Case {
    size_t size;
    std::vector<uint32_t> lengths;
  };
  for (const Case& c : {Case{64768, {64784}}, Case{64769, {64784, 17}}, Case{0, {}}}) {
    const std::vector<uint8_t> profile = Profile(c.size);
    const std::vector<uint8_t> f = Encode(8, 4, false, profile);
    const std::vector<Segment> segs = App2Segments(f);
    ASSERT_EQ(segs.size(), c.lengths.size()) << c.size;
    for (size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].length, c.lengths[i]);
      EXPECT_EQ(segs[i].seq, i + 1);
      EXPECT_EQ(segs[i].count, segs.size());
    }
    JpegMemoryInput mem{f.data(), f.size()};
    JpegCodecHandle* h = OpenJpegDecompressorOn(mem.input());
    ASSERT_EQ(h->failed, 0);
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(GetJpegIccProfile(h, &bytes, &length), c.size > 0);
    if (c.size > 0) {
      EXPECT_TRUE(length == profile.size() && std::memcmp(bytes, profile.data(), length) == 0);
    }
    CloseJpegDecompressor(h);
  }
}

TEST(JpegCodec, ProfileWithSegmentsOutOfOrderIsDropped) {
  std::vector<uint8_t> f = Encode(8, 4, false, Profile(64769));
  const std::vector<Segment> segs = App2Segments(f);
  ASSERT_EQ(segs.size(), 2u);
  // Swap the sequence numbers: the chunks would join in the wrong order.
  f[segs[0].at + 4 + 12] = 2;
  f[segs[1].at + 4 + 12] = 1;
  JpegMemoryInput mem{f.data(), f.size()};
  JpegCodecHandle* h = OpenJpegDecompressorOn(mem.input());
  ASSERT_EQ(h->failed, 0);
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(GetJpegIccProfile(h, &bytes, &length));
  CloseJpegDecompressor(h);
}

TEST(JpegCodec, DefaultsAreBaselineWithDensityAndEmptyInputFails) {
  const std::vector<uint8_t> f = Encode(16, 16, false, {});
  EXPECT_TRUE(HasMarker(f, 0xC0));
  EXPECT_FALSE(HasMarker(f, 0xC2));
  // JFIF: unit 1, 72 x 72.
  ASSERT_EQ(std::memcmp(&f[6], "JFIF", 5), 0);
  EXPECT_EQ(f[13], 1);
  EXPECT_EQ(f[14] << 8 | f[15], 72);

  JpegMemoryInput empty{nullptr, 0};
  JpegCodecHandle* h = OpenJpegDecompressorOn(empty.input());
  EXPECT_EQ(h->failed, 1);
  EXPECT_STREQ(JpegLastMessage(h), "Empty input file");
  uint32_t row[4] = {1, 2, 3, 4};
  EXPECT_NE(ReadJpegRow(h, row), 0);
  EXPECT_EQ(row[0], 1u);
  CloseJpegDecompressor(h);
}

TEST(JpegCodec, TruncatedFileGivesEveryRowAndCountsTheWarning) {
  std::vector<uint8_t> f = Encode(64, 64, false, {});
  CutInTheScan(&f);
  JpegMemoryInput mem{f.data(), f.size()};
  JpegCodecHandle* h = OpenJpegDecompressorOn(mem.input());
  ASSERT_EQ(h->failed, 0);
  std::vector<uint8_t> row(h->row_bytes);
  for (uint32_t y = 0; y < h->height; ++y) EXPECT_EQ(ReadJpegRow(h, row.data()), 0) << y;
  EXPECT_TRUE(JpegHadWarnings(h));
  CloseJpegDecompressor(h);
}

class JpegFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_jpeg_files_for_tests();
    const char* dir = std::getenv("TMPDIR");
    folder_ = dir != nullptr ? dir : "/tmp";
  }
  // The messages shown, as the alert log has them.
  std::vector<std::string> alerts() const { return log_.Lines(); }
  // A keyed message of the error messages, as the log has it.
  static std::string Keyed(const char* key, const std::string& detail) {
    return bwtest::KeyedMessageLine(kErrorMessagesSection, key, detail);
  }
  bwtest::AlertLog log_;
  std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = folder_ + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  static uint32_t Pixel(canvas* c, int32_t x, int32_t y) {
    uint32_t v = 0;
    ReadPictureRow(colour_plane_of(c), y, x, 1, &v);
    return v;
  }
  std::string folder_;
};

TEST_F(JpegFilesTest, TopBytesAndResolutionFromTheFile) {
  std::vector<uint8_t> rgb = Encode(8, 8, false, {}, 300);
  const std::string rgb_path = Save("rgb.jpg", rgb);
  for (bool clear : {false, true}) {
    set_jpeg_clear_top_byte(clear);
    canvas* c = bwtest::ShownOnFailure(decode_jpeg_file(rgb_path.c_str(), false, false, false));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Pixel(c, 3, 3) >> 24, clear ? 0u : 255u);
    EXPECT_FLOAT_EQ(c->resolution, 300.0f);
    EXPECT_EQ(c->resolution_settings[3], 1);
    release_picture(c);
  }
  // 100 per centimetre.
  rgb[13] = 2;
  rgb[14] = 0;
  rgb[15] = 100;
  canvas* c =
      bwtest::ShownOnFailure(decode_jpeg_file(Save("cm.jpg", rgb).c_str(), false, false, false));
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->resolution, 254.0f);
  release_picture(c);
  set_jpeg_clear_top_byte(false);
  c = bwtest::ShownOnFailure(
      decode_jpeg_file(Save("grey.jpg", Encode(8, 8, true, {})).c_str(), false, false, false));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Pixel(c, 7, 0) >> 24, 0u);
  EXPECT_GT(Pixel(c, 7, 0) & 0xFF, 240u);
  release_picture(c);
  EXPECT_TRUE(alerts().empty());
}

// A picture over several tiles each way opens with every row as the codec
// decodes it: colour words with their top byte set or cleared, grey samples
// spread to the three channels with a clear top byte; also in a picture
// large enough for its rows to be stored past the caches.
TEST_F(JpegFilesTest, OpenedPictureHoldsEveryDecodedRow) {
  struct Case {
    uint32_t w, h;
    bool grey;
  };
  static_assert(int64_t{11} * 8 * kTileBytes >= kStreamedRowWriterBytes);
  for (const Case k : {Case{601, 487, false}, Case{601, 487, true}, Case{2417, 1801, false}}) {
    const uint32_t w = k.w, h = k.h;
    const bool grey = k.grey;
    const std::vector<uint8_t> file = Encode(w, h, grey, {});
    std::vector<uint32_t> want(size_t(w) * h);
    {
      JpegMemoryInput mem{file.data(), file.size()};
      JpegCodecHandle* hd = OpenJpegDecompressorOn(mem.input());
      ASSERT_EQ(hd->failed, 0);
      std::vector<uint8_t> row(hd->row_bytes);
      for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(ReadJpegRow(hd, row.data()), 0);
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t v = row[x] * 0x010101u;
          if (!grey) std::memcpy(&v, row.data() + 4 * x, 4);
          want[y * w + x] = v;
        }
      }
      CloseJpegDecompressor(hd);
    }
    for (bool clear : {false, true}) {
      set_jpeg_clear_top_byte(clear);
      JpegMemoryInput mem{file.data(), file.size()};
      canvas* c =
          bwtest::ShownOnFailure(decode_jpeg_input(mem.input(), "tiles.jpg", false, false, false));
      ASSERT_NE(c, nullptr);
      const uint32_t top = grey || clear ? 0u : 0xFF000000u;
      std::vector<uint32_t> got(w), expected(w);
      for (uint32_t y = 0; y < h; ++y) {
        ASSERT_TRUE(ReadPictureRow(colour_plane_of(c), int32_t(y), 0, int32_t(w), got.data()));
        for (uint32_t x = 0; x < w; ++x) expected[x] = (want[y * w + x] & 0x00FFFFFFu) | top;
        ASSERT_EQ(got, expected) << w << " " << grey << clear << " row " << y;
      }
      release_picture(c);
    }
  }
  set_jpeg_clear_top_byte(false);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(JpegFilesTest, DamagedFilesAreReported) {
  EXPECT_EQ(
      bwtest::ShownOnFailure(decode_jpeg_file(Save("empty.jpg", {}).c_str(), false, false, false)),
      nullptr);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0], Keyed("JPEG Decoding Error", "1, empty.jpg"));
  log_.Clear();
  std::vector<uint8_t> f = Encode(64, 64, false, {});
  CutInTheScan(&f);
  // A file cut short opens with what it holds; the reader notes how far it
  // got for the caller to tell, and shows nothing itself.
  take_read_report();
  canvas* c =
      bwtest::ShownOnFailure(decode_jpeg_file(Save("cut.jpg", f).c_str(), false, false, false));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->height, 64);
  EXPECT_TRUE(alerts().empty());
  const Status damage = take_read_report().damage;
  EXPECT_TRUE(is_damaged_file_status(damage));
  EXPECT_TRUE(damage.detail.starts_with("(read ") && damage.detail.ends_with(" of 64 rows)"))
      << damage.detail;
  EXPECT_NE(damage.detail, "(read 64 of 64 rows)");
  release_picture(c);
  log_.Clear();
  // CMYK.
  std::vector<uint8_t> cmyk;
  JpegCodecHandle* h = OpenJpegCompressorOn(JpegOutput{&VecWrite, nullptr, &cmyk}, 4, 4, 4,
                                            JCS_CMYK, false, 0.9f, 0, 72, 0, nullptr);
  std::vector<uint8_t> row(16, 100);
  for (int y = 0; y < 4; ++y) ASSERT_EQ(WriteJpegRow(h, row.data()), 0);
  CloseJpegCompressor(h);
  EXPECT_EQ(
      bwtest::ShownOnFailure(decode_jpeg_file(Save("cmyk.jpg", cmyk).c_str(), false, false, false)),
      nullptr);
  EXPECT_EQ(alerts(), std::vector<std::string>{Keyed("JPEG CMYK Not Supported", "")});
}

TEST_F(JpegFilesTest, RowBuffersOutOfMemoryAreReported) {
  // Odd widths, so the pixel row (4 bytes a pixel) is the one allocation of
  // its size; grey files also take a byte row.
  for (bool grey : {false, true}) {
    const uint32_t w = grey ? 1239 : 1237;
    const std::vector<uint8_t> file = Encode(w, 3, grey, {});
    JpegMemoryInput mem{file.data(), file.size()};
    FailureScope scope;
    {
      bwtest::FailingAllocation fail(size_t(w) * 4);
      EXPECT_EQ(
          bwtest::ShownOnFailure(decode_jpeg_input(mem.input(), "big.jpg", false, false, false)),
          nullptr)
          << grey;
      ASSERT_TRUE(fail.refused()) << grey;
    }
    ASSERT_TRUE(scope.failed()) << "the reader must say why it opened nothing";
    EXPECT_EQ(scope.status().message, kAlertOutOfMemory);
  }
}

TEST_F(JpegFilesTest, DocumentRoundTripTruncatesAndBrushWritersKeepTheOptions) {
  canvas* c = NewPicture(20, 30, (folder_ + "/doc.jpg").c_str(), 0xFF336699u, false);
  ASSERT_NE(c, nullptr);
  const std::string path = folder_ + "/doc.jpg";
  // A longer old file leaves nothing behind the new one.
  Save("doc.jpg", std::vector<uint8_t>(200000, 0x55));
  ASSERT_EQ(bwtest::SaveDocument(c, write_jpeg_file, false, false), 0);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(f.size(), 4u);
  EXPECT_EQ(f[f.size() - 2], 0xFF);
  EXPECT_EQ(f[f.size() - 1], 0xD9);
  int16_t h = 0, w = 0;
  read_jpeg_dimensions(path.c_str(), &h, &w);
  EXPECT_EQ(h, 20);
  EXPECT_EQ(w, 30);
  canvas* back = bwtest::ShownOnFailure(decode_jpeg_file(path.c_str(), false, false, false));
  ASSERT_NE(back, nullptr);
  const uint32_t p = Pixel(back, 10, 10);
  EXPECT_NEAR(int(p >> 16 & 255), 0x33, 3);
  EXPECT_NEAR(int(p >> 8 & 255), 0x66, 3);
  EXPECT_NEAR(int(p & 255), 0x99, 3);
  release_picture(back);
  release_picture(c);

  jpeg_save_options().quality = 0.8f;
  jpeg_save_options().ncsa_map = true;
  const std::vector<uint32_t> px(12, 0x00804020u);
  ASSERT_EQ(write_colour_jpeg_file(folder_ + "/dab.jpg", 4, 3, px.data()), 0);
  EXPECT_FLOAT_EQ(jpeg_save_options().quality, 0.8f);
  EXPECT_TRUE(jpeg_save_options().ncsa_map);
  std::vector<uint8_t> grey;
  int32_t gh = 0, gw = 0;
  ASSERT_EQ(read_grey_jpeg_file(folder_ + "/dab.jpg", &gh, &gw, &grey), 0);
  ASSERT_EQ(grey.size(), 12u);
  EXPECT_NEAR(int(grey[5]), (30 * 0x80 + 59 * 0x40 + 11 * 0x20) / 100, 2);
}

// A saved document is its composite encoded row by row: a plain picture
// (taken from its plane without compositing, top bytes of every kind that
// the encoder must not see, an unpainted constant part) and one with a
// layer give the bytes of their composited rows.
TEST_F(JpegFilesTest, SavedFileIsTheCompositeEncoded) {
  const int32_t w = 517, h = 301;
  for (bool with_layer : {false, true}) {
    canvas* c = NewPicture(h, w, (folder_ + "/plain.jpg").c_str(), 0xFFE0D0C0u, false);
    ASSERT_NE(c, nullptr);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    // The rows below 250 of the first 240 columns stay the plane's value.
    for (int32_t y = 0; y < 250; ++y) {
      for (int32_t x = 0; x < w; ++x)
        row[size_t(x)] = uint32_t(x * 7 + y) << 24 | uint32_t(x * 2654435761u ^ y * 40503u) >> 8;
      ASSERT_TRUE(WritePictureRow(colour_plane_of(c), y, 0, w, row.data()));
    }
    if (with_layer) {
      ASSERT_NE(new_floater_at(c, 40, 30, 200, 150, false, false, 0x40336699u, false, false, false),
                nullptr);
    }
    std::vector<uint8_t> want;
    JpegCodecHandle* hd =
        OpenJpegCompressorOn(JpegOutput{&VecWrite, nullptr, &want}, uint32_t(w), uint32_t(h), 3,
                             kJpegColourRGB, jpeg_save_options().progressive, 0.65f, 0.0f,
                             int16_t(c->resolution > 0 ? c->resolution : 72.0f), 0, nullptr);
    reset_composite_cache();
    for (int32_t y = 0; y < h; ++y) {
      composite_layer_row(c, int16_t(y), 0, int16_t(w), row.data(), false, false, true);
      ASSERT_EQ(WriteJpegRow(hd, row.data()), 0);
    }
    ASSERT_FALSE(CloseJpegCompressor(hd));
    std::vector<uint8_t> got;
    ASSERT_EQ(EncodeInMemory(c, 0.65f, 0.0f, &got), 0);
    EXPECT_EQ(got, want) << with_layer;
    release_picture(c);
  }
  EXPECT_TRUE(alerts().empty());
}

TEST_F(JpegFilesTest, StreamEncoderAndProbe) {
  canvas* c = NewPicture(10, 12, (folder_ + "/s.jpg").c_str(), 0xFF204060u, false);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> encoded;
  ASSERT_EQ(EncodeInMemory(c, 0.9f, 0.0f, &encoded), 0);
  const int32_t written = int32_t(encoded.size());
  ASSERT_GT(written, 100);
  std::vector<char> bytes(encoded.begin(), encoded.end());
  TVXstrstream in(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  int16_t h = 0, w = 0;
  probe_jpeg_file(in, &h, &w);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(w, 12);
  // A file that is not a JPEG leaves the size alone.
  std::vector<char> junk(64, 'x');
  TVXstrstream bad(junk.data(), int32_t(junk.size()), TVXiostream::kRead);
  h = w = 0;
  probe_jpeg_file(bad, &h, &w);
  EXPECT_EQ(h + w, 0);
  release_picture(c);
}

}  // namespace
