#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/FloaterWalk.h"
#include "app/document/tree_fixture.h"

using namespace doctest;

namespace {

std::vector<cruiser*> collect_forward(ListLinks* head, bool containers) {
  std::vector<cruiser*> v;
  LayerIterator it;
  layer_iter_init(&it, head, containers, true);
  while (cruiser* f = layer_iter_next(&it)) v.push_back(f);
  return v;
}

std::vector<cruiser*> collect_backward(ListLinks* head, bool containers) {
  std::vector<cruiser*> v;
  LayerIterator it;
  layer_iter_init(&it, head, containers, false);
  while (cruiser* f = layer_iter_next_backward(&it)) v.push_back(f);
  return v;
}

// bottom: A, G{B, C}, P{D} (P a pixel layer with a child), E :top
struct MixedTree : Document {
  MixedTree() {
    a = add_layer(doc, "A");
    g = add_group(doc, "G", true);
    b = add_layer(g, "B");
    c = add_shape(g, "C");
    p = add_layer(doc, "P");
    d = add_layer(p, "D");
    e = add_text(doc, "E");
  }
  layer *a, *b, *p, *d;
  cruiser_group* g;
  shape* c;
  text_cruiser* e;
};

TEST(FloaterWalkTest, RecursiveWalks) {
  MixedTree t;
  std::vector<cruiser*> v;
  for_each_layer_and_group(t.doc, [&](cruiser* f) { v.push_back(f); });
  EXPECT_EQ(names(v), "A,G,B,C,P,D,E");
  v.clear();
  for_each_leaf_layer(t.doc, [&](cruiser* f) { v.push_back(f); });
  EXPECT_EQ(names(v), "A,B,C,P,D,E");
  // The callback may unlink the floater it is given.
  for_each_layer_and_group(t.doc, [&](cruiser* f) {
    if (f == t.a) unlink_floater(f);
  });
  v.clear();
  for_each_layer_and_group(t.doc, [&](cruiser* f) { v.push_back(f); });
  EXPECT_EQ(names(v), "G,B,C,P,D,E");
  release_cruiser(t.a);
}

TEST(FloaterWalkTest, IteratorOrdersAndDepths) {
  MixedTree t;
  EXPECT_EQ(names(collect_forward(&t.doc->children, false)), "A,B,C,P,D,E");
  EXPECT_EQ(names(collect_forward(&t.doc->children, true)), "A,G,B,C,P,D,E");
  EXPECT_EQ(names(collect_backward(&t.doc->children, false)), "E,D,P,C,B,A");
  // With containers a pixel layer with children comes before and after them.
  EXPECT_EQ(names(collect_backward(&t.doc->children, true)), "E,P,D,P,G,C,B,A");
  EXPECT_EQ(t.a->nesting_depth, 1);
  EXPECT_EQ(t.b->nesting_depth, 2);
  EXPECT_EQ(t.d->nesting_depth, 2);
  EXPECT_EQ(t.p->nesting_depth, 1);

  // Empty trees end at once.
  Document empty;
  EXPECT_TRUE(collect_forward(&empty.doc->children, true).empty());
  EXPECT_TRUE(collect_backward(&empty.doc->children, true).empty());
}

TEST(FloaterWalkTest, SixteenLevelLimit) {
  Document d;
  // Fifteen nested groups below a top-level group: the sixteenth level.
  cruiser_group* parent = d.doc;
  std::vector<cruiser_group*> chain;
  for (int i = 0; i < 16; ++i) {
    parent = add_group(parent, ("G" + std::to_string(i)).c_str(), true);
    chain.push_back(parent);
  }
  add_layer(parent, "deep");
  add_layer(d.doc, "after");  // never reached: the walk ends at G15
  auto v = collect_forward(&d.doc->children, true);
  ASSERT_EQ(v.size(), 15u);
  EXPECT_EQ(v.back()->name.ToStdString(), "G14");

  // The same depth held by a pixel layer with children: returned at depth
  // 16, children skipped, walk continues.
  Document d2;
  parent = d2.doc;
  for (int i = 0; i < 15; ++i) parent = add_group(parent, "g", true);
  layer* deep = add_layer(parent, "P16");
  add_layer(deep, "child");
  add_layer(d2.doc, "after");
  v = collect_forward(&d2.doc->children, false);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], deep);
  EXPECT_EQ(deep->nesting_depth, 16);
  EXPECT_EQ(v[1]->name.ToStdString(), "after");
}

