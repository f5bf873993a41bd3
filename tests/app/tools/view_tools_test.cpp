#include "app/tools/ViewTools.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "platform/clock.h"
#include "tool_fixture.h"

namespace view_tools_test {

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};

struct ViewLog {
  std::vector<bool> zooms;  // true: in
  std::vector<std::pair<int32_t, int32_t>> scrolls;
  std::vector<bool> limited;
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
    ViewToolServices views;
    views.zoom_at_event = [](const DocEventContext*, bool in) { view_log().zooms.push_back(in); };
    views.scroll_by = [](EditArea*, int32_t dh, int32_t dv, bool limited) {
      view_log().scrolls.push_back({dh, dv});
      view_log().limited.push_back(limited);
    };
    views.rotate_view_drag = [](const DocEventContext*) { ++view_log().rotations; };
    views.temporary_tool_click = [](const DocEventContext*) { ++view_log().temporary_clicks; };
    bw::seams::install(views);
    document_ = Document(200, 100);
    // The view shows the picture at 100 %, its centre at the view's (50, 30).
    document_->view_width = 100;
    document_->view_height = 60;
    set_view_transform(&document_->view_transform, LongPoint{100 << 16, 50 << 16},
                       LongPoint{50 << 16, 30 << 16}, 65536, kIdentity);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    bw::seams::install(ViewToolServices{});
    ToolFixture::TearDown();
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
  set_view_transform(&document_->view_transform, LongPoint{100 << 16, 50 << 16},
                     LongPoint{80 << 16, 30 << 16}, 65536, kIdentity);
  HandClick(hand, {10, 10}, {11, 12}, 10);
  ASSERT_EQ(view_log().scrolls.size(), 2u);
  EXPECT_EQ(view_log().scrolls[0], (std::pair<int32_t, int32_t>{-2, -1}));
  EXPECT_EQ(view_log().scrolls[1], (std::pair<int32_t, int32_t>{30, 0}));
  EXPECT_FALSE(view_log().limited[1]);  // centring goes past the limits
  EXPECT_FALSE(hand.dragging);

  // The same click held for 40 ticks only scrolls.
  view_log() = ViewLog{};
  HandClick(hand, {10, 10}, {11, 12}, 40);
  EXPECT_EQ(view_log().scrolls.size(), 1u);
}

TEST_F(ViewToolsTest, HandDragBackToItsStartScrollsBackWithoutCentring) {
  CHandTool hand;
  bw::platform::SetVirtualTickCount(0);
  hand.MouseDown(Event(document_, 10, 10));
  EXPECT_FALSE(hand.UsesRegionRedraw());
  hand.MouseDrag(Event(document_, 10, 40));
  hand.MouseDrag(Event(document_, 10, 40));  // no move: no scroll
  hand.MouseDrag(Event(document_, 10, 10));
  bw::platform::SetVirtualTickCount(60);  // a drag takes its time
  hand.MouseUp(Event(document_, 10, 10));
  ASSERT_EQ(view_log().scrolls.size(), 2u);
  EXPECT_EQ(view_log().scrolls[0], (std::pair<int32_t, int32_t>{-30, 0}));
  EXPECT_EQ(view_log().scrolls[1], (std::pair<int32_t, int32_t>{30, 0}));
  EXPECT_TRUE(hand.UsesRegionRedraw());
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
