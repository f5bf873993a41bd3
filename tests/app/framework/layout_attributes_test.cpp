// The layout attributes every object reads from its element.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/framework/Object.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

constexpr int32_t kUnsetLayout = ut::kUnsetLength;

// A container whose default spacing scale differs from an object's.
class WideSpacing : public fw::Object {
 public:
  using Object::Object;
  float GetDefaultSpacingScale() override { return 0.5f; }
};

// A subclass that sets lengths and flags before the reader runs.
class PresetObject : public fw::Object {
 public:
  explicit PresetObject(fw::IFrameworkObject* parent) : Object(parent) {
    Pads()[2].Set(7);
    SetAnchor(kAnchorBottom);
  }
};

struct Case {
  const char* name;
  std::map<std::string, std::string> attributes;
  std::function<void(fw::Object&)> check;
};

TEST(LayoutAttributes, ReadIntoTheObjectsFields) {
  using O = fw::Object;
  const Case cases[] = {
      {"lengths",
       {{"x", "5"}, {"y", "6"}, {"width", "100"}, {"height", "40"}},
       [](O& o) {
         EXPECT_EQ(o.GetBounds(), (ut::Rect{5, 6, 100, 40}));
       }},
      {"start angle wraps with the dividend's sign",
       {{"flow", "clockwise"}, {"start-angle", "450"}, {"radius-factor", "0.5x"}},
       [](O& o) {
         EXPECT_EQ(o.GetStartAngle(), 90);
         EXPECT_DOUBLE_EQ(o.GetRadiusFactor(), 0.5);
       }},
      {"negative start angle",
       {{"flow", "counter-clockwise"}, {"start-angle", "-450"}, {"divisions", "abc"}},
       [](O& o) {
         EXPECT_EQ(o.GetStartAngle(), -90);
         EXPECT_EQ(o.GetDivisions(), 1);
       }},
      {"radial flows size their children whatever the layout says",
       {{"flow", "clockwise"}, {"auto-size-children", "false"}},
       [](O& o) {
         EXPECT_EQ(o.GetFlow(), 4);
         EXPECT_EQ(o.GetDivisions(), 1);
         EXPECT_TRUE(o.IsAutoSizeChildren());
       }},
      {"radial numbers are read only for radial flows",
       {{"flow", "auto"}, {"start-angle", "45"}},
       [](O& o) {
         EXPECT_EQ(o.GetFlow(), 5);
         EXPECT_EQ(o.GetStartAngle(), 0);
         EXPECT_FALSE(o.IsAutoSizeChildren());
       }},
      {"flow names are exact; equal flows are 7 and 6",
       {{"flow", "Left-To-Right"}},
       [](O& o) { EXPECT_EQ(o.GetFlow(), 0); }},
      {"equal-horizontal", {{"flow", "equal-horizontal"}}, [](O& o) { EXPECT_EQ(o.GetFlow(), 7); }},
      {"style: normal is tested first",
       {{"style", "mini normal"}},
       [](O& o) { EXPECT_EQ(o.GetStyle(), O::kStyleNormal); }},
      {"style: contains", {{"style", "a-toolbox"}}, [](O& o) { EXPECT_EQ(o.GetStyle(), 4); }},
      {"a menu key in enabled enables and follows the command",
       {{"enabled", "MenuFile|Save"}},
       [](O& o) {
         EXPECT_TRUE(o.IsEnabled());
         EXPECT_EQ(o.GetEnablingCommandKey(), "MenuFile|Save");
       }},
      {"a proxy dispatcher names the key",
       {{"enabled", "proxy-dispatcher: MenuEdit|Undo ;"}},
       [](O& o) {
         EXPECT_TRUE(o.IsEnabled());
         EXPECT_EQ(o.GetEnablingCommandKey(), "MenuEdit|Undo");
       }},
      {"enabled false", {{"enabled", "false"}}, [](O& o) { EXPECT_FALSE(o.IsEnabled()); }},
      {"only the exact text false hides",
       {{"visible", "FALSE"}},
       [](O& o) { EXPECT_TRUE(o.IsVisibleAtStart()); }},
      {"default indent and spacing follow the menu bar",
       {{"indent", "default"}, {"spacing", "true"}},
       [](O& o) {
         EXPECT_EQ(o.IndentX().Resolve(), 17);
         EXPECT_EQ(o.IndentY().Resolve(), 17);
         EXPECT_EQ(o.Spacing(), (ut::Size{3, 3}));
       }},
      {"absent indent and spacing are unset",
       {},
       [](O& o) {
         EXPECT_EQ(o.IndentX().Resolve(), kUnsetLayout);
         EXPECT_EQ(o.Spacing(), (ut::Size{kUnsetLayout, kUnsetLayout}));
       }},
      {"relative indents by axis",
       {{"indent", "y:10%ah;"}},
       [](O& o) {
         EXPECT_EQ(o.IndentX().Resolve(), kUnsetLayout);
         EXPECT_NE(o.IndentY().Resolve(), kUnsetLayout);
       }},
      {"relative indents with both axes",
       {{"indent", "x:10%aw;y:4"}},
       [](O& o) {
         EXPECT_NE(o.IndentX().Resolve(), kUnsetLayout);
         EXPECT_EQ(o.IndentY().Resolve(), 4);
       }},
      {"anchor words need no separator",
       {{"anchor", "topleft"}},
       [](O& o) { EXPECT_EQ(o.GetAnchor(), O::kAnchorTop | O::kAnchorLeft); }},
      {"dock words, or exactly fill",
       {{"dock", "top-ish"}},
       [](O& o) { EXPECT_EQ(o.GetDock(), O::kDockTop); }},
      {"dock fill", {{"dock", "fill"}}, [](O& o) { EXPECT_EQ(o.GetDock(), 15); }},
      {"pads",
       {{"pad-left", "4"}, {"pad-bottom", "data-source: pad;"}},
       [](O& o) {
         EXPECT_EQ(o.Pads()[0].Resolve(), 4);
         EXPECT_EQ(o.Pads()[1].Resolve(), 0);
         EXPECT_TRUE(o.PadBindings()[3].HasName());
       }},
      {"extern values need their closing semicolon",
       {{"extern", "id: panel ; trigger: load activate; src: more.xml"}},
       [](O& o) {
         EXPECT_EQ(o.GetExternId(), "panel");
         EXPECT_EQ(o.GetExternSource(), "");
         EXPECT_EQ(o.GetExternTriggers(), O::kExternLoad | O::kExternActivate);
       }},
      {"an unclosed trigger sets none",
       {{"extern", "src:a.xml;trigger:load"}},
       [](O& o) {
         EXPECT_EQ(o.GetExternSource(), "a.xml");
         EXPECT_EQ(o.GetExternTriggers(), 0u);
       }},
      {"respect-modal-state is exactly true",
       {{"respect-modal-state", "yes"}},
       [](O& o) { EXPECT_FALSE(o.IsRespectingModalState()); }},
      {"text style merges by group",
       {{"text-style", "h-center"}},
       [](O& o) {
         EXPECT_EQ(o.GetTextStyle(),
                   uint32_t{ut::TextAlignment::kHCenter | ut::TextAlignment::kEllipsis});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::Object object(nullptr);
    std::map<std::string, std::string> attributes = c.attributes;
    object.ReadLayoutAttributes(attributes);
    c.check(object);
  }
}

TEST(LayoutAttributes, ReaderRulesOverASubclassesPresets) {
  PresetObject object(nullptr);
  std::map<std::string, std::string> attributes{{"anchor", "right"}};
  object.ReadLayoutAttributes(attributes);
  // An absent pad is written 0; anchor words add to what was set.
  EXPECT_EQ(object.Pads()[2].Resolve(), 0);
  EXPECT_EQ(object.GetAnchor(), fw::Object::kAnchorBottom | fw::Object::kAnchorRight);

  WideSpacing container(nullptr);
  std::map<std::string, std::string> spacing{{"spacing", "default"}};
  container.ReadLayoutAttributes(spacing);
  EXPECT_EQ(container.Spacing(), (ut::Size{8, 8}));
}

}  // namespace
