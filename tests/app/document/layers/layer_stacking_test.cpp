#include "app/document/document_wiring.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ClassicEffectSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ViewSeams.h"
#include "app/services/Alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/selection/Frisket.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Lists.h"

using namespace bw::scriptcore;

using namespace doctest;

namespace {

struct StackingFakes {
  static inline std::vector<std::pair<int16_t, int16_t>> records;  // type, flags

  static void install() {
    records.clear();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t, int16_t kind) {
                          if (kind != kRecordParameter) return;
                          int16_t v[2];
                          std::memcpy(v, data, 4);
                          records.emplace_back(v[0], v[1]);
                        });
  }
};

TEST(LayerStacking, TouchingBoundsDoNotOverlap) {
  layer a, b;
  set_bounds(&a, 0, 0, 10, 10);
  set_bounds(&b, 0, 10, 10, 20);
  EXPECT_FALSE(floaters_overlap(&a, &b));
  set_bounds(&b, 9, 9, 20, 20);
  EXPECT_TRUE(floaters_overlap(&a, &b));
}

TEST(LayerStacking, MoveUpOnePassesSiblingsThatDoNotOverlap) {
  Document d;
  StackingFakes::install();
  layer* a = add_layer(d.doc, "A");
  layer* b = add_layer(d.doc, "B");
  layer* dd = add_layer(d.doc, "D");
  layer* e = add_layer(d.doc, "E");
  set_bounds(a, 0, 0, 10, 10);
  set_bounds(b, 50, 50, 60, 60);
  set_bounds(dd, 5, 5, 15, 15);
  set_bounds(e, 70, 70, 80, 80);
  d.doc->current_floater = a;
  floater_forward();
  EXPECT_EQ(names(children(d.doc)), "B,D,A,E");
  EXPECT_EQ(StackingFakes::records.back(),
            std::make_pair(int16_t{kRecordFloaterUpDown}, int16_t{1}));
  // Nothing above overlaps any more: to the top.
  floater_forward();
  EXPECT_EQ(names(children(d.doc)), "B,D,E,A");
  // Down one: just below D, the first overlapping floater below.
  floater_backward();
  EXPECT_EQ(names(children(d.doc)), "B,A,D,E");
}

TEST(LayerStacking, MoveUpOnTheTopFloaterPushesAnEntryAndChangesNothing) {
  Document d;
  StackingFakes::install();
  add_layer(d.doc, "A");
  layer* b = add_layer(d.doc, "B");
  d.doc->current_floater = b;
  floater_forward();
  EXPECT_EQ(names(children(d.doc)), "A,B");
  ASSERT_EQ(undo_entries(d.doc).size(), 1u);
  EXPECT_EQ(undo_entries(d.doc)[0]->kind, kUndoFloaterMoved);
  EXPECT_EQ(undo_entries(d.doc)[0]->command_id, 95);
  floater_to_back();
  EXPECT_EQ(names(children(d.doc)), "B,A");
  floater_to_front();
  EXPECT_EQ(names(children(d.doc)), "A,B");
}

TEST(LayerStacking, UngroupKeepsTheOrderInTheGroupsPlaceWithTheLastCurrent) {
  Document d;
  StackingFakes::install();
  add_layer(d.doc, "below");
  cruiser_group* g = add_group(d.doc, "g", false, true);
  add_layer(g, "X");
  add_layer(g, "Y");
  layer* z = add_layer(g, "Z");
  add_layer(d.doc, "above");
  d.doc->current_floater = g;
  ungroup_command();
  EXPECT_EQ(names(children(d.doc)), "below,X,Y,Z,above");
  EXPECT_EQ(d.doc->current_floater, z);
  ASSERT_EQ(undo_entries(d.doc).size(), 1u);
  undo_stack_entry* e = undo_entries(d.doc)[0];
  EXPECT_EQ(e->kind, kUndoGrouped);
  EXPECT_EQ(e->held_floater, g);
  int moves = 0;
  for (ListLinks* l = e->floater_moves.next; l != &e->floater_moves; l = l->next) ++moves;
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(StackingFakes::records.back(), std::make_pair(int16_t{kRecordGroupItems}, int16_t{0}));
  // The entry keeps the emptied group but does not free it when it goes.
  e->held_floater = nullptr;
  release_cruiser(g);
}

