#include "app/views/dialogs/PreviewCtrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/services/CursorManager.h"
#include "app/services/LegacyPort.h"
#include "app/services/services_wiring.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace {

struct Drawn {
  QDRect source;
  QDRect destination;
};

struct RecordingPreview : CPreviewCtrl {
  using CPreviewCtrl::CPreviewCtrl;
  void DrawPicture(LegacyPort&, const QDRect& source, const QDRect& destination) override {
    drawn.push_back({source, destination});
  }
  std::vector<Drawn> drawn;
};

void post_mouse(uint32_t kind, int32_t h, int32_t v) {
  bw::platform::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bw::platform::PostPointerEvent(e);
}

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class PreviewCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
    bw::platform::reset_events_for_tests();
    bw::platform::SetMouseCoalescingEnabled(false);
    dialog_.port = &port_;
  }
  void TearDown() override {
    bw::platform::SetMouseCoalescingEnabled(true);
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
  }
  // Item 1 is the view, `size` at dialog (10, 20).
  void View(int16_t width, int16_t height) {
    LegacyDialogItem item;
    item.kind = LegacyItemKind::kUserItem;
    item.rect = QDRect{10, 20, int16_t(10 + height), int16_t(20 + width)};
    dialog_.items = {item};
    ASSERT_EQ(preview_.AttachToDialogItem(&dialog_, 1), height);
  }
  LegacyPort port_{400, 400};
  LegacyDialog dialog_;
  RecordingPreview preview_{&dialog_};
};

TEST_F(PreviewCtrlTest, StartsUnattachedAndRefusesAMissingItem) {
  EXPECT_EQ(preview_.item(), -1);
  EXPECT_FALSE(preview_.IsPanningEnabled());
  EXPECT_EQ(preview_.scroll_h(), -1);
  EXPECT_EQ(preview_.shown_picture(), nullptr);
  EXPECT_EQ(preview_.AttachToDialogItem(&dialog_, 3), -1);
  EXPECT_EQ(preview_.item(), -1);
}

TEST_F(PreviewCtrlTest, SmallPictureIsCentredAndCannotPan) {
  View(200, 150);
  preview_.SetPictureSize(100, 100);
  EXPECT_FALSE(preview_.IsPanningEnabled());
  preview_.Draw();
  ASSERT_EQ(preview_.drawn.size(), 1u);
  EXPECT_TRUE(same(preview_.drawn[0].source, QDRect{0, 0, 100, 100}));
  // 50 right of and 25 below the view's corner.
  EXPECT_TRUE(same(preview_.drawn[0].destination, QDRect{35, 70, 135, 170}));
  // A click inside answers false and leaves the cursor alone.
  SetCursorById(204, false, nullptr);
  const int32_t before = bw::platform::CurrentCursorId();
  const bw::platform::EventRecord click{.what = bw::platform::kMouseDownEvent, .h = 100, .v = 50};
  EXPECT_FALSE(preview_.TrackClick(click));
  EXPECT_EQ(bw::platform::CurrentCursorId(), before);
}

TEST_F(PreviewCtrlTest, LargePicturePansWithinItsEdges) {
  View(200, 200);
  preview_.SetPictureSize(300, 200);
  EXPECT_TRUE(preview_.IsPanningEnabled());  // 200 >= 200 vertically is enough
  EXPECT_EQ(preview_.scroll_h(), 100);
  preview_.Draw();
  EXPECT_TRUE(same(preview_.drawn.back().source, QDRect{0, 50, 200, 250}));
  EXPECT_TRUE(same(preview_.drawn.back().destination, QDRect{10, 20, 210, 220}));

  // A click outside the view is not the preview's.
  const bw::platform::EventRecord outside{.what = bw::platform::kMouseDownEvent, .h = 19, .v = 50};
  EXPECT_FALSE(preview_.TrackClick(outside));

  // Right by 30, then far right: the scroll stops at w / 2 = 150 (source
  // left 0); then far left stops at W - w / 2 = 50 (source left 100). The
  // click on the view's right edge counts.
  post_mouse(bw::platform::kMouseDragged, 250, 60);
  post_mouse(bw::platform::kMouseDragged, 390, 90);
  post_mouse(bw::platform::kMouseDragged, 390, 90);  // no move: no drawing
  post_mouse(bw::platform::kMouseUp, 390, 90);
  const bw::platform::EventRecord click{.what = bw::platform::kMouseDownEvent, .h = 220, .v = 60};
  preview_.drawn.clear();
  ASSERT_TRUE(preview_.TrackClick(click));
  EXPECT_EQ(preview_.scroll_h(), 150);
  EXPECT_EQ(preview_.scroll_v(), 100);  // the height fits: no vertical pan
  ASSERT_EQ(preview_.drawn.size(), 2u);
  EXPECT_EQ(preview_.drawn[0].source.left, 20);
  EXPECT_EQ(preview_.drawn[1].source.left, 0);
  EXPECT_FALSE(preview_.tracking());
  EXPECT_EQ(bw::platform::CurrentCursorId(), kArrowCursorId);
  ASSERT_EQ(port_.invalid.size(), 1u);
  EXPECT_TRUE(same(port_.invalid[0], preview_.view_rect()));

  post_mouse(bw::platform::kMouseDragged, -500, 60);
  post_mouse(bw::platform::kMouseUp, -500, 60);
  ASSERT_TRUE(preview_.TrackClick(click));
  EXPECT_EQ(preview_.scroll_h(), 50);
  EXPECT_EQ(preview_.drawn.back().source.left, 100);

  // Disabled panning refuses even inside.
  preview_.DisablePanning();
  EXPECT_FALSE(preview_.TrackClick(click));
}

}  // namespace
