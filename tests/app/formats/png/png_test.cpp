#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/png/PngFiles.h"
#include "foundation/TVXiostream.h"
#include "rip/PicDB.h"
#include "support/read_result.h"
#include "support/saved_file.h"

namespace {

// A PNG made with libpng directly: `rows` are the packed sample rows.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, int depth, int type,
                             const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<png_color>& plte = {},
                             const std::vector<png_byte>& trns = {}, uint32_t ppm = 0,
                             int interlace = PNG_INTERLACE_NONE) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!plte.empty()) png_set_PLTE(png, info, plte.data(), int(plte.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  if (ppm != 0) png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // The whole image at once, so that an interlaced file gets its passes.
  std::vector<png_bytep> pointers;
  for (const auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

canvas* Open(std::vector<uint8_t>& f) {
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(read_png_file(s, "/x/test.png", false, false, false, false));
}

uint32_t PixelOf(TilePicture* p, int32_t x, int32_t y) {
  uint32_t v = 0;
  ReadPictureRow(p, y, x, 1, &v);
  return v;
}

TEST(PngRead, PaletteGreyDepthsAndResolution) {
  // A palette with tRNS opens as a layer: entry (200, 100, 0) at alpha 128
  // keeps its colour and transparency 127; the entry tRNS leaves out is
  // opaque.
  std::vector<uint8_t> pal = MakePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}},
                                     {{200, 100, 0}, {10, 20, 30}}, {128}, 2835);
  canvas* c = Open(pal);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(first_child(c), nullptr);
  auto* l = static_cast<picture*>(first_child(c));
  EXPECT_EQ(PixelOf(colour_plane_of(l), l->content_h, l->content_v), 0x7FC86400u);
  EXPECT_EQ(PixelOf(colour_plane_of(l), l->content_h + 1, l->content_v), 0x000A141Eu);
  EXPECT_NEAR(c->resolution, 72.009, 1e-3);
  release_picture(c);
  struct Case {
    int depth;
    uint8_t byte;
    uint32_t grey;
  };
  for (const Case& k : {Case{1, 0x80, 255}, Case{2, 0x80, 170}, Case{4, 0x50, 85}}) {
    std::vector<uint8_t> f = MakePng(1, 1, k.depth, PNG_COLOR_TYPE_GRAY, {{k.byte}});
    c = Open(f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PixelOf(colour_plane_of(c), 0, 0), k.grey * 0x010101u) << k.depth;
    release_picture(c);
  }
}

TEST(PngRead, RgbaOpensAsWhiteCanvasPlusLayerAndRgbIsOpaque) {
  std::vector<uint8_t> rgba =
      MakePng(2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {{10, 20, 30, 200, 1, 2, 3, 0}});
  canvas* c = Open(rgba);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PixelOf(colour_plane_of(c), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
  cruiser* l = first_child(c);
  ASSERT_NE(l, nullptr);
  auto* lp = static_cast<picture*>(l);
  const uint32_t v = PixelOf(colour_plane_of(lp), lp->content_h, lp->content_v);
  EXPECT_EQ(v, uint32_t(255 - 200) << 24 | 0x0A141Eu);
  release_picture(c);
  // 16-bit RGB read at 8 bits, top byte 255.
  std::vector<uint8_t> rgb16 =
      MakePng(1, 1, 16, PNG_COLOR_TYPE_RGB, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}});
  c = Open(rgb16);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(PixelOf(colour_plane_of(c), 0, 0), 0xFF12569Au);
  EXPECT_EQ(first_child(c), nullptr);
  release_picture(c);
}

TEST(PngRead, GreyKeyAndGreyAlphaOpenIntoALayer) {
  struct Case {
    std::vector<uint8_t> file;
    uint32_t first, second;
  };
  // Grey with the key 7: the keyed sample is fully transparent.
  std::vector<uint8_t> keyed;
  {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
          auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 key{};
    key.gray = 7;
    png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    const uint8_t row[2] = {7, 100};
    png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    keyed = out;
  }
  for (Case k : {Case{keyed, 0xFF000000u, 0x00646464u},
                 Case{MakePng(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{50, 255, 60, 0}}), 0x00323232u,
                      0xFF3C3C3Cu}}) {
    canvas* c = Open(k.file);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PixelOf(colour_plane_of(c), 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    auto* l = static_cast<picture*>(first_child(c));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(PixelOf(colour_plane_of(l), l->content_h, l->content_v), k.first);
    EXPECT_EQ(PixelOf(colour_plane_of(l), l->content_h + 1, l->content_v), k.second);
    release_picture(c);
  }
}

TEST(PngRead, RefusesOversizeAndNonPng) {
  std::vector<uint8_t> f = MakePng(1, 1, 8, PNG_COLOR_TYPE_GRAY, {{0}});
  // IHDR width 70,000 (CRC errors are the codec's own to judge: patch it too).
  f[16] = 0;
  f[17] = 1;
  f[18] = 0x11;
  f[19] = 0x70;
  const uint32_t crc = uint32_t(crc32(0, f.data() + 12, 17));
  for (int i = 0; i < 4; ++i) f[29 + i] = uint8_t(crc >> (24 - 8 * i));
  EXPECT_EQ(Open(f), nullptr);
  std::vector<uint8_t> junk(64, 7);
  EXPECT_EQ(Open(junk), nullptr);
}

