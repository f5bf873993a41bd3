#include "app/shapes/ShapeAttributes.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/shapes/ShapeScriptCommands.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "shape_fixture.h"
#include "support/data_source_log.h"

namespace shapes_test {
namespace {

namespace tools = Quarn::Brushwerk::Tools;

class ShapeAttributes : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    register_shape_layer_kind();
    build_default_shape_settings(shape_settings());
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        nullptr, [](int16_t) { return std::make_unique<tools::CTool>(); }));
  }
  void TearDown() override {
    tools::reset_tool_manager_for_tests();
    reset_shape_attributes_for_tests();
    reset_shape_defaults_for_tests();
  }
  shape* add(cruiser_group* parent, int32_t width) {
    shape* s = polygon({{10, 10}, {30, 10}, {30, 30}}, false).release();
    s->stroke_width = width;
    s->flags |= kFloaterShapeStroked;
    s->name.AssignUTF8("same");
    append_child(parent, s);
    compute_shape_bounds(s);
    return s;
  }

  doctest::Document d;
  canvas* c = nullptr;
};

TEST_F(ShapeAttributes, GatheringMarksOnlyTheValuesEveryShapeShares) {
  shape* a = add(c, px(2));
  shape* b = add(c, px(5));
  a->selected = b->selected = 1;
  b->name.AssignUTF8("other");
  PendingShapeAttributes& p = pending_shape_attributes();
  p.first = true;
  run_over_selected_shapes(&gather_shape_attributes);
  EXPECT_FALSE(p.first);
  EXPECT_EQ(p.stroke_width, px(2));
  EXPECT_EQ(p.name, "same");
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    const bool mixed = i == kAttrStrokeWidth || i == kAttrName;
    EXPECT_EQ(p.same[size_t(i)], !mixed) << i;
  }
}

TEST_F(ShapeAttributes, SettersReachTheShapesOfASelectedGroupAndNothingElse) {
  cruiser_group* group = doctest::add_group(c, "g", false, true);
  shape* inner = add(group, px(1));
  shape* outside = add(c, px(1));
  PendingShapeAttributes& p = pending_shape_attributes();
  struct Case {
    int32_t flatness;
    int16_t stored;
  } cases[] = {{0x18000, 2}, {0x17FFF, 1}, {100 << 16, 100}};
  for (const Case& k : cases) {
    p.flatness = k.flatness;
    apply_pending_to_selected(kAttrFlatness);
    EXPECT_EQ(inner->flatness, k.stored) << k.flatness;
  }
  p.join = 2;
  p.cap = 1;
  p.even_odd = 1;
  apply_pending_to_selected(kAttrJoin);
  apply_pending_to_selected(kAttrCap);
  apply_pending_to_selected(kAttrEvenOdd);
  EXPECT_EQ(inner->cap_join, 0x21);
  EXPECT_NE(inner->flags & kShapeEvenOdd, 0u);
  EXPECT_EQ(outside->flatness, 0);
  EXPECT_EQ(outside->cap_join, 0);
}

TEST_F(ShapeAttributes, ASixteenSixteenOpacityOfOneIsStoredAs65535) {
  EXPECT_EQ(stored_shape_opacity(0x10000), 0xFFFF);
  EXPECT_EQ(stored_shape_opacity(0x8000), 0x8000);
  EXPECT_EQ(stored_shape_opacity(0), 0);
}

TEST_F(ShapeAttributes, UndoPutsBackTheSavedAttributesButNotTheLayersOwnBits) {
  shape* s = add(c, px(2));
  s->selected = 1;
  s->stroke_colour = 0x123456;
  ASSERT_TRUE(push_layer_undo_entry(c, kUndoShapeAttributes, 214));
  run_over_selected_shapes(&save_attributes_step);
  PendingShapeAttributes& p = pending_shape_attributes();
  p.stroke_width = px(9);
  p.stroke_colour = 0xABCDEF;
  p.stroked = 0;
  p.name = "renamed";
  for (ShapeAttribute a : {kAttrStrokeWidth, kAttrStrokeColour, kAttrStroked, kAttrName})
    apply_pending_to_selected(a);
  s->flags |= kFloaterHidden;
  EXPECT_EQ(s->stroke_width, px(9));
  EXPECT_EQ(std::string(s->name.UTF8CString()), "renamed");
  undo_stack_entry* entry = top_undo_entry(c);
  ASSERT_NE(entry, nullptr);
  entry->exchange();
  EXPECT_EQ(s->stroke_width, px(2));
  EXPECT_EQ(s->stroke_colour, 0x123456u);
  EXPECT_NE(s->flags & kFloaterShapeStroked, 0u);
  EXPECT_NE(s->flags & kFloaterHidden, 0u);
  EXPECT_EQ(std::string(s->name.UTF8CString()), "same");
  entry->exchange();
  EXPECT_EQ(s->stroke_width, px(9));
}

TEST_F(ShapeAttributes, DefaultsTakeFilledAndStrokedOnlyFromTheShapeTools) {
  PendingShapeAttributes& p = pending_shape_attributes();
  struct Case {
    int16_t tool;
    bool default_flags_change, pen_bits_change;
  } cases[] = {{tools::kBrushTool, false, false},
               {tools::kShapeRectTool, true, false},
               {tools::kShapesPenTool, false, true}};
  for (const Case& k : cases) {
    build_default_shape_settings(shape_settings());
    mutable_default_shape_attributes() = DefaultShapeAttributes{};
    tools::GetToolManager().SelectTool(k.tool);
    pending_from_default_shape();
    p.filled = 1;
    p.stroked = 1;
    p.stroke_width = px(4);
    p.fill_colour = 0x00FF00;
    p.stroke_opacity = 0x8000;
    p.cap = 2;
    bwtest::DataSourceLog log;
    store_pending_as_defaults();
    // The property bar's default check boxes show the new values, whichever
    // tool is current.
    EXPECT_EQ(log.values[kSourcePBDefaultShapeFill], 1) << k.tool;
    EXPECT_EQ(log.values[kSourcePBDefaultShapeStroke], 1) << k.tool;
    const DefaultShapeAttributes& def = default_shape_attributes();
    EXPECT_EQ(def.values[5], px(4)) << k.tool;
    EXPECT_EQ(default_fill_colour(), 0x00FF00u);
    EXPECT_EQ(def.values[3], 0x8000);
    EXPECT_EQ(def.packed & 0x0F, 2);
    EXPECT_EQ(shape_settings().i32(44), px(4));
    EXPECT_EQ(def.flags == int32_t(kFloaterShapeFilled | kFloaterShapeStroked),
              k.default_flags_change)
        << k.tool;
    EXPECT_EQ(shape_preference_flags() == 15, k.pen_bits_change) << k.tool;
    EXPECT_EQ(shape_settings().i32(4), def.flags);
  }
  // With the pen current the dialog's starting filled and stroked come from
  // the settings' pen bits, not from the default shape.
  tools::GetToolManager().SelectTool(tools::kShapesPenTool);
  shape_settings().set_i32(0, kShapePrefsClosedStrokes);
  mutable_default_shape_attributes().flags = int32_t(kFloaterShapeFilled);
  pending_from_default_shape();
  EXPECT_EQ(p.filled, 0);
  EXPECT_EQ(p.stroked, 1);
}

}  // namespace
}  // namespace shapes_test
