#include "app/tools/ViewTools.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/tools/ToolHostSeams.h"
#include "platform/clock.h"
#include "tool_fixture.h"

namespace view_tools_test {

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};

struct ViewLog {
  std::vector<bool> zooms;  // true: in
  int view_changes = 0;
  int rotations = 0;
  int temporary_clicks = 0;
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
    ToolViewServices views;
    views.zoom_at_event = [](const DocEventContext*, bool in) { view_log().zooms.push_back(in); };
    views.rotate_view_drag = [](const DocEventContext*) { ++view_log().rotations; };
    views.temporary_tool_click = [](const DocEventContext*) { ++view_log().temporary_clicks; };
    bw::seams::install(views);
    canvas_view_changed.connect([](canvas*) { ++view_log().view_changes; });
    document_ = Document(200, 100);
    // The view shows the picture at 100 %, its centre at the view's (50, 30).
    document_->view_width = 100;
    document_->view_height = 60;
    ShowAt(LongPoint{100 << 16, 50 << 16});
    view_log().view_changes = 0;  // the new document's own
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    bw::seams::install(ToolViewServices{});
    ToolFixture::TearDown();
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

TEST_F(ViewToolsTest, ZoomingAndRotating) {
  CMagnifierTool magnifier;
  magnifier.MouseDown(Event(document_, 5, 5, kModifierOption));
  magnifier.MouseDown(Event(document_, 5, 5, kModifierShift));
  magnifier.MouseDown(Event(document_, 5, 5));
  EXPECT_EQ(view_log().zooms, (std::vector<bool>{false, true, true}));
  magnifier.MouseDown(Event(document_, 5, 5, kModifierCommand));
  EXPECT_EQ(view_log().temporary_clicks, 1);
  EXPECT_TRUE(magnifier.temporary);

  // The hand: command zooms in, command+option out, then the drag starts.
  view_log() = ViewLog{};
  CHandTool hand;
  hand.MouseDown(Event(document_, 5, 5, kModifierCommand));
  EXPECT_TRUE(hand.tracking);
  hand.MouseUp(Event(document_, 5, 5, kModifierCommand));
  hand.MouseDown(Event(document_, 5, 5, kModifierCommand | kModifierOption));
  hand.MouseUp(Event(document_, 5, 5));
  EXPECT_EQ(view_log().zooms, (std::vector<bool>{true, false}));

  CRotateTool rotate;
  rotate.MouseDown(Event(document_, 5, 5));
  EXPECT_EQ(view_log().rotations, 1);
}

}  // namespace view_tools_test
