#include "app/views/ViewTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tool_fixture.h"
#include "app/views/BwrkEditArea.h"
#include "platform/os/clock.h"
#include "platform/toolbox/window.h"

namespace view_tools_test {

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};

struct ViewLog {
  int view_changes = 0;
};
ViewLog& view_log() {
  static ViewLog l;
  return l;
}

class ViewToolsTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    view_log() = ViewLog{};
    canvas_view_changed.connect([](canvas*) { ++view_log().view_changes; });
    document_ = Document(200, 100);
    // The view shows the picture at 100 %, its centre at the view's (50, 30).
    document_->view_width = 100;
    document_->view_height = 60;
    ShowAt(LongPoint{100 << 16, 50 << 16});
    view_log().view_changes = 0;  // the new document's own
  }
  void TearDown() override {
    area_.reset();
    if (window_ != nullptr) bw::platform::DisposeWindow(window_);
    bw::platform::ClearVirtualTickCount();
    ToolFixture::TearDown();
  }
  // The document shown at 100 % in a window's edit area of 100 x 60, and a
  // press at view point (v, h) on it.
  DocEventContext InView(int32_t v, int32_t h, uint32_t modifiers = 0) {
    if (area_ == nullptr) {
      window_ = bw::platform::NewWindow(bw::platform::RegionRect{100, 50, 200, 110}, "", true, 0,
                                        true, true, 0);
      area_ = std::make_unique<BwrkEditArea>(LongRect{0, 0, 100, 60}, document_, window_, false);
    }
    DocEventContext e = Event(document_, v, h, modifiers);
    e.view = area_.get();
    return e;
  }
  // The picture point (16.16) shown at the view's centre.
  void ShowAt(LongPoint centre) {
    document_->picture_centre = centre;
    document_->view_origin = LongPoint{50 << 16, 30 << 16};
    document_->view_scale = 65536;
    std::copy(kIdentity, kIdentity + 4, document_->view_matrix);
    set_canvas_view_transform(document_);
  }
  // The picture point (whole pixels) shown at the view's centre.
  std::pair<int32_t, int32_t> Centre() const {
    return {document_->picture_centre.x >> 16, document_->picture_centre.y >> 16};
  }
  // A hand click from `from` to `to`, pressed for `ticks`.
  void HandClick(CHandTool& hand, DocEventPosition from, DocEventPosition to, uint32_t ticks,
                 uint32_t modifiers = 0) {
    bw::platform::SetVirtualTickCount(1000);
    hand.MouseDown(Event(document_, from.v, from.h, modifiers));
    ASSERT_TRUE(hand.tracking);
    hand.MouseDrag(Event(document_, to.v, to.h, modifiers));
    bw::platform::SetVirtualTickCount(1000 + ticks);
    hand.MouseUp(Event(document_, to.v, to.h, modifiers));
  }
  canvas* document_ = nullptr;
  bw::platform::WindowRef window_ = nullptr;
  std::unique_ptr<BwrkEditArea> area_;
};

TEST_F(ViewToolsTest, QuickHandClickCentresThePicture) {
  CHandTool hand;
  // Scrolled away: the picture's centre is 30 pixels right of the view's.
  ShowAt(LongPoint{70 << 16, 50 << 16});
  HandClick(hand, {10, 10}, {11, 12}, 10);
  // The drag scrolled by (-2, -1), then the centring past any limits.
  EXPECT_EQ(Centre(), (std::pair<int32_t, int32_t>{100, 50}));
  EXPECT_EQ(view_log().view_changes, 2);
  EXPECT_FALSE(hand.dragging);

  // The same click held for 40 ticks only scrolls.
  ShowAt(LongPoint{70 << 16, 50 << 16});
  view_log() = ViewLog{};
  HandClick(hand, {10, 10}, {11, 12}, 40);
  EXPECT_EQ(Centre(), (std::pair<int32_t, int32_t>{68, 49}));
}

TEST_F(ViewToolsTest, HandDragBackToItsStartScrollsBackWithoutCentring) {
  CHandTool hand;
  bw::platform::SetVirtualTickCount(0);
  hand.MouseDown(Event(document_, 10, 10));
  EXPECT_FALSE(hand.UsesRegionRedraw());
  hand.MouseDrag(Event(document_, 10, 40));
  EXPECT_EQ(Centre(), (std::pair<int32_t, int32_t>{70, 50}));
  hand.MouseDrag(Event(document_, 10, 40));  // no move: no scroll
  EXPECT_EQ(view_log().view_changes, 1);
  hand.MouseDrag(Event(document_, 10, 10));
  bw::platform::SetVirtualTickCount(60);  // a drag takes its time
  hand.MouseUp(Event(document_, 10, 10));
  EXPECT_EQ(Centre(), (std::pair<int32_t, int32_t>{100, 50}));
  EXPECT_TRUE(hand.UsesRegionRedraw());
}

TEST_F(ViewToolsTest, TheHandScrollsWithinTheViewsLimits) {
  // The view lets the picture point at its centre go no further left than 80.
  EditArea view;
  view.scroll_limits = IntRect{80 << 16, 0, 120 << 16, 100 << 16};
  CHandTool hand;
  bw::platform::SetVirtualTickCount(0);
  DocEventContext down = Event(document_, 10, 10);
  down.view = &view;
  hand.MouseDown(down);
  DocEventContext drag = Event(document_, 10, 40);
  drag.view = &view;
  hand.MouseDrag(drag);
  EXPECT_EQ(Centre(), (std::pair<int32_t, int32_t>{80, 50}));
}

// The clicks zoom the view by its steps about the click, Option out; a
// quick click of the rotate tool straightens a turned view.
TEST_F(ViewToolsTest, ZoomingAndRotating) {
  CMagnifierTool magnifier;
  InView(5, 5);
  const int32_t start = document_->view_scale;
  std::vector<int32_t> scales;
  for (uint32_t mods : {uint32_t(kModifierOption), uint32_t(kModifierShift), 0u}) {
    magnifier.MouseDown(InView(5, 5, mods));
    scales.push_back(document_->view_scale);
  }
  EXPECT_LT(scales[0], start);
  EXPECT_EQ(scales[1], start);
  EXPECT_GT(scales[2], start);
  // Command: the layer adjuster's click, over the current tool and gone
  // again after it.
  magnifier.MouseDown(InView(5, 5, kModifierCommand));
  EXPECT_TRUE(magnifier.temporary);
  EXPECT_EQ(Quarn::Brushwerk::Tools::GetToolManager().temporary_depth(), 0u);
  EXPECT_EQ(document_->view_scale, scales[2]);

  // The hand: command zooms in, command+option out, then the drag starts.
  CHandTool hand;
  hand.MouseDown(InView(5, 5, kModifierCommand));
  EXPECT_TRUE(hand.tracking);
  hand.MouseUp(InView(5, 5, kModifierCommand));
  EXPECT_GT(document_->view_scale, scales[2]);
  hand.MouseDown(InView(5, 5, kModifierCommand | kModifierOption));
  hand.MouseUp(InView(5, 5));
  EXPECT_EQ(document_->view_scale, scales[2]);

  document_->rotation = 65536;
  CRotateTool rotate;
  rotate.MouseDown(InView(5, 5));
  EXPECT_EQ(document_->rotation, 0);
}

}  // namespace view_tools_test
