// The navigator pop-up: the thumbnail's size for the pixel budget and its
// nearest-pixel reduction of the composited picture, the view frame, the
// pop-up kept on the screens, and the pop-up's own loop driven by queued
// events (a click and a drag that move the view, a click elsewhere or the
// application going to the background closing it).
#include "app/views/Navigator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/services/PixelMaps.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace navigator_test {
namespace {

constexpr int32_t kOne = 0x10000;

TEST(NavigatorSizeTest, ThePixelBudgetGivesTheThumbnailSize) {
  struct Case {
    int32_t width, height;
    double budget;
    int32_t out_width, out_height;
  };
  for (const Case& k : {Case{200, 150, 300000, 632, 474}, Case{10000, 10000, 300000, 548, 548},
                        Case{16382, 16382, 300000, 548, 548}, Case{300, 200, 0.5, 300, 200}}) {
    bv::PixelBudgetFit fit;
    ASSERT_TRUE(bv::fit_size_to_pixel_budget(k.width, k.height, k.budget, &fit));
    EXPECT_EQ(fit.width, k.out_width) << k.width;
    EXPECT_EQ(fit.height, k.out_height) << k.width;
    EXPECT_NEAR(fit.step * fit.width, k.width, fit.step) << k.width;
  }
  // A very long picture stays within what a pixel map row holds.
  bv::PixelBudgetFit fit;
  ASSERT_TRUE(bv::fit_size_to_pixel_budget(16382, 20, 300000, &fit));
  EXPECT_EQ(fit.width, bv::kMaxThumbnailSide);
  EXPECT_FALSE(bv::fit_size_to_pixel_budget(0, 10, 300000, &fit));
  EXPECT_EQ(bv::make_downsampled_pixmap(nullptr, 300000, nullptr, nullptr, nullptr), nullptr);
}

class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(5000);
    bp::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    delete area_;
    if (picture_ != nullptr) release_picture(picture_);
    set_current_edit_area(nullptr);
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    bp::reset_displays_for_tests();
    bp::reset_cursor_for_tests();
    bp::ClearVirtualTickCount();
  }
  // A picture whose pixel (x, y) is 0xFF000000 | y << 8 | x, in a 400 x 300
  // window at (left, top).
  void Open(int32_t width, int32_t height, int32_t left = 100, int32_t top = 100) {
    picture_ = NewPicture(height, width, nullptr, 0xFFFFFFFFu, false);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x)
        row[size_t(x)] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
      ASSERT_TRUE(WritePictureRow(colour_plane_of(picture_), y, 0, width, row.data()));
    }
    window_ =
        bp::NewWindow(bp::RegionRect{left, top, left + 400, top + 300}, "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 400, 300}, picture_, window_, false);
    SetCurrentEditArea(area_);
  }
  static void Post(uint32_t kind, int32_t h, int32_t v) {
    bp::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h;
    p.v = v;
    bp::PostPointerEvent(p);
  }

  canvas* picture_ = nullptr;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
};

TEST_F(NavigatorTest, TheThumbnailTakesTheNearestSourcePixel) {
  Open(8, 6);
  int16_t h = 0, w = 0;
  double step = 0;
  // A budget of 12 pixels: r = 1/2, so every second row and column.
  PixMap* map = bv::make_downsampled_pixmap(picture_, 12, &h, &w, &step);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_DOUBLE_EQ(step, 2.0);
  const auto* pixels = static_cast<const uint32_t*>(map->base_address);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 4; ++j)
      EXPECT_EQ(pixels[i * 4 + j] & 0xFFFF, uint32_t(2 * i) << 8 | uint32_t(2 * j))
          << i << "," << j;
  dispose_argb_pixmap(map);
  // Enlarged: a source pixel repeats, the last one stays in the picture.
  map = bv::make_downsampled_pixmap(picture_, 8 * 6 * 9, &h, &w, &step);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(w, 24);
  pixels = static_cast<const uint32_t*>(map->base_address);
  EXPECT_EQ(pixels[23] & 0xFF, 7u);
  EXPECT_EQ(pixels[size_t(h - 1) * 24] >> 8 & 0xFF, 5u);
  dispose_argb_pixmap(map);
}

TEST_F(NavigatorTest, TheFrameIsTheWindowAtTheViewCentre) {
  Open(200, 150);
  picture_->view_scale = 2 * kOne;
  picture_->picture_centre = LongPoint{100 * kOne, 60 * kOne};
  // 400 x 300 at 200 % is 200 x 150 picture pixels, 100 x 75 at step 2.
  const QDRect frame = bv::navigator_frame(*picture_, 400, 300, 2.0);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.right, 100);
  EXPECT_EQ(frame.top, 30 - 37);
  EXPECT_EQ(frame.bottom - frame.top, 75);
}