// Short of memory for the child-move records, Ungroup is refused whole: the
// document still shows every layer, in its group.
TEST(LayerStacking, UngroupShortOfMemoryChangesNothing) {
  Document d;
  StackingFakes::install();
  static std::vector<int16_t> alerts;
  alerts.clear();
  set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  add_layer(d.doc, "below");
  cruiser_group* g = add_group(d.doc, "g", false, true);
  add_layer(g, "X");
  add_layer(g, "Y");
  add_layer(g, "Z");
  add_layer(d.doc, "above");
  d.doc->current_floater = g;
  layer_stacking_faults().move_records_before_failure = 1;
  ungroup_floater(g);
  layer_stacking_faults() = LayerStackingFaults{};
  EXPECT_EQ(alerts, std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(names(children(d.doc)), "below,g,above");
  EXPECT_EQ(names(children(g)), "X,Y,Z");
  EXPECT_EQ(d.doc->current_floater, g);
  EXPECT_TRUE(undo_entries(d.doc).empty());
}

// With the real undo code: Undo of a stacking change puts the tree back and
// the single selected floater becomes current (none when not exactly one).
class StackingUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_undo_state_for_tests();
    install_document_services();
  }
  void TearDown() override {
    // Undo entries hold floaters: empty the lists before the canvas goes.
    reset_undo_state_for_tests();
  }
};

TEST_F(StackingUndoTest, UndoOfMoveUpOneSettlesTheCurrentFloater) {
  Document d;
  install_document_services();
  layer* a = add_layer(d.doc, "a", true);
  add_layer(d.doc, "b");
  layer* c = add_layer(d.doc, "c");
  d.doc->current_floater = a;
  floater_forward();
  const std::string moved = names(children(d.doc));
  ASSERT_NE(moved, "a,b,c");
  undo_command(false);
  EXPECT_EQ(names(children(d.doc)), "a,b,c");
  EXPECT_EQ(d.doc->current_floater, a);

  redo_command();
  EXPECT_EQ(names(children(d.doc)), moved);
  c->selected = 1;  // two selected: none is current after the exchange
  undo_command(false);
  EXPECT_EQ(names(children(d.doc)), "a,b,c");
  EXPECT_EQ(d.doc->current_floater, nullptr);
  reset_undo_state_for_tests();
}

TEST_F(StackingUndoTest, UndoOfUngroupBringsBackTheGroupInOrder) {
  Document d;
  install_document_services();
  add_layer(d.doc, "below");
  cruiser_group* g = add_group(d.doc, "g", false, true);
  add_layer(g, "X");
  add_layer(g, "Y");
  add_layer(g, "Z");
  add_layer(d.doc, "above");
  d.doc->current_floater = g;
  ungroup_command();
  ASSERT_EQ(names(children(d.doc)), "below,X,Y,Z,above");
  undo_command(false);
  EXPECT_EQ(names(children(d.doc)), "below,g,above");
  EXPECT_EQ(names(children(g)), "X,Y,Z");
  EXPECT_EQ(d.doc->current_floater, g);
  reset_undo_state_for_tests();
}

// Undo of a feather change gives the old feather back and renders the mask
// edge again, without making an entry of its own.
TEST_F(StackingUndoTest, UndoOfAFeatherChangeRendersTheOldFeather) {
  Document d;
  install_document_services();
  layer* l = add_layer(d.doc, "l", true);
  frisket* f = frisket_init();
  append_frisket(&l->friskets, f);
  l->feather = 3 << 16;
  d.doc->current_floater = l;
  ASSERT_TRUE(set_floater_feather(l, 10 << 16, true));
  EXPECT_EQ(f->feather_radius, 10 << 16);  // the frisket rendered with it
  EXPECT_EQ(list_count(&d.doc->undo_list), 1);
  undo_command(false);
  EXPECT_EQ(l->feather, 3 << 16);
  EXPECT_EQ(f->feather_radius, 3 << 16);
  EXPECT_EQ(list_count(&d.doc->undo_list), 0);
  EXPECT_EQ(list_count(&d.doc->redo_list), 1);
  reset_undo_state_for_tests();
}

TEST(LayerStacking, GroupIsNumberedAboveTheHighestGroupNumber) {
  Document d;
  StackingFakes::install();
  static EditArea view;
  set_current_edit_area(&view);
  add_group(d.doc, "Group 3", false);
  layer* a = add_layer(d.doc, "a", true);
  layer* b = add_layer(d.doc, "b", true);
  d.doc->current_floater = b;
  ASSERT_TRUE(can_group_floaters());
  ASSERT_TRUE(group_selected_floaters(false));
  cruiser* g = d.doc->current_floater;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->kind, kFloaterGroup);
  EXPECT_EQ(g->name.ToStdString(), "Group 4");
  EXPECT_EQ(names(children(g)), "a,b");
  EXPECT_EQ(names(children(d.doc)), "Group 3,Group 4");
  (void)a;
}

