#include "app/framework/widgets/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/menus/CommandTable.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace menus = Quarn::Brushwerk::Menus;
namespace ut = Quarn::Brushwerk::Utility;

namespace labeltest {

using Attributes = std::map<std::string, std::string>;

// The test peer, with fixed metrics: every character is half the font size
// wide and a line is the font size high (12 until a font is set).
class TestLabel : public fw::Label {
 public:
  using Label::Label;
  void SetFont(int32_t size, uint16_t style) override {
    fonts.emplace_back(size, style);
    if (size > 0) shownSize = size;
  }
  void SetDisabledShade(float shade) override { StoreDisabledShade(shade); }
  void RefreshAppearance() override { looks.push_back(GetLookState()); }
  ut::Size GetCaptionSize() override {
    return {int32_t(GetCaption().size()) * shownSize / 2, shownSize};
  }
  void LoadExtern() override { ++externs; }

  std::vector<std::pair<int32_t, uint16_t>> fonts;
  std::vector<uint8_t> looks;
  int32_t shownSize = 12;
  int externs = 0;
};

class Clicks : public db::EventResponder {
 public:
  explicit Clicks(const std::string& name) : EventResponder(name) {}
  void OnClick(db::IEventSender*, db::IEventArguments*) override { ++count; }
  int count = 0;
};

class LabelTest : public ::testing::Test {
 protected:
  // The shared formatters are registered at start-up, which tests skip.
  void SetUp() override { fw::RegisterDefaultFormatterSources(); }
  TestLabel& Make(Attributes attributes, fw::IFrameworkObject* parent = nullptr) {
    labels_.push_back(std::make_unique<TestLabel>(parent));
    TestLabel& label = *labels_.back();
    label.ReadLayoutAttributes(attributes);
    label.ResolveUnsetBounds();
    label.Create();
    label.ApplyInitialState();
    return label;
  }

 private:
  std::vector<std::unique_ptr<TestLabel>> labels_;
};

TEST_F(LabelTest, ShowsItsCaptionOrTheFormattedValueOfItsSource) {
  TestLabel& plain = Make({{"caption", "Size"}});
  EXPECT_EQ(plain.GetCaption(), L"Size");
  EXPECT_EQ(plain.GetTextStyle(), fw::Label::kLabelTextStyle);
  EXPECT_EQ(plain.GetPreferredWidth(), 150);
  EXPECT_EQ(plain.GetPreferredHeight(), 14);

  db::DataSource<std::wstring> name("label-test-name", L"Round", false);
  TestLabel& bound = Make({{"caption", "Size"}, {"data-source", "label-test-name"}});
  EXPECT_EQ(bound.GetCaption(), L"Round");
  name.SetValue(L"Flat");
  EXPECT_EQ(bound.GetCaption(), L"Flat");
  bound.OnDataSourceChanged(nullptr);
  EXPECT_EQ(bound.GetCaption(), L"Flat");
}

TEST_F(LabelTest, AClickFiresARespondersEventRunsACommandOrLoadsTheExtern) {
  Clicks named("LabelTestResponder");
  int ran = 0;
  menus::register_command_record(
      {"LabelTest|Key", 902, [&](const menus::CommandCall&) { ++ran; }, nullptr});

  TestLabel& responding = Make({{"onClick", "event-responder:LabelTestResponder"}});
  responding.HandleClick();
  EXPECT_EQ(named.count, 1);
  EXPECT_TRUE(responding.GetCommandKey().empty());

  TestLabel& unknown = Make({{"onClick", "event-responder:NoSuchResponder"}});
  unknown.HandleClick();
  EXPECT_EQ(named.count, 1);
  EXPECT_TRUE(unknown.GetCommandKey().empty());

  TestLabel& keyed = Make({{"onClick", "LabelTest|Key"}});
  keyed.HandleClick();
  keyed.HandleClick();
  EXPECT_EQ(ran, 2);

  TestLabel& disabled = Make({{"onClick", "LabelTest|Key"}, {"enabled", "false"}});
  disabled.HandleClick();
  EXPECT_EQ(ran, 2);

  TestLabel& external = Make({});
  external.SetExtern("source", "label-test-extern", fw::Object::kExternActivate);
  external.HandleClick();
  EXPECT_EQ(external.externs, 1);
}

TEST_F(LabelTest, TheLookFollowsTheMouseUnlessStaticAndLatchesWhenSticky) {
  TestLabel& label = Make({{"onClick", "x"}});
  label.HandleMouseEnter();
  label.HandleMouseDown();
  label.HandleMouseUp();
  label.HandleMouseLeave();
  EXPECT_EQ(label.looks, (std::vector<uint8_t>{1, 2, 1, 0}));

  TestLabel& still = Make({{"static", "true"}, {"onClick", "LabelTest|Key"}});
  still.HandleMouseEnter();
  still.HandleMouseDown();
  EXPECT_TRUE(still.looks.empty());

  TestLabel& sticky = Make({{"enabled-sticky", "true"}});
  sticky.HandleMouseEnter();
  sticky.HandleMouseLeave();
  sticky.HandleMouseUp();
  EXPECT_EQ(sticky.looks, (std::vector<uint8_t>{2, 2, 2}));

  db::DataSource<bool> latched("label-test-latched", false, false);
  TestLabel& bound = Make({{"enabled-sticky", "data-source:label-test-latched;"}});
  latched.SetValue(true);
  EXPECT_EQ(bound.GetLookState(), fw::Label::kLookPressed);
  latched.SetValue(false);
  EXPECT_EQ(bound.GetLookState(), fw::Label::kLookNormal);
}

TEST_F(LabelTest, AScalingLabelShrinksItsFontAndCentresTheText) {
  TestLabel& label =
      Make({{"caption", "0123456789"}, {"font-size", "24"}, {"text-style", "scale"}});
  ut::Rect rect{5, 10, 100, 20};
  EXPECT_TRUE(label.FitIntoRect(rect));
  ASSERT_FALSE(label.fonts.empty());
  EXPECT_EQ(label.fonts.back(), (std::pair<int32_t, uint16_t>{16, 0}));
  EXPECT_EQ(rect, (ut::Rect{5, 12, 100, 16}));

  // Without "font-size" fitting asks for size 0, which the peer ignores.
  TestLabel& unsized = Make({{"caption", "abc"}, {"text-style", "scale"}});
  ut::Rect box{0, 0, 100, 10};
  unsized.FitIntoRect(box);
  EXPECT_EQ(unsized.fonts.back().first, 0);
  EXPECT_EQ(box, (ut::Rect{0, 0, 100, 10}));
}

TEST_F(LabelTest, ReadsItsColoursAndFocusRule) {
  TestLabel& red = Make({{"font-color", "ff0000"}});
  EXPECT_EQ(red.GetDrawingTraits()->GetColor(ut::DrawingTraits::kForeground, {}),
            (ut::ColorARGB{255, 255, 0, 0}));
  TestLabel& bad = Make({{"font-color", "red"}});
  EXPECT_FALSE(bad.GetDrawingTraits()->HasColor(ut::DrawingTraits::kForeground));
  EXPECT_TRUE(Make({{"retain-focus", "no"}}).RetainsFocus());
  EXPECT_FALSE(Make({{"retain-focus", "false"}}).RetainsFocus());
}

}  // namespace labeltest
