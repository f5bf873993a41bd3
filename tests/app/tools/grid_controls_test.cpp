#include "app/tools/GridControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string_view>

#include "app/document/model/DocumentChanged.h"
#include "app/tools/GridPresets.h"
#include "app/tools/ToolChoice.h"
#include "support/data_source_log.h"
#include "tool_fixture.h"

namespace gridcontrolstest {

using namespace Quarn::Brushwerk::Tools;

// A field of a packed record, by value.
template <typename T>
T V(T v) {
  return v;
}

void RunGrid(std::string_view name, GridCommandValue v = {}) {
  for (const GridMenuCommand& c : grid_menu_commands()) {
    if (c.name == name) {
      c.run(v);
      return;
    }
  }
  ADD_FAILURE() << "no grid command " << name;
}
GridCommandValue Fixed(int32_t v) {
  GridCommandValue value;
  value.fixed = v;
  return value;
}
GridCommandValue Flag(bool on) {
  GridCommandValue value;
  value.flag = on;
  return value;
}

class GridControlsTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    log_ = std::make_unique<bwtest::DataSourceLog>();
  }
  void TearDown() override {
    log_.reset();
    ToolFixture::TearDown();
  }
  bwtest::DataSourceLog& log() { return *log_; }
  std::unique_ptr<bwtest::DataSourceLog> log_;
};

TEST_F(GridControlsTest, DefaultsPublishTheirCellsAndShowingEnablesTheControls) {
  canvas* doc = Document(300, 150);
  update_golden_grid_controls(false);
  EXPECT_EQ(log().cells[445], 65536);
  EXPECT_EQ(log().cells[453], 49152);
  EXPECT_EQ(log().cells[454], 983040);
  EXPECT_EQ(log().cells[446], 0);
  EXPECT_EQ(log().values[444], 2);
  EXPECT_TRUE(log().enabled[440]);
  EXPECT_FALSE(log().enabled[445]);
  EXPECT_FALSE(log().states[440]);

  log().clear();
  RunGrid("Toggle Golden Section");
  EXPECT_TRUE(V(golden_grid_param(doc).visible));
  EXPECT_TRUE(log().states[440]);
  EXPECT_TRUE(log().enabled[445]);
  EXPECT_TRUE(log().enabled[447]);
  // Showing is no manual edit of the settings: the preset choice stays.
  EXPECT_EQ(log().values.count(kGoldenPresetsPopup), 0u);

  update_layout_grid_controls(false);
  EXPECT_EQ(log().cells[460], 65536);
  EXPECT_EQ(log().cells[461], 3 * 65536);
  EXPECT_EQ(log().cells[468], 65536);
  EXPECT_FALSE(log().enabled[461]);
}

TEST_F(GridControlsTest, GuardsMarkOnlyRealChangesAndEditsClearThePresetChoice) {
  canvas* doc = Document(200, 100);
  // The same size again changes nothing: the document stays unchanged.
  RunGrid("Set Golden Size", Fixed(65536));
  EXPECT_FALSE(DocumentIsChanged(doc));
  EXPECT_EQ(log().values.count(kGoldenPresetsPopup), 0u);

  // 50 % opacity: (32768 * 100 + 0x8000) >> 16.
  RunGrid("Set Golden Opacity", Fixed(32768));
  EXPECT_EQ(V(golden_grid_param(doc).opacity), 50);
  EXPECT_TRUE(DocumentIsChanged(doc));
  EXPECT_EQ(log().values[kGoldenPresetsPopup], -1);
  EXPECT_EQ(log().cells[453], 32768);

  MarkDocumentChanged(doc, false);
  log().clear();
  RunGrid("Enable Layout Grid", Flag(true));
  EXPECT_TRUE(DocumentIsChanged(doc));
  EXPECT_EQ(log().values.count(kLayoutPresetsPopup), 0u);
  RunGrid("Set Layout Grid Opacity", Fixed(0));
  EXPECT_EQ(V(layout_grid_param(doc).opacity), 0);
  EXPECT_EQ(log().values[kLayoutPresetsPopup], -1);
}

