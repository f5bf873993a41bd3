// Placement: anchors and docks inside the container, the flows of children.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/framework/Object.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

using Rect = ut::Rect;
using Attributes = std::map<std::string, std::string>;

void Read(fw::Object& object, Attributes attributes) {
  object.ReadLayoutAttributes(attributes);
}

// A container of 200 x 100 at the origin.
struct Container {
  fw::Object object{nullptr};
  Container(int32_t width = 200, int32_t height = 100) { object.SetBounds(0, 0, width, height); }
};

TEST(Placement, AnchorsAndDocksInTheParent) {
  struct Case {
    const char* name;
    Attributes attributes;
    Rect expected;
  } cases[] = {
      {"left and right stretch between the pads",
       {{"anchor", "left right"}, {"pad-left", "10"}, {"pad-right", "20"}},
       {10, 0, 170, 30}},
      {"h-center beats left", {{"anchor", "h-center left"}}, {80, 0, 40, 30}},
      {"right alone", {{"anchor", "right"}, {"pad-right", "5"}}, {155, 0, 40, 30}},
      {"top and bottom", {{"anchor", "top bottom"}, {"pad-top", "4"}}, {0, 4, 40, 96}},
      {"v-center and bottom", {{"anchor", "v-center bottom"}}, {0, 35, 40, 30}},
      {"dock fill is the container less the pads",
       {{"dock", "fill"},
        {"pad-left", "1"},
        {"pad-right", "2"},
        {"pad-top", "3"},
        {"pad-bottom", "4"}},
       {1, 3, 197, 93}},
      {"dock bottom", {{"dock", "bottom"}, {"pad-bottom", "5"}}, {0, 65, 200, 30}},
      {"dock right keeps an anchored height",
       {{"dock", "right"}, {"anchor", "top"}},
       {160, 0, 40, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Container parent;
    fw::Object child(&parent.object);
    Read(child, c.attributes);
    child.SetBounds(0, 0, 40, 30);
    EXPECT_EQ(child.GetBounds(), c.expected);
    parent.object.RemoveChild(&child);
  }
  // An unset size is not anchored.
  Container parent;
  fw::Object child(&parent.object);
  Read(child, {{"anchor", "right"}, {"x", "7"}});
  child.ApplyAnchor();
  EXPECT_EQ(child.GetBounds().x, 7);
  parent.object.RemoveChild(&child);
}

TEST(Placement, ParentlessObjectsUseTheDisplay) {
  bw::platform::SetHeadlessScreen({0, 0, 800, 600}, 72);
  fw::Object object(nullptr);
  Read(object, {{"dock", "fill"}});
  object.ApplyDock();
  // The size of the display's available area: without the menu bar.
  const int32_t bar = bw::platform::MenuBarHeight();
  EXPECT_EQ(object.GetBounds(), (Rect{0, 0, 800, 600 - bar}));
  bw::platform::reset_windows_for_tests();
}

// Four 20 x 20 children of a 200 x 200 container with the given flow.
struct Flow {
  fw::Object parent{nullptr};
  std::vector<fw::Object*> children;
  explicit Flow(Attributes attributes, int count = 4) {
    Read(parent, attributes);
    parent.SetBounds(0, 0, 200, 200);
    for (int i = 0; i < count; ++i) {
      children.push_back(new fw::Object(&parent));
      children.back()->SetBounds(0, 0, 20, 20);
    }
  }
  std::vector<Rect> Bounds() const {
    std::vector<Rect> bounds;
    for (fw::Object* child : children) bounds.push_back(child->GetBounds());
    return bounds;
  }
};

TEST(Placement, RowsAndColumnsSkipAnchoredAndHiddenChildren) {
  Flow row({{"flow", "left-to-right"}, {"indent", "5"}, {"spacing", "3"}});
  row.children[1]->SetAnchor(fw::Object::kAnchorTop);
  row.children[2]->Hide();
  row.children[1]->SetPosition(50, 0);
  row.parent.LayoutChildren();
  EXPECT_EQ(row.Bounds(), (std::vector<Rect>{
                              {5, 90, 20, 20}, {50, 0, 20, 20}, {0, 0, 20, 20}, {28, 90, 20, 20}}));
  Flow back({{"flow", "right-to-left"}}, 2);
  back.parent.LayoutChildren();
  EXPECT_EQ(back.Bounds(), (std::vector<Rect>{{180, 90, 20, 20}, {160, 90, 20, 20}}));
  Flow column({{"flow", "top-to-bottom"}, {"spacing", "2"}}, 2);
  column.parent.LayoutChildren();
  EXPECT_EQ(column.Bounds(), (std::vector<Rect>{{90, 0, 20, 20}, {90, 22, 20, 20}}));
}

TEST(Placement, RadialFlowsGoRoundFromTheStartAngle) {
  struct Case {
    const char* flow;
    std::vector<Rect> expected;
  } cases[] = {
      // Child extent 200 * 0.5 * 0.3 = 30, radius (200 - 30) / 2 = 85.
      {"clockwise", {{90, 5, 20, 20}, {175, 90, 20, 20}, {90, 175, 20, 20}, {5, 90, 20, 20}}},
      {"counter-clockwise",
       {{90, 5, 20, 20}, {5, 90, 20, 20}, {90, 175, 20, 20}, {175, 90, 20, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    Flow flow({{"flow", c.flow}, {"start-angle", "90"}});
    flow.parent.LayoutChildren();
    EXPECT_EQ(flow.parent.GetDivisions(), 4);
    EXPECT_DOUBLE_EQ(flow.parent.GetRadialRadius(), 30.0);
    // Positions are truncated: a sine that is not quite 0 may cost a pixel.
    const std::vector<Rect> bounds = flow.Bounds();
    for (size_t i = 0; i < bounds.size(); ++i) {
      EXPECT_NEAR(bounds[i].x, c.expected[i].x, 1) << i;
      EXPECT_NEAR(bounds[i].y, c.expected[i].y, 1) << i;
    }
  }
}

// A child whose caption needs `width` pixels, and that counts its flows.
class Captioned : public fw::Object {
 public:
  Captioned(fw::IFrameworkObject* parent, int32_t width) : Object(parent), width_(width) {
    SetCaption(L"caption");
    SetTextStyle(ut::TextAlignment::kFit);
  }
  ut::Size GetCaptionSize() override { return {width_, 10}; }
  bool FlowChildren() override {
    ++flows;
    return Object::FlowChildren();
  }
  int flows = 0;

 private:
  int32_t width_;
};

TEST(Placement, AutoFlowGrowsInThreePhasesUntilTheChildrenFit) {
  fw::Object parent(nullptr);
  Read(parent, {{"flow", "auto"}});
  parent.SetBounds(0, 0, 100, 100);
  auto* child = new Captioned(&parent, 10000);
  // Widening by 5 px, then heightening, then both: 15 + 7 + 8 tries; the
  // last phase's largest bounds stay.
  parent.LayoutChildren();
  EXPECT_EQ(child->flows, 30);
  EXPECT_EQ(parent.GetBounds(), (Rect{-16, -16, 140, 140}));

  // A caption that fits after three widenings stops there.
  fw::Object grows(nullptr);
  Read(grows, {{"flow", "auto"}});
  grows.SetBounds(0, 0, 100, 100);
  auto* fits = new Captioned(&grows, 114);
  grows.LayoutChildren();
  EXPECT_EQ(fits->flows, 4);
  EXPECT_EQ(grows.GetBounds(), (Rect{-6, 0, 115, 100}));
}

TEST(Placement, WeightedFlowsShareTheParentByWeight) {
  struct Case {
    const char* flow;
    const char* weights[2];
    std::vector<Rect> expected;
  } cases[] = {
      {"equal-horizontal", {"1", "3"}, {{0, 0, 100, 100}, {100, 0, 300, 100}}},
      {"equal-vertical", {"1", "3"}, {{0, 0, 400, 25}, {0, 25, 400, 75}}},
      // No weight to share out: each child keeps its own width.
      {"equal-horizontal", {"0", "0"}, {{0, 0, 30, 100}, {30, 0, 30, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    fw::Object parent(nullptr);
    Read(parent, {{"flow", c.flow}});
    parent.SetBounds(0, 0, 400, 100);
    for (const char* weight : c.weights) {
      auto* child = new fw::Object(&parent);
      Read(*child, {{"weight", weight}});
      child->SetBounds(0, 0, 30, 30);
      if (std::string(c.flow) == "equal-vertical") child->SetBounds(0, 0, 30, 10);
    }
    EXPECT_TRUE(parent.FlowChildren());
    std::vector<Rect> bounds;
    for (fw::IFrameworkObject* child : parent.GetChildren()) bounds.push_back(child->GetBounds());
    EXPECT_EQ(bounds, c.expected);
  }
}

TEST(Placement, AChildThatDoesNotFitFailsTheFlowButTheOthersAreFlowed) {
  fw::Object parent(nullptr);
  Read(parent, {{"flow", "fill"}});
  parent.SetBounds(0, 0, 100, 50);
  auto* tooWide = new Captioned(&parent, 500);
  auto* other = new Captioned(&parent, 10);
  EXPECT_FALSE(parent.FlowChildren());
  EXPECT_EQ(tooWide->flows, 1);
  EXPECT_EQ(other->flows, 1);
  EXPECT_EQ(other->GetBounds(), (Rect{0, 20, 100, 10}));
}

}  // namespace
