#include "app/framework/widgets/CurvedSlider.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
using Rect = fw::IFrameworkObject::Rect;

namespace curved_slider_test {

using Attributes = std::map<std::string, std::string>;

// The test peer forwards as the platform peer does: its rectangles at its
// own position, its children under itself.
class TestCurvedSlider : public fw::CurvedSlider {
 public:
  using CurvedSlider::CurvedSlider;
  Rect GetSliderBounds() override { return GetBounds(); }
  Rect GetKnobBounds() override { return KnobBoundsAt(X().Resolve(), Y().Resolve()); }
  Rect GetValueLabelBounds() override { return ValueLabelBoundsAt(X().Resolve(), Y().Resolve()); }
  IFrameworkObject* GetChildParent() override { return this; }
  void Create() override {
    Object::Create();
    UpdateMetrics();
    CreateChildren();
  }
};

class TestLabel : public fw::Label {
 public:
  using Label::Label;
  void SetFont(int32_t, uint16_t) override {}
  void SetDisabledShade(float) override {}
  void RefreshAppearance() override {}
  void SetCaption(const std::wstring& text) override {
    captions.push_back(text);
    Label::SetCaption(text);
  }
  std::vector<std::wstring> captions;
};

using TestButton = widget_doubles::HeadlessButton;

fw::ObjectCreator<TestCurvedSlider> slider_creator;
fw::ObjectCreator<TestLabel> label_creator;
fw::ObjectCreator<TestButton> button_creator;

class CurvedSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_framework_services();
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("curved-slider", &slider_creator);
    fw::RegisterObjectCreator("label", &label_creator);
    fw::RegisterObjectCreator("button", &button_creator);
    parent_.Width().Set(300);
    parent_.Height().Set(120);
  }
  void TearDown() override { reset_frameworkwidgets_for_tests(); }

  TestCurvedSlider* Make(Attributes attributes) {
    return dynamic_cast<TestCurvedSlider*>(
        fw::ObjectFactory().CreateChildObjects("curved-slider", &parent_, attributes));
  }

  fw::Object parent_{nullptr};
};

