// The lasso and polygon selection tools: when an outline begins, closes or
// is abandoned, and what the cursor shows.
#include "app/tools/LassoTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/clock.h"
#include "tool_fixture.h"

namespace lasso_tools_test {

namespace tools = Quarn::Brushwerk::Tools;

constexpr int32_t kIdentity[4] = {65536, 0, 0, 65536};
constexpr uint32_t kShift = kModifierShift, kOpt = kModifierOption;

struct LassoLog {
  std::vector<std::string> calls;
  // Where the recording loop lets go (view pixels); none: where it began.
  std::vector<DocEventPosition> releases;
};
LassoLog& lasso_log() {
  static LassoLog l;
  return l;
}

// A rectangle selection drawn into over the whole document, or none.
void RectSelection(canvas* d, bool covering) {
  d->selection_draw_mode = covering ? 2 : 0;
  d->selection_active = covering ? 1 : 0;
  d->rect_selection = covering ? 1 : 0;
  d->target_rect = QDRect{0, 0, d->height, d->width};
}

class LassoToolsTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    lasso_log() = LassoLog{};
    ToolShapeServices o;
    o.set_outline_combine_op = [](int32_t op) {
      lasso_log().calls.push_back("op " + std::to_string(op));
    };
    o.begin_freehand_outline = [](const DocEventContext*) { lasso_log().calls.push_back("begin"); };
    o.record_freehand_outline = [](const DocEventContext* e, const bool*) {
      lasso_log().calls.push_back("record");
      auto& r = lasso_log().releases;
      if (r.empty()) return e->where;
      DocEventPosition p = r.front();
      r.erase(r.begin());
      return p;
    };
    o.finish_freehand_outline = [](const DocEventContext*, bool) {
      lasso_log().calls.push_back("finish");
    };
    o.abandon_freehand_outline = [] { lasso_log().calls.push_back("abandon"); };
    bw::seams::install(o);
    install_seam_member(
        &BrushToolColourServices::sample_colour_at_event,
        [](const DocEventContext*, bool) { lasso_log().calls.push_back("sample"); });
    document_ = Document(200, 100);
    set_view_transform(&document_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536,
                       kIdentity);
    bw::platform::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    bw::seams::install(ToolShapeServices{});
    bw::seams::install(BrushToolColourServices{});
    ToolFixture::TearDown();
  }
  DocEventContext At(int32_t v, int32_t h, uint32_t mods = 0) {
    DocEventContext e = Event(document_, v, h, mods);
    e.global_where = e.where;
    return e;
  }
  // A press and release at one point.
  void Press(tools::CLassoTool& tool, int32_t v, int32_t h, uint32_t mods = 0) {
    tool.MouseDown(At(v, h, mods));
    tool.MouseUp(At(v, h, mods));
  }
  std::vector<std::string>& Calls() { return lasso_log().calls; }
  canvas* document_ = nullptr;
};

TEST_F(LassoToolsTest, PlainLassoClickWithoutADragEndsTheOutline) {
  tools::CLassoTool lasso;
  Press(lasso, 10, 10);
  // The engine turns a too short outline into a deselect.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"op 0", "begin", "record", "finish"}));
  EXPECT_FALSE(lasso.active);
}

TEST_F(LassoToolsTest, ClickClassificationPicksTheOperation) {
  struct Case {
    int32_t mode;
    uint32_t mods;
    bool inside;
    const char* first;
    int cursor;
  };
  const Case cases[] = {
      {1, 0, false, "op 1", 220},                // "Selection Mode" 1 adds
      {1, kOpt, false, "op 2", 221},             // option still subtracts
      {0, kShift, false, "op 1", 220},           // shift still adds
      {2, 0, true, nullptr, 216},                // on the selection: its own click
      {2, kShift | kOpt, false, "sample", 204},  // samples, starts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first != nullptr ? c.first : "on the selection");
    Calls().clear();
    set_selection_mode(int16_t(c.mode));
    RectSelection(document_, c.inside);
    tools::CLassoTool lasso;
    lasso.AdjustCursor(At(10, 10, c.mods));
    EXPECT_EQ(cursors().back(), c.cursor);
    lasso.MouseDown(At(10, 10, c.mods));
    if (c.first == nullptr) {
      EXPECT_TRUE(Calls().empty());  // no outline begins
    } else {
      ASSERT_FALSE(Calls().empty());
      EXPECT_EQ(Calls()[0], c.first);
    }
    lasso.MouseUp(At(10, 10, c.mods));
    EXPECT_FALSE(lasso.active);
  }
}

