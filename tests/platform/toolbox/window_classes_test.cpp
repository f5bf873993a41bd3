#include "platform/toolbox/window_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/theme.h"

namespace {

namespace bp = bw::platform;

std::array<int, 4> Bounds(bp::WindowRef w, uint16_t region) {
  QDRect r{};
  EXPECT_EQ(bp::GetWindowBounds(w, region, &r), bp::kNoErr);
  return {r.top, r.left, r.bottom, r.right};
}

// Every activation event the windows' targets hear, in order.
std::vector<std::pair<bp::WindowRef, uint32_t>> g_heard;

bp::OSStatus hear(bp::EventHandlerCallRef, bp::EventRef event, void* window) {
  g_heard.emplace_back(static_cast<bp::WindowRef>(window), bp::GetEventKind(event));
  return bp::kEventNotHandledErr;
}

void listen(bp::WindowRef w) {
  const bp::EventTypeSpec types[] = {{bp::kEventClassWindow, bp::kEventWindowActivated},
                                     {bp::kEventClassWindow, bp::kEventWindowDeactivated}};
  bp::EventHandlerRef handler = 0;
  bp::InstallEventHandler(bp::GetWindowEventTarget(w), hear, 2, types, w, &handler);
}

TEST(WindowClasses, TitleBarAttributesDecideStructureAndCloseBox) {
  const QDRect content{100, 50, 200, 150};
  bp::WindowRef titled = nullptr, plain = nullptr;
  ASSERT_EQ(bp::CreateNewWindow(bp::kFloatingWindowClass, bp::kWindowCloseBoxAttribute, &content,
                                &titled),
            bp::kNoErr);
  ASSERT_EQ(bp::CreateNewWindow(bp::kUtilityWindowClass,
                                bp::kWindowNoTitleBarAttribute | bp::kWindowCloseBoxAttribute,
                                &content, &plain),
            bp::kNoErr);
  EXPECT_FALSE(bp::IsWindowVisible(titled));
  EXPECT_TRUE(titled->has_close_box);
  EXPECT_FALSE(plain->has_close_box) << "no title bar, no close box";
  EXPECT_EQ(Bounds(titled, bp::kWindowContentRgn), (std::array<int, 4>{100, 50, 200, 150}));
  int32_t floating_title = 0;
  ASSERT_EQ(bp::GetThemeMetric(bp::kThemeMetricFloatingTitleBarHeight, &floating_title),
            bp::kNoErr);
  EXPECT_EQ(Bounds(titled, bp::kWindowStructureRgn),
            (std::array<int, 4>{100 - floating_title, 50, 200, 150}));
  EXPECT_EQ(Bounds(plain, bp::kWindowStructureRgn), Bounds(plain, bp::kWindowContentRgn));

  bp::MoveWindow(plain, 10, 20, false);
  bp::SizeWindow(plain, 30, 40, false);
  EXPECT_EQ(Bounds(plain, bp::kWindowContentRgn), (std::array<int, 4>{20, 10, 60, 40}));
  EXPECT_EQ(bp::ChangeWindowAttributes(titled, bp::kWindowResizableAttribute,
                                       bp::kWindowCloseBoxAttribute),
            bp::kNoErr);
  EXPECT_EQ(bp::GetWindowAttributes(titled), bp::kWindowResizableAttribute);
  EXPECT_FALSE(titled->has_close_box);
  EXPECT_EQ(bp::CreateNewWindow(bp::kFloatingWindowClass, 0, nullptr, &plain), bp::kParamErr);
  EXPECT_EQ(bp::SetWindowTitleWithCFString(titled, bp::PlatformString::fromUTF8("Farben ü")),
            bp::kNoErr);
  EXPECT_EQ(titled->title, "Farben \xC3\xBC");
  bp::reset_windows_for_tests();
}

TEST(WindowClasses, FrontWindowOfAClassSkipsOtherClassesAndHiddenOnes) {
  const QDRect r{0, 0, 10, 10};
  bp::WindowRef back = nullptr, hidden = nullptr, document = nullptr;
  bp::CreateNewWindow(bp::kFloatingWindowClass, 0, &r, &back);
  bp::CreateNewWindow(bp::kFloatingWindowClass, 0, &r, &hidden);
  bp::CreateNewWindow(bp::kDocumentWindowClass, 0, &r, &document);
  bp::ShowWindow(back);
  bp::ShowWindow(document);
  EXPECT_EQ(bp::GetFrontWindowOfClass(bp::kFloatingWindowClass, true), back);
  EXPECT_EQ(bp::GetFrontWindowOfClass(bp::kFloatingWindowClass, false), hidden);
  EXPECT_EQ(bp::GetFrontWindowOfClass(bp::kUtilityWindowClass, false), nullptr);
  bp::reset_windows_for_tests();
}

TEST(WindowClasses, ActivatingOneWindowDeactivatesThePreviousOne) {
  const QDRect r{0, 0, 10, 10};
  bp::WindowRef a = nullptr, b = nullptr;
  bp::CreateNewWindow(bp::kUtilityWindowClass, 0, &r, &a);
  bp::CreateNewWindow(bp::kDocumentWindowClass, 0, &r, &b);
  listen(a);
  listen(b);
  g_heard.clear();
  bp::ActivateWindow(a, true);
  bp::ActivateWindow(a, true);
  bp::ActivateWindow(b, true);
  bp::ActivateWindow(a, false);  // not active: nothing
  bp::ActivateWindow(b, false);
  const std::vector<std::pair<bp::WindowRef, uint32_t>> expected{{a, bp::kEventWindowActivated},
                                                                 {a, bp::kEventWindowDeactivated},
                                                                 {b, bp::kEventWindowActivated},
                                                                 {b, bp::kEventWindowDeactivated}};
  EXPECT_EQ(g_heard, expected);
  EXPECT_FALSE(bp::IsWindowActive(a));
  EXPECT_EQ(bp::ActivateWindow(nullptr, true), bp::kParamErr);
  bp::reset_event_targets_for_tests();
  bp::reset_windows_for_tests();
}

TEST(DrawingContextLines, SegmentsAndEllipsesDrawAndRecordWithoutTouchingThePath) {
  bp::cg::Context context(20, 20);
  EXPECT_EQ(context.LineWidth(), 1);
  context.RecordOperations(true);
  context.MoveTo(0, 0);
  context.LineTo(5, 5);
  context.SaveState();
  context.SetLineWidth(4);
  context.SetLineCap(bp::cg::LineCap::kRound);
  context.SetRGBStrokeColor(1, 0, 0, 1);
  context.StrokeLineSegments({2, 10, 18, 10, 5});  // the odd point is ignored
  context.SetRGBFillColor(0, 0, 1, 1);
  context.FillEllipseInRect(12, 12, 6, 6);
  context.RestoreState();
  EXPECT_EQ(context.LineWidth(), 1) << "the line state is saved with the state";
  EXPECT_EQ(context.CopyPath().size(), 2u) << "the path in progress stays";

  ASSERT_EQ(context.Operations().size(), 2u);
  const bp::cg::RecordedOperation& line = context.Operations()[0];
  EXPECT_EQ(line.kind, bp::cg::RecordedOperation::kStrokeSegment);
  EXPECT_EQ(line.line_cap, bp::cg::LineCap::kRound);
  EXPECT_EQ(line.line_width, 4);
  EXPECT_EQ(line.x2, 18);
  EXPECT_EQ(context.PixelAt(10, 10), 0xFFFF0000u);
  EXPECT_NE(context.PixelAt(1, 10) >> 24, 0u) << "the round cap reaches past the segment's end";
  EXPECT_EQ(context.PixelAt(10, 13) >> 24, 0u);
  EXPECT_EQ(context.PixelAt(15, 15), 0xFF0000FFu);
}

}  // namespace
