// The flyout: its visible toolbox button, the strip's size from its
// children, the button following the bound source, and the hold that opens
// the strip.
#include "app/framework/widgets/Flyout.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace flyout_test {
namespace {

using Tool = widget_doubles::HeadlessButton;
fw::ObjectCreator<Tool> tool_creator;

class FlyoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("button", &tool_creator);
  }
  void TearDown() override { reset_frameworkwidgets_for_tests(); }
  // A flyout in the toolbox with three tools: command ids 11 and 13, and
  // between them one named by its command "tool1".
  fw::Flyout* Make(std::map<std::string, std::string> attributes) {
    auto* flyout =
        dynamic_cast<fw::Flyout*>(fw::CreateLayoutElement("flyout", &toolbox_, attributes));
    flyout->ResolveUnsetBounds();
    flyout->Create();
    const int sizes[3][2] = {{30, 24}, {40, 28}, {30, 24}};
    for (int i = 0; i < 3; ++i) {
      auto* tool = new Tool(flyout);
      std::map<std::string, std::string> a{{"caption", "Tool " + std::to_string(i)}};
      if (i == 1)
        a["command"] = "tool1";
      else
        a["command-id"] = std::to_string(11 + i);
      tool->ReadLayoutAttributes(a);
      tool->SetBounds(0, 0, sizes[i][0], sizes[i][1]);
    }
    flyout->ApplyInitialState();
    return flyout;
  }
  fw::Object toolbox_{nullptr};
};

}  // namespace

TEST_F(FlyoutTest, TheStripIsAsLargeAsItsChildrenAndTheVisibleButtonAToolboxOne) {
  fw::Flyout* flyout = Make({});
  EXPECT_EQ(flyout->GetFlyoutWidth(), 115);
  EXPECT_EQ(flyout->GetFlyoutHeight(), 34);
  EXPECT_FALSE(flyout->IsFlowable());
  fw::Button* visible = flyout->GetVisibleButton();
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(visible->GetStyle(), fw::Object::kStyleToolbox);
  EXPECT_EQ(visible->GetImageOverlayFile(), L"toolbox/toolbox-flyout-overlay.png");
  EXPECT_EQ(visible->GetHoldTime(), 500);
  EXPECT_EQ(visible->GetParent(), &toolbox_) << "the toolbox holds the visible button";
  EXPECT_EQ(visible->GetCaption(), L"Tool 0") << "default 0: the first child's look";

  fw::Flyout* wide = Make({{"flyout-width", "200"}, {"flyout-height", "0"}, {"default", "1"}});
  EXPECT_EQ(wide->GetFlyoutWidth(), 315);
  EXPECT_EQ(wide->GetFlyoutHeight(), 34);
  EXPECT_EQ(wide->GetVisibleButton()->GetCaption(), L"Tool 1");
  fw::Flyout* beyond = Make({{"default", "5"}});
  EXPECT_EQ(beyond->GetVisibleButton()->GetCaption(), L"");
}

TEST_F(FlyoutTest, TheSourceChoosesTheLookAndEveryChangeClosesTheStrip) {
  db::DataSource<int16_t> tool{"flyout-test-tool", 11, false};
  fw::Flyout* flyout = Make({{"data-source", "flyout-test-tool"}});
  tool.AddListener(flyout, false);
  EXPECT_FALSE(flyout->IsVisible()) << "the strip starts closed";
  // A hold on the visible button opens the strip; a second closes it.
  flyout->GetVisibleButton()->GetClickAndHoldEvent().Fire(flyout->GetVisibleButton());
  EXPECT_TRUE(flyout->IsVisible());
  tool.SetValue(13);
  EXPECT_FALSE(flyout->IsVisible());
  EXPECT_EQ(flyout->GetVisibleButton()->GetCommandId(), 13);
  flyout->Toggle();
  tool.SetValue(99);
  EXPECT_FALSE(flyout->IsVisible()) << "no child matches: the strip closes all the same";
  EXPECT_EQ(flyout->GetVisibleButton()->GetCommandId(), 13);

  db::DataSource<TVXStringUTF8> command{"flyout-test-command", TVXStringUTF8("tool1"), false};
  command.AddListener(flyout, true);
  EXPECT_EQ(flyout->GetVisibleButton()->GetCaption(), L"Tool 1");
  command.RemoveListener(flyout);
}

}  // namespace flyout_test
