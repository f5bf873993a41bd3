#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/LayerStacking.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "support/data_source_log.h"

using namespace doctest;

namespace {

EditArea g_list_view;  // the current edit area over the current document
std::vector<bool> g_list_notes;

// A list 200 pixels high with 14-pixel thumbnails: rows of 20, 10 visible.
void install_list_and_view() {
  thumbnail_list_settings().layer_size = 0;  // no thumbnails: the 14-pixel icon
  set_layer_list_height(200);
  set_current_edit_area(&g_list_view);
  // The view shows the current document at 100 %.
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  g_list_view.document = get_current_picture();
  set_view_transform(&g_list_view.document->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536,
                     kUnit);
  g_list_notes.clear();
  // The layer list's data source, for the rest of the test (the bridge
  // forgets its listeners after each test).
  static bwtest::DataSourceLog* sources = nullptr;
  delete sources;
  sources = new bwtest::DataSourceLog;
  sources->on_call = [](const bwtest::DataSourceLog::Call& c) {
    if (c.kind == 'f' && c.id == 192) g_list_notes.push_back(c.now);
  };
}

TEST(LayerListRowsTest, IndexedWalkCountsAndDepths) {
  Document d;
  // Three top-level floaters, one a group of two: five floaters, six rows.
  add_layer(d.doc, "a");
  layer* c = add_layer(d.doc, "c");
  cruiser_group* g = add_group(d.doc, "g", false);  // closed groups are walked too
  add_layer(g, "g1");
  layer* g2 = add_layer(g, "g2");
  EXPECT_EQ(count_list_floaters(d.doc), 5);
  EXPECT_EQ(list_row_count(d.doc), 6);
  EXPECT_EQ(list_index_of_floater(g2), 5 - 1);
  EXPECT_EQ(g2->nesting_depth, 2);
  EXPECT_EQ(floater_walk_state().found_holder, g);
  EXPECT_EQ(floater_walk_state().found_top_level, g);

  c->list_excluded = 1;
  EXPECT_EQ(count_excluded_layers(d.doc), 1);
  EXPECT_EQ(list_row_count(d.doc), 5);
  EXPECT_EQ(list_row_of_index(d.doc, 0), 0);
  EXPECT_EQ(list_row_of_index(d.doc, 4), 3);
  EXPECT_EQ(list_row_of_index(nullptr, 4), 4);
  EXPECT_EQ(list_row_count(nullptr), 0);
  EXPECT_EQ(count_list_floaters(nullptr), 0);

  // Rows run top first and leave the closed group's children out.
  EXPECT_EQ(row_to_floater(d.doc, 0), g);
  EXPECT_EQ(row_to_floater(d.doc, 2), floater_of(d.doc->children.next));
  EXPECT_EQ(row_to_floater(d.doc, 3), d.doc);
  EXPECT_EQ(row_to_floater(d.doc, 40), d.doc);
  EXPECT_EQ(row_to_floater(d.doc, -1), nullptr);
  EXPECT_EQ(row_to_floater(nullptr, 0), nullptr);
}

TEST(LayerListRowsTest, SelectedBoundsAreTopFirstAndSkipClosedGroups) {
  Document d;
  install_list_and_view();
  // Bottom to top: a, open{inner}, closed{hidden}, t.
  layer* a = add_layer(d.doc, "a");
  cruiser_group* open = add_group(d.doc, "open", true);
  layer* inner = add_layer(open, "inner");
  cruiser_group* closed = add_group(d.doc, "closed", false);
  layer* hidden = add_layer(closed, "hidden");
  layer* t = add_layer(d.doc, "t");
  set_bounds(a, 0, 0, 10, 10);
  set_bounds(inner, 20, 20, 30, 30);
  set_bounds(closed, 40, 40, 50, 50);
  set_bounds(hidden, 60, 60, 70, 70);
  set_bounds(t, 80, 80, 90, 90);
  cruiser* all[] = {a, open, inner, closed, hidden, t};
  const auto same = [](const QDRect& x, const QDRect& y) {
    return x.top == y.top && x.left == y.left && x.bottom == y.bottom && x.right == y.right;
  };

  struct Case {
    const char* what;
    std::vector<cruiser*> selected;
    std::vector<cruiser*> counted;  // top first
  };
  const Case cases[] = {
      {"an open group's child above a lower layer", {a, inner}, {inner, a}},
      {"only inside a closed group", {hidden}, {}},
      {"a closed group's child among others", {a, hidden, t}, {t, a}},
      {"the closed group itself", {closed, hidden}, {closed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (cruiser* f : all) f->selected = 0;
    for (cruiser* f : c.selected) f->selected = 1;
    const QDRect untouched{1, 2, 3, 4};
    QDRect bounds = untouched;
    int16_t count = -1;
    cruiser* first = d.doc;
    const bool any = get_selected_floaters_bounds(&bounds, &count, &first);
    EXPECT_EQ(any, !c.counted.empty());
    EXPECT_EQ(count, int16_t(c.counted.size()));
    if (c.counted.empty()) {
      EXPECT_EQ(first, d.doc);
      EXPECT_TRUE(same(bounds, untouched));
      continue;
    }
    EXPECT_EQ(first, c.counted.front());
    QDRect expected{0, 0, 0, 0};
    bool set = false;
    for (cruiser* f : c.counted) {
      QDRect vb;
      ASSERT_TRUE(floater_view_bounds(&g_list_view, f, &vb));
      qd_rect_union_into(&expected, &set, vb);
    }
    EXPECT_TRUE(same(bounds, expected));
  }

  // Without an edit area nothing is written.
  set_current_edit_area(nullptr);
  int16_t count = -1;
  EXPECT_FALSE(get_selected_floaters_bounds(nullptr, &count, nullptr));
  EXPECT_EQ(count, -1);
}

TEST(LayerListRowsTest, ScrollToCurrent) {
  Document d;
  install_list_and_view();
  std::vector<layer*> layers;
  for (int i = 0; i < 39; ++i) layers.push_back(add_layer(d.doc, "l"));  // 40 rows
  struct Case {
    int first, current_row, want_first;
    bool changed;
  } cases[] = {{0, 38, 30, true}, {0, 20, 15, true}, {0, 3, 0, false}, {20, 3, 0, true}};
  for (const Case& c : cases) {
    d.doc->first_list_row = static_cast<int16_t>(c.first);
    d.doc->current_floater = layers[static_cast<size_t>(c.current_row)];
    EXPECT_EQ(scroll_list_to_current(d.doc), c.changed) << c.current_row;
    EXPECT_EQ(d.doc->first_list_row, c.want_first) << c.current_row;
  }
}

TEST(LayerListRowsTest, ClampAfterRemovingRows) {
  Document d;
  install_list_and_view();
  for (int i = 0; i < 12; ++i) add_layer(d.doc, "l");
  d.doc->first_list_row = 8;  // 13 rows, 10 visible: at most 3
  clamp_list_scroll();
  EXPECT_EQ(d.doc->first_list_row, 3);
  EXPECT_EQ(g_list_notes, std::vector<bool>{false});
  clamp_list_scroll();
  EXPECT_EQ(g_list_notes.size(), 1u);
}

class FakeScrollBar : public LayerListScrollBar {
 public:
  int16_t part = kListScrollDownArrow;
  int32_t val = 0;
  int32_t max = 30;
  int repeats = 1;
  int16_t part_at(LongPoint) override { return part; }
  int32_t value() override { return val; }
  int32_t maximum() override { return max; }
  void set_value(int32_t v) override { val = v; }
  void track(LongPoint, const std::function<void(int16_t)>& action) override {
    for (int i = 0; i < repeats; ++i) action(part);
    action(kListScrollUpArrow);  // the mouse strays onto another part: ignored
  }
};

TEST(LayerListRowsTest, ScrollBarTracking) {
  Document d;
  install_list_and_view();
  FakeScrollBar bar;
  bar.repeats = 2;
  EXPECT_TRUE(track_list_scroll(&bar, {0, 0}));
  EXPECT_EQ(bar.val, 2);
  EXPECT_EQ(d.doc->first_list_row, 2);
  EXPECT_EQ(g_list_notes, (std::vector<bool>{true, true}));

  // Page down: min(v - 1, max / 2) = 9.
  bar.part = kListScrollPageDown;
  bar.repeats = 1;
  track_list_scroll(&bar, {0, 0});
  EXPECT_EQ(bar.val, 11);

  // The down arrow at the last row changes nothing and redraws nothing.
  g_list_notes.clear();
  bar.part = kListScrollDownArrow;
  bar.val = 30;
  d.doc->first_list_row = 30;
  track_list_scroll(&bar, {0, 0});
  EXPECT_EQ(bar.val, 30);
  EXPECT_TRUE(g_list_notes.empty());

  bar.part = kListScrollNone;
  EXPECT_FALSE(track_list_scroll(&bar, {0, 0}));
}

TEST(LayerListRowsTest, StatisticsOfSelection) {
  Document d;
  install_list_and_view();
  LayerStatistics st;

  // Only text layers selected: none of the all-flags holds.
  text_cruiser* t = add_text(d.doc, "t", true);
  set_bounds(t, 10, 10, 20, 20);
  ASSERT_TRUE(get_layer_statistics(&st));
  EXPECT_EQ(st.texts, 1);
  EXPECT_EQ(st.total, 1);
  EXPECT_FALSE(st.all_shapes);
  EXPECT_FALSE(st.all_pixel);
  EXPECT_FALSE(st.all_plugin);
  EXPECT_TRUE(st.bounds_set);
  t->selected = 0;

  // A selected closed group of shapes with one locked member.
  cruiser_group* g = add_group(d.doc, "g", false, true);
  shape* s1 = add_shape(g, "s1");
  add_shape(g, "s2");
  s1->point_count = 3;
  s1->flags |= kFloaterLocked;
  ASSERT_TRUE(get_layer_statistics(&st));
  EXPECT_EQ(st.groups, 1);
  EXPECT_TRUE(st.has_shape);
  EXPECT_TRUE(st.all_shapes);
  EXPECT_FALSE(st.all_pixel);
  EXPECT_FALSE(st.none_locked);
  EXPECT_FALSE(st.any_open_group);

  // Add a selected pixel layer and a selected shape with points.
  g->selected = 0;
  add_layer(d.doc, "p", true);
  shape* s3 = add_shape(d.doc, "s3", true);
  s3->point_count = 2;
  ASSERT_TRUE(get_layer_statistics(&st));
  EXPECT_EQ(st.pixel_layers, 1);
  EXPECT_EQ(st.shapes, 1);
  EXPECT_EQ(st.shapes_with_points, 1);
  EXPECT_FALSE(st.all_shapes);
  EXPECT_FALSE(st.all_pixel);
  EXPECT_TRUE(st.none_locked);

  // last_selected_floater: the latest in walk order, unless exactly one
  // pixel layer is selected.
  EXPECT_EQ(last_selected_floater(d.doc, nullptr), s3);
  s3->selected = 0;
  EXPECT_EQ(last_selected_floater(d.doc, t), t);

  // Without an edit area there are no statistics.
  set_current_edit_area(nullptr);
  EXPECT_FALSE(get_layer_statistics(&st));
}

TEST(LayerListRowsTest, GroupQueries) {
  Document d;
  cruiser_group* g = add_group(d.doc, "g", true);
  EXPECT_TRUE(group_has_only_shapes(g));  // empty
  EXPECT_FALSE(group_has_shape(g));
  cruiser_group* inner = add_group(g, "inner", false);
  add_shape(inner, "s");
  EXPECT_TRUE(group_has_only_shapes(g));
  EXPECT_TRUE(group_has_shape(g));
  layer* p = add_layer(g, "p");
  EXPECT_FALSE(group_has_only_shapes(g));
  EXPECT_TRUE(group_has_pixel_layer(g));
  EXPECT_FALSE(group_has_flagged_layer(g));
  p->flags = kFloaterLocked;
  EXPECT_TRUE(group_has_locked_member(g));
  EXPECT_FALSE(group_has_shape(p));  // not a group
}

class MoveEntry : public undo_stack_entry {
 public:
  void undo() override {}
  void redo() override {}
  void close() override {}
  void exchange() override {}
};

TEST(LayerListRowsTest, MoveSelectedIntoGroup) {
  Document d;
  install_list_and_view();
  layer* a = add_layer(d.doc, "a");
  layer* b = add_layer(d.doc, "b", true);
  set_bounds(b, 0, 0, 10, 10);
  add_layer(d.doc, "c");
  shape* s = add_shape(d.doc, "s", true);
  set_bounds(s, 5, 5, 30, 20);
  static int deselected = 0;
  deselected = 0;
  struct Shapes : ShapeKind {
    void deselect_points(shape*) override { ++deselected; }
  };
  register_shape_kind(std::make_unique<Shapes>());
  auto* entry = new MoveEntry();
  list_insert_after(d.doc->undo_head, &entry->link);

  cruiser_group* group = new_layer_group();
  QDRect bounds{};
  bool moved = false;
  cruiser* place = move_selected_into_group(group, &bounds, &moved);
  EXPECT_TRUE(moved);
  EXPECT_EQ(place, a);
  // The view bounds of both, each grown by its kind's margin (2 for a
  // layer, 4 for a shape).
  EXPECT_EQ(bounds.top, -2);
  EXPECT_EQ(bounds.bottom, 34);
  EXPECT_EQ(bounds.right, 24);
  EXPECT_EQ(first_child(group), b);
  EXPECT_EQ(last_child(group), s);
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(deselected, 1);
  ASSERT_EQ(list_count(&entry->floater_moves), 2);
  auto* rec = reinterpret_cast<FloaterMoveRecord*>(entry->floater_moves.next);
  EXPECT_EQ(rec->floater, b);
  EXPECT_EQ(rec->previous, a);
  insert_child_after(d.doc, place, group);
  EXPECT_EQ(count_list_floaters(d.doc), 5);

  // Nothing selected: nothing moves.
  cruiser_group* empty = new_layer_group();
  EXPECT_EQ(move_selected_into_group(empty, &bounds, &moved), nullptr);
  EXPECT_FALSE(moved);
  release_cruiser(empty);
}

TEST(LayerListRowsTest, SelectDeselectAndFind) {
  Document d;
  static std::vector<int> rows;
  rows.clear();
  layer_row_changed.connect([](cruiser*, int16_t i) { rows.push_back(i); });
  layer* a = add_layer(d.doc, "a");
  shape* s = add_shape(d.doc, "s");
  auto* wc = new layer();
  wc->kind = kFloaterWaterColour;
  append_child(d.doc, wc);
  select_floater_cb(a, 0);
  select_floater_cb(a, 0);  // already selected: nothing
  select_floater_cb(s, 1);
  EXPECT_EQ(rows, (std::vector<int>{0, 1}));
  deselect_floater_cb(a, 0);
  EXPECT_EQ(a->selected, 0);

  // deselect_all_in works on a picture that is not current and restores it.
  set_current_picture(nullptr);
  deselect_all_in(d.doc);
  EXPECT_EQ(s->selected, 0);
  EXPECT_EQ(get_current_picture(), nullptr);
  set_current_picture(d.doc);

  reset_floater_walk();
  walk_layers_indexed(d.doc, find_first_watercolour, 1, nullptr);
  EXPECT_EQ(floater_walk_state().found_floater, wc);
  reset_floater_walk();
  walk_layers_indexed(d.doc, find_first_liquid_ink, 1, nullptr);
  EXPECT_EQ(floater_walk_state().found_floater, nullptr);
  reset_floater_walk();
  walk_layers_indexed(d.doc, find_shape_at_point, 1, nullptr);
  EXPECT_EQ(floater_walk_state().found_floater, s);
  LongPoint pt{3, 3};
  reset_floater_walk();
  walk_layers_indexed(d.doc, find_shape_at_point, 1, &pt);  // no hit test installed
  EXPECT_EQ(floater_walk_state().found_floater, nullptr);

  QDRect r;
  set_bounds(s, 10, 10, 20, 20);
  floater_marquee_rect(s, &r);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, 25);
  set_bounds(a, 10, 10, 20, 20);
  floater_marquee_rect(a, &r);
  EXPECT_EQ(r.top, 10);
  a->reference = 1;
  a->reference_kind = 2;
  floater_marquee_rect(a, &r);
  EXPECT_EQ(r.left, 5);
}

}  // namespace
