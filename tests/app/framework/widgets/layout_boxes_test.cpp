// The layout's plain boxes: the group that sizes itself to a row or a
// column, the divider and the group box, made by their tags as a layout
// file makes them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Divider.h"
#include "app/framework/widgets/Group.h"
#include "app/framework/widgets/GroupBox.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "platform/toolbox/window.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace layout_boxes_test {
namespace {

// Counts the notifications that reach it.
class Listener : public fw::Object {
 public:
  explicit Listener(fw::IFrameworkObject* parent) : Object(parent) {}
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    names.push_back(name);
    Object::OnNotify(name, arguments);
  }
  std::vector<std::string> names;
};

template <class T>
std::unique_ptr<T> make(const std::string& tag, std::map<std::string, std::string> attributes) {
  fw::IFrameworkObject* made = fw::CreateLayoutElement(tag, nullptr, attributes);
  auto* typed = dynamic_cast<T*>(made);
  if (typed == nullptr) delete made;
  return std::unique_ptr<T>(typed);
}

class LayoutBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::SetHeadlessScreen({0, 0, 1280, 1024}, 96);
    install_frameworkwidgets_services();
  }
  void TearDown() override { reset_frameworkwidgets_for_tests(); }
};

// A child of the given size.
fw::Object* child(fw::Object* parent, int32_t width, int32_t height) {
  auto* c = new Listener(parent);
  c->SetBounds(0, 0, width, height);
  return c;
}

std::vector<int32_t> size_of(fw::IFrameworkObject* o) {
  const ut::Rect b = o->GetBounds();
  return {b.width, b.height};
}

}  // namespace

TEST_F(LayoutBoxes, AGroupSizesItselfToItsRowOrColumnAndAnnounces) {
  auto row = make<fw::Group>("group", {{"flow", "left-to-right"}, {"spacing", "9"}});
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->GetFlow(), fw::Object::kFlowLeftToRight);
  child(row.get(), 20, 16);
  child(row.get(), 30, 24);
  auto* last = static_cast<Listener*>(child(row.get(), 40, 20));
  row->ApplyInitialState();
  EXPECT_EQ(size_of(row.get()), (std::vector<int32_t>{90, 24}))
      << "the layout's spacing does not reach the group";
  EXPECT_EQ(last->names, std::vector<std::string>{"group-loaded"});

  // Sizing happens while the size is unset: clear it for the second pass.
  row->Width().Set(ut::kUnsetLength);
  row->SetSpacingX(5);
  row->ApplyInitialState();
  EXPECT_EQ(size_of(row.get()), (std::vector<int32_t>{100, 24}));
  child(row.get(), 70, 70)->Hide();
  row->Width().Set(ut::kUnsetLength);
  row->ApplyInitialState();
  EXPECT_EQ(size_of(row.get()), (std::vector<int32_t>{105, 24}))
      << "a hidden child counts in the spacing only";
  EXPECT_EQ(row->GetIndentX(), 0);

  auto column = make<fw::Group>("group", {{"flow", "top-to-bottom"}, {"indent", "7"}});
  child(column.get(), 20, 16);
  child(column.get(), 30, 24);
  column->SetSpacingY(2);
  column->ApplyInitialState();
  EXPECT_EQ(size_of(column.get()), (std::vector<int32_t>{30, 42})) << "no indent in a group";
}

TEST_F(LayoutBoxes, AGroupOfAnotherFlowIsEmptyAndAGivenSizeIsKept) {
  auto radial = make<fw::Group>("group", {{"flow", "clockwise"}});
  child(radial.get(), 20, 16);
  radial->ApplyInitialState();
  EXPECT_EQ(size_of(radial.get()), (std::vector<int32_t>{0, 0}));

  auto sized = make<fw::Group>(
      "group", {{"flow", "left-to-right"}, {"width", "50"}, {"height", "60"}, {"border", "true"}});
  auto* inner = static_cast<Listener*>(child(sized.get(), 20, 16));
  sized->SetBounds(0, 0, 50, 60);
  sized->ApplyInitialState();
  EXPECT_EQ(size_of(sized.get()), (std::vector<int32_t>{50, 60}));
  EXPECT_TRUE(sized->HasBorder());
  sized->Relayout();
  EXPECT_EQ(inner->names, (std::vector<std::string>{"group-loaded", "group-loaded"}))
      << "announced at the initial state and after a relayout";
}

