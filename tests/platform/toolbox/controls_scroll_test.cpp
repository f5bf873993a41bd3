#include <gtest/gtest.h>

#include <vector>

#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace scrolltest {

using namespace bw::platform;

// A window whose content starts at (0, 100) global, holding a vertical bar
// 15 wide and 115 high at content (10, 20): arrows 15 long at each end, an
// 85-pixel track, a 15-pixel thumb, so the thumb moves 70 pixels over the
// range.
class ScrollBar : public ::testing::Test {
 protected:
  void SetUp() override {
    window = NewWindow({0, 100, 300, 400}, "w", true, 0, true, false, 0);
    const QDRect r{20, 10, 135, 25};
    bar = NewControl(window, &r, nullptr, true, 0, 0, 70, kScrollBarProc, 0);
    ASSERT_NE(bar, nullptr);
    SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    ClearVirtualTickCount();
    DisposeWindow(window);
    g_parts = nullptr;
  }
  static void Post(uint32_t kind, int32_t h, int32_t v, double seconds = 0) {
    PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    e.timeSeconds = seconds;
    PostPointerEvent(e);
  }
  static void RecordPart(ControlRef control, int16_t part) {
    g_parts->push_back(part);
    // Each step moves the value as a list owner would.
    if (part == kControlDownButtonPart) SetControl32BitValue(control, control->value + 1);
    if (part == kControlPageDownPart) SetControl32BitValue(control, control->value + 20);
  }
  WindowRef window = nullptr;
  ControlRef bar = nullptr;
  std::vector<int16_t> parts;
  static inline std::vector<int16_t>* g_parts = nullptr;
};

TEST_F(ScrollBar, PartsFollowTheValueAndVanishWhenInactive) {
  EXPECT_EQ(NewControl(window, nullptr, nullptr, true, 0, 0, 1, kScrollBarProc, 0), nullptr);
  const QDRect r{0, 0, 10, 10};
  EXPECT_EQ(NewControl(window, &r, nullptr, true, 0, 0, 1, 1, 0), nullptr)
      << "no control of definition 1";
  struct Case {
    int32_t value;
    int16_t v;
    int16_t part;
  };
  // Thumb at the top (20+15 .. 50) for value 0, at 35+35 for value 35.
  for (const Case& c : {Case{0, 25, kControlUpButtonPart}, Case{0, 40, kControlIndicatorPart},
                        Case{0, 60, kControlPageDownPart}, Case{0, 130, kControlDownButtonPart},
                        Case{35, 60, kControlPageUpPart}, Case{35, 75, kControlIndicatorPart},
                        Case{35, 90, kControlPageDownPart}, Case{70, 115, kControlIndicatorPart},
                        Case{0, 140, kControlNoPart}}) {
    SetControl32BitValue(bar, c.value);
    EXPECT_EQ(TestControl(bar, QDPoint{c.v, 15}), c.part) << c.value << " at " << c.v;
  }
  SetControl32BitValue(bar, 500);
  EXPECT_EQ(GetControlValue(bar), 70) << "kept within the range";
  HiliteControl(bar, kControlInactivePart);
  EXPECT_EQ(GetControlHilite(bar), kControlInactivePart);
  EXPECT_EQ(TestControl(bar, QDPoint{25, 15}), kControlNoPart);
  EXPECT_EQ(TrackControl(bar, QDPoint{25, 15}, nullptr), kControlNoPart);
  HiliteControl(bar, 0);
  SetControl32BitMaximum(bar, 0);
  EXPECT_EQ(TestControl(bar, QDPoint{60, 15}), kControlNoPart) << "an empty range has no thumb";
  EXPECT_EQ(TestControl(bar, QDPoint{25, 15}), kControlUpButtonPart);
  HideControl(bar);
  EXPECT_EQ(TestControl(bar, QDPoint{25, 15}), kControlNoPart);
}

