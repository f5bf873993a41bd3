#include "app/framework/mac/FlyoutPeer.h"

#include <gtest/gtest.h>

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/window_classes.h"

namespace peertest {

namespace bp = bw::platform;

class FlyoutPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    // The host's frame (title bar included) starts at (500, 300).
    bp::MoveWindow(host_.window, 500, 300 + bp::kTitleBarHeight, false);
  }
  mac::Flyout* Flyout(Attributes more = {}) {
    Attributes attributes{{"x", "40"},
                          {"y", "100"},
                          {"width", "30"},
                          {"height", "32"},
                          {"flyout-width", "120"},
                          {"flyout-height", "48"}};
    for (const auto& [key, value] : more) attributes[key] = value;
    return Make<mac::Flyout>(&host_, attributes);
  }
  static std::array<int, 4> Content(bp::WindowRef window) {
    QDRect r{};
    bp::GetWindowBounds(window, bp::kWindowContentRgn, &r);
    return Edges(r);
  }
  Host host_;
};

TEST_F(FlyoutPeer, TagMakesAHiddenFramelessUtilityWindow) {
  Attributes none;
  auto* made = fw::ObjectFactory().CreateChildObjects("flyout", &host_, none);
  auto* flyout = dynamic_cast<mac::Flyout*>(made);
  ASSERT_NE(flyout, nullptr);
  ASSERT_NE(flyout->GetWindow(), nullptr);
  EXPECT_EQ(flyout->GetWindow()->window_class, bp::kUtilityWindowClass);
  EXPECT_FALSE(bp::IsWindowVisible(flyout->GetWindow()));
  EXPECT_EQ(bp::window_title_bar_height(flyout->GetWindow()), 0);
  EXPECT_EQ(flyout->GetControl(), nullptr);
  // The visible button lives in the parent's window.
  ASSERT_NE(flyout->GetVisibleButton(), nullptr);
  EXPECT_EQ(flyout->GetVisibleButton()->GetParent(), &host_);
}

TEST_F(FlyoutPeer, OpensCentredOnItsSlotBesideTheParentsFrame) {
  mac::Flyout* flyout = Flyout();
  flyout->Toggle();
  EXPECT_TRUE(flyout->IsVisible());
  EXPECT_TRUE(bp::IsWindowVisible(flyout->GetWindow()));
  EXPECT_TRUE(bp::IsWindowActive(flyout->GetWindow()));
  // (32 - 48) / 2 = -8 below y 100, beside x 40.
  EXPECT_EQ(Content(flyout->GetWindow()), (std::array<int, 4>{392, 540, 440, 660}));

  // Each opening follows the parent window.
  flyout->Toggle();
  EXPECT_FALSE(bp::IsWindowVisible(flyout->GetWindow()));
  bp::MoveWindow(host_.window, 200, 222, false);
  flyout->Toggle();
  EXPECT_EQ(Content(flyout->GetWindow()), (std::array<int, 4>{292, 240, 340, 360}));
}

TEST_F(FlyoutPeer, TheCentringOffsetTruncatesTowardsZero) {
  struct {
    const char* height;
    const char* flyout_height;
    int top;
  } cases[] = {{"41", "50", 300 + 100 - 4}, {"50", "41", 300 + 100 + 4}};
  for (const auto& c : cases) {
    mac::Flyout* flyout = Flyout({{"height", c.height}, {"flyout-height", c.flyout_height}});
    EXPECT_EQ(flyout->OpeningRect().top, c.top) << c.height;
  }
}

TEST_F(FlyoutPeer, APressOutsideOrAnotherActivationClosesIt) {
  mac::Flyout* flyout = Flyout();
  flyout->Toggle();
  bp::SendMouseEvent(bp::kEventMouseDown, 560, 410, 1, 0);
  EXPECT_TRUE(flyout->IsVisible()) << "a press inside keeps it open";
  bp::SendMouseEvent(bp::kEventMouseDown, 520, 350, 1, 0);
  EXPECT_FALSE(flyout->IsVisible());
  EXPECT_FALSE(bp::IsWindowVisible(flyout->GetWindow()));

  flyout->Toggle();
  ASSERT_TRUE(flyout->IsVisible());
  bp::ActivateWindow(host_.window, true);
  EXPECT_FALSE(flyout->IsVisible());
  EXPECT_FALSE(bp::IsWindowVisible(flyout->GetWindow()));
}

TEST_F(FlyoutPeer, TheApplicationHandlerGoesWithThePeer) {
  const size_t before = bp::event_handler_count(bp::GetApplicationEventTarget());
  mac::Flyout* flyout = Flyout();
  EXPECT_EQ(bp::event_handler_count(bp::GetApplicationEventTarget()), before + 1);
  Destroy(flyout);
  EXPECT_EQ(bp::event_handler_count(bp::GetApplicationEventTarget()), before);
  // A press after it has gone reaches nothing of it.
  bp::SendMouseEvent(bp::kEventMouseDown, 10, 30, 1, 0);
}

}  // namespace peertest
