// The palette preview: the picture mapped as a GIF save would map it,
// centred (or its middle) in the dialog's preview area, the transparent
// area a grid, and the failures told instead of a dialog.
#include "app/formats/gif/GifPalettePreview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/gif/GifFiles.h"
#include "app/services/NumberedDialogs.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace gif_palette_preview_test {
namespace {

namespace bp = bw::platform;

canvas* Picture(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  canvas* c = NewPicture(h, w, "", 0xFFFFFFFFu, false);
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h && c != nullptr; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = pixel(x, y);
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

// What the dialog showed: its surface after the preview area was drawn.
std::unique_ptr<bp::Surface> g_surface;
bp::RegionRect g_area;
int g_runs = 0;
bp::ModalDialogResult DrawAndClose(bp::ModalDialog& dialog) {
  ++g_runs;
  bp::DialogItem* area = dialog.Find(2);
  if (area == nullptr || area->draw == nullptr) return bp::ModalDialogResult::kCancelled;
  g_area = area->bounds;
  g_surface = std::make_unique<bp::Surface>(g_area.right + 16, g_area.bottom + 16);
  bp::DialogCanvas canvas{g_surface.get(), g_area};
  area->draw(dialog.item_hit_data, dialog, 2, canvas);
  return bp::ModalDialogResult::kCancelled;  // a click on the area ends it
}

uint32_t Shown(int32_t x, int32_t y) {
  return g_surface->pixel(x, y) & 0xFFFFFF;
}

class GifPalettePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_gif_files_for_tests();
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    bp::SetModalDialogRunner(&DrawAndClose);
    g_runs = 0;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    if (resources_ > 0) CloseResFile(resources_);
    engine_host_store().colour_set = nullptr;
    engine_host_store().colour_set_index = 0;
    g_surface.reset();
    reset_gif_files_for_tests();
  }
  void UseColourSet(const std::vector<uint32_t>& colours) {
    set_block_.assign(28 * colours.size(), 0);
    for (size_t i = 0; i < colours.size(); ++i)
      std::memcpy(set_block_.data() + 28 * i + 4, &colours[i], 4);
    set_address_ = set_block_.data();
    engine_host_store().colour_set = &set_address_;
    engine_host_store().colour_set_index = int16_t(colours.size());
  }
  ResFileRefNum resources_ = 0;
  std::vector<uint8_t> set_block_;
  uint8_t* set_address_ = nullptr;
};

TEST_F(GifPalettePreview, ThePaletteSizeFollowsTheBitsOrTheColourSet) {
  struct Case {
    int16_t bits;
    bool use_set;
    size_t set_colours;
    int32_t size;
  };
  for (const Case& c : {Case{6, false, 0, 64}, Case{1, false, 5, 2}, Case{0, false, 0, 2},
                        Case{9, false, 0, 256}, Case{9, true, 1, 256}, Case{9, true, 2, 2},
                        Case{9, true, 3, 4}, Case{4, true, 17, 32}, Case{9, true, 300, 256}}) {
    GifPreviewSettings s;
    s.bits = c.bits;
    s.use_colour_set = c.use_set;
    EXPECT_EQ(gif_preview_palette_size(s, c.set_colours), c.size)
        << c.bits << " " << c.use_set << " " << c.set_colours;
  }
}

TEST_F(GifPalettePreview, ASmallPictureIsCentredInTheFramedArea) {
  UseColourSet({0xFF0000, 0x00FF00, 0x0000FF});
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  canvas* c = Picture(3, 2, [&](int32_t x, int32_t y) { return colours[(x + y) % 3]; });
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(show_gif_palette_preview(c, 9, true, 5, false, false, true, 0x40000000).ok());
  ASSERT_EQ(g_runs, 1);
  const int32_t inner_w = g_area.right - g_area.left - 2, inner_h = g_area.bottom - g_area.top - 2;
  const int32_t left = g_area.left + 1 + (inner_w - 3) / 2;
  const int32_t top = g_area.top + 1 + (inner_h - 2) / 2;
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(Shown(left + x, top + y), colours[(x + y) % 3]) << x << "," << y;
  EXPECT_EQ(Shown(left - 1, top), 0xFFFFFFu);     // the area around the picture
  EXPECT_EQ(Shown(g_area.left, g_area.top), 0u);  // the frame
  release_picture(c);
}

