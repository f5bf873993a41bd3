#include "app/framework/mac/LabelPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

// The peer with the framework label's mouse operations written down.
class HeardLabel : public mac::Label {
 public:
  using Label::Label;
  void HandleMouseEnter() override { heard.push_back("enter"), Label::HandleMouseEnter(); }
  void HandleMouseLeave() override { heard.push_back("leave"), Label::HandleMouseLeave(); }
  void HandleMouseDown() override { heard.push_back("down"), Label::HandleMouseDown(); }
  void HandleMouseUp() override { heard.push_back("up"), Label::HandleMouseUp(); }
  void HandleClick() override { heard.push_back("click"), Label::HandleClick(); }
  std::vector<std::string> heard;
};

bp::ControlFontStyleRec StyleOf(mac::Label* label) {
  return label->GetControl()->font_style;
}

bp::OSStatus Mouse(uint32_t kind, int32_t h, int32_t v) {
  return bp::SendMouseEvent(kind, kContentLeft + h, kContentTop + v, 1, 0);
}

class LabelPeer : public ::testing::Test {
 protected:
  Attributes At(Attributes more = {}) {
    Attributes a{{"caption", "Grain"}, {"x", "10"}, {"y", "20"}, {"width", "80"}, {"height", "16"}};
    for (auto& [k, v] : more) a[k] = v;
    return a;
  }
  Host host;
};

TEST_F(LabelPeer, SetsItsStaticTextFromTheTextStyleAndFontSize) {
  struct Case {
    const char* textStyle;
    const char* fontSize;
    bool multiline;
    int16_t truncation;
    int16_t just;
    int16_t size;
  } cases[] = {{"wrap", "", true, -1, bp::teFlushLeft, 0},
               {"truncate,ellipsis", "12", false, bp::truncEnd, bp::teFlushLeft, 12},
               {"h-center", "9.7", false, bp::truncEnd, bp::teCenter, 9},
               {"right", "", false, bp::truncEnd, bp::teFlushRight, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textStyle);
    Attributes a = At({{"text-style", c.textStyle}});
    if (*c.fontSize != 0) a["font-size"] = c.fontSize;
    auto* label = Make<mac::Label>(&host, a);
    ASSERT_NE(label->GetControl(), nullptr);
    EXPECT_EQ(label->GetControl()->kind, bp::ControlKind::kStaticText);
    EXPECT_EQ(label->GetControl()->title, L"Grain");
    EXPECT_EQ(label->GetControl()->multiline, c.multiline);
    EXPECT_EQ(label->GetControl()->truncation, c.truncation);
    EXPECT_EQ(StyleOf(label).just, c.just);
    EXPECT_EQ(StyleOf(label).size, c.size);
    EXPECT_NE(StyleOf(label).flags & bp::kControlUseSizeMask, 0);
  }
  // h-center wins over right.
  EXPECT_EQ(mac::JustificationFor(6), bp::teCenter);
}

TEST_F(LabelPeer, ColoursFollowTheLookAndTheDisabledShade) {
  // Without a disabled colour anywhere the grey follows the shade.
  EXPECT_EQ(mac::DisabledTextGrey(1.0f), (ut::ColorARGB{255, 0, 0, 0}));
  EXPECT_EQ(mac::DisabledTextGrey(0.0f), (ut::ColorARGB{255, 217, 217, 217}));
  EXPECT_EQ(mac::DisabledTextGrey(0.5f), (ut::ColorARGB{255, 108, 108, 108}));

  auto* label = Make<mac::Label>(
      &host, At({{"font-color", "ff0000"},
                 {"color", "hot-track:ff00ff00;selected:ff0000ff;disabled:ff808080;"}}));
  EXPECT_NE(StyleOf(label).flags & bp::kControlUseForeColorMask, 0);
  EXPECT_EQ(StyleOf(label).foreColor, (bp::RGBColor16{0xFF00, 0, 0}));
  label->OnMouseEnter(nullptr);
  EXPECT_EQ(StyleOf(label).foreColor, (bp::RGBColor16{0, 0xFF00, 0}));
  label->OnMouseDown(nullptr);
  EXPECT_EQ(StyleOf(label).foreColor, (bp::RGBColor16{0, 0, 0xFF00}));
  label->Disable();
  EXPECT_FALSE(bp::IsControlEnabled(label->GetControl()));
  EXPECT_EQ(StyleOf(label).foreColor, (bp::RGBColor16{0x8000, 0x8000, 0x8000}));
  label->Enable();
  EXPECT_TRUE(bp::IsControlEnabled(label->GetControl()));
}

