// The tools' side of the cursor: before the cursor changes the current tool
// takes down its on-canvas feedback, redrawing what it covered.
#include "app/services/CursorManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"

namespace {

using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::ToolManager;

// Counts the feedback hides the cursor asks for.
class FeedbackTool : public CTool {
 public:
  void HideFeedback(EditArea*, bool redraw) override {
    ++hides;
    last_redraw = redraw;
  }
  int hides = 0;
  bool last_redraw = false;
};

TEST(CursorFeedback, TheCurrentToolHidesItsFeedbackBeforeTheCursorChanges) {
  install_tools_services();
  auto tool = std::make_unique<FeedbackTool>();
  FeedbackTool* t = tool.get();
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::move(tool)));
  set_wait_cursor();
  EXPECT_EQ(t->hides, 1);
  EXPECT_TRUE(t->last_redraw);
  SetCursorById(kBrushOutlineCursorId, false, nullptr);
  EXPECT_EQ(t->hides, 1);  // the outline cursor leaves the feedback up
  set_arrow_cursor();
  EXPECT_EQ(t->hides, 2);
}

}  // namespace