TEST(FloaterWalkTest, EffectiveSelectionAndClosedGroups) {
  Document d;
  cruiser_group* closed = add_group(d.doc, "closed", false, true);
  layer* inner = add_layer(closed, "inner");
  layer* top = add_layer(d.doc, "top");
  LayerIterator it;
  layer_iter_init(&it, &d.doc->children, false, false);
  EXPECT_EQ(layer_iter_next_backward(&it), top);
  EXPECT_EQ(it.effective_selected, 0);
  EXPECT_EQ(layer_iter_next_backward(&it), inner);
  EXPECT_EQ(it.effective_selected, 1);  // the closed group's flag
  EXPECT_EQ(iter_outermost_closed_group(&it, nullptr), closed);
  EXPECT_EQ(find_top_level_floater(d.doc, inner), closed);
  EXPECT_EQ(find_top_level_floater(d.doc, top), top);
  layer stray;
  EXPECT_EQ(find_top_level_floater(d.doc, &stray), nullptr);

  // next_pixel_layer_backward skips other kinds.
  add_shape(d.doc, "s");
  layer_iter_init(&it, &d.doc->children, true, false);
  EXPECT_EQ(next_pixel_layer_backward(&it), top);
}

TEST(FloaterWalkTest, SelectionWalk) {
  Document d;
  cruiser_group* closed = add_group(d.doc, "closed", false, true);
  add_layer(closed, "c1");
  add_layer(closed, "c2");
  cruiser_group* open = add_group(d.doc, "open", true, true);
  add_layer(open, "o1", true);
  add_layer(open, "o2", false);
  layer* p = add_layer(d.doc, "P", true);
  add_layer(p, "pc", false);
  add_layer(d.doc, "plain", false);
  std::vector<cruiser*> v;
  apply_to_selected_layers([&](cruiser* f) { v.push_back(f); });
  EXPECT_EQ(names(v), "closed,o1,P,pc");
  v.clear();
  walk_selected_layers(d.doc, true, [&](cruiser* f) { v.push_back(f); });
  EXPECT_EQ(names(v), "closed,o1,o2,P,pc,plain");

  clear_selected_in_tree(d.doc);
  v.clear();
  for_each_selected_layer([&](cruiser* f) { v.push_back(f); });
  EXPECT_TRUE(v.empty());
}

const unsigned char kLayerTemplate[] = "\x08Layer %d";

TEST(FloaterWalkTest, UniqueLayerNames) {
  Document d;
  TVXStringUTF8 out("unchanged");
  make_unique_layer_name(d.doc, kLayerTemplate, out);
  EXPECT_EQ(out.ToStdString(), "Layer 1");

  add_layer(d.doc, "Layer 1");
  cruiser_group* g = add_group(d.doc, "Group 3", true);
  add_layer(g, "Layer 7");  // nested names count
  add_layer(d.doc, "Layer x");
  make_unique_layer_name(d.doc, kLayerTemplate, out);
  EXPECT_EQ(out.ToStdString(), "Layer 8");

  // Prefix and suffix both.
  add_layer(d.doc, "Copy 4 of");
  make_unique_layer_name(d.doc,
                         reinterpret_cast<const unsigned char*>("\x0a"
                                                                "Copy %d of"),
                         out);
  EXPECT_EQ(out.ToStdString(), "Copy 5 of");

  // No "%d": the output stays as it was, unless there is no picture.
  out = "kept";
  make_unique_layer_name(d.doc, reinterpret_cast<const unsigned char*>("\x05Plain"), out);
  EXPECT_EQ(out.ToStdString(), "kept");
  make_unique_layer_name(nullptr, reinterpret_cast<const unsigned char*>("\x05Plain"), out);
  EXPECT_EQ(out.ToStdString(), "Plain");

  // Numbers compare as unsigned 32-bit: -1 is the largest, and one more
  // wraps to 0, which gives 1.
  layer* minus = add_layer(d.doc, "Layer -1");
  make_unique_layer_name(d.doc, kLayerTemplate, out);
  EXPECT_EQ(out.ToStdString(), "Layer 1");
  minus->name = "Layer 2147483647";
  make_unique_layer_name(d.doc, kLayerTemplate, out);
  EXPECT_EQ(out.ToStdString(), "Layer 2147483648");
}

}  // namespace
