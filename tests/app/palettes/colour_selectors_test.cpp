// The colour selectors: the swatches of the current colour set, what a
// choice changes, the drop-down's metrics and the records they refuse.
#include "app/palettes/ColourSelectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/CurrentColours.h"
#include "app/document/tree_fixture.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/shape_fixture.h"
#include "app/text/TextAttributes.h"
#include "app/text/text_tool_fixture.h"
#include "app/views/GridMenuCommands.h"
#include "app/views/ScreenGeometry.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/data_source_log.h"

namespace {

namespace bp = bw::platform;

class ColourSelectors : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_color_set_for_tests();
    reset_current_colours_for_tests();
    bp::DisplayInfo main;
    main.bounds = bp::RegionRect{0, 0, 800, 600};
    main.main = true;
    bp::SetHeadlessDisplays({main});
    GetScreenGeometry().Rebuild();
    ColorSetContents set;
    for (const auto& [name, colour] : std::vector<std::pair<std::string, uint32_t>>{
             {"Red", 0xFF0000}, {"Green", 0x00FF00}, {"Blue", 0x0000FF}}) {
      ColorSetEntry e;
      e.colour = colour;
      ASSERT_TRUE(append_color_set_entry(&set, name, e));
    }
    replace_color_set(std::move(set));
  }
  void TearDown() override {
    if (window_ != nullptr) {
      window_->surface = nullptr;
      bp::DisposeWindow(window_);
    }
    palettes::reset_drop_down_window_for_tests();
    reset_color_set_for_tests();
    reset_current_colours_for_tests();
    bp::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
    bp::reset_windows_for_tests();
  }
  bp::WindowRef Window() {
    window_ = bp::NewWindow({100, 100, 300, 400}, "palette", true, 0, true, false, 0);
    window_->surface = &surface_;
    return window_;
  }
  bp::Surface surface_{300, 200};
  bp::WindowRef window_ = nullptr;
};

std::unique_ptr<CColorSelector> made_for(const char* data_source) {
  palette_rect_item rect;
  std::unique_ptr<CPalettedBuddy> b = create_palette_buddy(&rect, data_source);
  return std::unique_ptr<CColorSelector>(dynamic_cast<CColorSelector*>(b.release()));
}

TEST_F(ColourSelectors, ChoosingInTheStrokeSelectorSetsTheSelectedShapes) {
  register_shape_layer_kind();
  doctest::Document d;
  shape* s = shapes_test::add_shape_layer(
      d.doc, shapes_test::polygon({{10, 10}, {30, 10}, {30, 30}}, false));
  s->selected = 1;
  bwtest::DataSourceLog log;
  std::unique_ptr<CColorSelector> stroke = made_for("PB Shape Stroke Color");
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(stroke->GetItemCount(), 3) << "one item a colour of the set";
  stroke->SetSelection(2);
  stroke->OnItemChosen();
  EXPECT_EQ(s->stroke_colour, 0x0000FFu);
  EXPECT_EQ(stroke->color(), 0x0000FFu);
  ASSERT_FALSE(log.refreshed.empty());
  EXPECT_EQ(log.refreshed.back(), 369);
  reset_shape_attributes_for_tests();
  reset_shape_defaults_for_tests();
}

TEST_F(ColourSelectors, TheTextSelectorShowsAndSetsTheMainColour) {
  bwtest::DataSourceLog log;
  std::unique_ptr<CColorSelector> text = made_for("PB Text Color Selector");
  ASSERT_NE(text, nullptr);
  set_current_and_background_colors(0x123456, 0xFFFFFF);
  EXPECT_EQ(text->RefreshedColor(), 0x123456u);
  text->SetSelection(1);
  text->OnItemChosen();
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(background_colour_slot().rgb & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(log.refreshed.back(), 380);

  main_color_selector().SetSelection(0);
  main_color_selector().OnItemChosen();
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFF, 0xFF0000u);
}

// Over a current text layer the selector follows the set the text tool
// edits: the text's colour (a choice becomes the main colour) or, with the
// shadow set, the shadow's colour (a choice sets it on the layer).
class TextColourSelector : public text_tool_fixture::TextToolTest {
 protected:
  void TearDown() override {
    set_text_settings_for(0);
    palettes::reset_drop_down_window_for_tests();
    reset_color_set_for_tests();
    reset_current_colours_for_tests();
    text_tool_fixture::TextToolTest::TearDown();
  }
};

TEST_F(TextColourSelector, FollowsTheTextOrTheShadowSetOfTheCurrentTextLayer) {
  if (IsSkipped()) return;
  ColorSetContents set;
  ColorSetEntry e;
  e.colour = 0x00AA00;
  ASSERT_TRUE(append_color_set_entry(&set, "Leaf", e));
  replace_color_set(std::move(set));
  std::unique_ptr<CColorSelector> text = made_for("PB Text Color Selector");
  ASSERT_NE(text, nullptr);
  set_current_and_background_colors(0x123456, 0xFFFFFF);
  layer_->text_attributes->SetTextColor(0x00335577);
  layer_->text_attributes->SetShadowColor(0x00112233);
  EXPECT_EQ(text->RefreshedColor(), 0x335577u);
  set_text_settings_for(1);
  EXPECT_EQ(text->RefreshedColor(), 0x112233u);
  text->SetSelection(0);
  text->OnItemChosen();
  EXPECT_EQ(layer_->text_attributes->shadowColor & 0xFFFFFFu, 0x00AA00u);
  EXPECT_EQ(current_colour_slot().rgb & 0xFFFFFF, 0x123456u) << "the main colour stays";
  // Without a text layer the shadow set shows nothing.
  doc_->current_floater = nullptr;
  EXPECT_EQ(text->RefreshedColor(), 0u);
}

