#include "app/document/document_wiring.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/services/Alerts.h"
#include "support/data_source_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

struct AttributeFakes {
  static inline std::map<int32_t, int32_t> values;
  static inline int shape_records = 0;
  static inline std::vector<int16_t> alerts;
  static inline std::vector<uint8_t> script;

  static void install() {
    values.clear();
    shape_records = 0;
    alerts.clear();
    script.clear();
    reset_layer_control_values_for_tests();
    reset_layer_attributes_for_tests();
    reset_document_data_sources_for_tests();
    bwtest::data_source_log_for_test().on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'v' || c.kind == 'c') values[c.id] = c.value;
    };
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
    struct Shapes : ShapeKind {
      void new_undo_record(shape*) override { ++shape_records; }
    };
    register_shape_kind(std::make_unique<Shapes>());
    record_script_into(&script);
  }
  // The kind and operation of every entry the current document's undo keeps,
  // oldest first.
  static std::vector<std::pair<int16_t, int16_t>> pushes() {
    std::vector<std::pair<int16_t, int16_t>> out;
    for (undo_stack_entry* e : undo_entries(get_current_picture()))
      out.emplace_back(e->kind, e->command_id);
    return out;
  }
  // The record type of the first recorded header (native order).
  static int16_t record_type() {
    if (script.size() < 8) return -1;
    int16_t t;
    std::memcpy(&t, script.data(), 2);
    return t;
  }
};

TEST(LayerAttributes, CompositeMethodRangeAndRefusalKeepsOldValue) {
  Document d;
  AttributeFakes::install();
  d.doc->current_floater = add_layer(d.doc, "a");
  set_layer_composite_method(25);
  EXPECT_EQ(current_composite_method(), 25);
  EXPECT_EQ(AttributeFakes::values[kSourceFloaterCompositeMethod], 25);
  set_layer_composite_method(26);
  EXPECT_EQ(current_composite_method(), 25);
  EXPECT_EQ(AttributeFakes::values[kSourceFloaterCompositeMethod], 25);
  EXPECT_FALSE(set_composite_method_value(-1));
  EXPECT_TRUE(set_composite_method_value(7));  // drawn as "none" by the kernels

  EXPECT_TRUE(set_depth_method_value(3));
  set_layer_depth_composite_method(4);
  EXPECT_EQ(current_depth_method(), 3);
  EXPECT_EQ(AttributeFakes::values.count(kSourceFloaterCompositeDepth), 0u);
}

TEST(LayerAttributes, ApplyCompositeMethodToPixelLayerSavesOldMethodsAndRecords) {
  Document d;
  AttributeFakes::install();
  layer* l = add_layer(d.doc, "a");
  l->composite_method = 3;
  d.doc->current_floater = l;
  ASSERT_TRUE(set_composite_method_value(12));
  apply_composite_method();
  EXPECT_EQ(l->composite_method, 12);
  ASSERT_EQ(AttributeFakes::pushes().size(), 1u);
  EXPECT_EQ(AttributeFakes::pushes()[0], std::make_pair(int16_t{20}, int16_t{2}));
  // A parameter record: {6, 74, 10} and the method.
  EXPECT_EQ(AttributeFakes::record_type(), kRecordParameter);
  int16_t index;
  std::memcpy(&index, AttributeFakes::script.data() + 2, 2);
  EXPECT_EQ(index, kRecordCompositeMethod);
  EXPECT_EQ(AttributeFakes::script.size(), 10u);
}

TEST(LayerAttributes, TextLayerIsLeftAloneAndNothingRecorded) {
  Document d;
  AttributeFakes::install();
  d.doc->current_floater = add_text(d.doc, "t");
  ASSERT_TRUE(set_composite_method_value(4));
  apply_composite_method();
  EXPECT_TRUE(AttributeFakes::pushes().empty());
  EXPECT_TRUE(AttributeFakes::script.empty());
}

TEST(LayerAttributes, FailedUndoEntryChangesNothing) {
  Document d;
  AttributeFakes::install();
  layer* l = add_layer(d.doc, "a");
  d.doc->current_floater = l;
  undo_stack_faults().pushes_before_failure = 0;
  ASSERT_TRUE(set_composite_method_value(12));
  apply_composite_method();
  EXPECT_EQ(l->composite_method, 0);
  EXPECT_TRUE(AttributeFakes::script.empty());
  EXPECT_EQ(AttributeFakes::alerts, std::vector<int16_t>{kAlertUndoFailed});

  // With undo switched off for the document the change goes ahead.
  d.doc->undo_disabled = 1;
  apply_composite_method();
  EXPECT_EQ(l->composite_method, 12);
}