TEST_F(GridControlsTest, SettersConvertAndKeepTheirValuesInRange) {
  canvas* doc = Document(200, 100);
  // One and a half turns: 3pi in 16.16 units of pi is 3 * 205888.
  RunGrid("Set Golden Angle", Fixed(3 * 205888));
  EXPECT_NEAR(V(golden_grid_param(doc).angle), std::numbers::pi, 1e-9);
  RunGrid("Set Layout Grid Angle", Fixed(-205888 / 2));
  EXPECT_NEAR(V(layout_grid_param(doc).angle), 1.5 * std::numbers::pi, 1e-9);
  RunGrid("Set Golden Levels", Fixed(-65536));
  EXPECT_EQ(V(golden_grid_param(doc).levels), 0);
  RunGrid("Set Layout Grid Vertical", Fixed(-3 * 65536));
  EXPECT_EQ(V(layout_grid_param(doc).verticalCount), 0);
  RunGrid("Set Golden Opacity", Fixed(10 * 65536));
  EXPECT_EQ(V(golden_grid_param(doc).opacity), 100);
  GridCommandValue orientation;
  orientation.number = 9;
  RunGrid("Golden Orientation", orientation);
  EXPECT_EQ(V(golden_grid_param(doc).orientation), 2);
  orientation.number = 5;
  RunGrid("Golden Orientation", orientation);
  EXPECT_EQ(V(golden_grid_param(doc).orientation), 5);
}

TEST_F(GridControlsTest, SynchronisedPairsFollowEachOther) {
  canvas* doc = Document(200, 100);
  RunGrid("Set Layout Grid Vertical", Fixed(5 * 65536));
  EXPECT_EQ(V(layout_grid_param(doc).horizontalCount), 3);
  log().clear();
  RunGrid("Layout Grid Sync", Flag(true));
  EXPECT_EQ(V(layout_grid_param(doc).horizontalCount), 5);
  EXPECT_EQ(log().cells[462], 5 * 65536);
  EXPECT_TRUE(log().states[466]);
  log().clear();
  RunGrid("Set Layout Grid Horizontal", Fixed(2 * 65536));
  EXPECT_EQ(V(layout_grid_param(doc).verticalCount), 2);
  EXPECT_EQ(layout_grid_sliders().vertical, 2 * 65536);
  const std::vector<bwtest::DataSourceLog::Call> told = log().of('c');
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), (bwtest::DataSourceLog::Call{'c', 461, 2 * 65536, true}));

  RunGrid("Set Layout Grid Size Vertical", Fixed(32768));
  EXPECT_EQ(V(layout_grid_param(doc).horizontalSize), 100.0);
  RunGrid("Layout Grid Size Sync", Flag(true));
  EXPECT_EQ(V(layout_grid_param(doc).horizontalSize), 50.0);
  EXPECT_EQ(log().cells[469], 32768);
}

TEST_F(GridControlsTest, WithoutADocumentTheApplicationRecordIsEdited) {
  set_current_picture(nullptr);
  EXPECT_TRUE(same_golden_grid(current_golden_grid(), golden_grid_defaults()));
  RunGrid("Set Golden Size", Fixed(2 * 65536));
  EXPECT_EQ(V(current_golden_grid().size), 200.0);
  update_golden_grid_controls(false);
  EXPECT_FALSE(log().enabled[440]);
  EXPECT_EQ(log().cells[445], 2 * 65536);

  // A document keeps its own record.
  canvas* doc = Document(200, 100);
  EXPECT_EQ(V(golden_grid_param(doc).size), 100.0);
  set_current_picture(nullptr);
  EXPECT_EQ(V(current_golden_grid().size), 200.0);
}

TEST_F(GridControlsTest, ResetThroughTheCurrentToolRestoresTheHiddenDefaults) {
  canvas* doc = Document(200, 100);
  choose_tool(kGoldenTool);
  RunGrid("Toggle Golden Section");
  RunGrid("Set Golden Size", Fixed(3 * 65536));
  log().clear();
  RunGrid("Reset Golden");
  EXPECT_TRUE(same_golden_grid(golden_grid_param(doc), golden_grid_defaults()));
  EXPECT_EQ(log().values[kGoldenPresetsPopup], -1);
  EXPECT_FALSE(log().states[440]);

  choose_tool(kProportionalGridTool);
  RunGrid("Toggle Layout Grid");
  RunGrid("Reset Proportional Grid");
  EXPECT_TRUE(same_layout_grid(layout_grid_param(doc), layout_grid_defaults()));
}

}  // namespace gridcontrolstest
