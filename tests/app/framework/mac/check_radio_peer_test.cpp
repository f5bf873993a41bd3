#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/CheckBoxPeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/theme.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// A click at a point of the host window's content: the press alone, as
// headless input counts a button with nothing queued as released there.
void Click(int32_t h, int32_t v) {
  bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + h, kContentTop + v, 1, 0);
}

Attributes At(int32_t y, Attributes more) {
  more["x"] = "10";
  more["y"] = std::to_string(y);
  more["width"] = "120";
  more["height"] = "20";
  return more;
}

int32_t Value(mac::IMacObject* peer) {
  return bp::GetControl32BitValue(peer->GetControl());
}

int32_t ThemeMetric(bp::ThemeMetric metric) {
  int32_t value = 0;
  bp::GetThemeMetric(metric, &value);
  return value;
}

}  // namespace

class CheckRadioPeer : public ::testing::Test {
 protected:
  void SetUp() override { bp::SetMouseCoalescingEnabled(false); }
  Host host;
};

TEST_F(CheckRadioPeer, TheTagsMakeThePeers) {
  install_frameworkmac_services();
  for (const char* tag : {"checkbox", "radio"}) {
    SCOPED_TRACE(tag);
    Attributes none;
    std::unique_ptr<fw::IFrameworkObject> made(fw::CreateLayoutElement(tag, &host, none));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<mac::IMacObject*>(made.get()), nullptr);
    host.RemoveChild(made.get());
  }
}

TEST_F(CheckRadioPeer, CheckBoxesShowAndInvertTheirBooleanSource) {
  db::DataSource<bool> wet("peer-test-wet", true, false);
  auto* first = Make<mac::CheckBox>(&host, At(10, {{"data-source", "peer-test-wet"}}));
  auto* second = Make<mac::CheckBox>(&host, At(40, {{"data-source", "peer-test-wet"}}));
  ASSERT_NE(first->GetControl(), nullptr);
  EXPECT_EQ(first->GetControl()->kind, bp::ControlKind::kCheckBox);
  EXPECT_EQ(Value(first), 1);
  Click(15, 15);
  EXPECT_FALSE(wet.GetValue());
  EXPECT_EQ(Value(first), 0);
  EXPECT_EQ(Value(second), 0);
  Click(15, 45);
  EXPECT_TRUE(wet.GetValue());
  EXPECT_EQ(Value(first), 1);
  EXPECT_EQ(Value(second), 1);

  // Unbound: the control toggles itself and no source changes.
  auto* loose = Make<mac::CheckBox>(&host, At(70, {}));
  Click(15, 75);
  EXPECT_EQ(Value(loose), 1);
  Click(15, 75);
  EXPECT_EQ(Value(loose), 0);
  EXPECT_TRUE(wet.GetValue());
}

