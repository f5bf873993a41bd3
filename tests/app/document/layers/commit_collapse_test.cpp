#include "app/document/layers/CommitCollapse.h"
#include "app/document/seam_fixture.h"
#include "app/services/Alerts.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "rip/PicDB.h"

using namespace doctest;

namespace {

struct CollapseFakes {
  static inline std::vector<int16_t> alerts;

  static void install() {
    alerts.clear();
    set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  }
};

TEST(MoveFloaterAfter, AtSignPathPutsTheItemAtTheBottom) {
  Document d;
  CollapseFakes::install();
  add_layer(d.doc, "a");
  add_layer(d.doc, "b");
  layer* c = add_layer(d.doc, "c");
  set_bounds(c, 5, 6, 25, 36);
  static std::vector<QDRect> dynamic;
  dynamic.clear();
  install_seam_member(&DocumentPluginHostServices::invalidate_dynamic_layers_in_rect,
                      [](picture*, const QDRect& r) { dynamic.push_back(r); });
  ASSERT_TRUE(move_floater_after(c, d.doc));
  EXPECT_EQ(names(children(d.doc)), "c,a,b");
  ASSERT_EQ(undo_entries(d.doc).size(), 1u);
  EXPECT_EQ(undo_entries(d.doc)[0]->kind, kUndoFloaterMoved);
  EXPECT_EQ(undo_entries(d.doc)[0]->held_floater, c);
  // A dynamic layer above renders from a different stack now, over the
  // moved layer (a played move has no Layers list click to do it).
  ASSERT_EQ(dynamic.size(), 1u);
  EXPECT_EQ(
      (std::vector<int>{dynamic[0].top, dynamic[0].left, dynamic[0].bottom, dynamic[0].right}),
      (std::vector<int>{5, 6, 25, 36}));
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
  EXPECT_TRUE(undo_entries(d.doc).empty());
  EXPECT_EQ(names(children(d.doc)), "g");
  EXPECT_EQ(names(children(inner)), "m");
}

TEST(MoveFloaterAfter, NoUndoEntryChangesNothing) {
  Document d;
  CollapseFakes::install();
  add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b");
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_FALSE(move_floater_after(b, d.doc));
  EXPECT_EQ(names(children(d.doc)), "a,b");
  EXPECT_EQ(CollapseFakes::alerts, std::vector<int16_t>{kAlertUndoFailed});
}

TEST(DropAllLayers, LockedMemberAtAnyLevelBlocksDropping) {
  Document d;
  CollapseFakes::install();
  cruiser_group* g = add_group(d.doc, "g", false);
  layer* m = add_layer(g, "m");
  EXPECT_TRUE(can_drop_all_layers());
  m->flags |= kFloaterLocked;
  EXPECT_FALSE(can_drop_all_layers());
  drop_all_layers();
  EXPECT_EQ(names(children(d.doc)), "g");
  m->flags &= ~kFloaterLocked;
  drop_all_layers();
  EXPECT_TRUE(children(d.doc).empty());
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
  static EditArea area;
  set_current_edit_area(&area);
  d.doc->current_floater = add_shape(d.doc, "s");
  EXPECT_EQ(trim_current_layer(), d.doc->current_floater);
  EXPECT_TRUE(undo_entries(d.doc).empty());
  layer* l = add_layer(d.doc, "l");
  d.doc->current_floater = l;
  EXPECT_EQ(trim_current_layer(), l);
  EXPECT_EQ(undo_entries(d.doc).size(), 1u);
  // Without its undo step nothing is trimmed, and the answer says so (a
  // played trim then stops the script with the reason).
  undo_stack_faults().pushes_before_failure = 0;
  EXPECT_EQ(trim_current_layer(), nullptr);
  undo_stack_faults() = UndoStackFaults{};
}

TEST(TrimCurrentLayer, CutsTheLayerToItsContentAndUndoGivesThePlanesBack) {
  Document d;
  CollapseFakes::install();
  static EditArea area;
  set_current_edit_area(&area);
  // Transparent planes 40 x 30 at (5, 5) with an opaque block at plane rows
  // 10..19 and columns 4..11.
  layer* l = new_layer(30, 40, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  l->origin_h = 5;
  l->origin_v = 5;
  l->bounds = QDRect{5, 5, 35, 45};
  append_child(d.doc, l);
  d.doc->current_floater = l;
  const std::vector<uint32_t> block(8, 0x00102030u);
  for (int y = 10; y < 20; ++y)
    WritePictureRow(l->colour_plane.GetPicture(), y, 4, 8, block.data());
  ASSERT_EQ(trim_current_layer(), l);
  EXPECT_EQ(l->width, 8);
  EXPECT_EQ(l->height, 10);
  EXPECT_EQ(l->origin_h, 9);
  EXPECT_EQ(l->origin_v, 15);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 0, 0), 0x00102030u);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 9, 7), 0x00102030u);
  undo_command(false);
  EXPECT_EQ(l->width, 40);
  EXPECT_EQ(l->height, 30);
  EXPECT_EQ(l->origin_h, 5);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 10, 4), 0x00102030u);

  // Wholly transparent: nothing to cut.
  layer* empty = new_layer(20, 20, 0xFF000000u);
  append_child(d.doc, empty);
  d.doc->current_floater = empty;
  ASSERT_EQ(trim_current_layer(), empty);
  EXPECT_EQ(empty->width, 20);
  EXPECT_EQ(empty->height, 20);
}

}  // namespace

namespace {

TEST(RestoreLayerFrisket, NeedsAnActiveFrisket) {
  Document d;
  CollapseFakes::install();
  layer* l = add_layer(d.doc, "l");
  d.doc->current_floater = l;
  d.doc->undo_disabled = 1;
  // A frisket that is not active: refused, nothing restored.
  frisket* f = frisket_init();
  append_frisket(&l->friskets, f);
  EXPECT_FALSE(restore_layer_frisket(l));
  EXPECT_EQ(CollapseFakes::alerts, std::vector<int16_t>{kAlertNoActiveFrisket});
  EXPECT_EQ(f->flags & kFrisketSelected, 0);
  f->flags = kFrisketActive;
  EXPECT_TRUE(restore_layer_frisket(l));
  EXPECT_NE(f->flags & kFrisketSelected, 0);  // the frisket is part of the selection again
}

}  // namespace
