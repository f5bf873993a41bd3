// Selecting layers by an index path: counting from either end, groups,
// and the three faults with their alerts.
#include "app/document/commands/LayerIndexPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/tree_fixture.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"

using namespace doctest;

namespace {

std::vector<int16_t> g_alerts;

// a (bottom), b, g (closed group holding x, y), d (top).
struct FourLayers : Document {
  FourLayers() {
    a = add_layer(doc, "a");
    b = add_layer(doc, "b");
    g = add_group(doc, "g", false);
    x = add_layer(g, "x");
    y = add_layer(g, "y");
    d = add_layer(doc, "d");
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
  }
  ~FourLayers() { set_shown_message_watcher(nullptr); }
  std::string selected() const {
    std::string s;
    for (cruiser* f :
         {static_cast<cruiser*>(a), static_cast<cruiser*>(b), static_cast<cruiser*>(g),
          static_cast<cruiser*>(x), static_cast<cruiser*>(y), static_cast<cruiser*>(d)})
      if (f->selected != 0) s += f->name.ToStdString();
    return s;
  }
  layer* a;
  layer* b;
  cruiser_group* g;
  layer* x;
  layer* y;
  layer* d;
};

TEST(LayerIndexPaths, PathsSelectTheirLayersOrFailAsTheySay) {
  struct Case {
    const char* path;
    bool result;
    std::string selected;
    std::vector<int16_t> alerts;
  };
  const std::vector<Case> cases = {
      {"", true, "", {}},
      {"/0", true, "a", {}},
      {"/1", true, "d", {}},
      {"/3", true, "b", {}},
      {"/0,1", true, "ad", {}},
      {"/4", false, "", {kAlertLayerPathNoLayer}},
      {"/1,4", false, "d", {kAlertLayerPathNoLayer}},  // the first stays selected
      {"2", false, "", {}},
      {"/", false, "", {}},
      {"/2,", false, "g", {}},
      {"/2x", false, "g", {kAlertLayerPathBadCharacter}},
      {"/1/0", false, "", {kAlertLayerPathNotGroup}},
      {"/2/0", true, "x", {}},
      {"/2/1,0", true, "xy", {}},
      {"/99999999999999999999", false, "", {kAlertLayerPathNoLayer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FourLayers t;
    t.a->selected = 1;  // cleared by every call
    const Status selected = select_layers_by_path(c.path);
    EXPECT_EQ(selected.ok(), c.result);
    // The caller tells the fault, once.
    EXPECT_TRUE(g_alerts.empty());
    report_unless_cancelled(selected);
    EXPECT_EQ(t.selected(), c.selected);
    EXPECT_EQ(g_alerts, c.alerts);
  }
}

TEST(LayerIndexPaths, TheFirstNamedLayerBecomesCurrentAndGroupsOpen) {
  FourLayers t;
  t.doc->current_floater = t.b;
  ASSERT_TRUE(select_layers_by_path("/1,2/0").ok());
  EXPECT_EQ(t.doc->current_floater, t.d);
  EXPECT_EQ(t.g->expanded, 1);
  EXPECT_EQ(t.selected(), "xd");
  // Without a picture nothing happens.
  set_current_picture(nullptr);
  EXPECT_FALSE(select_layers_by_path("/0").ok());
}

}  // namespace
