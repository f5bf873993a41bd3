#include "platform/toolbox/desktop.h"

#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

class Desktop : public ::testing::Test {
 protected:
  void TearDown() override {
    pf::reset_help_for_tests();
    pf::reset_windows_for_tests();
  }
  static uint32_t at(const pf::Surface& s, int32_t h, int32_t v) {
    return s.pixel(h, v) & 0xFFFFFF;
  }
};

TEST_F(Desktop, ComposesMenuBarFramesAndContentBackToFront) {
  pf::SetHeadlessScreen({0, 0, 200, 150}, 0);
  pf::WindowRef back = pf::NewWindow({20, 40, 120, 120}, "back", true, 0, true, true, 0);
  pf::WindowRef front = pf::NewWindow({60, 60, 180, 140}, "front", true, 0, true, false, 0);
  pf::NewWindow({0, 100, 50, 150}, "hidden", false, 0, true, false, 0);
  // The front window's content: a 10 x 4 block wider than its window is
  // clipped to the content.
  pf::Surface pixels(300, 4);
  for (int32_t i = 0; i < 300 * 4; ++i) pixels.pixels()[i] = 0x123456;
  front->surface = &pixels;

  const pf::Surface d = pf::compose_desktop();
  ASSERT_EQ(d.width(), 200);
  ASSERT_EQ(d.height(), 150);
  EXPECT_EQ(at(d, 5, 5), pf::kMenuBarColour);
  EXPECT_EQ(at(d, 5, 21), pf::kFrameBorderColour) << "the menu bar's bottom line";
  EXPECT_EQ(at(d, 5, 30), pf::kDesktopBackgroundColour);
  EXPECT_EQ(at(d, 5, 120), pf::kDesktopBackgroundColour) << "a hidden window is not drawn";
  // The back window: its frame, close box and blank content.
  EXPECT_EQ(at(d, 19, 60), pf::kFrameBorderColour);
  EXPECT_EQ(at(d, 100, 25), pf::kTitleBarColour);
  EXPECT_EQ(at(d, 30, 25), pf::kCloseBoxColour);
  EXPECT_EQ(at(d, 30, 50), 0xFFFFFFu);
  // The front window covers it, with its own title bar and its pixels.
  EXPECT_EQ(at(d, 100, 45), pf::kFrontTitleBarColour);
  EXPECT_EQ(at(d, 70, 45), pf::kFrontTitleBarColour) << "no close box asked for";
  EXPECT_EQ(at(d, 179, 63), 0x123456u);
  EXPECT_EQ(at(d, 100, 64), 0xFFFFFFu) << "below the surface's rows";
  EXPECT_EQ(at(d, 180, 63), pf::kFrameBorderColour) << "clipped at the content's right";

  // Bringing the back window forward changes the overlap and the title bars.
  pf::SelectWindow(back);
  const pf::Surface again = pf::compose_desktop();
  EXPECT_EQ(at(again, 100, 70), 0xFFFFFFu);
  EXPECT_EQ(at(again, 100, 25), pf::kFrontTitleBarColour);
  front->surface = nullptr;
}

