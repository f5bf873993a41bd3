#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/undo_fixture.h"

namespace layer_selection_test {

using doctest::add_group;
using doctest::add_layer;
using doctest::add_shape;
using doctest::set_bounds;

std::tuple<int, int, int, int> Edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

class LayerSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_layer_selection_for_tests(); }
  void TearDown() override {
    reset_floater_kinds_for_tests();
    reset_layer_selection_for_tests();
  }
  doctest::Document d;
};

TEST_F(LayerSelectionTest, SelectingAndToggling) {
  layer* a = add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b");
  a->masking_options[0] = 1;
  a->masking_options[1] = 1;

  select_layer(d.doc, a, true, false, false);
  EXPECT_EQ(d.doc->current_floater, a);
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(d.doc->current_layer_options[0], 1);
  EXPECT_EQ(d.doc->current_layer_options[1], 1);

  // A plain click on another layer leaves it the only one selected.
  select_layer(d.doc, b, true, false, false);
  EXPECT_EQ(d.doc->current_floater, b);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(d.doc->current_layer_options[0], 0);

  // Shift adds a layer; Shift on a selected one takes it out and the first
  // still selected becomes current.
  select_layer(d.doc, a, true, true, false);
  EXPECT_EQ(b->selected, 1);
  EXPECT_EQ(d.doc->current_floater, a);
  select_layer(d.doc, a, true, true, false);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(d.doc->current_floater, b);

  // Toggling the only selected layer leaves none current.
  select_layer(d.doc, b, true, true, false);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  EXPECT_FALSE(any_layer_selected(d.doc));
}

TEST_F(LayerSelectionTest, SelectingAShapeEndsThePixelSelection) {
  layer* l = add_layer(d.doc, "pixels");
  shape* s = add_shape(d.doc, "shape");
  d.doc->selection_active = 1;
  d.doc->rect_selection = 1;
  select_layer(d.doc, l, true, false, false);
  EXPECT_EQ(d.doc->selection_active, 1);
  select_layer(d.doc, s, true, false, false);
  EXPECT_EQ(d.doc->current_floater, s);
  EXPECT_EQ(d.doc->selection_active, 0);
}

TEST_F(LayerSelectionTest, SelectedPiecesAndOpenGroupsCount) {
  cruiser_group* closed = add_group(d.doc, "closed", false);
  layer* hidden_inside = add_layer(closed, "inside", true);
  EXPECT_FALSE(any_layer_selected(d.doc));  // a closed group is one unit
  layer* holder = add_layer(d.doc, "holder");
  layer* piece = add_layer(holder, "piece", true);
  EXPECT_TRUE(any_layer_selected(d.doc));
  d.doc->current_floater = piece;
  deselect_all_layers(d.doc);
  EXPECT_EQ(piece->selected, 0);
  EXPECT_EQ(hidden_inside->selected, 1);
}

TEST_F(LayerSelectionTest, InfoShowsTheSelectedLayersUnion) {
  static std::vector<std::tuple<int, int, int, int>> published;
  published.clear();
  layer_info_bounds_changed.connect(
      [](InfoRect r, bool) { published.emplace_back(r.top, r.left, r.bottom, r.right); });
  layer* a = add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b");
  set_bounds(a, 10, 20, 30, 40);
  set_bounds(b, 5, 25, 15, 60);
  d.doc->current_floater = a;
  update_layer_info(false);
  a->selected = 1;
  update_layer_info(false);
  b->selected = 1;
  update_layer_info(false);
  EXPECT_EQ(published, (std::vector<std::tuple<int, int, int, int>>{
                           {0, 0, 0, 0}, {10, 20, 30, 40}, {5, 20, 30, 60}}));
}

TEST_F(LayerSelectionTest, RemovalMakesTheNeighbourCurrent) {
  layer* bottom = add_layer(d.doc, "bottom");
  cruiser_group* group = add_group(d.doc, "group", true);
  layer* member = add_layer(group, "member");
  layer* top = add_layer(d.doc, "top");
  set_bounds(member, 0, 0, 10, 10);
  set_bounds(group, 0, 0, 10, 10);

  // An open group stays.
  d.doc->current_floater = group;
  EXPECT_EQ(remove_layer(group), current_layer_unchanged());
  EXPECT_EQ(first_child(group), member);

  // The group's last member: the group becomes current.
  d.doc->current_floater = member;
  EXPECT_EQ(remove_layer(member), group);
  EXPECT_EQ(d.doc->current_floater, group);
  EXPECT_EQ(member->link.next, nullptr);
  release_cruiser(member);

  // A layer that is not current leaves the current one alone.
  EXPECT_EQ(remove_layer(bottom), current_layer_unchanged());
  EXPECT_EQ(d.doc->current_floater, group);
  release_cruiser(bottom);

  // The neighbour above goes first, the one below when there is none.
  group->expanded = 0;
  EXPECT_EQ(remove_layer(group), top);
  release_cruiser(group);
  d.doc->current_floater = top;
  EXPECT_EQ(remove_layer(top), nullptr);
  EXPECT_EQ(d.doc->current_floater, nullptr);
  release_cruiser(top);
}

