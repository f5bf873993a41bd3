#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace controlstext {

struct Seen {
  std::vector<uint32_t> kinds;
  bp::HIViewTrackingAreaRef area = nullptr;
};

bp::OSStatus Note(bp::EventHandlerCallRef, bp::EventRef event, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->kinds.push_back(bp::GetEventKind(event));
  bp::GetEventParameter(event, bp::kEventParamControlTrackingAreaRef, bp::typeHIViewTrackingAreaRef,
                        &seen->area);
  return bp::kEventNotHandledErr;
}

class StaticText : public ::testing::Test {
 protected:
  void SetUp() override {
    window = bp::NewWindow({100, 100, 300, 200}, "text", true, 0, true, false, 0);
    const QDRect r = bp::qd_rect(10, 20, 60, 16);
    const std::wstring text = L"Grain";
    ASSERT_EQ(bp::CreateStaticTextControl(window, &r, &text, nullptr, &control), bp::kNoErr);
  }
  void TearDown() override { bp::DisposeWindow(window); }
  bp::WindowRef window = nullptr;
  bp::ControlRef control = nullptr;
};

TEST_F(StaticText, KeepsItsDataByTagAndRefusesOtherTagsAndSizes) {
  EXPECT_EQ(bp::dump_controls(window), "static-text 10 20 70 36 value 0 visible enabled\n");
  const uint8_t yes = 1;
  EXPECT_EQ(bp::SetControlData(control, bp::kControlEntireControl,
                               bp::kControlStaticTextIsMultilineTag, 1, &yes),
            bp::kNoErr);
  const int16_t none = -1;
  EXPECT_EQ(bp::SetControlData(control, 0, bp::kControlStaticTextTruncTag, 2, &none), bp::kNoErr);
  const std::wstring next = L"Paper";
  const std::wstring* reference = &next;
  EXPECT_EQ(bp::SetControlData(control, 0, bp::kControlStaticTextCFStringTag, sizeof reference,
                               &reference),
            bp::kNoErr);
  EXPECT_TRUE(control->multiline);
  EXPECT_EQ(control->truncation, -1);
  EXPECT_EQ(control->title, L"Paper");

  bp::ControlFontStyleRec style;
  style.flags = bp::kControlUseSizeMask;
  style.size = 11;
  EXPECT_EQ(bp::SetControlFontStyle(control, &style), bp::kNoErr);
  bp::ControlFontStyleRec back;
  size_t actual = 0;
  EXPECT_EQ(bp::GetControlData(control, 0, bp::kControlFontStyleTag, sizeof back, &back, &actual),
            bp::kNoErr);
  EXPECT_EQ(actual, 24u);
  EXPECT_EQ(back, style);

  EXPECT_EQ(bp::SetControlData(control, 0, bp::kControlStaticTextTruncTag, 4, &none),
            bp::kControlDataNotSupportedErr);
  EXPECT_EQ(bp::SetControlData(control, 0, 0x78787878, 1, &yes), bp::kControlDataNotSupportedErr);
  EXPECT_EQ(bp::SetControlData(nullptr, 0, bp::kControlStaticTextTruncTag, 2, &none),
            bp::kParamErr);
  EXPECT_EQ(bp::GetControlData(nullptr, 0, bp::kControlFontStyleTag, 24, &back, nullptr),
            bp::kParamErr);
}

TEST_F(StaticText, OneLineTruncatesAtItsEndWithAnEllipsis) {
  int32_t width = 0, height = 0;
  ASSERT_EQ(bp::GetThemeTextDimensions(L"Grain", 0, &width, &height), bp::kNoErr);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  EXPECT_EQ(bp::static_text_shown(control), L"Grain");

  const std::wstring text = L"A rather long caption for a narrow label";
  const std::wstring shown = bp::TruncateThemeText(text, 0, 60);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), L'\u2026');
  EXPECT_EQ(text.compare(0, shown.size() - 1, shown, 0, shown.size() - 1), 0);
  bp::GetThemeTextDimensions(shown, 0, &width, &height);
  EXPECT_LE(width, 60);
  // One more character would not have fitted.
  bp::GetThemeTextDimensions(text.substr(0, shown.size()) + L"\u2026", 0, &width, &height);
  EXPECT_GT(width, 60);
}

TEST_F(StaticText, ATrackingAreaTellsItsViewOfEntryAndExitAndGoesWithIt) {
  Seen seen;
  const bp::EventTypeSpec types[] = {{bp::kEventClassControl, bp::kEventControlTrackingAreaEntered},
                                     {bp::kEventClassControl, bp::kEventControlTrackingAreaExited}};
  bp::InstallEventHandler(bp::GetControlEventTarget(control), Note, 2, types, &seen, nullptr);
  bp::HIViewTrackingAreaRef area = nullptr;
  EXPECT_EQ(bp::HIViewNewTrackingArea(control, &seen, 0, &area), bp::kParamErr);
  ASSERT_EQ(bp::HIViewNewTrackingArea(control, nullptr, 7, &area), bp::kNoErr);

  bp::SendMouseEvent(bp::kEventMouseMoved, 100 + 15, 100 + 25, 1, 0);
  bp::SendMouseEvent(bp::kEventMouseMoved, 100 + 20, 100 + 30, 1, 0);
  bp::SendMouseEvent(bp::kEventMouseMoved, 100 + 5, 100 + 25, 1, 0);
  EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{bp::kEventControlTrackingAreaEntered,
                                               bp::kEventControlTrackingAreaExited}));
  EXPECT_EQ(seen.area, area);

  bp::DisposeControl(control);
  EXPECT_EQ(bp::HIViewDisposeTrackingArea(area), bp::kParamErr);
}

}  // namespace controlstext
