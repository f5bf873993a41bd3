#include "app/framework/mac/PeerText.h"

#include <gtest/gtest.h>

#include "app/framework/mac/MacObject.h"
#include "peer_test_host.h"

namespace peertest {

namespace {

namespace bp = bw::platform;
using Quarn::Brushwerk::Utility::Size;

TEST(PeerText, ThemeFontsMeasureInTheSystemFamilyBoldOnlyForTheEmphasizedOnes) {
  const Size regular = mac::MeasureThemeFontText(L"Wet edges", 0, 0);
  ASSERT_GT(regular.x, 0);
  EXPECT_EQ(regular, mac::GetThemeTextSize(L"Wet edges")) << "the theme's own measure";
  EXPECT_EQ(mac::MeasureThemeFontText(L"Wet edges", 6, 0), regular);
  EXPECT_GT(mac::MeasureThemeFontText(L"Wet edges", 2, 0).x, regular.x);
  EXPECT_EQ(mac::MeasureThemeFontText(L"", 0, 0).x, 0);
  EXPECT_GT(mac::MeasureThemeFontText(L"Wet edges", 0, 26).y, regular.y);
}

TEST(PeerText, AControlMeasuresInItsOwnFontStyle) {
  Host host;
  QDRect r{0, 0, 20, 100};
  bp::ControlRef control = nullptr;
  const std::wstring text = L"Grain";
  bp::CreateStaticTextControl(host.window, &r, &text, nullptr, &control);
  const Size plain = mac::GetControlTextSize(control, text);
  EXPECT_EQ(plain, mac::MeasureThemeFontText(text, 0, 0));
  bp::ControlFontStyleRec style;
  style.flags = bp::kControlUseFontMask;
  style.font = 2;
  style.size = 20;
  bp::SetControlFontStyle(control, &style);
  EXPECT_EQ(mac::GetControlTextSize(control, text), mac::MeasureThemeFontText(text, 2, 20));
  EXPECT_EQ(mac::GetControlTextSize(nullptr, text), plain) << "no record: the system font";
}

}  // namespace

}  // namespace peertest
