#include "app/document/commands/CommitCollapse.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/seams/ModelSeams.h"
#include "app/document/seams/SelectionSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/services/Alerts.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/commands/LayerControls.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"

using namespace doctest;

namespace {

struct CollapseFakes {
  static inline bool undo_works = true;
  static inline std::vector<undo_stack_entry*> entries;
  static inline std::vector<int16_t> alerts;

  static void install() {
    clear();
    undo_works = true;
    alerts.clear();
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
    install_seam_member(&DocumentModelServices::push_undo_entry,
                        [](canvas*, int16_t kind, int16_t op, uint8_t) -> base_undo_stack_entry* {
                          if (!undo_works) return nullptr;
                          auto* e = new undo_stack_entry();
                          e->kind = kind;
                          e->command_id = op;
                          entries.push_back(e);
                          return e;
                        });
  }
  static void clear() {
    for (undo_stack_entry* e : entries) delete e;
    entries.clear();
  }
};

TEST(MoveFloaterAfter, AtSignPathPutsTheItemAtTheBottom) {
  Document d;
  CollapseFakes::install();
  add_layer(d.doc, "a");
  add_layer(d.doc, "b");
  layer* c = add_layer(d.doc, "c");
  ASSERT_TRUE(move_floater_after(c, d.doc));
  EXPECT_EQ(names(children(d.doc)), "c,a,b");
  ASSERT_EQ(CollapseFakes::entries.size(), 1u);
  EXPECT_EQ(CollapseFakes::entries[0]->kind, kUndoFloaterMoved);
  EXPECT_EQ(CollapseFakes::entries[0]->held_floater, c);
  CollapseFakes::entries[0]->held_floater = nullptr;
  CollapseFakes::clear();
}

TEST(MoveFloaterAfter, MovingAMemberOutRecomputesTheGroupBounds) {
  Document d;
  CollapseFakes::install();
  layer* a = add_layer(d.doc, "a");
  cruiser_group* g = add_group(d.doc, "g", true);
  layer* k = add_layer(g, "k");
  layer* m = add_layer(g, "m");
  set_bounds(a, 0, 0, 10, 10);
  set_bounds(k, 20, 20, 30, 30);
  set_bounds(m, 20, 20, 40, 40);
  set_bounds(g, 20, 20, 40, 40);
  ASSERT_TRUE(move_floater_after(m, a));
  EXPECT_EQ(names(children(d.doc)), "a,m,g");
  EXPECT_EQ(names(children(g)), "k");
  EXPECT_EQ(g->bounds.bottom, 30);
  EXPECT_EQ(g->bounds.right, 30);
  CollapseFakes::clear();
}

TEST(MoveFloaterAfter, RefusesADestinationInsideTheItem) {
  Document d;
  CollapseFakes::install();
  cruiser_group* g = add_group(d.doc, "g", true);
  cruiser_group* inner = add_group(g, "inner", true);
  layer* m = add_layer(inner, "m");
  EXPECT_FALSE(move_floater_after(g, m));
  EXPECT_FALSE(move_floater_after(g, inner));
  EXPECT_FALSE(move_floater_after(g, g));
  EXPECT_TRUE(CollapseFakes::entries.empty());
  EXPECT_EQ(names(children(d.doc)), "g");
  EXPECT_EQ(names(children(inner)), "m");
}

TEST(MoveFloaterAfter, NoUndoEntryChangesNothing) {
  Document d;
  CollapseFakes::install();
  add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b");
  CollapseFakes::undo_works = false;
  EXPECT_FALSE(move_floater_after(b, d.doc));
  EXPECT_EQ(names(children(d.doc)), "a,b");
  EXPECT_EQ(CollapseFakes::alerts, std::vector<int16_t>{kAlertUndoFailed});
}

TEST(DropAllLayers, LockedMemberAtAnyLevelBlocksDropping) {
  Document d;
  CollapseFakes::install();
  static int drops = 0;
  drops = 0;
  install_seam_member(&DocumentSelectionServices::drop_floaters, [](canvas*, bool) { ++drops; });
  cruiser_group* g = add_group(d.doc, "g", false);
  layer* m = add_layer(g, "m");
  EXPECT_TRUE(can_drop_all_layers());
  m->flags |= kFloaterLocked;
  EXPECT_FALSE(can_drop_all_layers());
  drop_all_layers();
  EXPECT_EQ(drops, 0);
  m->flags &= ~kFloaterLocked;
  drop_all_layers();
  EXPECT_EQ(drops, 1);
}

TEST(FloaterRecords, StoredFormsAreBigEndianWithTheirLengths) {
  std::vector<uint8_t> out;
  record_floater_move(&out, {'(', '0', ')', '~'}, {'@', '~'});
  const std::vector<uint8_t> move{0, 150, 0, 0, 0, 0,   0,   22,  0,   0,   0,
                                  4, 0,   0, 0, 2, '(', '0', ')', '~', '@', '~'};
  EXPECT_EQ(out, move);
  out.clear();
  record_list_attributes(&out, {'^', '~'}, true, false);
  const std::vector<uint8_t> attrs{1, 0, 0, 0, 0, 0, 0, 16, 1, 0, 0, 0, 0, 2, '^', '~'};
  EXPECT_EQ(out, attrs);
}

TEST(TrimCurrentLayer, ShapeIsReturnedUnchangedAndNothingRecorded) {
  Document d;
  CollapseFakes::install();
  static int trims = 0;
  trims = 0;
  static int area = 0;
  install_seam_member(&DocumentViewServices::current_edit_area, []() -> void* { return &area; });
  install_seam_member(&DocumentImageEffectServices::trim_layer, [](void*, cruiser*) { ++trims; });
  d.doc->current_floater = add_shape(d.doc, "s");
  EXPECT_EQ(trim_current_layer(), d.doc->current_floater);
  EXPECT_EQ(trims, 0);
  EXPECT_TRUE(CollapseFakes::entries.empty());
  layer* l = add_layer(d.doc, "l");
  d.doc->current_floater = l;
  EXPECT_EQ(trim_current_layer(), l);
  EXPECT_EQ(trims, 1);
  CollapseFakes::clear();
}

}  // namespace

namespace {

TEST(RestoreLayerFrisket, NeedsAnActiveFrisket) {
  Document d;
  CollapseFakes::install();
  static bool active = false;
  static int restores = 0;
  active = false;
  restores = 0;
  install_seam_member(&DocumentSelectionServices::floater_has_active_frisket,
                      [](cruiser*) { return active; });
  install_seam_member(&DocumentSelectionServices::restore_friskets_into_selection,
                      [](cruiser*) { ++restores; });
  layer* l = add_layer(d.doc, "l");
  d.doc->current_floater = l;
  d.doc->undo_disabled = 1;
  EXPECT_FALSE(restore_layer_frisket(l));
  EXPECT_EQ(CollapseFakes::alerts, std::vector<int16_t>{kAlertNoActiveFrisket});
  EXPECT_EQ(restores, 0);
  active = true;
  EXPECT_TRUE(restore_layer_frisket(l));
  EXPECT_EQ(restores, 1);
}

}  // namespace