// The rubber band of a selection or crop drag: what the desktop's overlay
// holds is inverted over the window's pixels, only inside its clip, each
// pixel once (a corner shared by two edges stays inverted), and clearing it
// gives back the window's pixels.
TEST_F(Desktop, ShowsTheWindowsOutlineOverItsContentUntilCleared) {
  pf::SetHeadlessScreen({0, 0, 200, 150}, 0);
  pf::WindowRef w = pf::NewWindow({20, 40, 180, 140}, "doc", true, 0, true, false, 0);
  pf::Surface pixels(160, 100);
  for (int32_t i = 0; i < 160 * 100; ++i) pixels.pixels()[i] = 0x123456;
  w->surface = &pixels;
  const pf::Surface before = pf::compose_desktop();
  pf::WindowOutlineOverlay& overlay = pf::DesktopOutlineOverlay();
  constexpr uint32_t kInverted = 0x123456u ^ 0xFFFFFFu;

  pf::OverlayOutline frame;
  frame.kind = pf::OverlayOutline::Kind::kFrame;
  frame.frame = {10, 10, 30, 20};
  overlay.Show(w, {0, 0, 25, 100}, frame);
  const pf::Surface shown = pf::compose_desktop();
  EXPECT_EQ(at(shown, 30, 50), kInverted) << "top-left corner";
  EXPECT_EQ(at(shown, 40, 50), kInverted) << "top edge";
  EXPECT_EQ(at(shown, 30, 59), kInverted) << "bottom-left corner";
  EXPECT_EQ(at(shown, 35, 55), 0x123456u) << "inside the frame";
  EXPECT_EQ(at(shown, 46, 50), 0x123456u) << "past the clip";

  pf::OverlayOutline triangle;
  triangle.kind = pf::OverlayOutline::Kind::kPolygon;
  triangle.points = {{10, 10}, {30, 10}, {10, 30}};
  overlay.Show(w, {0, 0, 160, 100}, triangle);
  const pf::Surface replaced = pf::compose_desktop();
  EXPECT_EQ(at(replaced, 30, 50), kInverted) << "the vertex two edges share";
  EXPECT_EQ(at(replaced, 40, 60), kInverted) << "on the closing edge";
  EXPECT_EQ(at(replaced, 30, 59), kInverted) << "on the left edge";
  EXPECT_EQ(at(replaced, 49, 50), kInverted);
  EXPECT_EQ(at(replaced, 40, 59), 0x123456u) << "the frame shown before is gone";

  overlay.Clear(w);
  const pf::Surface cleared = pf::compose_desktop();
  EXPECT_EQ(pf::changed_rectangles(before, cleared).size(), 0u);

  // A window that goes takes its outline with it.
  overlay.Show(w, {0, 0, 160, 100}, frame);
  w->surface = nullptr;
  pf::DisposeWindow(w);
  EXPECT_EQ(overlay.Find(w), nullptr);
}

TEST_F(Desktop, LeavesWhatNoDisplayCoversBlackAndRefusesAFrameOfAnotherSize) {
  pf::DisplayInfo main;
  main.bounds = {0, 0, 100, 80};
  main.main = true;
  pf::DisplayInfo side;
  side.bounds = {100, 0, 160, 40};
  pf::SetHeadlessDisplays({main, side});
  const pf::Surface d = pf::compose_desktop();
  EXPECT_EQ(at(d, 120, 60), pf::kOffDisplayColour);
  EXPECT_EQ(at(d, 120, 10), pf::kDesktopBackgroundColour) << "no menu bar on the side display";
  pf::Surface wrong(10, 10);
  EXPECT_FALSE(pf::compose_desktop_into(&wrong));
  EXPECT_EQ(at(wrong, 0, 0), 0xFFFFFFu);
}

