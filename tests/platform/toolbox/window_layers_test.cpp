// The stacking layers: floating windows above documents whatever the order
// of selection, the lower floating title bar, and the desktop picture and
// FindWindow agreeing on what lies in front.
#include <gtest/gtest.h>

#include <vector>

#include "platform/toolbox/desktop.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace window_layers_test {
namespace {

namespace bp = bw::platform;

class WindowLayers : public ::testing::Test {
 protected:
  void SetUp() override { bp::reset_windows_for_tests(); }
  void TearDown() override { bp::reset_windows_for_tests(); }

  static bp::WindowRef Make(int16_t window_class, uint32_t attributes, const QDRect& content) {
    bp::WindowRef w = nullptr;
    EXPECT_EQ(bp::CreateNewWindow(window_class, attributes, &content, &w), bp::kNoErr);
    bp::ShowWindow(w);
    return w;
  }
  // A document as the views make it: a titled window of no class.
  static bp::WindowRef Document(const bp::RegionRect& content) {
    return bp::NewWindow(content, "doc", true, 0, true, true, 0);
  }
  static bp::WindowRef Hit(int32_t h, int32_t v) {
    bp::WindowRef w = nullptr;
    bp::FindWindow(h, v, &w);
    return w;
  }
  // The desktop picture's pixel at a global point.
  static uint32_t Pixel(const bp::Surface& frame, int32_t h, int32_t v) {
    return frame.pixels()[size_t(v) * size_t(frame.width()) + size_t(h)] & 0xFFFFFF;
  }
};

TEST_F(WindowLayers, PalettesStayAboveDocumentsSelectedAfterThem) {
  bp::WindowRef palette =
      Make(bp::kFloatingWindowClass, bp::kWindowNoTitleBarAttribute, QDRect{100, 100, 200, 200});
  bp::WindowRef document = Document({50, 50, 400, 400});
  bp::SelectWindow(document);
  EXPECT_EQ(bp::FrontWindow(), document) << "the order of selection is kept for the document road";
  EXPECT_EQ(Hit(150, 150), palette);
  EXPECT_EQ(Hit(300, 300), document);
  EXPECT_EQ(bp::window_layer(palette), bp::kFloatingLayer);
  EXPECT_TRUE(bp::window_floats(palette)) << "its class decides without a group of its own";

  bp::Surface frame = bp::compose_desktop();
  // The palette has no surface: its content shows white over the document's.
  std::vector<uint32_t> doc_pixels(10 * 10, 0x123456);
  bp::Surface doc_surface(350, 350);
  doc_surface.Blit(doc_pixels.data(), 40, 100, 100, 10, 10);
  document->surface = &doc_surface;
  frame = bp::compose_desktop();
  EXPECT_EQ(Pixel(frame, 155, 155), 0xFFFFFFu) << "the palette covers the document";
  EXPECT_EQ(Pixel(frame, 255, 255), 0xFFFFFFu);
  bp::HideWindow(palette);
  frame = bp::compose_desktop();
  EXPECT_EQ(Pixel(frame, 155, 155), 0x123456u);
  document->surface = nullptr;
}

// A click on a palette brings it forward within its layer, but the front
// document keeps the lit title bar; a second document selected takes it,
// and a dialog over them takes it from both.
TEST_F(WindowLayers, APaletteSelectedLeavesTheDocumentItsActiveLook) {
  bp::WindowRef back = Document({300, 300, 400, 400});
  bp::WindowRef front = Document({450, 300, 550, 400});
  bp::WindowRef palette =
      Make(bp::kFloatingWindowClass, bp::kWindowCloseBoxAttribute, QDRect{100, 100, 200, 200});
  bp::SelectWindow(palette);
  ASSERT_EQ(bp::FrontWindow(), palette);
  auto bar = [](bp::WindowRef w) {
    const bp::Surface frame = bp::compose_desktop();
    // Right of the centred title's ink.
    return Pixel(frame, w->bounds.right - 3, w->bounds.top - bp::window_title_bar_height(w) / 2);
  };
  EXPECT_EQ(bar(front), bp::kFrontTitleBarColour);
  EXPECT_EQ(bar(back), bp::kTitleBarColour);
  EXPECT_EQ(bar(palette), bp::kFrontTitleBarColour);

  bp::SelectWindow(back);
  EXPECT_EQ(bar(back), bp::kFrontTitleBarColour);
  EXPECT_EQ(bar(front), bp::kTitleBarColour);
  EXPECT_EQ(bar(palette), bp::kTitleBarColour);

  bp::WindowRef dialog = Make(bp::kMovableModalWindowClass, 0, QDRect{600, 300, 700, 400});
  bp::SelectWindow(palette);
  EXPECT_EQ(bar(dialog), bp::kFrontTitleBarColour);
  EXPECT_EQ(bar(back), bp::kTitleBarColour);
}

TEST_F(WindowLayers, EachClassHasItsLayerAndGroupsDecideFirst) {
  const QDRect r{100, 100, 200, 200};
  bp::WindowRef utility = Make(bp::kUtilityWindowClass, bp::kWindowNoTitleBarAttribute, r);
  bp::WindowRef alert = Make(bp::kAlertWindowClass, bp::kWindowNoTitleBarAttribute, r);
  bp::WindowRef floating = Make(bp::kFloatingWindowClass, bp::kWindowNoTitleBarAttribute, r);
  bp::WindowRef overlay = Make(bp::kOverlayWindowClass, 0, r);
  bp::WindowRef document = Document({100, 100, 200, 200});
  // Back to front: the overlay and the document share the lowest layer.
  EXPECT_EQ(bp::stacked_windows(),
            (std::vector<bp::WindowRef>{overlay, document, floating, alert, utility}));
  EXPECT_EQ(Hit(150, 150), utility);

  // A floating window moved into a group under the document layer sinks;
  // an overlay in the floating class's group rises.
  bp::WindowGroupRef low = nullptr;
  ASSERT_EQ(bp::CreateWindowGroup(0, &low), bp::kNoErr);
  bp::SetWindowGroupParent(low, bp::GetWindowGroupOfClass(bp::kDocumentWindowClass));
  bp::SetWindowGroup(floating, low);
  bp::SetWindowGroup(overlay, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
  EXPECT_EQ(bp::window_layer(floating), bp::kDocumentLayer);
  EXPECT_EQ(bp::window_layer(overlay), bp::kFloatingLayer);
  // Within a layer the order of selection holds.
  bp::SelectWindow(floating);
  EXPECT_EQ(bp::stacked_windows(),
            (std::vector<bp::WindowRef>{document, floating, overlay, alert, utility}));
  bp::ReleaseWindowGroup(low);
}

TEST_F(WindowLayers, FloatingWindowsHaveTheLowerTitleBar) {
  int32_t floating_title = 0;
  ASSERT_EQ(bp::GetThemeMetric(bp::kThemeMetricFloatingTitleBarHeight, &floating_title),
            bp::kNoErr);
  ASSERT_LT(floating_title, bp::kTitleBarHeight);
  bp::WindowRef palette =
      Make(bp::kFloatingWindowClass, bp::kWindowCloseBoxAttribute, QDRect{100, 100, 200, 200});
  bp::WindowRef document = Document({300, 300, 400, 400});
  EXPECT_EQ(bp::window_title_bar_height(palette), floating_title);
  EXPECT_EQ(bp::window_title_bar_height(document), bp::kTitleBarHeight);
  QDRect structure{};
  bp::GetWindowBounds(palette, bp::kWindowStructureRgn, &structure);
  EXPECT_EQ(structure.top, 100 - floating_title);

  // FindWindow's title band is the window's own.
  bp::WindowRef hit = nullptr;
  EXPECT_EQ(bp::FindWindow(150, 100 - floating_title, &hit), bp::kInDrag);
  EXPECT_EQ(bp::FindWindow(150, 100 - floating_title - 1, &hit), bp::kInNoWindow);
  EXPECT_EQ(bp::FindWindow(102, 95, &hit), bp::kInGoAway);
  // The whole drawn box closes, on the lower bar as on a document's.
  const int32_t box_right = 100 + bp::kCloseBoxInset + bp::kCloseBoxSize - 1;
  EXPECT_EQ(bp::FindWindow(box_right, 95, &hit), bp::kInGoAway);
  EXPECT_EQ(bp::FindWindow(box_right + bp::kCloseBoxInset + 1, 95, &hit), bp::kInDrag);
  EXPECT_EQ(bp::FindWindow(300 + bp::kTitleBarHeight - 1, 290, &hit), bp::kInGoAway);
  EXPECT_EQ(bp::FindWindow(300 + bp::kTitleBarHeight, 290, &hit), bp::kInDrag);
  EXPECT_EQ(bp::FindWindow(350, 300 - bp::kTitleBarHeight, &hit), bp::kInDrag);

  // The picture draws the same band: the title bar's colour just below its
  // top border, the desktop's just above it.
  const bp::Surface frame = bp::compose_desktop();
  EXPECT_EQ(Pixel(frame, 150, 100 - floating_title), bp::kTitleBarColour);
  EXPECT_EQ(Pixel(frame, 150, 100 - floating_title - 2), bp::kDesktopBackgroundColour);
}

}  // namespace
}  // namespace window_layers_test