TEST_F(CurvedSliderTest, FillsItsParentAndSizesItsPartsFromItsWidth) {
  const auto resources = bwtest::FreshDir("curved-slider-resources");
  std::filesystem::create_directories(resources / "Support" / "Images");
  bwtest::WriteFileBytes(resources / "Support" / "Images" / "k.png", "png");
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  TestCurvedSlider* slider =
      Make({{"x", "40"}, {"y", "7"}, {"width", "90"}, {"caption", "Angle"}, {"image", "k.png"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetBounds(), (Rect{0, 0, 300, 120}));
  EXPECT_DOUBLE_EQ(slider->GetGeometry().unit, 10.0);
  EXPECT_EQ(slider->GetKnobBounds(), (Rect{0, 0, 30, 30}));
  EXPECT_EQ(slider->GetValueLabelBounds(), (Rect{0, 0, 45, 18}));
  EXPECT_NE(slider->GetKnobImage().find(L"Images/k.png"), std::wstring::npos);
  ASSERT_NE(slider->GetKnobButton(), nullptr);
  EXPECT_EQ(slider->GetKnobButton()->GetBounds(), (Rect{0, 0, 30, 30}));
  EXPECT_FALSE(slider->GetKnobButton()->DrawsBackground());
  EXPECT_EQ(slider->GetKnobButton()->GetImageAlign(), 2);
  ASSERT_NE(slider->GetValueLabel(), nullptr);
  EXPECT_EQ(slider->GetValueLabel()->GetCaption(), L"Angle");
}

TEST_F(CurvedSliderTest, WithoutCaptionOrImageThereAreNoChildren) {
  TestCurvedSlider* slider = Make({});
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(slider->HasValueLabel());
  EXPECT_EQ(slider->GetKnobButton(), nullptr);
  EXPECT_TRUE(slider->GetChildren().empty());
  db::DataSource<int32_t> source("", 65536, false);
  EXPECT_FALSE(slider->UpdateValueLabel(&source));
}

TEST_F(CurvedSliderTest, AnglesAndOpacityAreClamped) {
  constexpr double kPi = 3.14159265358979;
  constexpr double kDeg = kPi / 180;
  struct {
    Attributes attributes;
    double width, start, end, position;
    float disabled;
  } cases[] = {
      {{}, 60, kPi / 3, 2 * kPi / 3, 0, 1.0f},
      {{{"angular-width", "5"}}, 10, kPi / 2 - 5 * kDeg, kPi / 2 + 5 * kDeg, 0, 1.0f},
      {{{"angular-width", "200"}}, 180, 0, kPi, 0, 1.0f},
      {{{"angular-pos", "-270"}, {"disabled-opacity", "1.5"}},
       60,
       kPi / 3,
       2 * kPi / 3,
       -180,
       1.0f},
      {{{"angular-pos", "45"}, {"disabled-opacity", "-0.2"}}, 60, kPi / 3, 2 * kPi / 3, 45, 0.0f},
      {{{"angular-width", "wide"}, {"disabled-opacity", "x"}}, 60, kPi / 3, 2 * kPi / 3, 0, 1.0f},
  };
  for (auto& c : cases) {
    TestCurvedSlider* slider = Make(c.attributes);
    ASSERT_NE(slider, nullptr);
    const auto& g = slider->GetGeometry();
    EXPECT_DOUBLE_EQ(g.angularWidth, c.width);
    EXPECT_NEAR(g.startAngle, c.start, 1e-12);
    EXPECT_NEAR(g.endAngle, c.end, 1e-12);
    EXPECT_DOUBLE_EQ(g.angularPosition, c.position);
    EXPECT_FLOAT_EQ(slider->GetDisabledOpacity(), c.disabled);
  }
}

TEST_F(CurvedSliderTest, OnlyTheExactWordMakesItLive) {
  EXPECT_TRUE(Make({{"update", "live"}})->IsLiveUpdate());
  EXPECT_FALSE(Make({{"update", "Live"}})->IsLiveUpdate());
  EXPECT_FALSE(Make({})->IsLiveUpdate());
}

TEST_F(CurvedSliderTest, ADragShowsEachStepAndWritesTheSourceOnRelease) {
  db::DataSource<int32_t> source("curved-test-value", 0, false);
  for (bool live : {false, true}) {
    source.SetValue(0);
    Attributes attributes{{"data-source", "curved-test-value"},
                          {"caption", "V"},
                          {"min", "-2"},
                          {"max", "2"},
                          {"step", "0.25"}};
    if (live) attributes["update"] = "live";
    TestCurvedSlider* slider = Make(attributes);
    ASSERT_NE(slider, nullptr);
    auto* label = dynamic_cast<TestLabel*>(slider->GetValueLabel());
    ASSERT_NE(label, nullptr);
    const size_t before = label->captions.size();
    ASSERT_TRUE(slider->BeginDrag(0.5));
    EXPECT_TRUE(slider->IsDragging());
    slider->TrackDrag(1.0);
    EXPECT_EQ(label->captions.size(), before + 2);
    EXPECT_EQ(source.GetValue(), live ? 65536 : 0);
    slider->EndDrag(-1.0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(source.GetValue(), -65536);
  }
}

TEST_F(CurvedSliderTest, ADisabledSliderTakesNoPress) {
  TestCurvedSlider* slider = Make({});
  slider->Disable();
  EXPECT_FALSE(slider->BeginDrag(1.0));
  EXPECT_FALSE(slider->IsDragging());
}

// Negative values go to the nearest fixed value and the nearest step, as
// positive ones do.
TEST_F(CurvedSliderTest, NegativesRoundToTheNearest) {
  EXPECT_EQ(fw::CurvedSlider::ValueToFixed(-1.0), -65536);
  EXPECT_EQ(fw::CurvedSlider::ValueToFixed(1.0), 65536);
  EXPECT_EQ(fw::CurvedSlider::ValueToFixed(-0.5), -32768);
  EXPECT_DOUBLE_EQ(fw::CurvedSlider::SnapToStep(-0.3, 0.25), -0.25);
  EXPECT_DOUBLE_EQ(fw::CurvedSlider::SnapToStep(0.3, 0.25), 0.25);
  EXPECT_DOUBLE_EQ(fw::CurvedSlider::SnapToStep(-0.375, 0.25), -0.5);
  EXPECT_DOUBLE_EQ(fw::CurvedSlider::SnapToStep(0.3, 0), 0.3);
  EXPECT_DOUBLE_EQ(fw::CurvedSlider::FixedToValue(-65536), -1.0);
}

}  // namespace curved_slider_test