TEST_F(LabelPeer, AClickableLabelTracksThePointerAndConsumesTheRelease) {
  db::DataSource<int32_t> focus(db::kSourcePaintingFocusCount, 0, false);
  auto* label =
      Make<HeardLabel>(&host, At({{"onClick", "LabelPeer|None"}, {"retain-focus", "false"}}));
  ASSERT_NE(label->GetTrackingArea(), nullptr);
  Mouse(bp::kEventMouseMoved, 20, 25);
  EXPECT_TRUE(label->IsPointerInside());
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 20, 25), bp::kEventNotHandledErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 20, 25), bp::kNoErr);
  EXPECT_EQ(label->heard, (std::vector<std::string>{"enter", "down", "up", "click"}));
  EXPECT_EQ(focus.GetValue(), 1);

  label->heard.clear();
  Mouse(bp::kEventMouseMoved, 200, 200);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 200, 200), bp::kEventNotHandledErr);
  EXPECT_EQ(label->heard, (std::vector<std::string>{"leave"}));

  Mouse(bp::kEventMouseMoved, 20, 25);
  label->Hide();
  label->heard.clear();
  Mouse(bp::kEventMouseDown, 20, 25);
  Mouse(bp::kEventMouseUp, 20, 25);
  // A hidden view's tracking area lets the pointer go; no press or click.
  EXPECT_EQ(label->heard, (std::vector<std::string>{"leave"}));
  EXPECT_EQ(focus.GetValue(), 1);
  EXPECT_FALSE(label->IsVisible()) << "the object's flag follows its control";
  label->Show();
  EXPECT_TRUE(label->IsVisible());

  // A plain label has no tracking area and keeps the focus count.
  auto* plain = Make<HeardLabel>(&host, At({{"y", "60"}}));
  EXPECT_EQ(plain->GetTrackingArea(), nullptr);
}

TEST_F(LabelPeer, SetFontMergesTheStyleButJustifiesByTheFlagAlone) {
  struct Case {
    uint32_t style;
    int16_t flag;
    uint32_t merged;
  } cases[] = {{0x41, 4, 0x44}, {0x41, 0x20, 0x21}, {0x141, 0x400, 0x441},
               {0x41, 6, 0x47}, {0x41, 0, 0x41},    {0x41, 0x800, 0x841}};
  for (const Case& c : cases) EXPECT_EQ(mac::MergeTextStyle(c.style, c.flag), c.merged) << c.flag;

  auto* label = Make<mac::Label>(&host, At({{"font-size", "14"}, {"text-style", "h-center"}}));
  label->SetFont(0, 0);
  EXPECT_EQ(StyleOf(label).size, 14);
  EXPECT_EQ(StyleOf(label).just, bp::teCenter);
  label->SetFont(11, 32);
  EXPECT_EQ(StyleOf(label).size, 11);
  EXPECT_EQ(label->FontSize().Resolve(), 11.0f);
  EXPECT_NE(label->GetTextStyle() & 32, 0u);
  EXPECT_EQ(StyleOf(label).just, bp::teFlushLeft);
  EXPECT_FALSE(label->GetControl()->multiline);
}

TEST_F(LabelPeer, SetBoundsPlacesInTheParentAndAnUnsetSizeOnlyMoves) {
  auto* label = Make<mac::Label>(&host, At());
  label->SetBounds(30, 40, 50, 12);
  EXPECT_EQ(Edges(label->GetControl()->bounds), Edges(QDRect{40, 30, 52, 80}));
  label->SetBounds(5, 6, ut::kUnsetLength, 12);
  EXPECT_EQ(Edges(label->GetControl()->bounds), Edges(QDRect{6, 5, 18, 55}));
}

TEST_F(LabelPeer, ShowsItsCaptionAndIsMadeForTheLabelTag) {
  mac::RegisterNativePeers();
  Attributes a = At({{"caption", "Opacity"}});
  auto* label = dynamic_cast<mac::Label*>(
      Quarn::Brushwerk::Framework::ObjectFactory().CreateChildObjects("label", &host, a));
  ASSERT_NE(label, nullptr);
  const uint32_t before = label->GetControl()->redraw_requests;
  label->SetCaption(L"Grain");
  EXPECT_EQ(label->GetControl()->title, L"Grain");
  EXPECT_GT(label->GetControl()->redraw_requests, before);
  const ut::Size size = label->GetCaptionSize();
  EXPECT_GT(size.x, 0);
  EXPECT_GT(size.y, 0);

  // Without a native parent there is no control, and nothing fails.
  fw::Object plain(nullptr);
  auto* orphan = Make<mac::Label>(&plain, At());
  EXPECT_EQ(orphan->GetControl(), nullptr);
  orphan->SetCaption(L"x");
  orphan->SetFont(12, 4);
  orphan->RefreshAppearance();
}

}  // namespace peertest
