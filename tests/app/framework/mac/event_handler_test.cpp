#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/ContainerPeer.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"

namespace peertest {

namespace bp = bw::platform;

// A peer that overrides nothing.
class Bare : public mac::EventHandler {
 public:
  explicit Bare(bp::ControlRef control) : control_(control) {}
  mac::WindowRef GetWindow() override { return bp::GetControlOwner(control_); }
  mac::ControlRef GetControl() override { return control_ != nullptr ? control_ : GetHIView(); }
  bool EmbedsChildren() override { return false; }

 private:
  bp::ControlRef control_;
};

class Probe : public Bare {
 public:
  using Bare::Bare;
  mac::OSStatus HandleControlEvent(mac::EventHandlerCallRef, mac::EventRef event) override {
    heard.push_back("control " + std::to_string(bp::GetEventKind(event)));
    return bp::kNoErr;
  }
  mac::OSStatus Draw(mac::CGContextRef context) override {
    drawn_with = context;
    return bp::kNoErr;
  }
  std::vector<std::string> heard;
  mac::CGContextRef drawn_with = nullptr;
};

bp::OSStatus SendControl(bp::ControlRef control, uint32_t kind, mac::CGContextRef context) {
  bp::EventRef e = nullptr;
  bp::CreateEvent(bp::kEventClassControl, kind, &e);
  if (context != nullptr)
    bp::SetEventParameter(e, bp::kEventParamCGContextRef, bp::typeCGContextRef, context);
  const bp::OSStatus status = bp::SendEventToEventTarget(e, bp::GetControlEventTarget(control));
  bp::ReleaseEvent(e);
  return status;
}

class EventPlumbing : public ::testing::Test {
 protected:
  void SetUp() override {
    const QDRect r{0, 0, 20, 20};
    bp::CreateUserPaneControl(host.window, &r, 0, &pane);
  }
  Host host;
  bp::ControlRef pane = nullptr;
};

TEST_F(EventPlumbing, ADrawHandlerThenClicksMakeOneHandlerThatGetsBoth) {
  Probe probe(pane);
  probe.InstallDrawHandler();
  const bp::EventTypeSpec click{bp::kEventClassControl, bp::kEventControlClick};
  probe.InstallControlHandler(1, &click);
  EXPECT_EQ(bp::event_handler_count(bp::GetControlEventTarget(pane)), 1u);
  bp::cg::Context context(4, 4);
  EXPECT_EQ(SendControl(pane, bp::kEventControlDraw, &context), bp::kNoErr);
  EXPECT_EQ(probe.drawn_with, &context);
  EXPECT_EQ(SendControl(pane, bp::kEventControlClick, nullptr), bp::kNoErr);
  EXPECT_EQ(probe.heard, std::vector<std::string>{"control 13"});
  // A draw event without a context never reaches Draw.
  probe.drawn_with = nullptr;
  EXPECT_EQ(SendControl(pane, bp::kEventControlDraw, nullptr), bp::kEventNotHandledErr);
  EXPECT_EQ(probe.drawn_with, nullptr);
}

TEST_F(EventPlumbing, APeerThatOverridesNothingLeavesEveryEventToTheToolbox) {
  Bare bare(pane);
  bare.InstallDrawHandler();
  const bp::EventTypeSpec types[] = {{bp::kEventClassControl, bp::kEventControlClick},
                                     {bp::kEventClassMouse, bp::kEventMouseDown}};
  bare.InstallControlHandler(1, types);
  bare.InstallWindowHandler(1, types + 1);
  bp::cg::Context context(4, 4);
  EXPECT_EQ(SendControl(pane, bp::kEventControlDraw, &context), bp::kEventNotHandledErr);
  EXPECT_EQ(SendControl(pane, bp::kEventControlClick, nullptr), bp::kEventNotHandledErr);
  EXPECT_EQ(bp::SendMouseEvent(bp::kEventMouseDown, 300, 300, 1, 0), bp::kEventNotHandledErr);
}

TEST_F(EventPlumbing, HandlersGoWithThePeerAndAPeerWithoutControlInstallsNothing) {
  {
    Probe probe(pane);
    probe.InstallDrawHandler();
  }
  EXPECT_EQ(bp::event_handler_count(bp::GetControlEventTarget(pane)), 0u);
  Probe orphan(nullptr);
  const bp::EventTypeSpec click{bp::kEventClassControl, bp::kEventControlClick};
  EXPECT_EQ(orphan.InstallControlHandler(1, &click), bp::kParamErr);
  EXPECT_EQ(orphan.ControlHandler(), 0u);
}

TEST_F(EventPlumbing, CreateHIViewMakesAVisibleSubviewOfTheRootThatDraws) {
  Probe probe(nullptr);
  ASSERT_EQ(probe.CreateHIView(host.window, {5, 6, 50, 40}), bp::kNoErr);
  bp::HIViewRef view = probe.GetHIView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parent, host.GetControl());
  EXPECT_TRUE(bp::IsControlVisible(view));
  bp::cg::CGRect frame;
  bp::HIViewGetFrame(view, &frame);
  EXPECT_EQ(frame.origin.x, 5);
  EXPECT_EQ(frame.origin.y, 6);
  EXPECT_EQ(frame.size.width, 50);
  EXPECT_EQ(frame.size.height, 40);
  bp::cg::Context context(4, 4);
  EXPECT_EQ(SendControl(view, bp::kEventControlDraw, &context), bp::kNoErr);
  EXPECT_EQ(probe.drawn_with, &context);
  EXPECT_EQ(probe.CreateHIView(nullptr, {0, 0, 1, 1}), bp::kParamErr);
}

