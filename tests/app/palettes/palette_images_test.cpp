#include "app/palettes/PaletteImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/sysinfo.h"
#include "rip/Tiles.h"
#include "support/test_env.h"

namespace {

constexpr uint32_t kBar = 0x5A374242;         // 'Z7BB'
constexpr uint32_t kSlider = 0x5A374253;      // 'Z7BS'
constexpr uint32_t kBackground = 0x50334250;  // 'P3BP'

// A pixel handle of w x h 32-bit pixels, in the machine's order.
std::vector<uint8_t> pixel_handle(int16_t w, int16_t h) {
  std::vector<uint8_t> b(8 + size_t(w) * size_t(h) * 4, 0x5A);
  const int16_t rect[4] = {0, 0, h, w};
  std::memcpy(b.data(), rect, sizeof rect);
  return b;
}

std::vector<uint8_t> background(bool one_byte, int16_t w, int16_t h) {
  std::vector<uint8_t> b(14 + size_t(w) * size_t(h) * (one_byte ? 1 : 4), 0x33);
  b[0] = one_byte ? 1 : 0;
  const int32_t values[2] = {111, -2};
  std::memcpy(b.data() + 2, values, sizeof values);
  std::memcpy(b.data() + 10, &w, 2);
  std::memcpy(b.data() + 12, &h, 2);
  return b;
}

class PaletteImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = (bwtest::FreshDir("palette_images") / "Images").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path.c_str()), 0, 0));
    file_ = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    free_palette_images();
    CloseResFile(file_);
  }
  void put(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes) {
    int16_t rid = id;
    ASSERT_TRUE(
        write_resource_bytes(file_, uint32_t(bytes.size()), bytes.data(), type, &rid, "", true));
  }
  int16_t file_ = -1;
};

TEST_F(PaletteImagesTest, EachChainStopsAtItsFirstMissingOrDamagedImage) {
  put(kBar, 1, pixel_handle(9, 9));
  put(kBar, 2, pixel_handle(3, 5));
  std::vector<uint8_t> cut = pixel_handle(4, 4);
  cut.resize(cut.size() - 1);  // its pixels do not fit its rectangle
  put(kBar, 3, cut);
  put(kBar, 4, pixel_handle(11, 11));
  put(kSlider, 5, pixel_handle(2, 2));  // 4 is missing
  load_palette_images();
  const PaletteImages& i = palette_images();
  EXPECT_TRUE(i.bars[0].loaded());
  EXPECT_EQ(i.bars[1].width, 3);
  EXPECT_EQ(i.bars[1].height, 5);
  EXPECT_FALSE(i.bars[2].loaded());
  EXPECT_FALSE(i.bars[3].loaded());
  for (const palette_image& s : i.sliders) EXPECT_FALSE(s.loaded());
}

TEST_F(PaletteImagesTest, TheBackgroundKeepsItsSizeBeforeItsPixels) {
  put(kBackground, 7, background(false, 3, 2));
  put(kBackground, 8, background(true, 5, 4));
  for (bool alternative : {false, true}) {
    load_palette_background(alternative);
    const palette_image& b = palette_images().background;
    const int16_t w = alternative ? 5 : 3, h = alternative ? 4 : 2;
    ASSERT_TRUE(b.loaded()) << alternative;
    ASSERT_EQ(b.data.size(), 8 + size_t(w) * h * (alternative ? 1 : 4));
    int16_t head[4];
    std::memcpy(head, b.data.data(), sizeof head);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 0);
    EXPECT_EQ(head[2], w);
    EXPECT_EQ(head[3], h);
    EXPECT_EQ(b.data[8], 0x33);
    EXPECT_EQ(palette_images().background_values[0], 111);
    EXPECT_EQ(palette_images().background_values[1], -2);
  }
  // A record shorter than its pixels loads nothing.
  std::vector<uint8_t> cut = background(false, 3, 2);
  cut.pop_back();
  put(kBackground, 7, cut);
  load_palette_background(false);
  EXPECT_FALSE(palette_images().background.loaded());
}

TEST_F(PaletteImagesTest, NoImageIsLoadedWhenTheTileStoreHasNoRoom) {
  put(kBar, 1, pixel_handle(64, 64));
  put(kBackground, 7, background(false, 64, 64));
  reset_tile_store_for_tests();
  bw::platform::SetPhysicalMemoryOverride(200ull << 20);
  SetTileMemoryPercent(15);  // 10 tiles
  TileManager* m = GetTileManager();
  // Every tile held: none can be given back for the images.
  std::vector<Tile*> held;
  for (uint32_t n = 0; n < m->max_tiles; ++n) held.push_back(get_free_tile(m, 0, 0));
  load_palette_images();
  load_palette_background(false);
  EXPECT_FALSE(palette_images().bars[0].loaded());
  EXPECT_FALSE(palette_images().background.loaded());
  for (Tile* t : held) UnlockTile(t);
  load_palette_images();
  EXPECT_TRUE(palette_images().bars[0].loaded());
  bw::platform::SetPhysicalMemoryOverride(std::nullopt);
  reset_tile_store_for_tests();
}

}  // namespace
