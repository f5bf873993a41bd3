// Where new document windows go: the current document's display less the
// palettes docked along its edges and the desk margins; the legacy window
// style also keeps clear of the toolbox and of palettes stacked at the right.
#include "app/views/DocumentPlacement.h"

#include <gtest/gtest.h>

#include <map>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/views/DocWindowFit.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/views_wiring.h"
#include "platform/os/system.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

namespace document_placement_test {
namespace {

namespace bp = bw::platform;
namespace bv = bw::views;

std::map<int16_t, bp::WindowRef>& palettes() {
  static std::map<int16_t, bp::WindowRef> windows;
  return windows;
}

int32_t& left_margin() {
  static int32_t margin = 0;
  return margin;
}

class DocumentPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_views_services();
    bp::SetHeadlessDisplays({{{0, 0, 1280, 1024}, {}, 0, 0, 1.0f, true}});
    GetScreenGeometry().Rebuild();
    work_ = bp::Displays()[0].work_area;
    palettes().clear();
    left_margin() = 0;
    DocWindowShellServices shell;
    shell.palette_window = [](int16_t id) {
      const auto it = palettes().find(id);
      return it != palettes().end() ? it->second : bp::WindowRef(nullptr);
    };
    shell.palette_count = [] { return int16_t(20); };
    shell.apply_desk_margins = [](bp::RegionRect& r) { r.left += left_margin(); };
    bw::seams::install(shell);
  }
  void TearDown() override {
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    bp::reset_windows_for_tests();
    bp::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
  }
  // A shown palette whose structure (title bar included) is `frame`.
  static void Palette(int16_t id, bp::RegionRect frame) {
    bp::WindowRef w = bp::NewWindow(frame, "", true, 0, true, true, 0);
    frame.top += bp::window_title_bar_height(w);
    w->bounds = frame;
    palettes()[id] = w;
  }
  bp::RegionRect work_;
};

TEST_F(DocumentPlacementTest, DockedPalettesAndMarginsTakeTheirRoom) {
  const bp::RegionRect w = work_;
  // Nothing docked: the display's work area for both styles.
  EXPECT_EQ(bv::available_document_area(), w);
  EXPECT_EQ(bv::cascade_from_palettes(), w);

  // The property bar along the top; the toolbox 4 pixels in from the left;
  // two palettes side by side against the right edge (6 reached only once
  // 7 moved the edge); one 3 pixels off it, which stays out of it.
  Palette(3, {w.left, w.top + 1, w.right, w.top + 41});
  Palette(1, {w.left + 4, w.top + 41, w.left + 84, w.top + 400});
  Palette(6, {w.right - 400, w.top + 41, w.right - 200, w.top + 300});
  Palette(7, {w.right - 200, w.top + 41, w.right, w.top + 300});
  Palette(8, {w.right - 500, w.top + 300, w.right - 403, w.top + 500});
  EXPECT_EQ(bv::available_document_area(), (bp::RegionRect{w.left, w.top + 41, w.right, w.bottom}));
  EXPECT_EQ(bv::cascade_from_palettes(),
            (bp::RegionRect{w.left + 84, w.top + 41, w.right - 400, w.bottom}));

  // The bar docked at the bottom instead, and a toolbox 7 pixels in, which
  // is not docked; the docked framework palettes' margin comes off last.
  palettes().clear();
  Palette(3, {w.left, w.bottom - 40, w.right, w.bottom - 1});
  Palette(1, {w.left + 7, w.top, w.left + 84, w.top + 400});
  left_margin() = 50;
  EXPECT_EQ(bv::available_document_area(),
            (bp::RegionRect{w.left + 50, w.top, w.right, w.bottom - 40}));
  EXPECT_EQ(bv::cascade_from_palettes(), bv::available_document_area());
}

TEST_F(DocumentPlacementTest, NewWindowsOpenClearOfTheDockedPalettes) {
  NewDocumentSettings settings;
  settings.width = 300;
  settings.height = 200;
  // The staggered style moves along by the margin the docked palettes take.
  left_margin() = 50;
  canvas* staggered = bv::create_document(settings, 0xFFFFFFFFu, 0, "Staggered");
  ASSERT_NE(staggered, nullptr);
  const bp::RegionRect first = bp::FrontWindow()->bounds;
  EXPECT_EQ(first.left, bv::kFirstWindowLeft + 50);
  EXPECT_EQ(first.top, bv::kFirstWindowTop);

  // The legacy style: beside the toolbox, its title bar inside the area.
  left_margin() = 0;
  Palette(1, {work_.left, work_.top, work_.left + 84, work_.top + 400});
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  canvas* legacy = bv::create_document(settings, 0xFFFFFFFFu, 0, "Legacy");
  bp::SetUserDefaultBool("LegacyDocumentWindow", false);
  ASSERT_NE(legacy, nullptr);
  const bp::RegionRect b = bp::FrontWindow()->bounds;
  EXPECT_EQ(b.left, work_.left + 84 + 1);
  EXPECT_EQ(b.top - bp::window_title_bar_height(bp::FrontWindow()), work_.top + 1);
  EXPECT_EQ(b.right - b.left, 315);
  EXPECT_EQ(b.bottom - b.top, 215);
}

}  // namespace
}  // namespace document_placement_test