TEST(LayerAttributes, ShapeMethodReachesShapesInNestedClosedGroups) {
  Document d;
  AttributeFakes::install();
  cruiser_group* outer = add_group(d.doc, "outer", false, true);
  shape* s1 = add_shape(outer, "s1");
  cruiser_group* inner = add_group(outer, "inner", false);
  shape* s2 = add_shape(inner, "s2");
  s2->flags = 0x1u | (5u << kShapeMethodShift);
  d.doc->current_floater = outer;
  ASSERT_TRUE(set_composite_method_value(9));
  apply_composite_method();
  EXPECT_EQ((s1->flags & kShapeMethodMask) >> kShapeMethodShift, 9u);
  EXPECT_EQ((s2->flags & kShapeMethodMask) >> kShapeMethodShift, 9u);
  EXPECT_EQ(s2->flags & 0x1u, 0x1u);  // other bits kept
  EXPECT_EQ(AttributeFakes::shape_records, 2);
  ASSERT_EQ(AttributeFakes::pushes().size(), 1u);
  EXPECT_EQ(AttributeFakes::pushes()[0], std::make_pair(int16_t{32}, int16_t{211}));
}

TEST(LayerAttributes, OpacityListenerAppliesOnlyUserChanges) {
  Document d;
  AttributeFakes::install();
  layer* a = add_layer(d.doc, "a", true);
  shape* s = add_shape(d.doc, "s", true);
  layer* c = add_layer(d.doc, "c");
  d.doc->current_floater = a;

  set_opacity_control(30000);  // the program's own set: not applied
  EXPECT_EQ(a->layer_opacity, 0xFFFF);
  EXPECT_TRUE(AttributeFakes::script.empty());

  document_data_sources().opacity.source.SetValue(20000);  // a bound control
  EXPECT_EQ(a->layer_opacity, 20000);
  EXPECT_EQ(s->fill_opacity, 20000);
  EXPECT_EQ(c->layer_opacity, 0xFFFF);
  EXPECT_EQ(AttributeFakes::shape_records, 1);
  EXPECT_EQ(AttributeFakes::pushes().front(), std::make_pair(int16_t{32}, int16_t{212}));
  EXPECT_EQ(AttributeFakes::record_type(), kRecordOpacity);
}

// An opacity or composite method changes no pixel of the layer: the
// layer's rectangle is what the document's windows must draw again.
struct RedrawnRects {
  static inline std::vector<QDRect> rects;
  static void note(canvas*, const QDRect& r) { rects.push_back(r); }
  static bool last_is(const QDRect& r) {
    if (rects.empty()) return false;
    const QDRect& l = rects.back();
    return l.top == r.top && l.left == r.left && l.bottom == r.bottom && l.right == r.right;
  }
};

TEST(LayerAttributes, OpacityAndMethodChangesRedrawTheLayersRectangle) {
  Document d;
  AttributeFakes::install();
  layer* a = add_layer(d.doc, "a", true);
  a->bounds = {10, 20, 30, 60};
  d.doc->current_floater = a;
  RedrawnRects::rects.clear();
  picture_rect_invalidated.connect(&RedrawnRects::note);
  document_data_sources().opacity.source.SetValue(20000);
  ASSERT_EQ(a->layer_opacity, 20000);
  EXPECT_TRUE(RedrawnRects::last_is(a->bounds));
  RedrawnRects::rects.clear();
  ASSERT_TRUE(set_composite_method_value(11));
  apply_composite_method();
  ASSERT_EQ(a->composite_method, 11);
  EXPECT_TRUE(RedrawnRects::last_is(a->bounds));
  picture_rect_invalidated.disconnect(&RedrawnRects::note);
}

TEST(LayerAttributes, MaskViewModeFromScriptIsUndoableAndChecked) {
  Document d;
  AttributeFakes::install();
  layer* l = add_layer(d.doc, "a");
  d.doc->current_floater = l;
  EXPECT_FALSE(set_mask_view_mode(l, 4));
  EXPECT_TRUE(AttributeFakes::pushes().empty());
  EXPECT_TRUE(set_mask_view_mode(l, 3));
  EXPECT_EQ(l->mask_enabled, 1);
  EXPECT_EQ(l->mask_only_view, 0);
  EXPECT_EQ(AttributeFakes::pushes().size(), 1u);
}

