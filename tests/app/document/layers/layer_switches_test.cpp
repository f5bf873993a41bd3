#include "BrushEngine/dabs/DabMethodTable.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/services/Alerts.h"
#include "support/data_source_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

struct SwitchFakes {
  static inline std::map<int32_t, int32_t> values;
  static inline std::vector<int16_t> records;  // record types in order
  static inline int invalidations = 0;
  static inline int changed = 0;
  // SelectDabMethod's count when the fakes were installed.
  static inline int64_t dab_methods_at_start = 0;
  static int64_t dab_methods() { return dab_method_selections() - dab_methods_at_start; }

  static void install() {
    values.clear();
    records.clear();
    invalidations = 0;
    changed = 0;
    dab_methods_at_start = dab_method_selections();
    reset_layer_switches_for_tests();
    reset_undo_state_for_tests();
    install_document_services();
    bwtest::data_source_log_for_test().on_call = [](const bwtest::DataSourceLog::Call& c) {
      if (c.kind == 'c') values[c.id] = c.value;
    };
    floater_invalidated.connect([](canvas*, cruiser*) { ++invalidations; });
    document_changed_marked.connect([](canvas*, bool) { ++changed; });
    install_seam_member(
        &DocumentScriptServices::write_script_field, [](const void* data, int32_t, int16_t kind) {
          if (kind != kRecordParameter) return;
          int16_t field[2];
          std::memcpy(field, data, 4);
          // Parameter records carry their index in the flags.
          records.push_back(field[0] == 6 ? field[1] : static_cast<int16_t>(-field[0]));
        });
  }
};

TEST(LayerSwitches, IndicatorsWithoutCurrentFloaterStillRecordAndPublish) {
  Document d;
  SwitchFakes::install();
  add_layer(d.doc, "a", true);
  set_show_layer_indicators(true);
  EXPECT_EQ(SwitchFakes::invalidations, 0);
  EXPECT_EQ(SwitchFakes::records, std::vector<int16_t>{kRecordShowLayerIndicators});
  EXPECT_EQ(SwitchFakes::values[kSourceFloaterShowMarquee], 1);
  EXPECT_EQ(layer_indicators_menu_title().ToStdString(), "Hide Layer Indicators");
  set_show_layer_indicators(false);
  EXPECT_EQ(layer_indicators_menu_title().ToStdString(), "Show Layer Indicators");
}

TEST(LayerSwitches, PreserveTransparencyWithPickUpRecordsBoth) {
  Document d;
  SwitchFakes::install();
  d.doc->current_floater = add_layer(d.doc, "a");
  set_pick_up_underlying_color(true);
  SwitchFakes::records.clear();
  set_preserve_transparency(true);
  EXPECT_EQ(SwitchFakes::records,
            (std::vector<int16_t>{kRecordPreserveTransparency, kRecordPickUpUnderlyingColor}));
  EXPECT_EQ(SwitchFakes::dab_methods(), 2);
  EXPECT_EQ(layer_switches().preserve_transparency, 1);
}

// Group g holds layer a and group inner, which holds layer b, hidden.
struct NestedGroup {
  cruiser_group* g;
  layer* a;
  cruiser_group* inner;
  layer* b;
};
NestedGroup add_nested_group(canvas* doc) {
  NestedGroup n;
  n.g = add_group(doc, "g", true);
  n.a = add_layer(n.g, "a");
  n.inner = add_group(n.g, "inner", false);
  n.b = add_layer(n.inner, "b");
  n.b->flags |= kFloaterHidden;
  return n;
}

TEST(LayerSwitches, HidingAGroupHidesNestedMembersAndShowingShowsThem) {
  Document d;
  SwitchFakes::install();
  auto [g, a, inner, b] = add_nested_group(d.doc);
  set_list_attributes(g, true, false);
  for (cruiser* f : {static_cast<cruiser*>(g), static_cast<cruiser*>(a),
                     static_cast<cruiser*>(inner), static_cast<cruiser*>(b)})
    EXPECT_NE(f->flags & kFloaterHidden, 0u) << f->name.ToStdString();
  set_list_attributes(g, true, true);
  for (cruiser* f : {static_cast<cruiser*>(g), static_cast<cruiser*>(a),
                     static_cast<cruiser*>(inner), static_cast<cruiser*>(b)})
    EXPECT_EQ(f->flags & kFloaterHidden, 0u) << f->name.ToStdString();
}

// Members follow their group, but each one's own visibility is kept by one
// undo entry: Undo gives it back, Redo hides them all again.
TEST(LayerSwitches, GroupVisibilityIsOneUndoStepThatKeepsMembersOwnState) {
  Document d;
  SwitchFakes::install();
  auto [g, a, inner, b] = add_nested_group(d.doc);
  auto hidden = [](cruiser* f) { return (f->flags & kFloaterHidden) != 0; };

  set_list_attributes(g, true, false);
  EXPECT_TRUE(hidden(g) && hidden(a) && hidden(inner) && hidden(b));
  EXPECT_EQ(list_count(&d.doc->undo_list), 1);
  undo_command(false);
  EXPECT_FALSE(hidden(g) || hidden(a) || hidden(inner));
  EXPECT_TRUE(hidden(b));
  redo_command();
  EXPECT_TRUE(hidden(g) && hidden(a) && hidden(inner) && hidden(b));

  // Showing the group shows every member; Undo hides them again.
  set_list_attributes(g, true, true);
  EXPECT_FALSE(hidden(g) || hidden(a) || hidden(inner) || hidden(b));
  undo_command(false);
  EXPECT_TRUE(hidden(g) && hidden(a) && hidden(inner) && hidden(b));
}

TEST(LayerSwitches, GroupVisibilityStaysWhenNoUndoEntryCanBeMade) {
  Document d;
  SwitchFakes::install();
  static int alerts = 0;
  alerts = 0;
  undo_stack_faults().pushes_before_failure = 0;
  set_shown_message_watcher([](int16_t n) { alerts += n == kAlertUndoFailed ? 1 : 100; });
  cruiser_group* g = add_group(d.doc, "g", true);
  layer* a = add_layer(g, "a");
  set_list_attributes(g, true, false);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(g->flags & kFloaterHidden, 0u);
  EXPECT_EQ(a->flags & kFloaterHidden, 0u);
  // A single layer keeps no entry and still changes.
  set_list_attributes(a, false, false);
  EXPECT_NE(a->flags & kFloaterHidden, 0u);
  EXPECT_EQ(alerts, 1);
}

TEST(LayerSwitches, UnchangedListAttributesStillMarkChanged) {
  Document d;
  SwitchFakes::install();
  layer* a = add_layer(d.doc, "a");
  set_list_attributes(a, false, true);
  EXPECT_EQ(SwitchFakes::invalidations, 0);
  EXPECT_EQ(SwitchFakes::changed, 1);
  toggle_floater_visibility(a);
  EXPECT_NE(a->flags & kFloaterHidden, 0u);
  EXPECT_EQ(SwitchFakes::invalidations, 1);
}

}  // namespace