TEST_F(GifPalettePreview, ALargerPictureShowsItsMiddle) {
  bp::ModalDialog dialog;
  ASSERT_TRUE(load_numbered_dialog(kGifPalettePreviewDialog, &dialog));
  const bp::RegionRect area = dialog.Find(2)->bounds;
  const int32_t inner_w = area.right - area.left - 2;
  const int32_t first = 10 / 2;  // a picture 10 columns wider than the area
  UseColourSet({0x000000, 0xFFFF00});
  canvas* c = Picture(inner_w + 10, 1, [&](int32_t x, int32_t) {
    return x == first || x == first + inner_w - 1 ? 0xFFFF00u : 0x000000u;
  });
  ASSERT_TRUE(show_gif_palette_preview(c, 9, true, 5, false, false, true, 0x40000000).ok());
  const int32_t top = g_area.top + 1 + (g_area.bottom - g_area.top - 2 - 1) / 2;
  EXPECT_EQ(Shown(g_area.left + 1, top), 0xFFFF00u);
  EXPECT_EQ(Shown(g_area.left + 2, top), 0u);
  EXPECT_EQ(Shown(g_area.right - 2, top), 0xFFFF00u);
  release_picture(c);
}

TEST_F(GifPalettePreview, TheTransparentAreaIsAGridOfTheTransparentColour) {
  UseColourSet({0x102030, 0x405060, 0x708090});
  // Selected (top byte 255) from column 4 on.
  canvas* c = Picture(12, 10, [](int32_t x, int32_t) { return x >= 4 ? 0xFF102030u : 0x102030u; });
  GifPreviewSettings s;
  s.bits = 9;
  s.use_colour_set = true;
  s.transparency = true;
  std::vector<uint32_t> out;
  // A window of rows 6-9 and columns 2-11: the grid by the picture's own
  // rows and columns.
  ASSERT_TRUE(map_gif_preview_rows(c, s, 6, 4, 2, 10, &out).ok());
  ASSERT_EQ(out.size(), 40u);
  for (int32_t y = 6; y < 10; ++y)
    for (int32_t x = 2; x < 12; ++x) {
      const uint32_t want = x < 4 ? 0x102030u : y % 8 == 0 || x % 8 == 0 ? 0x606060u : 0xC0C0C0u;
      EXPECT_EQ(out[size_t((y - 6) * 10 + (x - 2))], want) << x << "," << y;
    }
  release_picture(c);
}

TEST_F(GifPalettePreview, FailuresAreToldAndShowNothing) {
  canvas* c = Picture(4, 4, [](int32_t, int32_t) { return 0x336699u; });
  // No runner: the dialog cannot be shown.
  bp::SetModalDialogRunner(nullptr);
  EXPECT_EQ(show_gif_palette_preview(c, 6, false, 5, true, false, true, 0x40000000).message,
            kAlertDialogNotLoaded);
  bp::SetModalDialogRunner(&DrawAndClose);
  // The dithered map of an ordinary save works with the layout there.
  EXPECT_TRUE(show_gif_palette_preview(c, 6, false, 5, true, false, true, 0x40000000).ok());
  EXPECT_EQ(g_runs, 1);
  // Without the layout nothing is shown.
  CloseResFile(resources_);
  resources_ = 0;
  EXPECT_EQ(show_gif_palette_preview(c, 6, false, 5, false, false, true, 0x40000000).message,
            kAlertDialogNotLoaded);
  EXPECT_EQ(show_gif_palette_preview(nullptr, 6, false, 5, false, false, true, 0).message, 43);
  EXPECT_EQ(g_runs, 1);
  release_picture(c);
}

}  // namespace
}  // namespace gif_palette_preview_test