TEST_F(LayerSelectionTest, RemovingTheCloneSourceFallsBackToThePattern) {
  layer* source = add_layer(d.doc, "source");
  layer* pattern = new layer();
  picture_globals().clone_source = source;
  picture_globals().current_pattern = pattern;
  remove_layer(source);
  EXPECT_EQ(picture_globals().clone_source, pattern);
  release_cruiser(source);
  reset_picture_globals_for_tests();
  release_picture(pattern);
}

// A shape kind that keeps its outline as a list of 16.16 points.
struct PointShapes : ShapeKind {
  static std::vector<LongPoint>& points() {
    static std::vector<LongPoint> p;
    return p;
  }
  bool translate_outline(shape*, int32_t dx, int32_t dy) override {
    for (LongPoint& p : points()) {
      p.x += dx;
      p.y += dy;
    }
    return true;
  }
  IntRect outline_bounds(const shape*) override {
    IntRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const LongPoint& p : points()) {
      r.left = std::min(r.left, p.x);
      r.top = std::min(r.top, p.y);
      r.right = std::max(r.right, p.x);
      r.bottom = std::max(r.bottom, p.y);
    }
    return r;
  }
};

TEST_F(LayerSelectionTest, OffsetMovesEverythingTheLayerHolds) {
  PointShapes::points() = {{0x18000, 0x28000}, {0x58000, 0x4C000}};
  register_shape_kind(std::make_unique<PointShapes>());
  cruiser_group* group = add_group(d.doc, "group", false);
  layer* holder = add_layer(group, "holder");
  layer* piece = add_layer(holder, "piece");
  shape* s = add_shape(group, "shape");
  set_bounds(holder, 0, 0, 10, 10);
  set_bounds(piece, 2, 2, 4, 4);
  set_bounds(s, 2, 1, 5, 6);
  holder->transform_state = 1;
  holder->transform.words[kDestX] = 0x10000;

  offset_layer(group, 1, 1);
  EXPECT_EQ(Edges(holder->bounds), std::make_tuple(1, 1, 11, 11));
  EXPECT_EQ(Edges(piece->bounds), std::make_tuple(3, 3, 5, 5));
  EXPECT_EQ(holder->transform.words[kDestX], 0x20000);
  EXPECT_EQ(holder->transform.words[kDestY], 0x10000);
  ASSERT_EQ(PointShapes::points().size(), 2u);
  EXPECT_EQ(PointShapes::points()[0].x, 0x28000);
  EXPECT_EQ(PointShapes::points()[0].y, 0x38000);
  EXPECT_EQ(PointShapes::points()[1].x, 0x68000);
  // The path reaches from (2.5, 3.5) to (6.5, 5.75): bounds rounded outwards.
  EXPECT_EQ(Edges(s->bounds), std::make_tuple(3, 2, 6, 7));
  EXPECT_EQ(s->origin_h, 2);

  // Without the shape code's outline the bounds move as they are.
  reset_floater_kinds_for_tests();
  offset_layer(s, -1, 2);
  EXPECT_EQ(Edges(s->bounds), std::make_tuple(2, 4, 5, 9));
}

class DeleteLayerTest : public undotest::UndoTest {};

TEST_F(DeleteLayerTest, UndoableDeleteComesBackInItsPlace) {
  std::vector<uint8_t> record;
  doctest::record_script_into(&record);
  cruiser_group* group = add_group(doc_, "group", false);
  layer* below = add_layer(group, "below");
  layer* gone = add_layer(group, "gone");
  layer* above = add_layer(group, "above");
  set_bounds(below, 0, 0, 4, 4);
  set_bounds(gone, 0, 0, 20, 20);
  set_bounds(above, 2, 2, 6, 6);
  set_bounds(group, 0, 0, 20, 20);
  doc_->current_floater = gone;
  gone->selected = 1;
  doc_->current_layer_options[0] = 1;

  delete_layer(doc_, gone, true);
  EXPECT_EQ(doctest::names(doctest::children(group)), "below,above");
  EXPECT_EQ(Edges(group->bounds), std::make_tuple(0, 0, 6, 6));
  EXPECT_EQ(doc_->current_floater, nullptr);
  EXPECT_EQ(doc_->current_layer_options[0], 0);
  // The header as the writer is handed it: type, flags, total length.
  ASSERT_EQ(record.size(), 8u);
  int16_t type = 0, flags = -1;
  int32_t length = 0;
  std::memcpy(&type, record.data(), 2);
  std::memcpy(&flags, record.data() + 2, 2);
  std::memcpy(&length, record.data() + 4, 4);
  EXPECT_EQ(std::make_tuple(type, flags, length), std::make_tuple(int16_t(33), int16_t(0), 8));

  undo_command(false);
  EXPECT_EQ(doctest::names(doctest::children(group)), "below,gone,above");
  EXPECT_EQ(doc_->current_floater, gone);
  EXPECT_EQ(doc_->current_layer_options[0], 1);
  redo_command();
  EXPECT_EQ(doctest::names(doctest::children(group)), "below,above");

  // An open group is never deleted.
  group->expanded = 1;
  delete_layer(doc_, group, true);
  EXPECT_EQ(first_child(doc_), group);
}

}  // namespace layer_selection_test