TEST_F(ColourSelectors, TheGridSelectorsSetTheGridsLineColours) {
  bwtest::DataSourceLog log;
  std::unique_ptr<CColorSelector> vertical = made_for("Grid Vertical Color");
  std::unique_ptr<CColorSelector> horizontal = made_for("Grid Horizontal Color");
  ASSERT_TRUE(vertical != nullptr && horizontal != nullptr);
  vertical->SetSelection(0);
  vertical->OnItemChosen();
  horizontal->SetSelection(2);
  horizontal->OnItemChosen();
  EXPECT_EQ(get_grid_vertical_color(), 0xFF0000u);
  EXPECT_EQ(get_grid_horizontal_color(), 0x0000FFu);
  EXPECT_EQ(log.refreshed.back(), 385);
  EXPECT_EQ(vertical->RefreshedColor(), 0xFF0000u);
  set_grid_vertical_color(0xA0A0FF);
  set_grid_horizontal_color(0xA0A0FF);

  // A composition grid's selector edits the colour its tool points it at.
  uint32_t golden = 0;
  CGridColorSelector grid(&golden, 447);
  grid.LoadItems();
  grid.SetSelection(1);
  grid.OnItemChosen();
  EXPECT_EQ(golden, 0x00FF00u);
  EXPECT_EQ(log.refreshed.back(), 447);
}

TEST_F(ColourSelectors, TheDropDownOpensInPictureViewOfTenColumns) {
  CColorSelector s;
  EXPECT_EQ(s.view_mode(), CColorSelector::kPictureView);
  EXPECT_EQ(s.cell_size().h, 17);
  EXPECT_EQ(s.cell_size().v, 17);
  EXPECT_EQ(s.data_bounds().right, 10);
  EXPECT_EQ(s.data_bounds().bottom, 8);
  EXPECT_EQ(s.list_rect().bottom, 140);
  EXPECT_EQ(s.list_rect().right, 174);
  EXPECT_EQ(s.grow_rect().left, 191);
  // The list view: six named rows 170 wide.
  uint8_t record[12] = {0, 0, 0, 1, 0, 4, 0, 4, 0, 130, 0, 174};
  s.ApplySavedState(record);
  EXPECT_EQ(s.view_mode(), CColorSelector::kListView);
  EXPECT_EQ(s.data_bounds().bottom, 6);
  EXPECT_EQ(s.cell_size().h, 170);
  EXPECT_EQ(s.cell_size().v, 21);

  // Opened from its panel at once, counting the set's colours.
  CColorSelector panel;
  bp::WindowRef window = Window();
  ASSERT_EQ(panel.Click(window, QDRect{10, 10, 30, 60}, LongPoint{20, 20}, 0, 0), 1);
  EXPECT_TRUE(panel.is_open());
  EXPECT_EQ(panel.GetItemCount(), 3);
  EXPECT_EQ(palettes::drop_down_window_record().owner, &panel);
}

TEST_F(ColourSelectors, TheClosedSwatchShowsTheColourAndCellsTheirRecords) {
  CColorSelector s;
  s.SetColor(0x336699);
  bp::WindowRef window = Window();
  s.Draw(window, QDRect{10, 10, 30, 60});
  EXPECT_EQ(window->surface->pixel(15, 15) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(window->surface->pixel(10, 15) & 0xFFFFFF, 0x999999u) << "the square's frame";

  // Cells: the record's colour inset in its square; a record whose name
  // starts outside the block draws nothing at all.
  struct Probe : CColorSelector {
    void DrawInto(bp::WindowRef w, const QDRect& r, QDPoint cell) {
      DrawCellInWindow(false, r, cell, w);
    }
  } probe;
  probe.LoadItems();
  probe.DrawInto(window, QDRect{40, 10, 57, 27}, QDPoint{0, 1});
  EXPECT_EQ(window->surface->pixel(18, 48) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(window->surface->pixel(10, 40) & 0xFFFFFF, 0x999999u);
  // Beyond the set's count the cell is erased white.
  probe.DrawInto(window, QDRect{40, 40, 57, 57}, QDPoint{0, 5});
  EXPECT_EQ(window->surface->pixel(48, 48) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ColourSwatchRecords, RecordsAndNamesStayInsideTheBlock) {
  std::vector<uint8_t> block(2 * 28 + 8, 0);
  const auto put = [&block](size_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  put(4, 0x00ABCDEF);
  put(12, 56);  // "Teal" in the pool
  std::memcpy(block.data() + 56, "Teal", 5);
  put(28 + 4, 0x00111111);
  put(28 + 12, 5000);  // outside
  const std::optional<ColourSwatchRecord> first = colour_swatch_record(block, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->colour, 0xABCDEFu);
  EXPECT_EQ(first->name, "Teal");
  EXPECT_FALSE(colour_swatch_record(block, 1).has_value());
  EXPECT_FALSE(colour_swatch_record(block, 2).has_value()) << "past the block";
  EXPECT_FALSE(colour_swatch_record(block, -1).has_value());
  // A name without its zero ends at the block's end.
  std::memcpy(block.data() + 56, "TealBlue", 8);
  EXPECT_EQ(colour_swatch_record(block, 0)->name, "TealBlue");
}

}  // namespace
