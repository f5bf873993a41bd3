#include <gtest/gtest.h>

#include <vector>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/selection_fixture.h"
#include "app/services/Alerts.h"
#include "rip/PicDB.h"

using namespace seltest;

namespace {

std::vector<int16_t> rows_levels(picture* p) {
  static std::vector<int16_t> levels;
  levels.clear();
  walk_frisket_rows(
      p,
      [](frisket*, int32_t, int16_t level, void*) {
        levels.push_back(level);
        return 1;
      },
      1);
  return levels;
}

}  // namespace

TEST(FrisketWalks, ClosedGroupIsOneRowAndOpeningAddsItsMembers) {
  SelectionDocument d;
  EXPECT_EQ(visible_frisket_rows(), 0);
  EXPECT_TRUE(all_friskets_in_mask(&d.doc->friskets));
  frisket* inner = group({square(0, 0, 2), square(5, 5, 2)}, false);
  frisket* outer = group({square(10, 10, 2), inner}, false);
  append_frisket(&d.doc->friskets, outer);
  append_frisket(&d.doc->friskets, square(20, 20, 3));
  EXPECT_EQ(rows_levels(d.doc), (std::vector<int16_t>{1, 1}));
  outer->open = 1;
  EXPECT_EQ(rows_levels(d.doc), (std::vector<int16_t>{1, 1, 2, 2}));
  inner->open = 1;
  // From the tail: the square, then the group, its last member (the inner
  // group) with its members, then its first.
  EXPECT_EQ(rows_levels(d.doc), (std::vector<int16_t>{1, 1, 2, 3, 3, 2}));
  EXPECT_EQ(visible_frisket_rows(), 6);
  EXPECT_EQ(find_frisket_group(frisket_of(inner->children.next)), outer);
  EXPECT_EQ(find_frisket_group(outer), nullptr);
  int all = 0;
  outer->open = 0;
  walk_all_friskets(
      d.doc, [](frisket*, int32_t, int16_t, void* n) { return ++*static_cast<int*>(n), 1; }, &all);
  EXPECT_EQ(all, 6);
}

TEST(FrisketWalks, ActiveSetVisitsClosedGroupsAsUnitsOrMembers) {
  SelectionDocument d;
  frisket* g = group({square(0, 0, 2), group({square(3, 3, 1)}, false)}, false, kFrisketActive);
  append_frisket(&d.doc->friskets, g);
  append_frisket(&d.doc->friskets, square(9, 9, 1));  // not active: skipped
  static std::vector<frisket*> seen;
  auto record = [](frisket* f, void*) -> frisket* {
    seen.push_back(f);
    return f;
  };
  seen.clear();
  for_each_frisket(record, true);
  EXPECT_EQ(seen, std::vector<frisket*>{g});
  seen.clear();
  for_each_frisket(record, false);
  EXPECT_EQ(seen.size(), 2u);  // the two paths inside, at any depth

  // A routine that builds a replacement moves the active flag to it.
  frisket* lone = square(0, 0, 1, kFrisketActive);
  ListLinks list;
  list_init(&list);
  append_frisket(&list, lone);
  static frisket* replacement;
  replacement = square(1, 1, 1);
  for_each_frisket_in(
      &list, [](frisket*, void*) { return replacement; }, true);
  EXPECT_FALSE(lone->flags & kFrisketActive);
  EXPECT_TRUE(replacement->flags & kFrisketActive);
  free_frisket(replacement);
  free_frisket_list(&list);
}

TEST(FrisketWalks, DeselectAndReselect) {
  SelectionDocument d;
  layer* l = doctest::add_layer(d.doc, "l");
  append_frisket(&l->friskets, square(0, 0, 4, kFrisketSelected));
  append_frisket(&l->friskets, group({square(1, 1, 1, kFrisketSelected)}, false));
  deselect_all_friskets(l);
  frisket* first = frisket_of(l->friskets.next);
  frisket* member = frisket_of(frisket_of(l->friskets.previous)->children.next);
  EXPECT_EQ(first->flags & (kFrisketSelected | kFrisketActive), kFrisketActive);
  EXPECT_EQ(member->flags & (kFrisketSelected | kFrisketActive), kFrisketActive);
  reselect_friskets(l);
  EXPECT_EQ(first->flags & (kFrisketSelected | kFrisketActive), kFrisketSelected);
  EXPECT_EQ(member->flags & (kFrisketSelected | kFrisketActive), kFrisketSelected);

  append_frisket(&d.doc->friskets, square(0, 0, 4, kFrisketSelected));
  deselect_all_friskets(d.doc);
  EXPECT_EQ(frisket_of(d.doc->friskets.next)->flags & (kFrisketSelected | kFrisketActive), 0);
}

