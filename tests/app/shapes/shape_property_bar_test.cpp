#include "app/shapes/ShapePropertyBar.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/tree_fixture.h"
#include "app/menus/CommandTable.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "shape_fixture.h"
#include "support/data_source_log.h"

namespace shapes_test {
namespace {

namespace tools = Quarn::Brushwerk::Tools;

class ShapePropertyBar : public ::testing::Test {
 protected:
  void SetUp() override {
    register_shape_layer_kind();
    build_default_shape_settings(shape_settings());
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        nullptr, [](int16_t) { return std::make_unique<tools::CTool>(); }));
    document = std::make_unique<doctest::Document>();
  }
  void TearDown() override {
    document.reset();
    tools::reset_tool_manager_for_tests();
    reset_shape_property_bar_for_tests();
    reset_shape_attributes_for_tests();
    reset_shape_defaults_for_tests();
  }
  shape* add_shape(uint32_t fill, bool selected) {
    shape* s = add_shape_layer(document->doc, polygon({{10, 10}, {30, 10}, {30, 30}}, false));
    s->fill_colour = fill;
    s->stroke_colour = 0x010101;
    s->flags |= kFloaterShapeStroked;
    s->selected = selected ? 1 : 0;
    return s;
  }
  static void use_tool(int16_t id) { tools::GetToolManager().SelectTool(id); }

  std::unique_ptr<doctest::Document> document;
};

TEST_F(ShapePropertyBar, ThePickersColoursReachWhatTheCurrentToolEdits) {
  struct Case {
    int16_t tool;
    bool shapes_change, defaults_change;
  } cases[] = {
      {tools::kSelRectTool, false, false},        {tools::kBrushTool, false, false},
      {tools::kShapesPenTool, false, true},       {tools::kShapeOvalTool, false, true},
      {tools::kDirectSelectionTool, true, false}, {tools::kGroupSelectionTool, true, false},
      {tools::kCornerPointTool, true, false}};
  for (const Case& k : cases) {
    shape* s = add_shape(0x0000FF, true);
    mutable_default_shape_attributes() = DefaultShapeAttributes{};
    use_tool(k.tool);
    on_primary_colour_changed(0x112233);
    on_secondary_colour_changed(0x445566);
    EXPECT_EQ(s->stroke_colour, k.shapes_change ? 0x112233u : 0x010101u) << k.tool;
    EXPECT_EQ(s->fill_colour, k.shapes_change ? 0x445566u : 0x0000FFu) << k.tool;
    EXPECT_EQ(default_stroke_colour(), k.defaults_change ? 0x112233u : 0u) << k.tool;
    EXPECT_EQ(default_fill_colour(), k.defaults_change ? 0x445566u : 0u) << k.tool;
    // The settings keep a copy of the default colours for the next run.
    if (k.defaults_change) {
      EXPECT_EQ(uint32_t(shape_settings().i32(28)), 0x112233u) << k.tool;
      EXPECT_EQ(uint32_t(shape_settings().i32(24)), 0x445566u) << k.tool;
    }
    s->selected = 0;
  }
}

TEST_F(ShapePropertyBar, DefaultFillAndStrokeGoToThePenBitsOrTheDefaultShapeByTool) {
  bwtest::DataSourceLog log;
  use_tool(tools::kShapesQuickCurveTool);
  shape_settings().set_i32(0, 0);
  set_default_filled(true);
  EXPECT_EQ(shape_preference_flags(), kShapePrefsPenFills | kShapePrefsClosedFills);
  EXPECT_EQ(log.values[kSourcePBDefaultShapeFill], 1);
  // Either bit is enough for new pen paths to be filled.
  shape_settings().set_i32(0, kShapePrefsClosedFills);
  EXPECT_TRUE(pen_tool_fills());
  EXPECT_FALSE(pen_tool_strokes());
  EXPECT_EQ(default_shape_attributes().flags, 2);

  use_tool(tools::kShapeRectTool);
  const int32_t pen_bits = shape_preference_flags();
  set_default_stroked(true);
  set_default_filled(false);
  EXPECT_TRUE(default_shape_stroked());
  EXPECT_FALSE(default_shape_filled());
  EXPECT_EQ(shape_settings().i32(4), int32_t(kFloaterShapeStroked));
  EXPECT_EQ(shape_preference_flags(), pen_bits);
  EXPECT_EQ(log.values[kSourcePBDefaultShapeStroke], 1);
  EXPECT_EQ(log.values[kSourcePBDefaultShapeFill], 0);

  // Another tool changes neither, and the source still says what was asked.
  use_tool(tools::kBrushTool);
  set_default_filled(true);
  EXPECT_FALSE(default_shape_filled());
  EXPECT_EQ(shape_preference_flags(), pen_bits);
  EXPECT_EQ(log.values[kSourcePBDefaultShapeFill], 1);
}

