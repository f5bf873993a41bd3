// The colour set's swatches: how many, their colours, their places as the
// set narrows and widens, and what a click writes.
#include "app/framework/widgets/ColorSetWidget.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/XmlNode.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "platform/toolbox/window.h"
#include "rip/PackedColour.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace color_set_test {
namespace {

// A swatch without a native control.
using Swatch = widget_doubles::HeadlessButton;
fw::ObjectCreator<Swatch> swatch_creator;

class Counter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++count; }
  int count = 0;
};

class ColorSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bw::platform::SetHeadlessScreen({0, 0, 1280, 1024}, 72);
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("button", &swatch_creator);
  }
  void TearDown() override { reset_frameworkwidgets_for_tests(); }
  // A set made as a layout makes it, under `palette_`.
  fw::ColorSet* Make(std::map<std::string, std::string> attributes) {
    return dynamic_cast<fw::ColorSet*>(
        fw::ObjectFactory().CreateChildObjects("colorset", &palette_, attributes));
  }
  static std::vector<uint32_t> Colours(const fw::ColorSet* set, size_t from, size_t count) {
    std::vector<uint32_t> out;
    size_t i = 0;
    for (fw::Button* b : set->Swatches()) {
      if (i >= from && i < from + count) {
        const ut::ColorARGB c = b->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {});
        out.push_back(uint32_t(255 - c.alpha) << 24 | uint32_t(c.red) << 16 |
                      uint32_t(c.green) << 8 | c.blue);
      }
      ++i;
    }
    return out;
  }
  static std::vector<uint32_t> Hues(int lightness, std::vector<uint32_t> hues) {
    std::vector<uint32_t> out;
    for (uint32_t h : hues)
      out.push_back(hls_to_rgb(uint32_t(lightness) << 8 | 255u << 16 | h << 24));
    return out;
  }
  fw::Object palette_{nullptr};
};

}  // namespace

TEST_F(ColorSetTest, FourteenColumnsOfTwoRowsAreGreysAndAFallingHueSweep) {
  fw::ColorSet* set = Make({{"rows", "2"}, {"columns", "14"}, {"width", "350"}, {"height", "50"}});
  ASSERT_NE(set, nullptr);
  set->SetBounds(0, 0, 350, 50);
  ASSERT_EQ(set->Swatches().size(), 28u);
  for (fw::Button* b : set->Swatches()) {
    EXPECT_EQ(b->GetBounds().width, 25);
    EXPECT_EQ(b->GetBounds().height, 25);
    EXPECT_TRUE(b->IsVisible());
    EXPECT_FALSE(b->IsFlowable());
  }
  const std::vector<uint32_t> hues{0, 235, 214, 193, 172, 151, 130, 109, 88, 67, 46, 25};
  std::vector<uint32_t> row0{0x000000, 0xFFFFFF}, row1{0xAAAAAA, 0x444444};
  for (uint32_t c : Hues(128, hues)) row0.push_back(c);
  for (uint32_t c : Hues(200, hues)) row1.push_back(c);
  EXPECT_EQ(Colours(set, 0, 14), row0);
  EXPECT_EQ(Colours(set, 14, 14), row1);
}

TEST_F(ColorSetTest, ANarrowSetShowsTheColumnsThatFitAndWideningBringsThemBack) {
  fw::ColorSet* set = Make({{"rows", "2"}, {"columns", "14"}, {"spacing", "4"}});
  ASSERT_NE(set, nullptr);
  set->SetBounds(10, 20, 200, 50);
  std::vector<uint32_t> row0{0x000000, 0xFFFFFF};
  for (uint32_t c : Hues(128, {0, 214, 172, 130, 88, 46})) row0.push_back(c);
  for (int i = 8; i < 14; ++i) row0.push_back(0xFFFFFFFFu);
  EXPECT_EQ(Colours(set, 0, 14), row0);
  auto it = set->Swatches().begin();
  const ut::Rect first = (*it)->GetBounds();
  EXPECT_EQ((std::vector<int32_t>{first.x, first.y, first.width, first.height}),
            (std::vector<int32_t>{12, 22, 21, 21}))
      << "half the spacing free on each side";
  std::advance(it, 8);
  EXPECT_FALSE((*it)->IsVisible());
  EXPECT_FALSE((*it)->IsEnabled());
  std::advance(it, 6);
  EXPECT_EQ((*it)->GetBounds().y, 20 + 25 + 2) << "each row starts at its own swatches";

  set->SetBounds(10, 20, 350, 50);
  it = set->Swatches().begin();
  std::advance(it, 13);
  EXPECT_TRUE((*it)->IsVisible());
  EXPECT_TRUE((*it)->IsEnabled()) << "widened again, the hidden columns get colours back";
  EXPECT_EQ(Colours(set, 13, 1), Hues(128, {25}));
}

TEST_F(ColorSetTest, ColumnsFollowTheDisplayAndFewColumnsHaveNoHues) {
  fw::ColorSet* wide = Make({{"columns", "0"}});
  EXPECT_EQ(wide->Columns(), 51);
  fw::ColorSet* none = Make({{"columns", "0"}, {"min-swatch-width", "0"}});
  EXPECT_EQ(none->Columns(), 1) << "a minimum of no width counts no columns";
  fw::ColorSet* one = Make({{"rows", "2"}, {"columns", "1"}});
  EXPECT_EQ(Colours(one, 0, 2), (std::vector<uint32_t>{0x000000, 0xAAAAAA}));
  fw::ColorSet* two = Make({{"rows", "2"}, {"columns", "2"}});
  EXPECT_EQ(Colours(two, 0, 4), (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0xAAAAAA, 0x444444}));
}

TEST_F(ColorSetTest, AClickWritesTheSwatchColourAndReachesTheListenersOnce) {
  db::DataSource<uint32_t> current{"current-color-rgb", 0x12345678u, false};
  Counter counter;
  current.AddListener(&counter, false);
  fw::ColorSet* set = Make({{"columns", "3"}});
  auto it = set->Swatches().begin();
  std::advance(it, 1);
  set->OnSwatchClick(*it, nullptr);
  EXPECT_EQ(current.GetValue(), 0x00FFFFFFu);
  EXPECT_EQ(counter.count, 1);
  set->OnSwatchClick(*it, nullptr);
  EXPECT_EQ(counter.count, 2) << "the same colour again is announced once more";
  set->OnSwatchClick(nullptr, nullptr);
  EXPECT_EQ(counter.count, 2);
  current.RemoveListener(&counter);
}

TEST(ColorSetAttributeType, TheMinimumWidthIsALengthOfItsOwnSchemaType) {
  db::AttributeType<ut::UnitValue<int32_t>> type;
  EXPECT_EQ(type.GetTypeName(), "Object.attributeType.UnitValueLong");
  EXPECT_FALSE(type.IsStandardType());
  std::unique_ptr<XmlNode> node(type.CreateSchemaNode());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetName(), "xs:simpleType");
  ASSERT_EQ(node->Children().size(), 1u);
  EXPECT_EQ(node->Children()[0]->Children().size(), 7u);
  EXPECT_TRUE(db::DataSourceValueTraits<ut::UnitValue<int32_t>>::Equal(
      ut::UnitValue<int32_t>(25), ut::UnitValue<int32_t>::FromText(L"25px")));
}

}  // namespace color_set_test
