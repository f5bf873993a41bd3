#include "app/tools/PaintStroke.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/Source/EngineHost.h"
#include "BrushEngine/Source/EngineState.h"
#include "app/document/model/Floater.h"
#include "app/document/seams/ApplicationSeams.h"
#include "app/tools/ToolHostSeams.h"
#include "platform/clock.h"
#include "tool_fixture.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

std::vector<uint32_t>& refresh_ticks() {
  static std::vector<uint32_t> ticks;
  return ticks;
}
int& cancel_queries() {
  static int n = 0;
  return n;
}

class PaintStrokeTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_paint_stroke_for_tests();
    refresh_ticks().clear();
    cancel_queries() = 0;
    ToolViewServices view;
    view.add_view_update_rect = [](const QDRect*) {
      refresh_ticks().push_back(bw::platform::TickCount());
    };
    bw::seams::install(view);
    bw::platform::SetVirtualTickCount(0);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    reset_paint_stroke_for_tests();
    ToolFixture::TearDown();
  }
};

TEST_F(PaintStrokeTest, RefreshesOnlyAfterMoreThanOneTick) {
  PaintStrokeState& s = paint_stroke_state();
  s.live_display = true;
  s.last_refresh = 0;
  const QDRect dab{10, 10, 20, 20};
  for (uint32_t tick : {1u, 1u, 2u, 2u, 3u, 4u}) {
    bw::platform::SetVirtualTickCount(tick);
    stroke_dab_plotted(dab, false);
  }
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2, 4}));
  // A forced report refreshes at once; the stroke rectangle holds every dab.
  stroke_dab_plotted(QDRect{30, 5, 40, 12}, true);
  EXPECT_EQ(refresh_ticks().size(), 3u);
  EXPECT_EQ(s.stroke.top, 10);
  EXPECT_EQ(s.stroke.left, 5);
  EXPECT_EQ(s.stroke.bottom, 40);
  EXPECT_EQ(s.stroke.right, 20);
}

TEST_F(PaintStrokeTest, CancelIsAskedAtMostEvery15Ticks) {
  install_seam_member(&DocumentApplicationServices::user_cancelled, [] {
    ++cancel_queries();
    return false;
  });
  for (uint32_t tick = 0; tick < 150; ++tick) {
    bw::platform::SetVirtualTickCount(tick);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(stroke_cancelled());
  }
  EXPECT_EQ(cancel_queries(), 10);
  // A clock that went back asks again.
  bw::platform::SetVirtualTickCount(3);
  stroke_cancelled();
  EXPECT_EQ(cancel_queries(), 11);
}

TEST_F(PaintStrokeTest, TargetIsTheCanvasTheLayerOrNothing) {
  EXPECT_FALSE(resolve_stroke_target());  // no document
  EXPECT_TRUE(paint_target_locked());
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(resolve_stroke_target());
  EXPECT_EQ(paint_stroke_state().target, document);
  EXPECT_EQ(engine_host_store().stroke_canvas, document);
  EXPECT_EQ(current_paint_target(), document);
  EXPECT_FALSE(paint_target_locked());

  // A locked layer stays the target, but the stroke may not start.
  layer* l = new layer();
  document->current_floater = l;
  l->flags |= kFloaterLocked;
  EXPECT_FALSE(resolve_stroke_target());
  EXPECT_EQ(paint_stroke_state().target, l);
  EXPECT_TRUE(paint_target_locked());
  l->flags &= ~kFloaterLocked;
  EXPECT_TRUE(resolve_stroke_target());
  EXPECT_EQ(engine_host_store().stroke_layer, l);
  EXPECT_EQ(current_paint_target(), l);
  document->current_floater = nullptr;
  release_picture(l);
}

}  // namespace