TEST_F(CheckRadioPeer, RadiosOnOneTextSourceExcludeEachOther) {
  db::DataSource<std::wstring> tool("peer-test-tool", L"b", false);
  std::vector<mac::RadioButton*> radios;
  for (const char* id : {"a", "b", "c"})
    radios.push_back(
        Make<mac::RadioButton>(&host, At(10 + 30 * int32_t(radios.size()),
                                         {{"data-source", "peer-test-tool"}, {"command-id", id}})));
  const auto values = [&radios] {
    std::vector<int32_t> v;
    for (auto* r : radios) v.push_back(Value(r));
    return v;
  };
  EXPECT_EQ(values(), (std::vector<int32_t>{0, 1, 0}));
  Click(15, 75);
  EXPECT_EQ(tool.GetValue(), L"c");
  EXPECT_EQ(values(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_TRUE(radios[2]->IsChecked());
  tool.SetValue(L"A");
  EXPECT_EQ(values(), (std::vector<int32_t>{0, 0, 0}));

  // A source of another type: the toolbox turns it on, nothing is written.
  db::DataSource<bool> flag("peer-test-flag", false, false);
  auto* odd = Make<mac::RadioButton>(
      &host, At(110, {{"data-source", "peer-test-flag"}, {"command-id", "a"}}));
  Click(15, 115);
  EXPECT_EQ(Value(odd), 1);
  EXPECT_FALSE(flag.GetValue());
}

TEST_F(CheckRadioPeer, TheStyleChoosesTheControlSizeAndFont) {
  struct Case {
    const char* style;
    int16_t size;
    int16_t font;
    int32_t width;  // of a captioned check box without a size
  } cases[] = {{"small", bp::kControlSizeSmall, bp::kControlFontSmallSystemFont, 100},
               {"mini", bp::kControlSizeMini, 0, 100},
               {"toolbox", bp::kControlSizeNormal, 0, 150},
               {"size-to-fit", bp::kControlSizeNormal, 0, fw::Object::Length().Resolve()},
               {"", bp::kControlSizeNormal, 0, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    auto* box = Make<mac::CheckBox>(&host, {{"caption", "Wet"}, {"style", c.style}});
    EXPECT_EQ(box->GetControl()->size, c.size);
    EXPECT_EQ(box->GetControl()->font_style.font, c.font);
    EXPECT_EQ(box->Width().Resolve(), c.width);
    auto* radio = Make<mac::RadioButton>(&host, {{"caption", "Wet"}, {"style", c.style}});
    EXPECT_EQ(radio->GetControl()->size, c.size);
    EXPECT_EQ(radio->GetControl()->font_style.font, c.font);
  }
}

TEST_F(CheckRadioPeer, CaptionSizesAndTheRadioTitleFollowTheThemeText) {
  auto* empty = Make<mac::CheckBox>(&host, {});
  EXPECT_EQ(empty->GetCaptionSize().y,
            std::max(mac::GetThemeTextSize(L"").y, ThemeMetric(bp::kThemeMetricCheckBoxHeight)));
  auto* box = Make<mac::CheckBox>(&host, {{"caption", "Wet edges"}});
  EXPECT_EQ(box->GetCaptionSize().x,
            mac::GetThemeTextSize(L"Wet edges").x + ThemeMetric(bp::kThemeMetricCheckBoxWidth));
  EXPECT_EQ(box->GetControl()->title, L"Wet edges");

  const std::wstring caption = L"Blend the wet paint into the paper grain";
  auto* radio = Make<mac::RadioButton>(
      &host, {{"caption", "Blend the wet paint into the paper grain"}, {"width", "90"}});
  const std::wstring cut = radio->GetControl()->title;
  const int32_t room = 90 - (ThemeMetric(bp::kThemeMetricRadioButtonWidth) + 5);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut.back(), L'\u2026');
  EXPECT_LE(mac::GetThemeTextSize(cut).x, room);
  EXPECT_EQ(caption.compare(0, cut.size() - 1, cut, 0, cut.size() - 1), 0);
  // A move keeps the title; a resize cuts it again.
  radio->SetPosition(5, 5);
  EXPECT_EQ(radio->GetControl()->title, cut);
  radio->SetBounds(5, 5, 1000, 20);
  EXPECT_EQ(radio->GetControl()->title, caption);
  EXPECT_TRUE(Make<mac::RadioButton>(&host, {})->GetControl()->title.empty());
}

TEST_F(CheckRadioPeer, BoundsVisibilityAndEnablingReachTheControl) {
  auto* box = Make<mac::CheckBox>(&host, At(10, {}));
  auto* radio = Make<mac::RadioButton>(&host, At(40, {}));
  for (fw::Object* object : {static_cast<fw::Object*>(box), static_cast<fw::Object*>(radio)}) {
    auto* peer = dynamic_cast<mac::IMacObject*>(object);
    object->SetBounds(7, 8, 50, 16);
    EXPECT_EQ(Edges(peer->GetControl()->bounds), Edges(QDRect{8, 7, 24, 57}));
    object->SetPosition(9, 11);
    EXPECT_EQ(Edges(peer->GetControl()->bounds), Edges(QDRect{11, 9, 27, 59}));
    object->Hide();
    EXPECT_FALSE(bp::IsControlVisible(peer->GetControl()));
    object->Show();
    EXPECT_TRUE(bp::IsControlVisible(peer->GetControl()));
    object->Disable();
    EXPECT_FALSE(bp::IsControlEnabled(peer->GetControl()));
    object->Enable();
    EXPECT_TRUE(bp::IsControlEnabled(peer->GetControl()));
  }
  // The enabling source reaches the check box inside a modal session.
  db::DataSource<bool> allowed("peer-test-allowed", true, false);
  box->Notify("show-modal");
  EXPECT_FALSE(bp::IsControlEnabled(box->GetControl()));
  box->OnEnabledSourceChanged(&allowed);
  EXPECT_TRUE(bp::IsControlEnabled(box->GetControl()));
}

TEST_F(CheckRadioPeer, WithoutANativeParentThereIsNoControlAndNoCrash) {
  fw::Object plain(nullptr);
  db::DataSource<bool> wet("peer-test-orphan", true, false);
  auto* box = Make<mac::CheckBox>(&plain, {{"data-source", "peer-test-orphan"}});
  auto* radio = Make<mac::RadioButton>(&plain, {{"command-id", "a"}});
  EXPECT_EQ(box->GetControl(), nullptr);
  EXPECT_EQ(radio->GetControl(), nullptr);
  box->SetBounds(1, 2, 3, 4);
  radio->SetBounds(1, 2, 3, 4);
  box->Hide();
  radio->Disable();
  EXPECT_FALSE(radio->IsChecked());
  EXPECT_TRUE(box->ToggleSource());
  EXPECT_FALSE(wet.GetValue());
}

}  // namespace peertest
