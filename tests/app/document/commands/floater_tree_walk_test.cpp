// The layers-list walk and the first-floater-of-a-kind query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seam_fixture.h"
#include "app/document/tree_fixture.h"

namespace {

using namespace doctest;

struct Visit {
  std::string name;
  int16_t counter;
  int16_t depth;
};

std::vector<Visit>& visits() {
  static std::vector<Visit> v;
  return v;
}

int record(cruiser*, cruiser* f, int16_t counter, int16_t depth, void* stop_at) {
  visits().push_back({f->name.ToStdString(), counter, depth});
  return f == stop_at ? 0 : 1;
}

class FloaterTreeWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { visits().clear(); }
  Document d;
};

TEST_F(FloaterTreeWalkTest, TopFirstIntoOpenGroupsOnly) {
  add_layer(d.doc, "bottom");
  cruiser_group* closed = add_group(d.doc, "closed", false);
  add_layer(closed, "hidden-child");
  cruiser_group* open = add_group(d.doc, "open", true);
  add_layer(open, "a");
  cruiser_group* inner = add_group(open, "inner", true);
  add_layer(inner, "deep");
  add_layer(d.doc, "top");

  reset_floater_walk();
  walk_floater_tree(d.doc, record, 1, nullptr);
  std::string order;
  for (const Visit& v : visits())
    order += v.name + ":" + std::to_string(v.counter) + "/" + std::to_string(v.depth) + " ";
  EXPECT_EQ(order, "top:0/1 open:1/1 inner:2/2 deep:3/3 a:4/2 closed:5/1 bottom:6/1 ");
  EXPECT_EQ(floater_walk_state().counter, 7);
  EXPECT_EQ(first_child(inner)->nesting_depth, 3);

  // Accepting a floater stops the walk and names its holder and top level.
  visits().clear();
  reset_floater_walk();
  cruiser* deep = first_child(inner);
  walk_floater_tree(d.doc, record, 1, deep);
  EXPECT_EQ(visits().size(), 4u);
  EXPECT_EQ(floater_walk_state().found, 1);
  EXPECT_EQ(floater_walk_state().found_holder, inner);
  EXPECT_EQ(floater_walk_state().found_top_level, open);

  // Accepting the first floater leaves the row number at 0.
  reset_floater_walk();
  walk_floater_tree(d.doc, record, 1, last_child(d.doc));
  EXPECT_EQ(floater_walk_state().counter, 0);
  walk_floater_tree(nullptr, record, 1, nullptr);
}

TEST_F(FloaterTreeWalkTest, FindsTheFirstFloaterOfAKind) {
  static bool hit = false;
  cruiser_group* closed = add_group(d.doc, "closed", false);
  auto* wc = new water_color_layer();
  append_child(closed, wc);
  layer* pixel = add_layer(d.doc, "pixel");
  shape* s = add_shape(d.doc, "shape");
  auto* ink = new liquid_ink_layer();
  append_child(d.doc, ink);

  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterWaterColour, nullptr), nullptr);  // closed group
  closed->expanded = 1;
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterWaterColour, nullptr), wc);
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterLiquidInk, nullptr), ink);
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterPixel, nullptr), pixel);
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterShape, nullptr), s);
  for (int kind : {1, 3, 6, 9})
    EXPECT_EQ(find_layer_of_kind(d.doc, int16_t(kind), nullptr), nullptr) << kind;

  struct Shapes : ShapeKind {
    bool hit_test(cruiser*, LongPoint p) override { return hit && p.x == 7; }
  };
  register_shape_kind(std::make_unique<Shapes>());
  LongPoint at{7, 1};
  hit = false;
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterShape, &at), nullptr);
  hit = true;
  EXPECT_EQ(find_layer_of_kind(d.doc, kFloaterShape, &at), s);
}

}  // namespace

namespace {

TEST_F(FloaterTreeWalkTest, AncestorsAndParentsAsTheWalkReachesThem) {
  layer* top = add_layer(d.doc, "top");
  cruiser_group* outer = add_group(d.doc, "outer", true);
  cruiser_group* inner = add_group(outer, "inner", true);
  layer* deep = add_layer(inner, "deep");
  cruiser_group* closed = add_group(d.doc, "closed", false);
  layer* hidden = add_layer(closed, "hidden");
  EXPECT_EQ(find_top_level_ancestor(deep), outer);
  EXPECT_EQ(find_direct_parent(deep), inner);
  EXPECT_EQ(find_top_level_ancestor(top), nullptr);
  EXPECT_EQ(find_direct_parent(top), d.doc);
  EXPECT_EQ(find_top_level_ancestor(hidden), nullptr) << "a closed group is not entered";
  EXPECT_EQ(find_direct_parent(nullptr), nullptr);
}

}  // namespace
