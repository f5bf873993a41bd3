#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace controls_defined_test {
namespace {

using namespace bw::platform;

struct Win {
  Win() { window = NewWindow(RegionRect{50, 60, 450, 360}, "w", true, 0, true, false, 0); }
  ~Win() { DisposeWindow(window); }
  WindowRef window = nullptr;
};

ControlTabInfoRec Tab(const char* name) {
  ControlTabInfoRec info;
  info.name[0] = uint8_t(std::strlen(name));
  std::memcpy(info.name + 1, name, info.name[0]);
  return info;
}

TEST(ControlsByDefinition, MakeTheirKindsAndAnswerTheirParts) {
  Win w;
  const QDRect r{10, 10, 40, 110};
  static const unsigned char kOk[] = {2, 'O', 'K'};
  struct Case {
    int16_t proc;
    ControlKind kind;
  };
  for (const Case& c : {Case{kControlBevelButtonNormalBevelProc, ControlKind::kBevelButton},
                        Case{kControlSeparatorLineProc, ControlKind::kSeparator},
                        Case{kControlPushButtonProc, ControlKind::kPushButton},
                        Case{kControlTabSmallProc, ControlKind::kTabs}}) {
    ControlRef control = NewControl(w.window, &r, kOk, true, 0, 0, 0, c.proc, 7);
    ASSERT_NE(control, nullptr) << c.proc;
    EXPECT_EQ(control->kind, c.kind);
    EXPECT_EQ(GetControlReference(control), 7u);
    Region region;
    EXPECT_EQ(GetControlRegion(control, kControlStructureMetaPart, &region), kNoErr);
    EXPECT_EQ(region.bounds(), (RegionRect{10, 10, 110, 40}));
    EXPECT_EQ(GetControlRegion(control, 5, &region), kParamErr);
    DisposeControl(control);
  }
  // The bevel button's range was its content.
  ControlRef icon = NewControl(w.window, &r, nullptr, true, 0, kControlContentCIconRes, 790,
                               kControlBevelButtonNormalBevelProc, 0);
  EXPECT_EQ(icon->content.contentType, kControlContentCIconRes);
  EXPECT_EQ(icon->content.resource_id, 790);
  EXPECT_EQ(GetControl32BitMaximum(icon), 0);

  // A separator has no parts; a push button hits when released inside.
  ControlRef line = NewControl(w.window, &r, nullptr, true, 0, 0, 0, kControlSeparatorLineProc, 0);
  EXPECT_EQ(HandleControlClick(line, QDPoint{20, 20}, 0, nullptr), kControlNoPart);
  ControlRef push = NewControl(w.window, &r, kOk, true, 0, 0, 0, kControlPushButtonProc, 0);
  set_last_mouse_location(50 + 20, 60 + 20);
  EXPECT_EQ(HandleControlClick(push, QDPoint{20, 20}, 0, nullptr), kControlButtonPart);
  set_last_mouse_location(50 + 200, 60 + 200);
  EXPECT_EQ(HandleControlClick(push, QDPoint{20, 20}, 0, nullptr), kControlNoPart);
  DisableControl(push);
  set_last_mouse_location(50 + 20, 60 + 20);
  EXPECT_EQ(HandleControlClick(push, QDPoint{20, 20}, 0, nullptr), kControlNoPart);
}

TEST(ControlsByDefinition, SmallTabsTakeTitlesPerTabAndTrackTheTabPressed) {
  Win w;
  const QDRect r{10, 10, 200, 300};
  ControlRef tabs = NewControl(w.window, &r, nullptr, true, 0, 0, 0, kControlTabSmallProc, 0);
  const ControlTabInfoRec one = Tab("One"), two = Tab("Two");
  EXPECT_EQ(SetControlData(tabs, 1, kControlTabInfoTag, sizeof one, &one), kParamErr);  // no tab 1
  SetControl32BitMaximum(tabs, 2);
  EXPECT_EQ(SetControlData(tabs, 1, kControlTabInfoTag, sizeof one, &one), kNoErr);
  EXPECT_EQ(SetControlData(tabs, 2, kControlTabInfoTag, sizeof two, &two), kNoErr);
  EXPECT_EQ(SetControlData(tabs, 2, kControlTabInfoTag, 10, &two), kControlDataNotSupportedErr);
  EXPECT_EQ(tabs->tab_titles, (std::vector<std::wstring>{L"One", L"Two"}));

  const QDRect first = small_tab_bounds(tabs, 1), second = small_tab_bounds(tabs, 2);
  EXPECT_EQ(first.right, second.left);
  EXPECT_EQ(first.bottom - first.top, kSmallTabHeight);
  EXPECT_EQ(small_tab_bounds(tabs, 3).right, 0);
  QDRect content{};
  EXPECT_EQ(GetTabContentRect(tabs, &content), kNoErr);
  EXPECT_EQ(content.top, 10 + kSmallTabHeight + kTabContentInset);

  const QDPoint on_second{int16_t(second.top + 5), int16_t(second.left + 5)};
  set_last_mouse_location(50 + on_second.h, 60 + on_second.v);
  EXPECT_EQ(HandleControlClick(tabs, on_second, 0, nullptr), 2);
  EXPECT_EQ(GetControl32BitValue(tabs), 2);
  // Released on the other tab: nothing chosen.
  set_last_mouse_location(50 + first.left + 2, 60 + first.top + 2);
  EXPECT_EQ(HandleControlClick(tabs, on_second, 0, nullptr), kControlNoPart);
  // Below the tabs: no part.
  EXPECT_EQ(HandleControlClick(tabs, QDPoint{100, 100}, 0, nullptr), kControlNoPart);
}

}  // namespace
}  // namespace controls_defined_test
