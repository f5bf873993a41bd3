// The popup: its toggle source, its button, the content loaded once from the
// resources and placed at the button on the display.
#include "app/framework/widgets/Popup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/framework/DisplayRects.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "platform/toolbox/window.h"
#include "tests/support/test_env.h"
#include "widget_doubles.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace fs = std::filesystem;

namespace popup_test {
namespace {

using PopupButton = widget_doubles::HeadlessButton;
fw::ObjectCreator<PopupButton> button_creator;

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("BRUSHWERK_RESOURCES");
    saved_ = old ? old : "";
    root_ = bwtest::FreshDir("popup_bundle");
    fs::create_directories(root_ / "Framework" / "Popups");
    bwtest::WriteFileBytes(root_ / "Framework" / "Popups" / "Sizes.xml",
                           "<?xml version=\"1.0\"?>\n<brushwerk-ui><group width=\"200\" "
                           "height=\"80\"/></brushwerk-ui>\n");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
    bw::platform::SetHeadlessScreen({0, 0, 1280, 1024}, 72);
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("button", &button_creator);
  }
  void TearDown() override {
    setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    reset_frameworkwidgets_for_tests();
  }
  fw::Popup* Make(std::map<std::string, std::string> attributes) {
    auto* popup = dynamic_cast<fw::Popup*>(
        fw::ObjectFactory().CreateChildObjects("popup", &palette_, attributes));
    return popup;
  }
  fw::Object palette_{nullptr};
  fs::path root_;
  std::string saved_;
};

}  // namespace

TEST_F(PopupTest, TheToggleSourceStartsTrueOnlyForTrue) {
  struct Case {
    const char* toggle;
    bool made, initial;
  } cases[] = {{"data-source:popup-a;default:true;", true, true},
               {"data-source:popup-b;default:yes;", true, false},
               {"data-source:popup-c;", true, false},
               {"default:true;", false, false}};
  for (const Case& c : cases) {
    fw::Popup* popup = Make({{"toggle", c.toggle}});
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetToggleSource() != nullptr, c.made) << c.toggle;
    if (c.made) {
      EXPECT_EQ(popup->GetToggleSource()->GetValue(), c.initial) << c.toggle;
    }
    ASSERT_NE(popup->GetButton(), nullptr);
    EXPECT_EQ(popup->GetButton()->GetHoldTime(), 0);
    EXPECT_EQ(popup->GetButton()->GetParent(), &palette_) << "the button is the popup's sibling";
  }
}

TEST_F(PopupTest, TheContentIsPlacedBelowTheButtonAndKeptOnTheDisplay) {
  fw::Popup* popup = Make({{"toggle", "data-source:popup-place;"},
                           {"content", "Sizes.xml"},
                           {"content-position", "bottom-center"}});
  ASSERT_NE(popup->GetContent(), nullptr);
  fw::IFrameworkObject* content = popup->GetContent();
  popup->ApplyInitialState();
  EXPECT_EQ(popup->GetContent(), content) << "loaded once";
  fw::Button* button = popup->GetButton();
  struct Case {
    int32_t x, y;
    int32_t want_x, want_y;
  } cases[] = {{100, 50, 10, 70}, {1270, 50, 1280 - 200, 70}, {0, 980, 0, 1024 - 80}};
  Quarn::Brushwerk::Utility::Rect display;
  Quarn::Brushwerk::Utility::GetMainDisplayRect(display);
  for (const Case& c : cases) {
    button->SetBounds(c.x, c.y, 20, 20);
    button->GetClickEvent().Fire(button);
    const Quarn::Brushwerk::Utility::Rect placed = content->GetBounds();
    EXPECT_EQ(placed.x, std::max(c.want_x, display.x)) << c.x << "," << c.y;
    EXPECT_EQ(placed.y, std::min(std::max(c.want_y, display.y), display.y + display.height - 80))
        << c.x << "," << c.y;
    EXPECT_EQ(placed.width, 200) << "the content keeps its size";
  }
}

TEST_F(PopupTest, WithoutPositionOrContentNothingIsPlaced) {
  fw::Popup* popup = Make({{"toggle", "data-source:popup-none;"}, {"content", "Sizes.xml"}});
  const Quarn::Brushwerk::Utility::Rect before = popup->GetContent()->GetBounds();
  popup->GetButton()->GetClickEvent().Fire(popup->GetButton());
  EXPECT_EQ(popup->GetContent()->GetBounds(), before);
  fw::Popup* missing = Make({{"toggle", "data-source:popup-missing;"},
                             {"content", "Nowhere.xml"},
                             {"content-position", "top-left"}});
  EXPECT_EQ(missing->GetContent(), nullptr);
  missing->GetButton()->GetClickEvent().Fire(missing->GetButton());
  // The popup goes before its button: a later click reaches nothing of it.
  fw::Button* orphan = popup->GetButton();
  palette_.RemoveChild(popup);
  delete popup;
  EXPECT_EQ(orphan->GetClickEvent().ResponderCount(), 0u);
  orphan->GetClickEvent().Fire(orphan);
}

}  // namespace popup_test
