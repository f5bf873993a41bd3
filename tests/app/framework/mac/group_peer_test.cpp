#include "app/framework/mac/GroupPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/framework/mac/CheckBoxPeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cg/context.h"

namespace grouppeertest {

using namespace peertest;
namespace bp = bw::platform;

Attributes Box(int32_t x, int32_t y, int32_t w, int32_t h, Attributes more = {}) {
  more["x"] = std::to_string(x);
  more["y"] = std::to_string(y);
  more["width"] = std::to_string(w);
  more["height"] = std::to_string(h);
  return more;
}

// The peer's drawing into a fresh context of its size, as the control's
// draw event delivers it.
std::unique_ptr<bp::cg::Context> DrawnBy(mac::GroupBox* box, int32_t w, int32_t h) {
  auto context = std::make_unique<bp::cg::Context>(w, h);
  bp::EventRef draw = nullptr;
  bp::CreateEvent(bp::kEventClassControl, bp::kEventControlDraw, &draw);
  bp::cg::Context* ref = context.get();
  bp::SetEventParameter(draw, bp::kEventParamCGContextRef, bp::typeCGContextRef, ref);
  EXPECT_EQ(bp::SendEventToEventTarget(draw, bp::GetControlEventTarget(box->GetControl())),
            bp::kNoErr);
  bp::ReleaseEvent(draw);
  return context;
}

class GroupPeers : public ::testing::Test {
 protected:
  Host host;
};

TEST_F(GroupPeers, TheTagsMakeThePeers) {
  install_frameworkmac_services();
  for (const char* tag : {"group", "groupbox"}) {
    SCOPED_TRACE(tag);
    Attributes none;
    std::unique_ptr<fw::IFrameworkObject> made(fw::CreateLayoutElement(tag, &host, none));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<mac::IMacObject*>(made.get()), nullptr);
    host.RemoveChild(made.get());
  }
}

TEST_F(GroupPeers, AGroupWithoutBorderHasNoControlAndPlacesChildrenInTheWindow) {
  auto* group = Make<mac::Group>(&host, Box(20, 30, 200, 100));
  EXPECT_EQ(group->GetControl(), nullptr);
  EXPECT_TRUE(group->EmbedsChildren());
  auto* check = Make<mac::CheckBox>(group, Box(5, 5, 80, 20));
  check->SetPosition(5, 5);  // as the group's layout places it
  QDRect r;
  bp::GetControlBounds(check->GetControl(), &r);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.top, 35);
  EXPECT_EQ(check->GetControl()->parent, host.GetControl());
  group->Hide();  // nothing native to hide
  Destroy(group);
}

TEST_F(GroupPeers, ABorderedGroupFramesItselfAndRadiosEmbedInTheFrame) {
  auto* group = Make<mac::Group>(&host, Box(20, 30, 200, 100, {{"border", "true"}}));
  bp::ControlRef frame = group->GetControl();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->kind, bp::ControlKind::kGroupBox);
  EXPECT_TRUE(frame->primary_group);
  EXPECT_TRUE(frame->title.empty());
  auto* radio = Make<mac::RadioButton>(group, Box(5, 5, 80, 20));
  auto* check = Make<mac::CheckBox>(group, Box(5, 40, 80, 20));
  EXPECT_EQ(radio->GetControl()->parent, frame);
  EXPECT_NE(check->GetControl()->parent, frame);

  // A new position moves the frame and keeps its size.
  group->SetPosition(40, 50);
  QDRect r;
  bp::GetControlBounds(frame, &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{50, 40, 150, 240}));
  group->Hide();
  EXPECT_FALSE(bp::IsControlVisible(frame));
  group->Show();
  EXPECT_TRUE(bp::IsControlVisible(frame));
  Destroy(group);
}

TEST_F(GroupPeers, AConstrainedSquareBoxIsCentredInItsArea) {
  struct Case {
    int32_t w, h;
    std::array<int, 4> edges;  // top, left, bottom, right in the window
  } cases[] = {
      {200, 100, {30, 70, 130, 170}},
      {100, 103, {32, 20, 132, 120}},
      {100, 101, {31, 20, 131, 120}},
      {100, 100, {30, 20, 130, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto* box = Make<mac::GroupBox>(&host, Box(20, 30, c.w, c.h, {{"constrain-square", "true"}}));
    box->SetBounds(20, 30, c.w, c.h);
    QDRect r;
    bp::GetControlBounds(box->GetControl(), &r);
    EXPECT_EQ(Edges(r), c.edges);
    Destroy(box);
  }
}

// The look's colours as the application's defaults would give them.
const Attributes kGreyLook{{"color", "frame:FFF2F2F2;thin-border:FFBEBEBE;background:FF000000;"}};

TEST_F(GroupPeers, ABoxDrawsItsFrameAndRoundedPanelButNeverItsCaption) {
  auto* box = Make<mac::GroupBox>(&host, Box(10, 10, 100, 60, kGreyLook));
  EXPECT_FALSE(box->EmbedsChildren());
  EXPECT_FALSE(box->GetControl()->primary_group);
  auto plain = DrawnBy(box, 100, 60);
  EXPECT_EQ(plain->PixelAt(0, 0), 0xFFF2F2F2u) << "the frame fill";
  EXPECT_EQ(plain->PixelAt(50, 30), 0xFF000000u) << "the panel";
  // The 1-pixel outline centred on the inset edge covers half of row 1,
  // over the black panel.
  const uint32_t outline = (plain->PixelAt(50, 1) >> 16) & 0xFF;
  EXPECT_GT(outline, 0x40u);
  EXPECT_LT(outline, 0xBEu);
  // A rounded corner: beside the inset corner the frame shows, not the panel.
  EXPECT_GT((plain->PixelAt(2, 2) >> 16) & 0xFF, 0xE0u);
  EXPECT_EQ(plain->PixelAt(4, 4), 0xFF000000u);
  Destroy(box);

  Attributes titledLook = kGreyLook;
  titledLook["caption"] = "Brushes";
  auto* titled = Make<mac::GroupBox>(&host, Box(10, 10, 100, 60, titledLook));
  EXPECT_EQ(titled->GetControl()->title, L"Brushes");
  auto captioned = DrawnBy(titled, 100, 60);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 100; ++x)
      ASSERT_EQ(captioned->PixelAt(x, y), plain->PixelAt(x, y)) << x << "," << y;
  Destroy(titled);
}

TEST_F(GroupPeers, AGradientColourLeavesTheFrameUnfilled) {
  auto* box = Make<mac::GroupBox>(
      &host, Box(10, 10, 100, 60, {{"color", "gradient-one:FF336699;background:FF000000;"}}));
  auto drawn = DrawnBy(box, 100, 60);
  EXPECT_EQ(drawn->PixelAt(0, 0) >> 24, 0u) << "the window shows through";
  EXPECT_EQ(drawn->PixelAt(50, 30), 0xFF000000u);
  Destroy(box);
}

TEST_F(GroupPeers, NoNativeParentMakesNoControl) {
  fw::Object plain(nullptr);
  auto* group = Make<mac::Group>(&plain, Box(0, 0, 10, 10, {{"border", "true"}}));
  auto* box = Make<mac::GroupBox>(&plain, Box(0, 0, 10, 10));
  EXPECT_EQ(group->GetControl(), nullptr);
  EXPECT_EQ(box->GetControl(), nullptr);
  box->SetBounds(1, 2, 3, 4);
  group->SetBounds(1, 2, 3, 4);
  Destroy(box);
  Destroy(group);
}

}  // namespace grouppeertest
