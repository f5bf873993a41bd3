// The base window type's sizes from "scale" and "limit" on the main
// display, and the registry that finds a type's creator by its exact name.
#include "app/windows/CustomType.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/windows/WindowTypes.h"
#include "platform/toolbox/display.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace bp = bw::platform;

namespace custom_type_test {
namespace {

// The base type with nothing but its sizes: the other operations answer
// nothing in particular.
class PlainType : public fw::CustomType {
 public:
  using CustomType::CustomType;
  void Show() override {}
  void Hide() override {}
  void Activate() override {}
  void Deactivate() override {}
  void SetMinimumAlpha(float) override {}
  bool IsActive() override { return false; }
  bool IsPinned() override { return false; }
  bool FrameChanged(bool) override { return false; }
  int8_t HitTest(const fw::Point&) override { return fw::kPartNone; }
  Rect GetFrameRect() override { return {}; }
  Rect GetLocalBounds() override { return {}; }
  int8_t HitTestFrame(const fw::Point&) override { return fw::kPartNone; }
};

// One main display whose usable area is 1440 by 900.
void UseDisplay1440x900() {
  bp::DisplayInfo d;
  d.bounds = {0, 0, 1440, 900};
  d.work_area = d.bounds;
  d.main = true;
  bp::SetHeadlessDisplays({d});
}

TEST(CustomType, ScaleAndLimitGiveTheThreeSizes) {
  struct Case {
    const char* scale;
    const char* limit;
    ut::Size defaultSize, maximumSize, minimumSize;
  };
  const Case cases[] = {
      {"", "", {225, 225}, {450, 450}, {135, 135}},
      {"", "maximum:300", {225, 225}, {300, 300}, {135, 135}},
      {"", "minimum:200", {225, 225}, {450, 450}, {200, 200}},
      {"", "minimum:50;maximum:400", {225, 225}, {400, 400}, {135, 135}},
      {"", "maximum:400;minimum:250", {250, 250}, {400, 400}, {250, 250}},
      // A minimum above the maximum: the maximum wins everywhere.
      {"", "minimum:500;maximum:300", {300, 300}, {300, 300}, {300, 300}},
      {"", "maximum:600px;minimum:40%h", {360, 360}, {450, 450}, {360, 360}},
      {"maximum:0.8", "", {225, 225}, {720, 720}, {135, 135}},
      {"default:", "", {225, 225}, {450, 450}, {135, 135}},
      {"default:abc; minimum:0.2", "", {225, 225}, {450, 450}, {180, 180}},
      {"default:0.3; maximum:0.6; minimum:0.2", "", {270, 270}, {540, 540}, {180, 180}},
  };
  UseDisplay1440x900();
  for (const Case& c : cases) {
    PlainType type(nullptr);
    std::map<std::string, std::string> attributes{{"scale", c.scale}, {"limit", c.limit}};
    type.ReadLayoutAttributes(attributes);
    EXPECT_EQ(type.GetDefaultSize(), (ut::Size{0, 0})) << "nothing before the bounds resolve";
    type.BoundsResolved();
    EXPECT_EQ(type.GetDefaultSize(), c.defaultSize) << c.scale << " | " << c.limit;
    EXPECT_EQ(type.GetMaximumSize(), c.maximumSize) << c.scale << " | " << c.limit;
    EXPECT_EQ(type.GetMinimumSize(), c.minimumSize) << c.scale << " | " << c.limit;
  }
}

TEST(CustomType, TheScalesFollowTheDisplayHeightOnBothAxes) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, 1024, 768};  // the main display loses the menu bar: 746 high
  d.main = true;
  bp::SetHeadlessDisplays({d});
  PlainType type(nullptr);
  type.BoundsResolved();
  EXPECT_EQ(type.GetDefaultSize(), (ut::Size{186, 186}));
  EXPECT_EQ(type.GetMaximumSize(), (ut::Size{373, 373}));
}

TEST(CustomType, ClampSizeSkipsUnsetLimitsAndLetsTheMaximumWin) {
  ut::Size size{10, 500};
  fw::ClampSize(size, ut::kUnsetLength, 20, 300, ut::kUnsetLength);
  EXPECT_EQ(size, (ut::Size{10, 500}));
  fw::ClampSize(size, 50, 50, 40, 40);
  EXPECT_EQ(size, (ut::Size{40, 40}));
  fw::ScaleSize(size, 0.333f);
  EXPECT_EQ(size, (ut::Size{13, 13}));  // 13.32 truncated
}

TEST(WindowTypes, CreatorsAreFoundByTheirExactNameAndMakeOneTypePerWindow) {
  EXPECT_TRUE(fw::GetTypeCreatorMap().empty());
  fw::TypeCreator<PlainType> creator("StandardPalette");
  ASSERT_EQ(fw::GetTypeCreatorMap().size(), 1u);
  EXPECT_EQ(fw::GetTypeCreatorMap().at("StandardPalette"), &creator);
  for (const char* name : {"standardpalette", "palette", ""})
    EXPECT_EQ(fw::CreateCustomType(name, nullptr), nullptr) << name;
  std::unique_ptr<fw::ICustomType> one(fw::CreateCustomType("StandardPalette", nullptr));
  std::unique_ptr<fw::ICustomType> two(fw::CreateCustomType("StandardPalette", nullptr));
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one, two);
  EXPECT_NE(dynamic_cast<PlainType*>(two.get()), nullptr);
  // A later creator under the same name replaces the first.
  fw::TypeCreator<PlainType> replacement("StandardPalette");
  EXPECT_EQ(fw::GetTypeCreatorMap().at("StandardPalette"), &replacement);
}

}  // namespace
}  // namespace custom_type_test
