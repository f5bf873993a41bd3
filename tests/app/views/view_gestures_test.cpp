// The zoom drag on a headless window with a real edit area: the click's
// ladder step about the clicked point and its limits, the rectangle decided
// by a drag within the decision time and drawn on the overlay, and the held
// zoom, each driven by timed pointer events on the virtual clock.
#include "app/views/ViewGestures.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/EventDelegate.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace view_gestures_test {
namespace {

constexpr int32_t kOne = 0x10000;
constexpr uint32_t kStartTicks = 6000;
constexpr int32_t kWindowLeft = 100, kWindowTop = 50;

class RecordingOverlay : public bp::OutlineOverlay {
 public:
  void Show(void*, const bp::OverlayRect&, const bp::OverlayOutline& outline) override {
    frames.push_back(outline.frame);
    shown = true;
  }
  void Clear(void*) override { shown = false; }
  std::vector<bp::OverlayRect> frames;
  bool shown = false;
};

class ViewGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(kStartTicks);
    bp::SetMouseCoalescingEnabled(false);
    bp::SetOutlineOverlay(&overlay_);
    reset_data_source_bridge_for_tests();
    picture_ = NewPicture(150, 200, nullptr, 0xFFFFFFFFu, false);
    window_ =
        bp::NewWindow(bp::RegionRect{kWindowLeft, kWindowTop, kWindowLeft + 400, kWindowTop + 300},
                      "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 400, 300}, picture_, window_, false);
    SetCurrentEditArea(area_);
  }
  void TearDown() override {
    delete area_;
    release_picture(picture_);
    set_current_edit_area(nullptr);
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::SetOutlineOverlay(nullptr);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    bp::reset_cursor_for_tests();
    bp::ClearVirtualTickCount();
  }
  // A pointer event `ticks` from now at window point (h, v).
  static void Post(uint32_t kind, int32_t h, int32_t v, uint32_t ticks) {
    bp::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h + kWindowLeft;
    p.v = v + kWindowTop;
    p.timeSeconds = double(bp::TickCount() + ticks) / 60.0;
    bp::PostPointerEvent(p);
  }
  DocEventContext At(int32_t h, int32_t v) {
    DocEventContext c;
    DocEventInitFromWindow(&c, window_, DocEventPosition{v, h}, true, kModifierCommand);
    return c;
  }
  void SetScale(int32_t scale) {
    picture_->view_scale = scale;
    EditAreaUpdateTransform(*area_);
  }

  RecordingOverlay overlay_;
  canvas* picture_ = nullptr;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
  // The Brush Creator's document holds a delegate: its zoom limits differ.
  struct CreatorDelegate : IEventDelegate {
    void HandleEvent(const DocEventContext&) override {}
  } creator_;
};

TEST_F(ViewGesturesTest, AClickZoomsOneStepAboutThePointWithinItsLimits) {
  struct Case {
    int32_t start;
    bool zoom_in;
    bool creator;
    int32_t expected;
  };
  const int32_t third = bv::zoom_step_scale(-4);
  for (const Case& k :
       {Case{kOne, true, false, 3 * kOne / 2}, Case{16 * kOne, true, false, 16 * kOne},
        Case{kOne, false, false, zoom_ladder()[6]}, Case{6 * kOne, true, true, 8 * kOne},
        Case{8 * kOne, true, true, 8 * kOne}, Case{third, false, true, kOne / 4},
        Case{kOne / 4, false, true, kOne / 4}}) {
    area_->SetEventDelegate(k.creator ? &creator_ : nullptr);
    SetScale(k.start);
    const LongPoint before = EditAreaViewToPictureFx(*area_, QDPoint{120, 150});
    bv::track_zoom_drag(At(150, 120), k.zoom_in);
    EXPECT_EQ(picture_->view_scale, k.expected) << k.start << " " << k.zoom_in << " " << k.creator;
    const LongPoint after = EditAreaViewToPictureFx(*area_, QDPoint{120, 150});
    EXPECT_NEAR(after.x, before.x, 2 * kOne) << k.start;
    EXPECT_NEAR(after.y, before.y, 2 * kOne) << k.start;
  }
  EXPECT_TRUE(overlay_.frames.empty());
}

