// The paint bucket's helpers: its options published to the data sources,
// and the Fill Selector's cell by fill source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/tools/FillSelector.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/endian.h"
#include "support/data_source_log.h"

using namespace bw::scriptcore;

namespace bucket_helpers_test {

namespace tools = Quarn::Brushwerk::Tools;

struct Calls {
  std::vector<std::string> made;
};
Calls& calls() {
  static Calls c;
  return c;
}

class BucketHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls() = Calls{};
    install_tools_services();
  }
  void TearDown() override {
    reset_tools_for_tests();
    bw::seams::install(DocumentScriptServices{});
  }
  // The selectors of the areas above the tools, as they would register.
  static void InstallSelectors() {
    tools::register_fill_selector_source(
        tools::kFillWithGradient,
        {[](const tools::FillSelectorCell&, int32_t, uint16_t) -> int16_t {
           calls().made.push_back("gradient draw");
           return 7;
         },
         [](const tools::FillSelectorCell&) -> int16_t {
           calls().made.push_back("gradient click");
           return 7;
         }});
    tools::register_fill_selector_source(
        tools::kFillWithWeave, {[](const tools::FillSelectorCell&, int32_t, uint16_t) -> int16_t {
                                  calls().made.push_back("weave draw");
                                  return 5;
                                },
                                [](const tools::FillSelectorCell&) -> int16_t {
                                  calls().made.push_back("weave click");
                                  return 5;
                                }});
    tools::register_fill_selector_source(
        tools::kFillWithColour,
        {[](const tools::FillSelectorCell& cell, int32_t data, uint16_t flags) -> int16_t {
           calls().made.push_back("swatch draw " + std::to_string(cell.rect.right) + " " +
                                  std::to_string(data) + " " + std::to_string(flags));
           return 3;
         },
         [](const tools::FillSelectorCell&) -> int16_t {
           calls().made.push_back("swatch click " + tools::fill_selector_state().swatch_title);
           return 1;
         }});
  }
};

TEST_F(BucketHelpersTest, PublishingSendsTheOptionsAsFixedValuesAndTheSwitchAsAState) {
  bwtest::DataSourceLog log;
  tools::PaintBucketState& s = tools::paint_bucket_state();
  s.feather = 3;
  s.tolerance = 40;
  s.antialias = 7;
  for (int pass = 0; pass < 2; ++pass) {
    tools::fill_tool_publish_options();
    EXPECT_EQ(log.cells[tools::kSourceBucketFeather], 196608) << pass;
    EXPECT_EQ(log.cells[tools::kSourceBucketTolerance], 40 * 65536) << pass;
    EXPECT_TRUE(log.states[tools::kSourceBucketAntialias]) << pass;
  }
  EXPECT_EQ(s.feather_fixed, 196608);
  EXPECT_EQ(s.tolerance_fixed, 40 * 65536);
  s.antialias = 0;
  tools::fill_tool_publish_options();
  EXPECT_FALSE(log.states[tools::kSourceBucketAntialias]);
}

TEST_F(BucketHelpersTest, TheFillSelectorFollowsTheFillSource) {
  InstallSelectors();
  tools::fill_selector_state().swatch_title = "Fill";
  const tools::FillSelectorCell cell{QDRect{0, 0, 20, 30}};
  const tools::FillSelectorItem item{9, 2};
  struct Case {
    int16_t source;
    int16_t drawn, clicked;
    std::vector<std::string> made;
  };
  const Case cases[] = {
      {tools::kFillWithColour, 3, 1, {"swatch draw 30 9 2", "swatch click Fill"}},
      {tools::kFillWithGradient, 7, 7, {"gradient draw", "gradient click"}},
      {tools::kFillWithCloneSource, 0, 0, {}},
      {tools::kFillWithWeave, 5, 5, {"weave draw", "weave click"}},
      {4, 0, 0, {}},
  };
  for (const Case& c : cases) {
    calls().made.clear();
    tools::paint_bucket_state().fill_source = c.source;
    EXPECT_EQ(tools::fill_selector_cell_draw(&cell, &item), c.drawn) << c.source;
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, &item), c.clicked) << c.source;
    EXPECT_EQ(calls().made, c.made) << c.source;
    // No cell or item: nothing at all.
    EXPECT_EQ(tools::fill_selector_cell_draw(nullptr, &item), 0);
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, nullptr), 0);
    EXPECT_EQ(calls().made, c.made) << c.source;
  }
  // Selectors not here: nothing drawn, no click taken.
  tools::reset_fill_selector_sources_for_tests();
  for (int16_t source : {0, 1, 3}) {
    tools::paint_bucket_state().fill_source = source;
    EXPECT_EQ(tools::fill_selector_cell_draw(&cell, &item), 0) << source;
    EXPECT_EQ(tools::fill_selector_cell_click(&cell, &item), 0) << source;
  }
}

}  // namespace bucket_helpers_test