TEST(PeerRegistration, PlacesAButtonUnderAContainerAtTheContainersOffset) {
  mac::RegisterNativePeers();
  Host host;
  Attributes container{{"x", "30"}, {"y", "40"}, {"width", "200"}, {"height", "100"}};
  fw::IFrameworkObject* box = fw::ObjectFactory().CreateChildObjects("container", &host, container);
  ASSERT_NE(dynamic_cast<mac::Container*>(box), nullptr);
  Attributes button{{"image-button-type", "pushbutton"},
                    {"x", "10"},
                    {"y", "20"},
                    {"width", "70"},
                    {"height", "20"}};
  ASSERT_NE(fw::ObjectFactory().CreateChildObjects("button", box, button), nullptr);
  EXPECT_EQ(bp::dump_controls(host.window), "push-button 40 60 110 80 value 0 visible enabled\n");
  Attributes none;
  EXPECT_EQ(fw::ObjectFactory().CreateChildObjects("no-such-widget", &host, none), nullptr);
  EXPECT_EQ(host.GetChildren().size(), 1u);
}

TEST(PeerRegistration, ContainersAnswerWithTheirNativeParentAndAddUpOrigins) {
  Host host;
  auto* outer = Make<mac::Container>(&host, {{"x", "5"}, {"y", "5"}});
  auto* inner = Make<mac::Container>(outer, {{"x", "10"}, {"y", "20"}, {"link", "True"}});
  EXPECT_EQ(inner->GetClientOrigin(), (fw::Point{15, 25}));
  EXPECT_EQ(inner->GetWindow(), host.window);
  EXPECT_EQ(inner->GetControl(), host.GetControl());
  EXPECT_FALSE(inner->IsLinked());
  auto* orphan = Make<mac::Container>(nullptr, {});
  EXPECT_EQ(orphan->GetWindow(), nullptr);
  delete orphan;
}

TEST(SharedHelpers, ConvertRectanglesWithoutWrapping) {
  const auto cg = fw::RectToCGRect({1, 2, 3, 4});
  EXPECT_EQ(cg.origin.x, 1);
  EXPECT_EQ(cg.size.height, 4);
  EXPECT_EQ(Edges(fw::RectToQDRect({10, 20, 70, 20})), Edges(QDRect{20, 10, 40, 80}));
  const QDRect unset = fw::RectToQDRect({10, 20, INT32_MIN, INT32_MIN});
  EXPECT_EQ(unset.right, INT16_MIN);
  EXPECT_EQ(unset.left, 10);
}

}  // namespace peertest