TEST(LayerStacking, DeleteLayerLeavesALockedFloater) {
  Document d;
  StackingFakes::install();
  layer* a = add_layer(d.doc, "a");
  d.doc->current_floater = a;
  a->flags |= kFloaterLocked;
  delete_layer_command(false);
  EXPECT_NE(find_layer_parent(d.doc, a), nullptr);
  EXPECT_TRUE(StackingFakes::records.empty());
  a->flags &= ~kFloaterLocked;
  delete_layer_command(false);
  EXPECT_EQ(find_layer_parent(d.doc, a), nullptr) << "deleted, held by its undo entry";
  // One record, the Clear's: the deletion inside it records nothing.
  ASSERT_EQ(StackingFakes::records.size(), 1u);
  EXPECT_EQ(StackingFakes::records.back(), std::make_pair(int16_t{kRecordClearLayer}, int16_t{1}));
}

}  // namespace

namespace {

TEST(Portfolio, AFailedStoreLeavesTheFloaterInTheDocument) {
  Document d;
  StackingFakes::install();
  static bool store_works = false;
  static int stored = 0;
  store_works = false;
  stored = 0;
  static int portfolio = 0;
  static int lists_refreshed = 0;
  lists_refreshed = 0;
  image_portfolio_changed.connect([] { ++lists_refreshed; });
  install_seam_member(&DocumentMaterialServices::get_image_portfolio,
                      []() -> void* { return &portfolio; });
  install_seam_member(&DocumentMaterialServices::portfolio_add_floater,
                      [](void*, cruiser*, const TVXStringUTF8& name) {
                        if (!store_works) return Status::alert(246, kVXErrIO);
                        ++stored;
                        EXPECT_EQ(name.ToStdString(), "Cloud");
                        return Status::success();
                      });
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    dialog.Find(3)->text = "Cloud";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b", true);
  add_layer(d.doc, "c");
  d.doc->current_floater = b;
  EXPECT_EQ(add_floater_to_portfolio(d.doc, b), 2);
  EXPECT_EQ(names(children(d.doc)), "a,b,c");
  EXPECT_EQ(lists_refreshed, 0);
  store_works = true;
  EXPECT_EQ(add_floater_to_portfolio(d.doc, b), 1);
  EXPECT_EQ(names(children(d.doc)), "a,c");
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(lists_refreshed, 1);
  bw::platform::SetModalDialogRunner(nullptr);
}

TEST(LayerStacking, CanvasSizeOfTheCurrentLayer) {
  Document d;
  StackingFakes::install();
  static bool size_changes = false;
  static std::vector<int16_t> targets;
  static int changed = 0, infos = 0;
  size_changes = false;
  targets.clear();
  changed = infos = 0;
  layer_info_changed.connect([] { ++infos; });
  document_changed_marked.connect([](canvas*, bool) { ++changed; });
  install_seam_member(&DocumentClassicEffectServices::change_canvas_size, [](int16_t target) {
    targets.push_back(target);
    return size_changes;
  });
  EXPECT_FALSE(canvas_size_of_current_layer());  // no current layer
  d.doc->current_floater = add_layer(d.doc, "a");
  EXPECT_FALSE(canvas_size_of_current_layer());  // cancelled: not marked changed
  EXPECT_EQ(changed, 0);
  size_changes = true;
  EXPECT_TRUE(canvas_size_of_current_layer());
  EXPECT_EQ(targets, (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(infos, 1);
  reset_document_seams_for_tests();
}

TEST(LayerStacking, MenuKeysRunTheirCommands) {
  Document d;
  StackingFakes::install();
  layer* a = add_layer(d.doc, "a");
  add_layer(d.doc, "b");
  d.doc->current_floater = a;
  for (const LayerMenuCommand& c : layer_menu_commands()) EXPECT_NE(c.id, 0) << c.key;
  EXPECT_EQ(layer_menu_commands().size(), 11u);
  EXPECT_TRUE(run_layer_menu_command("MenuLayers|Move_to_Top"));
  EXPECT_EQ(names(children(d.doc)), "b,a");
  EXPECT_EQ(StackingFakes::records.back(),
            (std::pair<int16_t, int16_t>{kRecordFloaterTopBottom, 1}));
  EXPECT_TRUE(run_layer_menu_command("MenuLayers|Move_to_Bottom"));
  EXPECT_EQ(names(children(d.doc)), "a,b");
  EXPECT_FALSE(run_layer_menu_command("MenuLayers|Frobnicate"));
}

}  // namespace
