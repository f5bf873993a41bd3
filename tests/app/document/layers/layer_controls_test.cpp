#include "app/document/layers/LayerControls.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/services/Alerts.h"
#include "support/data_source_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/selection/Frisket.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "platform/toolbox/cursor.h"

using namespace doctest;

namespace {

// The numbered data sources, the tools and undo as the services see them.
struct ControlFakes {
  static inline std::map<int32_t, int32_t> values;
  static inline std::map<int32_t, bool> enabled;
  static inline int16_t tool = 0;
  static inline std::vector<int16_t> alerts;
  static inline std::vector<uint8_t> script;
  static inline int changed = 0;

  static void install() {
    values.clear();
    enabled.clear();
    tool = 0;
    alerts.clear();
    script.clear();
    changed = 0;
    reset_layer_control_values_for_tests();
    reset_document_data_sources_for_tests();
    bwtest::data_source_log_for_test().on_call = [](const bwtest::DataSourceLog::Call& c) {
      // Short values are 16 bits; the controls read them unsigned.
      if (c.kind == 'v') values[c.id] = uint16_t(c.value);
      if (c.kind == 'c') values[c.id] = c.value;
      if (c.kind == 'e') enabled[c.id] = c.value != 0;
    };
    install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return &tool; });
    install_seam_member(&DocumentToolServices::tool_id, [](void*) { return tool; });
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
    document_changed_marked.connect([](canvas*, bool) { ++changed; });
    record_script_into(&script);
  }
  // The entries undo keeps for the current document.
  static int pushes() { return int(undo_entries(get_current_picture()).size()); }
  // The old opacity the newest entry keeps.
  static int32_t saved_opacity() {
    undo_stack_entry* e = top_undo_entry(get_current_picture());
    return e != nullptr ? uint16_t(e->saved_value_1) : -1;
  }
};

constexpr int32_t kFiveControls[] = {kSourceFloaterCompositeDepth, kSourceFloaterCompositeMethod,
                                     kSourceFloaterOpacity, kSourcePickUpUnderlyingColor,
                                     kSourcePreserveTransparency};

TEST(LayerControls, NoCurrentFloaterShowsNeutralValuesAndDisablesTheControls) {
  Document d;
  ControlFakes::install();
  layer* l = add_layer(d.doc, "l");
  l->composite_method = 5;
  d.doc->current_floater = l;
  update_layer_commands(false);  // load something first
  d.doc->current_floater = nullptr;
  update_layer_commands(false);
  for (int32_t id : kFiveControls) EXPECT_FALSE(ControlFakes::enabled[id]) << id;
  EXPECT_EQ(ControlFakes::values[kSourceFloaterCompositeMethod], 0);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterCompositeDepth], 0);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterMaskViewMode], 0);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterOpacity], 65535);
  const LayerControlValues& c = layer_control_values();
  EXPECT_EQ(c.composite_method, 0);
  EXPECT_EQ(c.transparency, 1);
  EXPECT_EQ(c.mask_available, 0);
  EXPECT_FALSE(document_data_sources().layer_selected.GetValue());
}

TEST(LayerControls, EnabledStateByFloaterAndTool) {
  Document d;
  ControlFakes::install();
  layer* l = add_layer(d.doc, "l");
  text_cruiser* t = add_text(d.doc, "t");
  struct Case {
    cruiser* current;
    int16_t tool;
    bool enabled;
  } cases[] = {{l, 1, true}, {l, kToolTransform, false}, {t, 1, false}};
  for (const Case& c : cases) {
    d.doc->current_floater = c.current;
    ControlFakes::tool = c.tool;
    update_layer_commands(false);
    for (int32_t id : kFiveControls) EXPECT_EQ(ControlFakes::enabled[id], c.enabled) << id;
    // "layer-selected" only asks whether a floater is current.
    EXPECT_TRUE(document_data_sources().layer_selected.GetValue());
  }
  d.doc->current_floater = nullptr;
}

TEST(LayerControls, LoadsAPixelLayersValues) {
  Document d;
  ControlFakes::install();
  auto* w = new water_color_layer();
  w->kind = kFloaterWaterColour;
  append_child(d.doc, w);
  w->composite_method = 12;
  w->depth_method = 7;  // out of range: not loaded
  w->layer_opacity = 30000;
  w->mask_enabled = 1;
  w->flags |= kFloaterLocked;
  d.doc->current_floater = w;
  ControlFakes::values[kSourceFloaterCompositeDepth] = 2;
  update_layer_commands(false);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterCompositeMethod], 12);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterCompositeDepth], 2);
  EXPECT_EQ(ControlFakes::values[kSourceFloaterOpacity], 30000);
  EXPECT_EQ(ControlFakes::values[kSourceToggleFloaterLock], 1);
  EXPECT_EQ(layer_control_values().mask_view_mode, 3);  // A set, B clear
  EXPECT_EQ(ControlFakes::values[kSourceFloaterMaskViewMode], 2);
  EXPECT_FALSE(ControlFakes::enabled[kSourcePreserveTransparency]);
  EXPECT_TRUE(ControlFakes::enabled[kSourcePickUpUnderlyingColor]);
  d.doc->current_floater = nullptr;
}