TEST_F(ShapePropertyBar, TheControlsAreEnabledOnlyWhileAShapeIsSelected) {
  bwtest::DataSourceLog log;
  shape* s = add_shape(0xFF0000, false);
  publish_shape_attribute_state(nullptr);
  for (int32_t id : {367, 368, 369, 370}) EXPECT_FALSE(log.enabled.at(id)) << id;
  EXPECT_TRUE(log.refreshed.empty());

  log.clear();
  s->selected = 1;
  s->flags |= kFloaterShapeFilled;
  publish_shape_attribute_state(nullptr);
  for (int32_t id : {367, 368, 369, 370}) EXPECT_TRUE(log.enabled.at(id)) << id;
  EXPECT_EQ(log.values.at(kSourcePBShapeStroke), 1);
  EXPECT_EQ(log.values.at(kSourcePBShapeFill), 1);
  EXPECT_EQ(log.refreshed, (std::vector<int32_t>{370, 369}));
  EXPECT_EQ(pending_fill_colour(), 0xFF0000u);

  // A layer given alone is gathered alone, selected or not.
  shape* other = add_shape(0x00FF00, false);
  publish_shape_attribute_state(other);
  EXPECT_EQ(pending_fill_colour(), 0x00FF00u);

  // The refresh of the layer controls and a tool choice publish again.
  connect_shape_property_bar();
  log.clear();
  layer_controls_updated(nullptr);
  EXPECT_TRUE(log.enabled.at(kSourcePBShapeStroke));
  log.clear();
  use_tool(tools::kShapesPenTool);
  tools::tool_chosen();
  EXPECT_TRUE(log.enabled.at(kSourcePBShapeFill));
  EXPECT_EQ(log.values.at(kSourcePBDefaultShapeStroke), 1);  // the built-in pen bits: 10
  EXPECT_EQ(log.values.at(kSourcePBDefaultShapeFill), 0);
}

TEST_F(ShapePropertyBar, SelectedShapesTakeOneColourWhateverTheyHadAndTheWellShowsIt) {
  bwtest::DataSourceLog log;
  shape* a = add_shape(0xFF0000, true);
  shape* b = add_shape(0x00FF00, true);
  shape* unselected = add_shape(0x0000FF, false);
  a->selected = b->selected = 0;
  set_selected_shapes_fill_colour(0x123456);
  EXPECT_FALSE(DocumentIsChanged(document->doc)) << "no shape was selected";
  a->selected = b->selected = 1;
  set_selected_shapes_fill_colour(0x123456);
  EXPECT_TRUE(DocumentIsChanged(document->doc));
  EXPECT_EQ(a->fill_colour, 0x123456u);
  EXPECT_EQ(b->fill_colour, 0x123456u);
  EXPECT_EQ(unselected->fill_colour, 0x0000FFu);
  EXPECT_EQ(pending_fill_colour(), 0x123456u);
  EXPECT_EQ(log.refreshed,
            (std::vector<int32_t>{kSourcePBShapeFillColour, kSourcePBShapeFillColour}));

  set_selected_shapes_stroked(false);
  set_selected_shapes_filled(true);
  EXPECT_EQ(a->flags & (kFloaterShapeStroked | kFloaterShapeFilled), kFloaterShapeFilled);
  EXPECT_EQ(log.values.at(kSourcePBShapeStroke), 0);
  EXPECT_EQ(log.values.at(kSourcePBShapeFillFlag), 1);
  EXPECT_FALSE(pending_stroked());
  EXPECT_TRUE(pending_filled());

  // Without a document only the pending value changes.
  document.reset();
  log.clear();
  set_selected_shapes_stroke_colour(0x654321);
  set_selected_shapes_filled(false);
  EXPECT_EQ(pending_stroke_colour(), 0x654321u);
  EXPECT_FALSE(pending_filled());
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(ShapePropertyBar, ResettingTheDefaultsTakesThePickersSlotsAndTheToolsFillRule) {
  set_shape_colour_slots({[] { return 0xAA0000u; }, [] { return 0x00BB00u; }});
  use_tool(tools::kShapeOvalTool);
  mutable_default_shape_attributes().flags = int32_t(kFloaterShapeStroked);
  reset_shape_defaults();
  EXPECT_EQ(default_stroke_colour(), 0xAA0000u);
  EXPECT_EQ(default_fill_colour(), 0x00BB00u);
  EXPECT_TRUE(default_shape_filled());
  EXPECT_FALSE(default_shape_stroked());

  use_tool(tools::kShapesPenTool);
  shape_settings().set_i32(0, kShapePrefsPenFills | kShapePrefsLargeMarkers);
  reset_shape_defaults();
  EXPECT_EQ(shape_preference_flags(),
            kShapePrefsPenStrokes | kShapePrefsClosedStrokes | kShapePrefsLargeMarkers);

  // Without a picker to read, the colours stay.
  reset_shape_property_bar_for_tests();
  set_default_fill_colour(0x010203);
  reset_shape_defaults();
  EXPECT_EQ(default_fill_colour(), 0x010203u);
}

TEST_F(ShapePropertyBar, ThePropertyBarsCheckBoxesRunTheSetters) {
  struct CheckBox : palette_obj {
    explicit CheckBox(bool on) : on(on) {}
    bool HasBoolValue() override { return true; }
    bool GetBoolValue() override { return on; }
    bool on;
  };
  namespace menus = Quarn::Brushwerk::Menus;
  register_shape_property_bar_controls();
  shape* s = add_shape(0, true);
  use_tool(tools::kShapeRectTool);
  CheckBox off(false), on(true);
  menus::execute_command_by_name("Toggle PB Shape Stroke", &off, 0, 0);
  menus::execute_command_by_name("Toggle PB Shape Fill", &on, 0, 0);
  EXPECT_EQ(s->flags & (kFloaterShapeStroked | kFloaterShapeFilled), kFloaterShapeFilled);
  menus::execute_command_by_name("Toggle PB Default Shape Stroke", &on, 0, 0);
  menus::execute_command_by_name("Toggle PB Default Shape Fill", &off, 0, 0);
  EXPECT_TRUE(default_shape_stroked());
  EXPECT_FALSE(default_shape_filled());
}

}  // namespace
}  // namespace shapes_test