TEST_F(ViewGesturesTest, ADragWithinTheDecisionTimeZoomsToItsRectangle) {
  // 4 pixels at tick 2 decide for the rectangle; it ends 81 x 61 pixels.
  const QDPoint a = EditAreaViewToPicture(*area_, QDPoint{40, 50});
  const QDPoint b = EditAreaViewToPicture(*area_, QDPoint{101, 131});
  Post(bp::kMouseDragged, 54, 40, 2);
  Post(bp::kMouseDragged, 130, 100, 5);
  Post(bp::kMouseUp, 130, 100, 8);
  bv::track_zoom_drag(At(50, 40), true);
  EXPECT_EQ(bp::CurrentCursorId(), bv::kCursorZoomRectangle);
  ASSERT_FALSE(overlay_.frames.empty());
  EXPECT_EQ(overlay_.frames.back(), (bp::OverlayRect{50, 40, 131, 101}));
  EXPECT_FALSE(overlay_.shown);
  EXPECT_GT(picture_->view_scale, 3 * kOne);
  EXPECT_EQ(picture_->picture_centre.x, ((a.h + b.h) / 2) * kOne);
  EXPECT_EQ(picture_->picture_centre.y, ((a.v + b.v) / 2) * kOne);
}

TEST_F(ViewGesturesTest, SmallOrLateDragsAreNoRectangle) {
  // A 10 x 10 rectangle does nothing.
  Post(bp::kMouseDragged, 60, 50, 2);
  Post(bp::kMouseUp, 59, 49, 4);
  bv::track_zoom_drag(At(50, 40), true);
  EXPECT_EQ(picture_->view_scale, kOne);
  EXPECT_FALSE(overlay_.frames.empty());
  // Three pixels is no drag: the release is a click.
  overlay_.frames.clear();
  Post(bp::kMouseUp, 53, 43, 3);
  bv::track_zoom_drag(At(50, 40), true);
  EXPECT_EQ(picture_->view_scale, 3 * kOne / 2);
  EXPECT_TRUE(overlay_.frames.empty());
}

TEST_F(ViewGesturesTest, AThinRectangleAtHighZoomCountsOnePicturePixel) {
  // 20 x 3 view pixels at 800 % is under one picture pixel high.
  SetScale(8 * kOne);
  Post(bp::kMouseDragged, 70, 42, 2);
  Post(bp::kMouseUp, 70, 42, 4);
  bv::track_zoom_drag(At(50, 40), true);
  EXPECT_EQ(picture_->view_scale, 16 * kOne);
}

TEST_F(ViewGesturesTest, HoldingTheButtonZoomsOnAfterTheDecisionTime) {
  // Held still for 40 ticks: 20 to decide, then a step per tick to the
  // limit, which the Brush Creator's document reaches as well.
  area_->SetEventDelegate(&creator_);
  Post(bp::kMouseUp, 150, 120, 40);
  bv::track_zoom_drag(At(150, 120), true);
  EXPECT_EQ(picture_->view_scale, 16 * kOne);
  Post(bp::kMouseUp, 150, 120, 80);
  bv::track_zoom_drag(At(150, 120), false);
  EXPECT_EQ(picture_->view_scale, kOne / 100);
  // Released within the decision time: one click step only.
  SetScale(kOne);
  Post(bp::kMouseUp, 150, 120, 10);
  bv::track_zoom_drag(At(150, 120), true);
  EXPECT_EQ(picture_->view_scale, 3 * kOne / 2);
}

namespace held {
int frames = 0;
void read_input() {}
// The window system reports nothing while the button rests; after 40
// frames it reports the release.
void wait_input(uint32_t) {
  bp::SetVirtualTickCount(bp::TickCount() + 1);
  if (++frames != 40) return;
  bp::PointerEvent up;
  up.kind = bp::kMouseUp;
  bp::PostPointerEvent(up);
  bp::SetMouseButtonDown(false);
}
void present() {}
bool connected() {
  return true;
}
const bp::DisplayDriver kDriver{&read_input, &wait_input, &present, &connected};
}  // namespace held