TEST(LayerAttributes, NameAndOptionsWithoutMoveOrNewMethodOnlyRenames) {
  Document d;
  AttributeFakes::install();
  static int invalidations = 0;
  invalidations = 0;
  floater_invalidated.connect([](canvas*, cruiser*) { ++invalidations; });
  layer* l = add_layer(d.doc, "a");
  l->composite_method = 4;
  TVXStringUTF8 name;
  name.AssignUTF8("renamed");
  set_layer_name_and_options(l, name, 0, 0, 4);
  EXPECT_EQ(l->name.ToStdString(), "renamed");
  EXPECT_EQ(invalidations, 0);
  set_layer_name_and_options(l, name, 0, 0, 6);
  EXPECT_EQ(l->composite_method, 6);
  EXPECT_EQ(invalidations, 2);
}

// The palette's pop-ups show the method + 1; the feather and stroke-width
// controls point at the live values; only slider types 7 and 8 redraw.
TEST(LayerAttributes, PaletteControlsFollowTheCurrentValues) {
  Document d;
  AttributeFakes::install();
  static std::map<void*, int32_t*> bound;
  static std::map<void*, int16_t> shown;
  static std::vector<void*> synced;
  static void* source_bound = nullptr;
  bound.clear();
  shown.clear();
  synced.clear();
  source_bound = nullptr;
  static int sliders[2];
  struct Palette : LegacyPaletteObjects {
    void bind_control_value(void* control, int32_t* value) override { bound[control] = value; }
    void bind_control_source(void*,
                             Quarn::Brushwerk::DataBinding::DataSource<int32_t>* source) override {
      source_bound = source;
    }
    void popup_update(void* popup, int16_t item) override { shown[popup] = item; }
    void* attribute_slider(void*, int16_t type) override { return &sliders[type - 7]; }
    void slider_sync_from_value(void* slider) override { synced.push_back(slider); }
  } palette;

  int feather_control = 0, width_control = 0, opacity_control = 0;
  bind_feather_control(palette, &feather_control);
  bind_stroke_width_control(palette, &width_control);
  bind_opacity_control(palette, &opacity_control);
  set_feather_control(3 << 16);
  set_stroke_width_control(7 << 16);
  EXPECT_EQ(*bound[&feather_control], 3 << 16);
  EXPECT_EQ(*bound[&width_control], 7 << 16);
  EXPECT_EQ(source_bound, &document_data_sources().opacity.source);

  int method_popup = 0, depth_popup = 0;
  set_layer_composite_method(25);
  set_layer_depth_composite_method(2);
  set_layer_composite_method(26);  // refused: the pop-up keeps 25
  update_composite_method_popup(palette, &method_popup);
  update_depth_method_popup(palette, &depth_popup);
  EXPECT_EQ(shown[&method_popup], 26);
  EXPECT_EQ(shown[&depth_popup], 3);

  for (int16_t type : {6, 7, 8, 9}) sync_attribute_sliders(palette, nullptr, type);
  EXPECT_EQ(synced, (std::vector<void*>{&sliders[0], &sliders[1]}));
  reset_document_seams_for_tests();
}

// Renaming, moving and a new method from a script are undone in two steps:
// the method, then the name and position.
TEST(LayerAttributes, NameAndOptionsCanBeUndone) {
  Document d;
  AttributeFakes::install();
  reset_undo_state_for_tests();
  install_document_services();
  layer* l = add_layer(d.doc, "a");
  set_bounds(l, 10, 10, 20, 20);
  l->composite_method = 4;
  d.doc->current_floater = l;
  TVXStringUTF8 name;
  name.AssignUTF8("b");
  ASSERT_TRUE(set_layer_name_and_options(l, name, 3, 5, 6));
  EXPECT_EQ(l->name.ToStdString(), "b");
  EXPECT_EQ(l->bounds.top, 13);
  EXPECT_EQ(l->bounds.left, 15);
  EXPECT_EQ(l->composite_method, 6);
  EXPECT_EQ(list_count(&d.doc->undo_list), 2);
  undo_command(false);
  EXPECT_EQ(l->composite_method, 4);
  EXPECT_EQ(l->name.ToStdString(), "b");
  undo_command(false);
  EXPECT_EQ(l->name.ToStdString(), "a");
  EXPECT_EQ(l->bounds.top, 10);
  EXPECT_EQ(l->bounds.left, 10);
  redo_command();
  EXPECT_EQ(l->name.ToStdString(), "b");
  EXPECT_EQ(l->bounds.left, 15);

  // Without an entry nothing changes.
  AttributeFakes::install();
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_FALSE(set_layer_name_and_options(l, name, 1, 1, 7));
  EXPECT_EQ(l->bounds.left, 15);
  EXPECT_EQ(l->composite_method, 4);
}

}  // namespace
