// What the host of a palette panel does: the phases a panel draws in, the
// off-screen buffer of exactly the visible part composited by
// transparency, the resize strip of the list panels, help-text fall back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/palettes/PanelHost.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace panel_host_test {

// Paints its buffer: left half opaque red, right half transparency 128
// blue, and the last column fully transparent.
class OffscreenPanel : public CPalettedBuddy {
 public:
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override {
    ++clicks;
    return 1;
  }
  void Draw(void*, const QDRect&) override { ++draws; }
  bool GetHelpText(LongPoint, std::string* text) override {
    if (text != nullptr) *text = help;
    return has_help;
  }
  bool DrawsInPhase(int16_t phase) override { return phase == 2 || phase == 3; }
  bool DrawsOffscreen() override { return true; }
  void DrawOffscreen(bp::Handle buffer, const QDRect& part, const QDRect&) override {
    got_part = part;
    int16_t header[4];
    std::memcpy(header, *buffer, 8);
    height = header[2];
    width = header[3];
    uint32_t* px = reinterpret_cast<uint32_t*>(*buffer + 8);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t p = x < width / 2 ? 0x00FF0000u : 0x800000FFu;
        if (x == width - 1) p = 0xFF00FF00u;
        px[y * width + x] = p;
      }
  }
  int clicks = 0, draws = 0;
  QDRect got_part{0, 0, 0, 0};
  int16_t height = 0, width = 0;
  bool has_help = true;
  std::string help;
};

class PlainPanel : public CPalettedBuddy {
 public:
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override { return 1; }
  void Draw(void*, const QDRect&) override { ++draws; }
  int draws = 0;
};

TEST(PanelHost, OffscreenPanelGetsExactlyTheVisiblePartComposited) {
  OffscreenPanel panel;
  bp::Surface buffer(100, 100);
  PaletteDrawTarget target{&buffer, 0, 0};
  const QDRect bounds{10, 10, 30, 50};
  const QDRect area{0, 30, 20, 100};  // half the bounds across, half down
  ASSERT_TRUE(palettes::panel_host_draw(&panel, nullptr, bounds, bounds, target, area, 2));
  EXPECT_EQ(panel.height, 10);
  EXPECT_EQ(panel.width, 20);
  EXPECT_EQ(panel.got_part.top, 0);
  EXPECT_EQ(panel.got_part.left, 20);
  EXPECT_EQ(panel.got_part.bottom, 10);
  EXPECT_EQ(panel.got_part.right, 40);
  EXPECT_EQ(buffer.pixel(30, 10) & 0xFFFFFFu, 0xFF0000u);  // opaque
  EXPECT_EQ(buffer.pixel(45, 10) & 0xFFFFFFu, 0x8080FFu);  // 128 over white
  EXPECT_EQ(buffer.pixel(49, 10) & 0xFFFFFFu, 0xFFFFFFu);  // 255 leaves it
  EXPECT_EQ(buffer.pixel(30, 20) & 0xFFFFFFu, 0xFFFFFFu);  // outside the area
  EXPECT_EQ(panel.draws, 0);
  // Bounds outside the area while the frame meets it: nothing drawn, still
  // taken part.
  OffscreenPanel other;
  EXPECT_TRUE(palettes::panel_host_draw(&other, nullptr, QDRect{0, 0, 100, 100}, bounds, target,
                                        QDRect{60, 60, 70, 70}, 2));
  EXPECT_EQ(other.width, 0);
}

TEST(PanelHost, DefaultPanelDrawsInThePhaseOfTheWindowOnly) {
  PlainPanel panel;
  bp::Surface buffer(10, 10);
  PaletteDrawTarget target{&buffer, 0, 0};
  const QDRect r{0, 0, 10, 10};
  for (int16_t phase : {int16_t(1), int16_t(2)})
    EXPECT_FALSE(palettes::panel_host_draw(&panel, nullptr, r, r, target, r, phase));
  EXPECT_TRUE(palettes::panel_host_draw(&panel, nullptr, r, r, target, r, 3));
  EXPECT_EQ(panel.draws, 1);
  bp::EventRecord key;
  key.message = 'x';
  EXPECT_FALSE(palettes::panel_host_key_down(&panel, key));
  EXPECT_EQ(palettes::composite_panel_pixel(0x80000000u, 0xFFFFFFu), 0x808080u);
}

TEST(PanelHost, ResizeStripBelongsToTheListsThatResize) {
  OffscreenPanel panel;
  const QDRect bounds{0, 0, 100, 100};
  bp::EventRecord event;
  int resizes = 0, edits_ended = 0;
  palettes::PanelHostPress press;
  press.start_resize = [&resizes] { ++resizes; };
  press.end_text_editing = [&edits_ended] { ++edits_ended; };
  press.data_source = "Floater List";
  EXPECT_EQ(palettes::panel_host_click(&panel, nullptr, bounds, event, LongPoint{5, 97}, press), 0);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(panel.clicks, 0);
  EXPECT_EQ(palettes::panel_host_click(&panel, nullptr, bounds, event, LongPoint{5, 96}, press), 1);
  press.data_source = "Image List";
  EXPECT_EQ(palettes::panel_host_click(&panel, nullptr, bounds, event, LongPoint{5, 98}, press), 1);
  EXPECT_EQ(panel.clicks, 2);
  EXPECT_EQ(edits_ended, 3);
  press.enabled = false;
  EXPECT_EQ(palettes::panel_host_click(&panel, nullptr, bounds, event, LongPoint{5, 5}, press), 0);
  EXPECT_EQ(panel.clicks, 2);
}

TEST(PanelHost, HelpFallsBackToTheHostNameOnlyWhenThePanelHasHelp) {
  OffscreenPanel panel;
  EXPECT_EQ(palettes::panel_host_help_text(&panel, "Layers", LongPoint{0, 0}), "Layers");
  panel.help = "Canvas";
  EXPECT_EQ(palettes::panel_host_help_text(&panel, "Layers", LongPoint{0, 0}), "Canvas");
  panel.has_help = false;
  panel.help.clear();
  EXPECT_EQ(palettes::panel_host_help_text(&panel, "Layers", LongPoint{0, 0}), "");
}

}  // namespace panel_host_test