TEST_F(LayoutBoxes, ADividerTakesItsLengthOnlyWithAnOrientation) {
  struct Case {
    std::map<std::string, std::string> attributes;
    uint8_t orientation;
    int32_t width, height;
    uint8_t style;
  } cases[] = {
      {{{"orientation", "vertical"}, {"length", "40"}, {"width", "3"}},
       fw::Divider::kVertical,
       3,
       40,
       fw::Divider::kPlainLine},
      {{{"orientation", "horizontal"}, {"length", "25"}, {"style", "connector"}},
       fw::Divider::kHorizontal,
       25,
       ut::kUnsetLength,
       fw::Divider::kConnector},
      {{{"length", "40"}, {"style", "gripper"}},
       fw::Divider::kHorizontal,
       ut::kUnsetLength,
       ut::kUnsetLength,
       fw::Divider::kGripper},
      {{{"orientation", "Vertical"}, {"length", "40"}, {"style", "Gripper"}},
       fw::Divider::kHorizontal,
       ut::kUnsetLength,
       ut::kUnsetLength,
       fw::Divider::kPlainLine},
  };
  for (const Case& c : cases) {
    auto d = make<fw::Divider>("divider", c.attributes);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetOrientation(), c.orientation);
    EXPECT_EQ(d->Width().Resolve(), c.width);
    EXPECT_EQ(d->Height().Resolve(), c.height);
    EXPECT_EQ(d->GetDividerStyle(), c.style);
    EXPECT_EQ(d->GetStrokeWidth(), 0.0f) << "without a line width it is not drawn";
  }
  auto gripper = make<fw::Divider>(
      "divider", {{"style", "gripper"}, {"stroke-width", "minimum:1;value:0.2mm;"}});
  EXPECT_FLOAT_EQ(gripper->GetStrokeWidth(), 1.0f) << "the minimum holds over 0.2 mm (0.76 pixels)";
}

TEST_F(LayoutBoxes, AGroupBoxIsThirtyTwoSquareAndKeepsItsOwnColours) {
  for (const char* style : {"mini", "small", "normal", "toolbox", "size-to-fit"}) {
    auto box = make<fw::GroupBox>("groupbox", {{"style", style}});
    ASSERT_NE(box, nullptr);
    box->ResolveUnsetBounds();
    EXPECT_EQ(size_of(box.get()), (std::vector<int32_t>{32, 32})) << style;
  }
  auto box = make<fw::GroupBox>(
      "groupbox",
      {{"stroke-width", "2mm"}, {"constrain-square", "TRUE"}, {"color", "frame:FF102030;"}});
  EXPECT_NEAR(box->GetStrokeWidth(), 7.559f, 0.001f);
  EXPECT_FLOAT_EQ(box->GetCornerRadius(), 7.0f);
  EXPECT_FALSE(box->IsConstrainedSquare());
  EXPECT_EQ(box->GetDrawingTraits()->GetColor(ut::DrawingTraits::kFrame, {}),
            (ut::ColorARGB{255, 0x10, 0x20, 0x30}));
  auto square = make<fw::GroupBox>("groupbox", {{"constrain-square", "true"}});
  EXPECT_TRUE(square->IsConstrainedSquare());
  EXPECT_FLOAT_EQ(square->GetStrokeWidth(), 1.0f);
}

TEST_F(LayoutBoxes, AGroupBoxMadeFromCodeKeepsTheSizesItIsNotGiven) {
  auto box = make<fw::GroupBox>("groupbox", {{"width", "80"}, {"height", "60"}});
  const std::wstring caption = L"Options";
  box->CreateWithText(ut::Rect{4, 5, 0, 30}, &caption, 3);
  EXPECT_EQ(box->X().Resolve(), 4);
  EXPECT_EQ(box->Y().Resolve(), 5);
  EXPECT_EQ(box->Width().Resolve(), 80);
  EXPECT_EQ(box->Height().Resolve(), 30);
  EXPECT_EQ(box->GetCaption(), caption);
  EXPECT_EQ(box->GetCreateFlag(), 3);
}

}  // namespace layout_boxes_test