TEST(FrisketGeometry, TransformsMoveEveryPointAndClearInMask) {
  frisket* f = square(2, 3, 4, kFrisketSelected | kFrisketInMask);
  append_frisket(&f->children, square(3, 4, 1, kFrisketInverted));
  ListLinks list;
  list_init(&list);
  append_frisket(&list, f);
  translate_selected_friskets(&list, {5 * kPx, -kPx});
  EXPECT_EQ(f->points.front().x, 7 * kPx);
  EXPECT_EQ(f->points.back().x, f->points.front().x);  // still closed
  EXPECT_EQ(f->points.back().y, f->points.front().y);
  EXPECT_EQ(frisket_of(f->children.next)->points[0].x, 8 * kPx);
  EXPECT_EQ(f->bounds[0], 7 * kPx);
  EXPECT_FALSE(f->flags & kFrisketInMask);

  transform_frisket_list(&list, {7 * kPx, 2 * kPx}, 2 * kPx, kPx / 2, {0, 0});
  EXPECT_EQ(f->points[2].x, 8 * kPx);  // (11 - 7) x 2
  EXPECT_EQ(f->points[2].y, 2 * kPx);  // (6 - 2) / 2
  flip_frisket_list(&list, 10 * kPx, true);
  EXPECT_EQ(f->points[2].x, 12 * kPx);
  EXPECT_EQ(f->bounds[2], 20 * kPx);

  FrisketAffine quarter_turn;
  quarter_turn.m00 = 0;
  quarter_turn.m01 = -kPx;
  quarter_turn.m10 = kPx;
  quarter_turn.m11 = 0;
  set_frisket_affine(quarter_turn);
  const LongPoint before = f->points[2];
  affine_frisket_list(&list);
  EXPECT_EQ(f->points[2].x, -before.y);
  EXPECT_EQ(f->points[2].y, before.x);
  free_frisket_list(&list);
  // Products truncate towards zero.
  EXPECT_EQ(fixed_product(kPx / 2, -3), -1);
}

TEST(FrisketGeometry, PointMapSkipsEmptyPointsButMapsControlPointsAndHoles) {
  frisket* f = frisket_init();
  f->control_points.push_back({0, kPx, kPx, 2 * kPx, kPx, 3 * kPx, kPx});
  append_frisket(&f->children, square(0, 0, 1));
  int calls = 0;
  map_frisket_points(
      f, [](LongPoint*, void* n) { ++*static_cast<int*>(n); }, &calls);
  EXPECT_EQ(calls, 3 + 5);
  free_frisket(f);
}

TEST(FrisketGeometry, LayerBoundsFrisketOnlyForEmptyPixelLayers) {
  SelectionDocument d;
  for (int16_t kind : {kFloaterShape, kFloaterPlugin, kFloaterLiquidInk, kFloaterText}) {
    layer* l = doctest::add_layer(d.doc, "k");
    l->kind = kind;
    EXPECT_EQ(make_layer_bounds_frisket(nullptr, l), nullptr) << kind;
  }
  layer* busy = doctest::add_layer(d.doc, "busy");
  append_frisket(&busy->friskets, square(0, 0, 1));
  EXPECT_EQ(make_layer_bounds_frisket(nullptr, busy), nullptr);
  EXPECT_EQ(list_count(&busy->friskets), 1);

  layer* l = doctest::add_layer(d.doc, "plain");
  l->width = 30;
  l->height = 20;
  l->colour_plane.Create(l, 30, 20, 0x7F123456, kPixelARGB, 0, 0.0, 0.0);
  frisket* f = make_layer_bounds_frisket(nullptr, l);
  ASSERT_NE(f, nullptr);
  // The top bytes are the layer's transparency: the outline leaves them.
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 0, 0), 0x7F123456u);
  EXPECT_EQ(GetPicturePixel(l->colour_plane.GetPicture(), 19, 29), 0x7F123456u);
  EXPECT_EQ(f->point_count, 4);
  EXPECT_EQ(f->flags, kFrisketSelected | kFrisketActive);
  EXPECT_EQ(f->bounds[2], 30 * kPx);
  EXPECT_EQ(f->bounds[3], 20 * kPx);
  EXPECT_STREQ(f->name.UTF8CString(), "Outline 0");
  EXPECT_EQ(l->has_bounds_frisket, 1);
  free_frisket_list(&l->friskets);
  EXPECT_EQ(make_layer_bounds_frisket(nullptr, l), nullptr);  // the byte is set
}

TEST(FrisketServices, CopiesOfSelectedFrisketsAndRestoreNeedsAnActiveOne) {
  SelectionDocument d;
  append_frisket(&d.doc->friskets, square(0, 0, 4, kFrisketSelected));
  append_frisket(&d.doc->friskets, square(8, 8, 4));
  layer* copy = doctest::add_layer(d.doc, "copy");
  ASSERT_TRUE(copy_selected_friskets(copy, d.doc));
  ASSERT_EQ(list_count(&copy->friskets), 1);
  translate_selected_friskets(copy, -2 * kPx, 0);
  EXPECT_EQ(frisket_of(copy->friskets.next)->points[0].x, -2 * kPx);
  EXPECT_EQ(frisket_of(d.doc->friskets.next)->points[0].x, 0);

  // Restore: an active frisket in the mask does not count, an active one in
  // a group does.
  static std::vector<int16_t> alerts;
  alerts.clear();
  set_shown_message_watcher([](int16_t n) { alerts.push_back(n); });
  layer* l = doctest::add_layer(d.doc, "l");
  append_frisket(&l->friskets, square(0, 0, 2, kFrisketActive | kFrisketInMask));
  d.doc->current_floater = l;
  d.doc->undo_disabled = 1;
  EXPECT_FALSE(restore_layer_frisket(l));
  EXPECT_EQ(alerts, std::vector<int16_t>{kAlertNoActiveFrisket});
  EXPECT_EQ(frisket_of(l->friskets.next)->flags, kFrisketActive | kFrisketInMask);
  append_frisket(&l->friskets, group({square(1, 1, 1, kFrisketActive)}, false));
  EXPECT_TRUE(floater_has_active_frisket(l));

  ListLinks copied;
  list_init(&copied);
  ASSERT_TRUE(copy_frisket_list(&copied, &l->friskets));
  EXPECT_EQ(list_count(&copied), 2);
  free_frisket_list(&copied);
  EXPECT_TRUE(list_is_empty(&copied));
}
