// The grid renderer's line widths, placement and kinds, and the Grid
// Options dialog: units, colours, the range check that keeps it up, and
// Cancel.
#include "app/effects/dialogs/GridOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/menus/NamedEntryPoints.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"

namespace grid_options_test {
namespace {

using namespace bw::effectsdialogs;
namespace bp = bw::platform;

constexpr uint32_t kInk = 0x00FF0000, kPaper = 0x00FFFFFF;

GridSettings lines(float thickness) {
  GridSettings g;
  g.thickness = thickness;
  g.colour = kInk;
  g.background = kPaper;
  return g;
}

// The buffer columns of the first row that took the line colour.
std::vector<int> inked_columns(const std::vector<uint32_t>& px, int width) {
  std::vector<int> out;
  for (int x = 0; x < width; ++x)
    if (px[size_t(x)] == kInk) out.push_back(x);
  return out;
}

TEST(RenderGridRect, WidthsRoundHalvesDownAndLinesStayInRegister) {
  struct Case {
    float thickness;
    int32_t width;
    // Of a 30-wide row from left 0: lines centred on 0, 12 and 24.
    std::vector<int> columns;
  };
  for (const Case& c : {Case{1.0f, 1, {11, 23}}, Case{2.5f, 2, {10, 11, 22, 23}},
                        Case{2.6f, 3, {0, 10, 11, 12, 22, 23, 24}}, Case{0.2f, 1, {11, 23}}}) {
    GridSettings g = lines(c.thickness);
    g.type = kGridVertical;
    std::vector<uint32_t> px(30 * 2);
    EXPECT_EQ(render_grid_rect(g, QDRect{0, 0, 2, 30}, px.data()), c.width) << c.thickness;
    EXPECT_EQ(inked_columns(px, 30), c.columns) << c.thickness;
  }
  // From left 5 the first line starts at -5.5: column 6 (6.5 floored).
  GridSettings g = lines(1.0f);
  g.type = kGridVertical;
  std::vector<uint32_t> px(20);
  render_grid_rect(g, QDRect{0, 5, 1, 25}, px.data());
  EXPECT_EQ(inked_columns(px, 20), (std::vector<int>{6, 18}));
}

TEST(RenderGridRect, KindsDotsAndTransparency) {
  GridSettings g = lines(3.0f);
  g.spacing_h = g.spacing_v = 10.0f;
  g.type = kGridDots;
  std::vector<uint32_t> px(20 * 20);
  render_grid_rect(g, QDRect{0, 0, 20, 20}, px.data());
  int inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // 3 x 3 dots centred on the crossings 0, 10 and 20 (clipped).
      const bool on_dot = (x % 10 == 8 || x % 10 == 9 || x % 10 == 0) &&
                          (y % 10 == 8 || y % 10 == 9 || y % 10 == 0);
      EXPECT_EQ(px[size_t(y * 20 + x)], on_dot ? kInk : kPaper) << x << "," << y;
      inked += on_dot;
    }
  EXPECT_EQ(inked, 6 * 6);
  // Horizontal lines only, transparent: the rest of the buffer is untouched.
  g = lines(1.0f);
  g.type = kGridHorizontal;
  g.transparent = 1;
  std::vector<uint32_t> rows(4 * 13, 0x00123456);
  render_grid_rect(g, QDRect{0, 0, 13, 4}, rows.data());
  for (int y = 0; y < 13; ++y) EXPECT_EQ(rows[size_t(y * 4)], y == 11 ? kInk : 0x00123456u) << y;
  // A spacing of 0 draws no lines (and never loops).
  g.spacing_v = 0.0f;
  g.transparent = 0;
  render_grid_rect(g, QDRect{0, 0, 13, 4}, rows.data());
  EXPECT_EQ(rows[11 * 4], kPaper);
}

class GridOptionsDialog : public ::testing::Test {
 protected:
  void SetUp() override { install_effectsdialogs_services(); }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    reset_grid_settings_for_tests();
  }
};

int g_runs = 0;

TEST_F(GridOptionsDialog, UnitsColoursAndTheRangeCheck) {
  g_runs = 0;
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    ++g_runs;
    EXPECT_EQ(d.resource_id, kGridOptionsDialog);
    if (g_runs == 1) {
      EXPECT_EQ(d.Find(kGridSpacingXItem)->text, "12");
      // Inches at 72 pixels an inch: 12 pixels show as 0.167.
      d.FindChoice(kGridFirstUnitItem)->chosen = 1;
      bp::NotifyDialogItemHit(d, kGridFirstUnitItem);
      EXPECT_EQ(d.Find(kGridSpacingXItem)->text, "0.167");
      d.Find(kGridSpacingYItem)->text = "20";
      d.FindChoice(kGridKindItem)->chosen = 3;
      bp::ScriptColorPickerAnswer(bp::RGBColor16{0x1111, 0x2222, 0x3333});
      bp::NotifyDialogItemHit(d, kGridLineColourItem);
      // Below 0.9 pixel: refused, the dialog comes back as it was.
      d.Find(kGridThicknessItem)->text = "0";
    } else {
      EXPECT_EQ(d.Find(kGridSpacingYItem)->text, "20");
      d.Find(kGridThicknessItem)->text = "2";
    }
    return bp::ModalDialogResult::kConfirmed;
  });
  GridSettings g;
  g.transparent = 1;
  ASSERT_TRUE(grid_options_dialog(g));
  EXPECT_EQ(g_runs, 2);
  EXPECT_NEAR(g.spacing_h, 0.167f * 72, 1e-3);
  EXPECT_FLOAT_EQ(g.spacing_v, 20.0f);
  EXPECT_FLOAT_EQ(g.thickness, 2.0f);
  EXPECT_EQ(g.units[0], 2);
  EXPECT_EQ(g.units[1], 1);
  EXPECT_EQ(g.type, kGridDots);
  EXPECT_EQ(g.colour, 0x00112233u);
  EXPECT_EQ(g.transparent, 0);
}

TEST_F(GridOptionsDialog, CancelOrNoDialogChangesNothing) {
  bp::SetModalDialogRunner([](bp::ModalDialog& d) {
    d.Find(kGridSpacingXItem)->text = "40";
    return bp::ModalDialogResult::kCancelled;
  });
  const auto confirmed = Quarn::Brushwerk::Menus::run_named_entry_point("run_grid_options_dialog");
  ASSERT_TRUE(confirmed.has_value());
  EXPECT_EQ(*confirmed, 0);
  EXPECT_FLOAT_EQ(grid_settings().spacing_h, 12.0f);
  bp::SetModalDialogRunner(nullptr);
  GridSettings g;
  EXPECT_FALSE(grid_options_dialog(g));
}

}  // namespace
}  // namespace grid_options_test