// The showing help tag is drawn over the windows, framed, below its
// control, with its text inside the frame; it goes when the tag ends, and a
// control at the display's bottom gets its tag above it.
TEST_F(Desktop, DrawsTheShowingHelpTagNearItsControl) {
  pf::SetHeadlessScreen({0, 0, 300, 200}, 0);
  pf::WindowRef w = pf::NewWindow({20, 40, 280, 195}, "tags", true, 0, true, false, 0);
  const QDRect near_top = pf::qd_rect(10, 10, 40, 20);       // global (30, 50)-(70, 70)
  const QDRect near_bottom = pf::qd_rect(200, 140, 40, 15);  // global (220, 180)-(260, 195)
  pf::ControlRef upper = nullptr, lower = nullptr;
  pf::CreateUserPaneControl(w, &near_top, 0, &upper);
  pf::CreateUserPaneControl(w, &near_bottom, 0, &lower);
  pf::HMHelpContentRec content;
  content.content[0] = {pf::kHMCFStringContent, L"Brush size"};
  for (pf::ControlRef c : {upper, lower}) {
    pf::SetControlVisibility(c, true, false);
    pf::HMSetControlHelpContent(c, &content);
  }
  pf::HMSetTagDelay(0);
  const pf::Surface without = pf::compose_desktop();
  int32_t text_w = 0, text_h = 0;
  ASSERT_EQ(pf::GetThemeTextDimensions(L"Brush size", pf::kHelpTagTextSize, &text_w, &text_h),
            pf::kNoErr);
  const int32_t box_w = text_w + 2 * pf::kHelpTagPaddingH + 2;
  const int32_t box_h = text_h + 2 * pf::kHelpTagPaddingV + 2;

  pf::help_tag_pointer_moved(40, 60);
  const pf::Surface tagged = pf::compose_desktop();
  const int32_t left = 30, top = 70 + pf::kHelpTagGap;
  EXPECT_EQ(at(tagged, left, top), pf::kFrameBorderColour);
  EXPECT_EQ(at(tagged, left + box_w - 1, top + box_h - 1), pf::kFrameBorderColour);
  EXPECT_EQ(at(tagged, left + box_w, top + box_h), 0xFFFFFFu) << "the window beyond the box";
  EXPECT_EQ(at(tagged, left + 1, top + 1), pf::kHelpTagColour);
  int dark = 0;
  for (int32_t v = top + 1; v < top + box_h - 1; ++v)
    for (int32_t h = left + 1; h < left + box_w - 1; ++h) {
      const uint32_t p = at(tagged, h, v);
      if ((p & 0xFF) < 0x60) ++dark;
      const bool padding = h <= left + pf::kHelpTagPaddingH || v <= top + pf::kHelpTagPaddingV;
      if (padding) {
        EXPECT_EQ(p, pf::kHelpTagColour) << h << "," << v;
      }
    }
  EXPECT_GT(dark, 20) << "the text is drawn";
  // Outside the box nothing changed.
  EXPECT_EQ(at(tagged, left, top - 1), at(without, left, top - 1));
  const pf::Surface again = pf::compose_desktop();
  EXPECT_TRUE(std::equal(again.pixels(), again.pixels() + 300 * 200, tagged.pixels()));

  pf::help_tag_pointer_moved(230, 185);
  const pf::Surface above = pf::compose_desktop();
  EXPECT_EQ(at(above, 40, 80), at(without, 40, 80)) << "the first tag has gone";
  EXPECT_EQ(at(above, 300 - box_w, 180 - pf::kHelpTagGap - 1), pf::kFrameBorderColour)
      << "above its control, kept on the display";
  EXPECT_EQ(at(above, 300 - box_w, 180 - pf::kHelpTagGap - box_h), pf::kFrameBorderColour);
}

TEST_F(Desktop, ChangedRectanglesCoverEveryChangeAndMergeNearRows) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> changed;  // (h, v)
    std::vector<pf::RegionRect> expected;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {{5, 7, 6, 8}}},
      {"near rows merge", {{5, 2}, {30, 5}}, {{5, 2, 31, 6}}},
      {"far rows apart", {{5, 2}, {30, 20}}, {{5, 2, 6, 3}, {30, 20, 31, 21}}},
      {"edges", {{0, 0}, {39, 29}}, {{0, 0, 1, 1}, {39, 29, 40, 30}}},
  };
  for (const Case& c : cases) {
    pf::Surface a(40, 30), b(40, 30);
    for (auto [h, v] : c.changed) b.pixels()[v * 40 + h] = 0;
    EXPECT_EQ(pf::changed_rectangles(a, b), c.expected) << c.name;
  }
  EXPECT_EQ(pf::changed_rectangles(pf::Surface(4, 4), pf::Surface(40, 30)),
            (std::vector<pf::RegionRect>{{0, 0, 40, 30}}));
}

}  // namespace
