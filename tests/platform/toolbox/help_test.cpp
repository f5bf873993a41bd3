#include "platform/toolbox/help.h"

#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace helptest {

bp::HMHelpContentRec TextContent(const std::wstring& text) {
  bp::HMHelpContentRec content;
  content.content[0] = {bp::kHMCFStringContent, text};
  return content;
}

class HelpTags : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(1000);
    window = bp::NewWindow({100, 100, 300, 200}, "help", true, 0, true, false, 0);
    const QDRect r = bp::qd_rect(10, 10, 40, 20);
    bp::CreateUserPaneControl(window, &r, 0, &control);
    bp::SetControlVisibility(control, true, false);
  }
  void TearDown() override {
    bp::DisposeWindow(window);
    bp::ClearVirtualTickCount();
  }
  void MoveTo(int32_t h, int32_t v) { bp::SendMouseEvent(bp::kEventMouseMoved, h, v, 1, 0); }
  void WaitTicks(uint32_t ticks) { bp::SetVirtualTickCount(bp::TickCount() + ticks); }
  std::wstring Shown() {
    bp::ShownHelpTag tag;
    return bp::help_tag_showing(&tag) ? tag.text : L"";
  }
  bp::WindowRef window = nullptr;
  bp::ControlRef control = nullptr;
};

TEST_F(HelpTags, KeepContentPerControlAndRefuseNull) {
  const bp::HMHelpContentRec content = TextContent(L"Brush size");
  bp::HMHelpContentRec back;
  EXPECT_EQ(bp::HMGetControlHelpContent(control, &back), bp::kParamErr);
  EXPECT_EQ(bp::HMSetControlHelpContent(control, &content), bp::kNoErr);
  EXPECT_EQ(bp::HMGetControlHelpContent(control, &back), bp::kNoErr);
  EXPECT_EQ(back, content);
  EXPECT_EQ(bp::HMSetControlHelpContent(nullptr, &content), bp::kParamErr);
  EXPECT_EQ(bp::HMInstallControlContentCallback(nullptr, nullptr), bp::kParamErr);
  bp::DisposeControl(control);
  control = nullptr;
  EXPECT_EQ(bp::HMGetControlHelpContent(control, &back), bp::kParamErr);
}

TEST_F(HelpTags, ShowAfterThePointerRestsForTheDelay) {
  bp::HMSetTagDelay(500);
  const bp::HMHelpContentRec content = TextContent(L"Brush size");
  bp::HMSetControlHelpContent(control, &content);
  // 500 ms are 30 ticks.
  MoveTo(120, 115);
  WaitTicks(29);
  EXPECT_EQ(Shown(), L"");
  WaitTicks(1);
  EXPECT_EQ(Shown(), L"Brush size");
  EXPECT_EQ(bp::dump_help_tag(), "help-tag Brush size\n");
  // Moving within the control keeps the tag; leaving it ends the tag, and
  // coming back waits the whole delay again.
  MoveTo(125, 118);
  EXPECT_EQ(Shown(), L"Brush size");
  MoveTo(250, 180);
  EXPECT_EQ(Shown(), L"");
  MoveTo(120, 115);
  WaitTicks(6);
  EXPECT_EQ(Shown(), L"");
  bp::HideControl(control);
  WaitTicks(60);
  EXPECT_EQ(Shown(), L"");
}

bp::OSStatus Supply(bp::ControlRef, QDPoint, int16_t request, int16_t* provided,
                    bp::HMHelpContentRec* content) {
  if (request != bp::kHMSupplyContent) return bp::kNoErr;
  *content = TextContent(L"supplied");
  *provided = bp::kHMContentProvided;
  return bp::kNoErr;
}

TEST_F(HelpTags, AContentCallbackSuppliesTheTextWhenTheTagShows) {
  bp::HMSetTagDelay(0);
  bp::HMInstallControlContentCallback(control, Supply);
  MoveTo(120, 115);
  EXPECT_EQ(Shown(), L"supplied");
  int32_t delay = -1;
  bp::HMSetTagDelay(-5);
  bp::HMGetTagDelay(&delay);
  EXPECT_EQ(delay, 0);
}

// Answers "not provided" with the answer the test sets.
int16_t g_refusal = bp::kHMContentNotProvided;
bp::OSStatus Refuse(bp::ControlRef, QDPoint, int16_t, int16_t* provided, bp::HMHelpContentRec*) {
  *provided = g_refusal;
  return bp::kNoErr;
}

TEST_F(HelpTags, ACallbackMayKeepTheStoredTextOrSuppressTheTag) {
  bp::HMSetTagDelay(0);
  const bp::HMHelpContentRec stored = TextContent(L"stored");
  bp::HMSetControlHelpContent(control, &stored);
  bp::HMInstallControlContentCallback(control, Refuse);
  MoveTo(120, 115);
  g_refusal = bp::kHMContentNotProvided;
  EXPECT_EQ(Shown(), L"stored");
  // Over a part of the control without help (the curved slider beside
  // its arc), no tag at all.
  g_refusal = bp::kHMContentNotProvidedDontPropagate;
  EXPECT_EQ(Shown(), L"");
}

}  // namespace helptest
