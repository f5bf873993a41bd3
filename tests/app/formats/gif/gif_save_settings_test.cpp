// The GIF save settings as written files show them: the layout any reader
// expects (checked by the block walk and by an independent decoder), the
// palettes from the picture, the colour set and a histogram gathered over
// several pictures, dithering, the transparent colour and interlacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/gif/GifFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "gif_blocks.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/read_result.h"

#ifdef BW_TEST_GIFLIB
#include <gif_lib.h>
#endif

namespace gif_save_settings_test {

using gif_blocks::Blocks;

// A picture whose pixel (x, y) is `pixel(x, y)`, top byte included (the
// selection byte).
canvas* Picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  canvas* c = NewPicture(h, w, "", 0xFF000000u, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(size_t(w), 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = pixel(x, y);
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

// Smooth ramps with a little texture, so that dithering has work to do.
uint32_t Ramp(int32_t x, int32_t y) {
  const auto r = uint32_t((x * 255) / 60), g = uint32_t((y * 255) / 36);
  const auto b = uint32_t(((x * 7 + y * 13) % 64) * 4);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

std::vector<uint8_t> Save(canvas* c) {
  MemoryOutputTarget out;
  const Status s = write_gif_file(c, out, false, false);
  EXPECT_TRUE(s.ok()) << s.code;
  return out.bytes();
}

// The indices of the file's rows from the top, whatever their order.
std::vector<uint8_t> RowsFromTop(const Blocks& b) {
  if (!b.interlaced) return b.indices;
  std::vector<uint8_t> rows(b.indices.size());
  const std::vector<int> order = gif_blocks::InterlacedOrder(b.height);
  for (size_t k = 0; k < order.size(); ++k)
    std::copy_n(b.indices.begin() + std::ptrdiff_t(k * size_t(b.width)), b.width,
                rows.begin() + std::ptrdiff_t(size_t(order[k]) * size_t(b.width)));
  return rows;
}

#ifdef BW_TEST_GIFLIB
struct Memory {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadMemory(GifFileType* g, GifByteType* to, int n) {
  auto* m = static_cast<Memory*>(g->UserData);
  const size_t k = std::min(size_t(n), m->bytes->size() - m->at);
  std::memcpy(to, m->bytes->data() + m->at, k);
  m->at += k;
  return int(k);
}

// The first image's indices from the top as the independent decoder gives
// them; empty when it refuses the file.
std::vector<uint8_t> GiflibRows(const std::vector<uint8_t>& bytes, int* images, int* colours) {
  Memory m{&bytes};
  int error = 0;
  GifFileType* g = DGifOpen(&m, ReadMemory, &error);
  if (g == nullptr) return {};
  std::vector<uint8_t> rows;
  if (DGifSlurp(g) == GIF_OK && g->ImageCount > 0) {
    const SavedImage& image = g->SavedImages[0];
    const size_t n = size_t(image.ImageDesc.Width) * size_t(image.ImageDesc.Height);
    rows.assign(image.RasterBits, image.RasterBits + n);
    *images = g->ImageCount;
    *colours = g->SColorMap != nullptr ? g->SColorMap->ColorCount : 0;
  }
  DGifCloseFile(g, &error);
  return rows;
}
#endif

class GifSaveSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gif_files_for_tests();
    set_shown_message_watcher([](int16_t) {});
  }
  void TearDown() override {
    reset_gif_files_for_tests();
    set_shown_message_watcher(nullptr);
    engine_host_variables& host = engine_host_store();
    host.colour_set = nullptr;
    host.colour_set_index = 0;
    set_current_colours(0, 0xFFFFFF);
  }
  // The colour set the engine host shares: 28-byte entries, the colour at 4.
  void UseColourSet(const std::vector<uint32_t>& colours) {
    set_block_.assign(28 * colours.size(), 0);
    for (size_t i = 0; i < colours.size(); ++i)
      std::memcpy(set_block_.data() + 28 * i + 4, &colours[i], 4);
    set_address_ = set_block_.data();
    engine_host_store().colour_set = &set_address_;
    engine_host_store().colour_set_index = int16_t(colours.size());
  }
  std::vector<uint8_t> set_block_;
  uint8_t* set_address_ = nullptr;
};

// A box of selected pixels (top byte 255) in the ramp.
bool Selected(int32_t x, int32_t y) {
  return x >= 10 && x < 30 && y >= 5 && y < 20;
}

TEST_F(GifSaveSettings, EveryCombinationHasTheLayoutReadersExpect) {
  struct Case {
    const char* what;
    int16_t bits;
    bool interlace, transparency, dither;
  };
  const Case cases[] = {
      {"two colours", 1, false, false, false},
      {"eight colours interlaced", 3, true, false, false},
      {"sixteen with a transparent colour", 4, false, true, false},
      {"64 dithered", 6, false, false, true},
      {"256 dithered, interlaced, transparent", 8, true, true, true},
  };
  const int32_t w = 61, h = 37;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GifSaveOptions& o = gif_save_options();
    o.colour_bits = k.bits;
    o.interlace = k.interlace;
    o.transparency = k.transparency;
    o.dither = k.dither;
    canvas* c = Picture(w, h, [](int32_t x, int32_t y) {
      return (Ramp(x, y) & 0xFFFFFFu) | (Selected(x, y) ? 0xFF000000u : 0u);
    });
    ASSERT_NE(c, nullptr);
    const std::vector<uint8_t> bytes = Save(c);
    release_picture(c);

    Blocks b;
    ASSERT_TRUE(gif_blocks::Walk(bytes, &b));
    EXPECT_TRUE(b.trailer);
    EXPECT_EQ(b.signature, k.interlace || k.transparency ? "GIF89a" : "GIF87a");
    EXPECT_EQ(b.packed, 0xF8 + (k.bits - 1));
    const int n = 1 << k.bits;
    EXPECT_EQ(b.palette.size(), size_t(n));
    EXPECT_EQ(b.control, k.transparency);
    if (k.transparency) {
      EXPECT_EQ(b.control_packed & 1, 1);
      EXPECT_EQ(b.control_index, n - 1);
      EXPECT_EQ(b.palette[size_t(n - 1)], 0xC0C0C0u);
    }
    EXPECT_EQ(b.interlaced, k.interlace);
    EXPECT_EQ(b.minimum, std::max<int>(k.bits, 2));
    // The first code is the clear code.
    ASSERT_GE(b.data.size(), 2u);
    const int first = (b.data[0] | b.data[1] << 8) & ((1 << (b.minimum + 1)) - 1);
    EXPECT_EQ(first, 1 << b.minimum);
    ASSERT_FALSE(b.sub_blocks.empty());
    for (size_t i = 0; i + 1 < b.sub_blocks.size(); ++i) ASSERT_EQ(b.sub_blocks[i], 255u);
    EXPECT_GE(b.sub_blocks.back(), 1u);

    const std::vector<uint8_t> rows = RowsFromTop(b);
    ASSERT_EQ(rows.size(), size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t v = rows[size_t(y) * size_t(w) + size_t(x)];
        ASSERT_LT(v, n);
        if (k.transparency) {
          ASSERT_EQ(v == n - 1, Selected(x, y)) << x << "," << y;
        }
      }
#ifdef BW_TEST_GIFLIB
    int images = 0, colours = 0;
    EXPECT_EQ(GiflibRows(bytes, &images, &colours), rows);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(colours, n);
#endif
  }
}

TEST_F(GifSaveSettings, DitheredRowsAreTheSameInterlacedOrNot) {
  canvas* c = Picture(45, 29, Ramp);
  ASSERT_NE(c, nullptr);
  gif_save_options().colour_bits = 3;
  Blocks nearest, plain, interlaced;
  ASSERT_TRUE(gif_blocks::Walk(Save(c), &nearest));
  gif_save_options().dither = true;
  ASSERT_TRUE(gif_blocks::Walk(Save(c), &plain));
  gif_save_options().interlace = true;
  ASSERT_TRUE(gif_blocks::Walk(Save(c), &interlaced));
  release_picture(c);
  ASSERT_TRUE(interlaced.interlaced);
  EXPECT_EQ(RowsFromTop(interlaced), plain.indices);
  EXPECT_NE(plain.indices, nearest.indices);
}

TEST_F(GifSaveSettings, TheColourSetMakesThePaletteAndItsSize) {
  std::vector<uint32_t> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = uint32_t(i * 0x010203u) & 0xFFFFFFu;
  struct Case {
    const char* what;
    std::vector<uint32_t> set;
    bool transparency;
    int16_t bits;                   // written and stored back
    std::vector<uint32_t> palette;  // its first entries
  };
  const std::vector<Case> cases = {
      {"three colours: four entries, the last black",
       {0xFF0000, 0x00FF00, 0x0000FF},
       false,
       2,
       {0xFF0000, 0x00FF00, 0x0000FF, 0}},
      {"two colours: one bit", {0x123456, 0xABCDEF}, false, 1, {0x123456, 0xABCDEF}},
      {"300 colours: the first 256", many, false, 8, {many[0], many[1], many[2]}},
      {"a full set with transparency loses its last colour",
       {0x111111, 0x222222, 0x333333, 0x444444},
       true,
       2,
       {0x111111, 0x222222, 0x333333, 0xC0C0C0}},
      // A set of one colour cannot make a palette: the picture's own
      // colours at the largest size the screen block describes.
      {"one colour: the picture's 256", {0x00FF00}, false, 8, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset_gif_files_for_tests();
    UseColourSet(k.set);
    gif_save_options().colour_bits = 9;
    gif_save_options().use_colour_set = true;
    gif_save_options().transparency = k.transparency;
    canvas* c =
        Picture(8, 4, [](int32_t x, int32_t) { return 0xFF000000u | uint32_t(x * 0x1F1F1F); });
    ASSERT_NE(c, nullptr);
    Blocks b;
    ASSERT_TRUE(gif_blocks::Walk(Save(c), &b));
    release_picture(c);
    EXPECT_EQ(b.palette.size(), size_t(1) << k.bits);
    EXPECT_EQ(b.packed & 7, k.bits - 1);
    const int16_t stored = gif_save_options().colour_bits;
    EXPECT_EQ(stored, k.set.size() > 1 ? k.bits : 9);
    ASSERT_GE(b.palette.size(), k.palette.size());
    EXPECT_EQ(std::vector<uint32_t>(b.palette.begin(),
                                    b.palette.begin() + std::ptrdiff_t(k.palette.size())),
              k.palette);
  }
}

TEST_F(GifSaveSettings, TheSelectionIsTheTransparentColourAndNothingElse) {
  // Grey 0xC0C0C0 is in the picture too: an opaque pixel of that colour
  // must keep a colour of its own.
  const uint32_t tops[4] = {0xFF, 0x40, 0x3F, 0x00};  // at and above the threshold: transparent
  canvas* c = Picture(8, 2, [&tops](int32_t x, int32_t y) {
    const uint32_t colour = y == 0 ? 0xC0C0C0u : (x % 2 == 0 ? 0xFFFFFFu : 0x000000u);
    return tops[size_t(x % 4)] << 24 | colour;
  });
  ASSERT_NE(c, nullptr);
  struct Case {
    bool grey;
    uint32_t transparent_colour;
  };
  set_current_colours(0x000000, 0x3366CC);
  for (const Case& k : {Case{true, 0xC0C0C0}, Case{false, 0x3366CC}}) {
    gif_save_options().colour_bits = 2;
    gif_save_options().transparency = true;
    gif_save_options().grey_transparent_colour = k.grey;
    Blocks b;
    ASSERT_TRUE(gif_blocks::Walk(Save(c), &b));
    ASSERT_EQ(b.palette.size(), 4u);
    EXPECT_EQ(b.palette[3], k.transparent_colour);
    ASSERT_EQ(b.indices.size(), 16u);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(b.indices[size_t(y * 8 + x)] == 3, x % 4 < 2) << x << "," << y;
  }
  release_picture(c);
}

TEST_F(GifSaveSettings, AGatheredHistogramServesEverySaveUntilItEnds) {
  auto halves = [](int32_t x, int32_t) { return 0xFF000000u | (x < 4 ? 0xFF0000u : 0x00FF00u); };
  auto blue = [](int32_t, int32_t) { return 0xFF0000FFu; };
  canvas* red_green = Picture(8, 4, halves);
  canvas* only_blue = Picture(8, 4, blue);
  ASSERT_NE(red_green, nullptr);
  ASSERT_NE(only_blue, nullptr);
  gif_save_options().colour_bits = 1;
  auto palette_of_blue = [&]() {
    Blocks b;
    EXPECT_TRUE(gif_blocks::Walk(Save(only_blue), &b));
    std::vector<uint32_t> p = b.palette;
    std::sort(p.begin(), p.end());
    return p;
  };
  const std::vector<uint32_t> gathered = {0x00FF00, 0xFF0000};
  begin_gif_histogram();
  EXPECT_TRUE(gif_save_options().accumulated_histogram_present);
  EXPECT_EQ(add_picture_to_gif_histogram(red_green), 0);
  // The median cut may place the colours at the cells' centres.
  auto near = [](const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      for (int shift : {0, 8, 16})
        if (std::abs(int(got[i] >> shift & 0xFF) - int(want[i] >> shift & 0xFF)) > 8) return false;
    return true;
  };
  EXPECT_TRUE(near(palette_of_blue(), gathered));
  // A save that makes its own palette between leaves the gathered one.
  gif_save_options().use_accumulated_histogram = false;
  EXPECT_FALSE(near(palette_of_blue(), gathered));
  gif_save_options().use_accumulated_histogram = true;
  EXPECT_TRUE(near(palette_of_blue(), gathered));
  end_gif_histogram();
  EXPECT_FALSE(gif_save_options().accumulated_histogram_present);
  EXPECT_FALSE(near(palette_of_blue(), gathered));
  EXPECT_EQ(add_picture_to_gif_histogram(red_green), -1);
  release_picture(red_green);
  release_picture(only_blue);
}

TEST_F(GifSaveSettings, APluginSetsTheOptionsAndResetsTheRest) {
  GifSaveOptions& o = gif_save_options();
  o.transparency_threshold = 0x80000000u;
  o.loop = true;
  o.ncsa_map = o.cern_map = o.client_side_map = true;
  set_gif_options({9, true, true, false, true, false});
  EXPECT_EQ(o.colour_bits, 9);
  EXPECT_TRUE(o.use_colour_set);
  EXPECT_TRUE(o.dither);
  EXPECT_TRUE(o.transparency);
  EXPECT_FALSE(o.grey_transparent_colour);
  EXPECT_TRUE(o.interlace);
  EXPECT_FALSE(o.use_accumulated_histogram);
  EXPECT_EQ(o.transparency_threshold, 0x40000000u);
  EXPECT_FALSE(o.loop || o.ncsa_map || o.cern_map || o.client_side_map);
  set_gif_options({4, false, false, true, false, true});
  EXPECT_FALSE(o.use_colour_set);
}

TEST_F(GifSaveSettings, InterlacedFilesOfFewRowsReadEveryRowOnce) {
  for (int32_t h = 1; h <= 5; ++h) {
    SCOPED_TRACE(h);
    // Each row its own colour of the four.
    constexpr uint32_t kRows[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    canvas* c = Picture(3, h, [&kRows](int32_t, int32_t y) { return 0xFF000000u | kRows[y]; });
    ASSERT_NE(c, nullptr);
    gif_save_options().colour_bits = 3;
    gif_save_options().interlace = true;
    std::vector<uint8_t> bytes = Save(c);
    release_picture(c);
    TVXstrstream s(reinterpret_cast<char*>(bytes.data()), int32_t(bytes.size()),
                   TVXiostream::kRead);
    canvas* back =
        bwtest::ShownOnFailure(read_gif_file(s, "/x/rows.gif", false, false, false, false));
    ASSERT_NE(back, nullptr);
    const std::vector<uint32_t> px = bwtest::PicturePixels(back);
    ASSERT_EQ(px.size(), size_t(3 * h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < 3; ++x)
        for (int shift : {0, 8, 16, 24})  // the median cut's colours are its cells' centres
          EXPECT_NEAR(int(px[size_t(y * 3 + x)] >> shift & 0xFF),
                      int((0xFF000000u | kRows[y]) >> shift & 0xFF), 8)
              << x << "," << y;
    release_picture(back);
  }
}

}  // namespace gif_save_settings_test