TEST_F(NavigatorTest, ThePopupIsMovedOntoTheScreen) {
  struct Case {
    bp::RegionRect popup, placed;
  };
  // The default display is 1024 x 768 with a 22-pixel menu bar.
  for (const Case& k : {Case{{10, 700, 110, 800}, {10, 668, 110, 768}},
                        Case{{1000, 100, 1100, 200}, {924, 100, 1024, 200}},
                        Case{{-20, 5, 80, 105}, {0, 22, 100, 122}},
                        Case{{10, 100, 110, 200}, {10, 100, 110, 200}}}) {
    EXPECT_EQ(bv::place_popup_on_screens(k.popup), k.placed) << k.popup.left << "," << k.popup.top;
  }
}

TEST_F(NavigatorTest, AClickAndADragMoveTheViewAndAClickElsewhereCloses) {
  Open(200, 150, 100, 100);
  // Budget 300,000 on 200 x 150: 632 x 474, larger than the window: the
  // pop-up sits at the window's bottom left, moved up onto the screen.
  const double step = 200.0 / 632.0;
  // At 400 % the frame is 100 x 75 picture pixels about the centre, so the
  // press at its left jumps the view there before the drag.
  picture_->view_scale = 4 * kOne;
  EditAreaUpdateTransform(*area_);
  Post(bp::kMouseDown, 110, 400);
  Post(bp::kMouseDragged, 2000, 420);  // far past the right edge
  Post(bp::kMouseUp, 2000, 420);
  Post(bp::kMouseDown, 1020, 20);  // the menu bar: outside the pop-up
  Post(bp::kMouseDown, 500, 500);  // left for the event loop
  bv::show_navigator();
  EXPECT_FALSE(bv::navigator_open());
  EXPECT_EQ(bv::navigator_window(), nullptr);
  EXPECT_EQ(bp::PendingPointerEventCount(), 1u);
  // The jump to column 10, then the drag that stopped at the last one, 631.
  EXPECT_NEAR(picture_->picture_centre.x, 631 * step * kOne, kOne);
  EXPECT_FALSE(bv::end_navigator());
}

TEST_F(NavigatorTest, GoingToTheBackgroundClosesThePopup) {
  Open(200, 150, 100, 100);
  bp::EventRecord suspend;
  suspend.what = bp::kOSEvent;
  suspend.message = bp::os_event_message(bp::kSuspendResumeMessage, 0);
  bp::PostEvent(suspend);
  Post(bp::kMouseDown, 500, 500);
  bv::show_navigator();
  EXPECT_EQ(bv::navigator_window(), nullptr);
  // The event loop still sees the suspend, and the later click.
  EXPECT_EQ(bp::PendingEventCount(), 1u);
  EXPECT_EQ(bp::PendingPointerEventCount(), 1u);
}

TEST_F(NavigatorTest, TheApplicationsDeactivationClosesThePopup) {
  Open(200, 150, 100, 100);
  // The application event arrives while the pop-up takes a press in it.
  const int id = bp::InstallPointerEventHandler(
      [](const bp::PointerEvent& p, void*) -> int32_t {
        if (p.kind != bp::kMouseDown || !bv::navigator_open()) return 0;
        bp::EventRef event = nullptr;
        bp::CreateEvent(bp::kEventClassApplication, bp::kEventAppDeactivated, &event);
        bp::SendEventToEventTarget(event, bp::GetApplicationEventTarget());
        bp::ReleaseEvent(event);
        return 0;
      },
      nullptr);
  Post(bp::kMouseDown, 300, 300);
  Post(bp::kMouseUp, 300, 300);
  Post(bp::kMouseDown, 500, 500);
  bv::show_navigator();
  bp::RemovePointerEventHandler(id);
  EXPECT_EQ(bv::navigator_window(), nullptr);
  EXPECT_EQ(bp::PendingPointerEventCount(), 1u);
  EXPECT_EQ(bp::event_handler_count(bp::GetApplicationEventTarget()), 0u);
}

TEST(NavigatorDrawTest, TheThumbnailIsFramedInRedJustOutsideTheFrame) {
  bp::Surface surface(20, 20);
  bp::Window window;
  window.surface = &surface;
  PixMap* map = new_argb_pixmap();
  auto* pixels = new uint32_t[20 * 20];
  for (int i = 0; i < 400; ++i) pixels[i] = 0x00808080;
  attach_pixmap_buffer(map, 20, 20, pixels);
  bv::draw_navigator(&window, *map, QDRect{5, 5, 10, 10});
  struct Case {
    int32_t x, y;
    uint32_t colour;
  };
  for (const Case& k :
       {Case{4, 4, bv::kNavigatorFrameColour}, Case{3, 3, bv::kNavigatorFrameColour},
        Case{10, 7, bv::kNavigatorFrameColour}, Case{11, 9, bv::kNavigatorFrameColour},
        Case{5, 5, 0x808080}, Case{9, 9, 0x808080}, Case{12, 7, 0x808080}, Case{2, 2, 0x808080}}) {
    EXPECT_EQ(surface.pixel(k.x, k.y) & 0xFFFFFF, k.colour) << k.x << "," << k.y;
  }
  dispose_argb_pixmap(map);
}

}  // namespace
}  // namespace navigator_test