// A picture over several tiles in each direction, in the codec's own row
// layout for `type` (8 bits a sample, or a 4-bit palette), interlaced or not.
std::vector<uint8_t> MakeLargePng(uint32_t w, uint32_t h, int type, int interlace) {
  const int depth = type == PNG_COLOR_TYPE_PALETTE ? 4 : 8;
  const int channels = type == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : type == PNG_COLOR_TYPE_RGB        ? 3
                       : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                           : 1;
  const size_t row_bytes = depth == 4 ? (w + 1) / 2 : size_t(w) * size_t(channels);
  // Noise, so that the file spans many data chunks.
  std::mt19937 gen(type);
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(row_bytes));
  for (auto& row : rows)
    for (uint8_t& b : row) b = uint8_t(gen() >> 24);
  if (type != PNG_COLOR_TYPE_PALETTE) return MakePng(w, h, depth, type, rows, {}, {}, 0, interlace);
  std::vector<png_color> plte(16);
  for (int i = 0; i < 16; ++i) plte[size_t(i)] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i)};
  return MakePng(w, h, depth, type, rows, plte, {0, 40, 128, 255, 7}, 0, interlace);
}

// Every word of the plane a file opened into: the layer's, when it has one.
std::vector<uint32_t> OpenedWords(canvas* c, int32_t w, int32_t h) {
  picture* p = c;
  if (first_child(c) != nullptr) p = static_cast<picture*>(first_child(c));
  std::vector<uint32_t> words(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    ReadPictureRow(colour_plane_of(p), y + p->content_v, p->content_h, w,
                   words.data() + size_t(y) * size_t(w));
  return words;
}

// Files without interlacing are decoded a row at a time into the picture,
// interlaced ones through a whole-image buffer: the two give the same words.
TEST(PngRead, RowByRowDecodeMatchesTheWholeImageDecode) {
  const uint32_t w = 517, h = 263;
  for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY,
                   PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_PALETTE}) {
    std::vector<uint8_t> plain = MakeLargePng(w, h, type, PNG_INTERLACE_NONE);
    std::vector<uint8_t> adam7 = MakeLargePng(w, h, type, PNG_INTERLACE_ADAM7);
    canvas* a = Open(plain);
    canvas* b = Open(adam7);
    ASSERT_NE(a, nullptr) << type;
    ASSERT_NE(b, nullptr) << type;
    EXPECT_EQ((first_child(a) != nullptr), (first_child(b) != nullptr)) << type;
    EXPECT_TRUE(OpenedWords(a, int32_t(w), int32_t(h)) == OpenedWords(b, int32_t(w), int32_t(h)))
        << type;
    release_picture(a);
    release_picture(b);
  }
}

// A file cut short keeps the rows decoded before the cut; the rows after it
// are what zero samples convert to (black, as opaque as the rows read),
// never a copy of the last good row.
TEST(PngRead, TruncatedFileKeepsTheRowsBeforeTheCut) {
  const uint32_t w = 300, h = 260;
  std::vector<uint8_t> whole = MakeLargePng(w, h, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE);
  canvas* full = Open(whole);
  ASSERT_NE(full, nullptr);
  const std::vector<uint32_t> expected = OpenedWords(full, int32_t(w), int32_t(h));
  release_picture(full);
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  canvas* c = Open(cut);
  ASSERT_NE(c, nullptr);
  const std::vector<uint32_t> got = OpenedWords(c, int32_t(w), int32_t(h));
  release_picture(c);
  size_t good_rows = 0;
  while (good_rows < h && std::equal(got.begin() + std::ptrdiff_t(good_rows * w),
                                     got.begin() + std::ptrdiff_t((good_rows + 1) * w),
                                     expected.begin() + std::ptrdiff_t(good_rows * w)))
    ++good_rows;
  EXPECT_GT(good_rows, 10u);
  ASSERT_LT(good_rows, h);
  for (size_t i = good_rows * w; i < got.size(); ++i) ASSERT_EQ(got[i], 0xFF000000u) << i;
}

TEST(PngWrite, RgbaWithResolutionReadsBackThroughTheCodec) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/out.png";
  canvas* c = NewPicture(3, 4, path.c_str(), 0xFF336699u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, true, false), 0);
  release_picture(c);
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, fp);
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 4u);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  ASSERT_NE(png_get_pHYs(png, info, &x, &y, &unit), 0u);
  EXPECT_EQ(x, 2835u);
  EXPECT_EQ(unit, 1);
  std::vector<uint8_t> row(16);
  png_read_row(png, row.data(), nullptr);
  EXPECT_EQ(row[0], 0x33);
  EXPECT_EQ(row[1], 0x66);
  EXPECT_EQ(row[2], 0x99);
  EXPECT_EQ(row[3], 255);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
}

// The resolution is stored as the nearest whole pixels per metre: a
// truncated value reads back below what was saved (72 came back as 71.98).
TEST(PngWrite, ResolutionIsTheNearestPixelsPerMetre) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/ppm.png";
  struct Case {
    float dpi;
    png_uint_32 ppm;
  } cases[] = {{72.0f, 2835}, {150.0f, 5906}, {300.0f, 11811}, {96.0f, 3780}};
  for (const Case& k : cases) {
    canvas* c = NewPicture(2, 2, path.c_str(), 0xFF000000u, false);
    ASSERT_NE(c, nullptr);
    c->resolution = k.dpi;
    ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
    release_picture(c);
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::vector<uint8_t> bytes;
    for (int ch; (ch = std::fgetc(fp)) != EOF;) bytes.push_back(uint8_t(ch));
    std::fclose(fp);
    canvas* back = Open(bytes);
    ASSERT_NE(back, nullptr) << k.dpi;
    EXPECT_NEAR(back->resolution, k.ppm * 0.0254, 1e-3) << k.dpi;
    EXPECT_NEAR(back->resolution, k.dpi, 0.0127) << k.dpi;
    release_picture(back);
  }
}

}  // namespace
