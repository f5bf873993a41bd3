// A palette from a layout as a person sees and handles it on the desktop:
// its window, background, children's texts and a button peer's drawing in
// the desktop picture, its title bar dragged and its close box pressed
// through the standard window handler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/PalettePeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window_classes.h"

namespace palette_desktop_test {

namespace bp = bw::platform;
namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

void PostMouse(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

// Dark pixels in a rectangle of the picture: text or lines.
int DarkPixels(const bp::Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int n = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = left; x < right; ++x)
      if (((s.pixel(x, y) >> 8) & 0xFF) < 0x80) ++n;
  return n;
}

class PaletteOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    bp::SetHeadlessScreen({0, 0, 800, 600}, 0);
    bp::SetMouseCoalescingEnabled(false);
    path_ = std::filesystem::temp_directory_path() /
            ("bw_palette_desktop_" + std::to_string(::getpid()) + ".xml");
    std::ofstream(path_) << R"(<?xml version="1.0" encoding="UTF-8"?>
<brushwerk-ui>
  <palette caption="Brush Controls" x="300" y="200" width="180" height="120"
           style="caption:true;resize:true;" color="background:FFD0E0F0;">
    <label caption="Opacity" x="10" y="10" width="100" height="16"/>
    <checkbox caption="Grain follows" x="10" y="40" width="160" height="18"/>
    <button image-button-type="iconic" mac-bg-color="00ff0000" x="120" y="70" width="40"
            height="30"/>
  </palette>
</brushwerk-ui>
)";
    ASSERT_TRUE(fw::ObjectFactory().LoadLayoutFile(path_.string(), true, nullptr));
    for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects())
      if (auto* p = dynamic_cast<mac::Palette*>(top)) palette_ = p;
    ASSERT_NE(palette_, nullptr);
    window_ = palette_->GetWindow();
    ASSERT_NE(window_, nullptr);
    bp::ShowWindow(window_);
  }
  void TearDown() override {
    fw::ObjectFactory().ClearTopObjects();
    std::filesystem::remove(path_);
    bp::reset_pointer_events_for_tests();
  }
  // A press at (h, v), the moves, and the release at the last of them.
  void Press(int32_t h, int32_t v, int32_t to_h, int32_t to_v) {
    PostMouse(bp::kMouseDragged, to_h, to_v);
    PostMouse(bp::kMouseUp, to_h, to_v);
    bp::SendMouseEventToWindow(window_, bp::kEventMouseDown, h, v, 1, 0);
    bp::reset_pointer_events_for_tests();
    bp::SetMouseCoalescingEnabled(false);
  }
  std::filesystem::path path_;
  mac::Palette* palette_ = nullptr;
  bp::WindowRef window_ = nullptr;
};

TEST_F(PaletteOnTheDesktop, ShowsItsBackgroundAndItsChildrensTexts) {
  const bp::Surface d = bp::compose_desktop();
  EXPECT_EQ(d.pixel(470, 300) & 0xFFFFFF, 0xD0E0F0u) << "the palette's own background";
  EXPECT_EQ(d.pixel(440, 285) & 0xFFFFFF, 0xFF0000u) << "the button peer's own drawing";
  int32_t probe_w = 0, probe_h = 0;
  if (bp::GetThemeTextDimensions(L"A", 0, &probe_w, &probe_h) != bp::kNoErr)
    GTEST_SKIP() << "no theme font installed";
  EXPECT_GT(DarkPixels(d, 310, 210, 410, 226), 20) << "the label";
  EXPECT_GT(DarkPixels(d, 310, 240, 470, 258), 20) << "the check box and its title";
  EXPECT_GT(DarkPixels(d, 320, 200 - bp::window_title_bar_height(window_), 480, 199), 20)
      << "the caption in the title bar";
}

TEST_F(PaletteOnTheDesktop, TitleBarDragMovesItAndItsLayoutFollows) {
  const int32_t bar_v = 200 - bp::window_title_bar_height(window_) / 2;
  Press(400, bar_v, 430, bar_v + 50);
  QDRect content{};
  bp::GetWindowBounds(window_, bp::kWindowContentRgn, &content);
  EXPECT_EQ(peertest::Edges(content), (std::array<int, 4>{250, 330, 370, 510}));
  EXPECT_EQ(palette_->X().Resolve(), 330) << "the bounds change reached the layout";
  EXPECT_EQ(palette_->Y().Resolve(), 250);
  // The close box hides the palette and keeps its window.
  Press(330 + bp::kCloseBoxInset + 2, 250 - bp::window_title_bar_height(window_) / 2,
        330 + bp::kCloseBoxInset + 2, 250 - bp::window_title_bar_height(window_) / 2);
  EXPECT_FALSE(bp::IsWindowVisible(window_));
  EXPECT_FALSE(palette_->IsVisible());
  EXPECT_EQ(palette_->GetWindow(), window_);
}

}  // namespace palette_desktop_test