TEST_F(ScrollBar, AHeldArrowRepeatsOnTheVirtualClockWhileTheMouseStaysOnIt) {
  g_parts = &parts;
  SetVirtualTickCount(600);
  // Pressed at tick 600 on the down arrow, released at tick 639: a step at
  // the press, then after 30 ticks and every 3 ticks until the release.
  Post(kMouseUp, 15, 230, 639 / 60.0);
  EXPECT_EQ(TrackControl(bar, QDPoint{130, 15}, RecordPart), kControlDownButtonPart);
  EXPECT_EQ(parts, (std::vector<int16_t>(4, kControlDownButtonPart)));
  EXPECT_EQ(GetControlValue(bar), 4);
  EXPECT_EQ(GetControlHilite(bar), 0) << "unpressed after the release";

  // Moved off the arrow while held: the repeat runs with no part and the
  // release off it answers none.
  parts.clear();
  Post(kMouseDragged, 200, 230, 640 / 60.0);
  Post(kMouseUp, 200, 230, 675 / 60.0);
  EXPECT_EQ(TrackControl(bar, QDPoint{130, 15}, RecordPart), kControlNoPart);
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.front(), kControlDownButtonPart);
  for (size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i], kControlNoPart);
  EXPECT_EQ(GetControlValue(bar), 5);
}

TEST_F(ScrollBar, APageAreaStopsWhenTheThumbReachesTheMouse) {
  g_parts = &parts;
  SetVirtualTickCount(0);
  // Page down below the thumb at v 80 (content): each step moves 20, so
  // after two the thumb covers the mouse and the repeats stop stepping.
  Post(kMouseUp, 15, 180, 100 / 60.0);
  EXPECT_EQ(TrackControl(bar, QDPoint{80, 15}, RecordPart), kControlNoPart);
  ASSERT_GT(parts.size(), 2u);
  EXPECT_EQ(parts[0], kControlPageDownPart);
  EXPECT_EQ(parts[1], kControlPageDownPart);
  for (size_t i = 2; i < parts.size(); ++i) EXPECT_EQ(parts[i], kControlNoPart);
  EXPECT_EQ(GetControlValue(bar), 40);
}

TEST_F(ScrollBar, TheThumbFollowsTheMouseAndReportsEachChange) {
  g_parts = &parts;
  // Grabbed 5 pixels into the thumb, dragged down 35 and then far beyond.
  Post(kMouseDragged, 15, 175);
  Post(kMouseDragged, 15, 400);
  Post(kMouseUp, 15, 400);
  EXPECT_EQ(TrackControl(bar, QDPoint{40, 15}, RecordPart), kControlIndicatorPart);
  EXPECT_EQ(parts, (std::vector<int16_t>(2, kControlIndicatorPart)));
  EXPECT_EQ(GetControlValue(bar), 70);
  // Back to where it was grabbed at the start: value 0 again.
  Post(kMouseDragged, 15, 140);
  Post(kMouseUp, 15, 140);
  TrackControl(bar, QDPoint{110, 15}, nullptr);
  EXPECT_EQ(GetControlValue(bar), 0);
}

TEST_F(ScrollBar, AThumbPressedAndReleasedInPlaceKeepsItsValue) {
  g_parts = &parts;
  // The last known mouse location is somewhere else (another window's
  // click): a press with no movement reads the press point, not that.
  set_last_mouse_location(250, 380);
  SetControl32BitValue(bar, 35);
  EXPECT_EQ(TrackControl(bar, QDPoint{75, 15}, RecordPart), kControlIndicatorPart);
  EXPECT_EQ(GetControlValue(bar), 35);
  EXPECT_TRUE(parts.empty()) << "no change, nothing reported";
}

TEST_F(ScrollBar, DrawsIntoABufferAtItsPlaceAndShowsNoThumbWhenInactive) {
  // A buffer whose top-left pixel is the window point (5, 15).
  Surface buffer(40, 140);
  std::fill_n(buffer.pixels(), 40 * 140, 0x123456u);
  ASSERT_TRUE(draw_control_into(bar, &buffer, 5, 15));
  const auto at = [&](int32_t h, int32_t v) {
    return buffer.pixels()[size_t(v - 15) * 40 + size_t(h - 5)];
  };
  EXPECT_EQ(at(9, 60), 0x123456u) << "nothing left of the bar";
  EXPECT_EQ(at(17, 42) >> 24, 0u) << "the top byte stays clear";
  const uint32_t thumb = at(17, 42), track = at(17, 100);
  EXPECT_NE(thumb, track);
  HiliteControl(bar, kControlInactivePart);
  ASSERT_TRUE(draw_control_into(bar, &buffer, 5, 15));
  EXPECT_EQ(at(17, 42), track) << "no thumb on an inactive bar";
  HideControl(bar);
  EXPECT_FALSE(draw_control_into(bar, &buffer, 5, 15));
}

}  // namespace scrolltest