TEST_F(ViewGesturesTest, AHeldRestingButtonZoomsOnUnderAWindowSystem) {
  held::frames = 0;
  bp::SetDisplayDriver(&held::kDriver);
  bp::SetMouseButtonDown(true);
  bp::set_last_mouse_location(kWindowLeft + 150, kWindowTop + 120);
  bv::track_zoom_drag(At(150, 120), true);
  bp::SetDisplayDriver(nullptr);
  EXPECT_EQ(held::frames, 40);
  // Forty frames of a tick pass the 20 ticks of the decision.
  EXPECT_GT(picture_->view_scale, 3 * kOne / 2);
}

TEST_F(ViewGesturesTest, TheSpaceBarAndCommandRouteTheClickToTheZoomDrag) {
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  Post(bp::kMouseDragged, 80, 70, 2);
  Post(bp::kMouseUp, 130, 100, 4);
  EXPECT_TRUE(bv::space_bar_mouse_down(At(50, 40)));
  EXPECT_FALSE(overlay_.frames.empty());
  EXPECT_GT(picture_->view_scale, 3 * kOne);
}

// What the current tool shows over the view (the brush ghost, drawn
// inverted into the window) is taken down before a zoom or rotate gesture
// draws the view afresh: while the gesture's cursor shows and at the press,
// before the view moves. Left up, the next move's erase would draw it again
// where the view used to be.
TEST_F(ViewGesturesTest, ZoomAndRotateGesturesTakeTheToolsFeedbackDownFirst) {
  struct Hidden {
    EditArea* view = nullptr;
    int32_t rotation = 0;
    int32_t scale = 0;
  };
  static std::vector<Hidden> hidden;
  static canvas* picture = nullptr;
  hidden.clear();
  picture = picture_;
  struct FeedbackTool : Quarn::Brushwerk::Tools::CTool {
    void HideFeedback(EditArea* view, bool) override {
      hidden.push_back({view, picture->rotation, picture->view_scale});
    }
  };
  namespace tools = Quarn::Brushwerk::Tools;
  tools::reset_tool_manager_for_tests(
      std::make_unique<tools::ToolManager>(std::make_unique<FeedbackTool>()));
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  const int32_t scale = picture_->view_scale;
  for (const uint32_t modifiers : {kModifierOption, kModifierCommand}) {
    SCOPED_TRACE(modifiers);
    const int32_t rotation = picture_->rotation;
    hidden.clear();
    DocEventContext c = At(300, 40);
    c.modifiers = modifiers;
    EXPECT_TRUE(bv::space_bar_cursor(c));
    ASSERT_EQ(hidden.size(), 1u) << "the gesture's cursor showed over the feedback";
    EXPECT_EQ(hidden[0].view, area_);
    hidden.clear();
    // A rotating drag about the view's centre; the zoom's press is a click.
    if (modifiers == kModifierOption) Post(bp::kMouseDragged, 200, 260, 2);
    Post(bp::kMouseUp, modifiers == kModifierOption ? 200 : 300,
         modifiers == kModifierOption ? 260 : 40, 4);
    EXPECT_TRUE(bv::space_bar_mouse_down(c));
    ASSERT_FALSE(hidden.empty()) << "the gesture drew over the feedback";
    EXPECT_EQ(hidden[0].view, area_);
    EXPECT_EQ(hidden[0].rotation, rotation) << "taken down after the view rotated";
    EXPECT_EQ(hidden[0].scale, scale) << "taken down after the view zoomed";
  }
  EXPECT_NE(picture_->rotation, 0);
  EXPECT_NE(picture_->view_scale, scale);
  bp::set_key_down(bp::kSpaceBarKeyCode, false);
}

}  // namespace
}  // namespace view_gestures_test