TEST_F(LassoToolsTest, PolygonClosesOnADoubleClickOnTheStartOrOnAKeyRelease) {
  {
    SCOPED_TRACE("double click");
    tools::CPolygonSelectionTool polygon;
    Press(polygon, 10, 10);
    EXPECT_TRUE(polygon.active);  // a polygon stays open after a release
    Press(polygon, 40, 60);
    bw::platform::SetVirtualTickCount(1010);
    Press(polygon, 41, 62);  // within 4 pixels and the double-click time
    EXPECT_FALSE(polygon.active);
    EXPECT_EQ(Calls().back(), "finish");
  }
  {
    SCOPED_TRACE("too slow");
    tools::CPolygonSelectionTool polygon;
    Press(polygon, 10, 10);
    Press(polygon, 40, 60);
    bw::platform::SetVirtualTickCount(1100);
    Press(polygon, 41, 62);
    EXPECT_TRUE(polygon.active);
    // A click exactly on the first point closes it.
    Press(polygon, 10, 10);
    EXPECT_FALSE(polygon.active);
  }
  {
    SCOPED_TRACE("key release");
    tools::CPolygonSelectionTool polygon;
    Press(polygon, 10, 10);
    Press(polygon, 40, 60);
    polygon.KeyDown(At(40, 60, kOpt));
    EXPECT_TRUE(polygon.active);  // pressing option does not close it
    Calls().clear();
    polygon.KeyUp(At(40, 60, 0));
    EXPECT_FALSE(polygon.active);
    EXPECT_EQ(Calls(), std::vector<std::string>{"finish"});
    EXPECT_TRUE(polygon.straightLineMode);
  }
}

TEST_F(LassoToolsTest, SwitchingToolsAbandonsAnOpenPolygon) {
  tools::CPolygonSelectionTool polygon;
  Press(polygon, 10, 10);
  Press(polygon, 40, 60);
  Calls().clear();
  polygon.Deactivate(1);
  EXPECT_FALSE(polygon.active);
  EXPECT_EQ(Calls(), std::vector<std::string>{"abandon"});
}

TEST_F(LassoToolsTest, LassoOptionMakesStraightSegmentsAndItsReleaseEndsTheLasso) {
  tools::CLassoTool lasso;
  lasso.MouseDown(At(10, 10));
  // Option pressed and released while the button is down: the recording
  // loop is running, so the lasso goes on.
  lasso.recording = true;
  lasso.KeyDown(At(10, 10, kOpt));
  EXPECT_TRUE(lasso.straightLineMode);
  lasso.KeyUp(At(10, 10));
  EXPECT_TRUE(lasso.active);
  EXPECT_FALSE(lasso.straightLineMode);
  lasso.recording = false;
  // In straight-line mode the release keeps it open; letting go of option
  // afterwards ends it.
  lasso.KeyDown(At(10, 10, kOpt));
  lasso.MouseUp(At(30, 30, kOpt));
  EXPECT_TRUE(lasso.active);
  lasso.KeyUp(At(30, 30));
  EXPECT_FALSE(lasso.active);
  EXPECT_EQ(Calls().back(), "finish");
}

TEST_F(LassoToolsTest, EventsOfAnotherViewAreIgnoredWhileAnOutlineIsOpen) {
  tools::CPolygonSelectionTool polygon;
  Press(polygon, 10, 10);
  Calls().clear();
  DocEventContext other = At(50, 50);
  int other_view = 0;
  other.view = reinterpret_cast<EditArea*>(&other_view);
  polygon.MouseDown(other);
  polygon.KeyUp(other);
  EXPECT_TRUE(polygon.active);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace lasso_tools_test