TEST(LayerControls, MaskChoiceTwoStoresEnabledNotShown) {
  Document d;
  ControlFakes::install();
  layer* l = add_layer(d.doc, "l");
  l->mask_enabled = 0;
  d.doc->current_floater = l;
  set_floater_mask_mode(2);
  EXPECT_EQ(floater_mask_enabled(l), 1);
  EXPECT_EQ(floater_mask_shown(l), 0);
  EXPECT_EQ(layer_control_values().mask_view_mode, 3);
  EXPECT_EQ(ControlFakes::pushes(), 1);
  // Record type 99, flags 1, length 10, value 3.
  ASSERT_EQ(ControlFakes::script.size(), 10u);
  int16_t type, flags, value;
  int32_t length;
  std::memcpy(&type, &ControlFakes::script[0], 2);
  std::memcpy(&flags, &ControlFakes::script[2], 2);
  std::memcpy(&length, &ControlFakes::script[4], 4);
  std::memcpy(&value, &ControlFakes::script[8], 2);
  EXPECT_EQ(type, 99);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(sync_mask_mode_control(), 2);
  d.doc->current_floater = nullptr;
}

TEST(LayerControls, MaskModeWithoutUndoChangesNothing) {
  Document d;
  ControlFakes::install();
  undo_stack_faults().pushes_before_failure = 0;
  layer* l = add_layer(d.doc, "l");
  d.doc->current_floater = l;
  set_floater_mask_mode(1);
  EXPECT_EQ(floater_mask_enabled(l), 0);
  EXPECT_EQ(ControlFakes::alerts, std::vector<int16_t>{kAlertUndoFailed});
  EXPECT_TRUE(ControlFakes::script.empty());
  // With undo switched off for the document the change is made.
  d.doc->undo_disabled = 1;
  set_floater_mask_mode(1);
  EXPECT_EQ(floater_mask_enabled(l), 1);
  EXPECT_EQ(floater_mask_shown(l), 1);
  d.doc->current_floater = nullptr;
}

TEST(LayerControls, OpacitySetterByKind) {
  Document d;
  ControlFakes::install();
  cruiser_group* g = add_group(d.doc, "g", false);
  layer* inside = add_layer(g, "inside");
  set_floater_opacity(g, 100);
  EXPECT_EQ(inside->layer_opacity, 0xFFFF);  // a group changes no floater
  EXPECT_EQ(opacity_control(), 100);
  EXPECT_EQ(ControlFakes::pushes(), 0);

  shape* s = add_shape(d.doc, "s");
  set_floater_opacity(s, 70000);
  EXPECT_EQ(s->fill_opacity, 65535);

  layer* l = add_layer(d.doc, "l");
  set_floater_opacity(l, 4000);
  EXPECT_EQ(l->layer_opacity, 4000);
  EXPECT_EQ(ControlFakes::saved_opacity(), 0xFFFF);  // the old opacity went to undo
  EXPECT_EQ(ControlFakes::values[kSourceFloaterOpacity], 4000);

  undo_stack_faults().pushes_before_failure = 0;
  set_floater_opacity(l, 10);
  EXPECT_EQ(l->layer_opacity, 4000);
  EXPECT_EQ(ControlFakes::alerts.back(), kAlertUndoFailed);
}

TEST(LayerControls, FeatherNeedsFriskets) {
  Document d;
  ControlFakes::install();
  layer* l = add_layer(d.doc, "l");
  EXPECT_FALSE(set_floater_feather(l, 5 << 16, true));
  EXPECT_EQ(ControlFakes::alerts, std::vector<int16_t>{kAlertFeatherRefused});
  EXPECT_EQ(l->feather, 0);
  append_frisket(&l->friskets, frisket_init());
  // Rendering the friskets into the mask shows the busy cursor.
  static int rendered = 0;
  rendered = 0;
  bw::platform::cursor_shown.connect([](int32_t id) {
    if (id == kBusyCursor) ++rendered;
  });
  EXPECT_TRUE(set_floater_feather(l, 5 << 16, true));
  EXPECT_EQ(l->feather, 5 << 16);
  EXPECT_EQ(rendered, 1);
}

TEST(LayerControls, StrokeWidthSetsTheStrokedFlag) {
  Document d;
  ControlFakes::install();
  shape* s = add_shape(d.doc, "s");
  set_shape_stroke_width(s, 2 << 16);
  EXPECT_EQ(s->stroke_width, 2 << 16);
  EXPECT_NE(s->flags & kFloaterShapeStroked, 0u);
  // The 16.16 width goes out whole, as a 16.16 cell.
  EXPECT_EQ(ControlFakes::values[kSourceShapeStrokeWidth], 2 << 16);
  set_shape_stroke_width(s, 5 << 15);
  EXPECT_EQ(ControlFakes::values[kSourceShapeStrokeWidth], 5 << 15);
  set_shape_stroke_width(s, 0);
  EXPECT_EQ(s->flags & kFloaterShapeStroked, 0u);
}

}  // namespace
