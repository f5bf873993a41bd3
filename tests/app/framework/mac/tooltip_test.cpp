#include <gtest/gtest.h>

#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/TooltipControl.h"
#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/LabelPeer.h"
#include "peer_test_host.h"
#include "platform/os/clock.h"
#include "platform/toolbox/help.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

std::wstring TagText(mac::IMacObject* object) {
  bp::HMHelpContentRec content;
  if (bp::HMGetControlHelpContent(object->GetControl(), &content) != bp::kNoErr) return L"";
  return content.content[0].text;
}

class Tooltips : public ::testing::Test {
 protected:
  void SetUp() override { bp::SetVirtualTickCount(0); }
  void TearDown() override { bp::ClearVirtualTickCount(); }
  Host host;
};

TEST_F(Tooltips, ANativeControlCarriesItsObjectsToolTipAsAHelpTag) {
  auto* button = Make<mac::Button>(&host, {{"image-button-type", "pushbutton"},
                                           {"tool-tip", "Brush size"},
                                           {"x", "10"},
                                           {"y", "20"},
                                           {"width", "70"},
                                           {"height", "20"}});
  bp::HMHelpContentRec content;
  ASSERT_EQ(bp::HMGetControlHelpContent(button->GetControl(), &content), bp::kNoErr);
  bp::HMHelpContentRec expected;
  expected.content[0] = {bp::kHMCFStringContent, L"Brush size"};
  expected.content[1] = {bp::kHMNoContent, L""};
  EXPECT_EQ(content, expected);
  EXPECT_EQ(content.version, 3);
  EXPECT_EQ(button->GetToolTipControl().GetControl(), button->GetControl());

  // Every object's construction puts the delay back to 500 ms.
  bp::HMSetTagDelay(2000);
  fw::Object other(nullptr);
  int32_t delay = 0;
  bp::HMGetTagDelay(&delay);
  EXPECT_EQ(delay, fw::TooltipControl::kTagDelayMs);

  bp::SendMouseEvent(bp::kEventMouseMoved, kContentLeft + 20, kContentTop + 25, 1, 0);
  bp::SetVirtualTickCount(bp::TickCount() + 30);
  EXPECT_EQ(bp::dump_help_tag(), "help-tag Brush size\n");

  // An empty tool tip keeps the tag; another text replaces it.
  button->SetToolTip(L"");
  EXPECT_EQ(TagText(button), L"Brush size");
  button->SetToolTip(L"Opacity");
  EXPECT_EQ(TagText(button), L"Opacity");
}

TEST_F(Tooltips, ATagFollowsAWideTextSource) {
  db::DataSource<std::wstring> tip("tooltip-test-tip", L"A", false);
  auto* label = Make<mac::Label>(&host, {{"caption", "Grain"},
                                         {"tool-tip", "data-source:tooltip-test-tip;"},
                                         {"width", "60"},
                                         {"height", "16"}});
  EXPECT_EQ(TagText(label), L"A");
  tip.SetValue(L"B");
  EXPECT_EQ(TagText(label), L"B");
  label->SetToolTip(L"");
  EXPECT_EQ(TagText(label), L"B");
}

TEST_F(Tooltips, AnObjectWithoutANativeControlGetsNoTag) {
  fw::Object plain(nullptr);
  plain.SetToolTip(L"Brush size");
  EXPECT_EQ(plain.GetToolTipControl().GetControl(), nullptr);
  auto* untipped = Make<mac::Label>(&host, {{"caption", "Grain"}});
  EXPECT_EQ(untipped->GetToolTipControl().GetControl(), nullptr);
}

}  // namespace peertest
