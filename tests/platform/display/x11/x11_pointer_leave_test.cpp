// The pointer leaving the X window is a pointer move to where it left, so
// that what rested under it (a help tag, a hover look) sees it gone; a drag
// out of the window is only the drag. Runs under Xvfb (gui-x11.PointerLeaves);
// skipped elsewhere.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/x11/x11_display.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"

namespace x11pointerleavetest {

namespace x = bw::platform::x11;
namespace pf = bw::platform;

// The pointer events the display posted within a second of asking.
std::vector<pf::PointerEvent> posted_after(Display* other, void (*move)(Display*)) {
  while (pf::TakeNextPointerEvent().has_value()) {
  }
  move(other);
  XSync(other, False);
  std::vector<pf::PointerEvent> out;
  const double until = pf::MonotonicSeconds() + 1.0;
  while (pf::MonotonicSeconds() < until) {
    pf::CurrentDisplayDriver()->wait_input(16);
    while (std::optional<pf::PointerEvent> p = pf::TakeNextPointerEvent()) out.push_back(*p);
  }
  return out;
}

void warp_to(Display* d, int h, int v) {
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, h, v);
}

TEST(X11PointerLeaves, LeavingTheWindowIsAMoveOutsideIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (gui-x11)";
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  std::string error;
  x::X11DisplayOptions options;
  options.width = 200;
  options.height = 150;
  ASSERT_TRUE(x::open_x11_display(options, &error)) << error;
  // In, then out past the right edge: the last move posted is outside.
  std::vector<pf::PointerEvent> in = posted_after(other, [](Display* d) { warp_to(d, 50, 40); });
  ASSERT_FALSE(in.empty()) << "no move inside the window";
  EXPECT_EQ(in.back().h, 50);
  std::vector<pf::PointerEvent> out = posted_after(other, [](Display* d) { warp_to(d, 400, 60); });
  ASSERT_FALSE(out.empty()) << "leaving the window posted nothing";
  EXPECT_EQ(out.back().kind, pf::kMouseMoved);
  EXPECT_TRUE(out.back().h >= 200 || out.back().v >= 150)
      << "the last move is inside the window: " << out.back().h << ", " << out.back().v;
  // Out and back in: moves inside again.
  std::vector<pf::PointerEvent> back = posted_after(other, [](Display* d) { warp_to(d, 20, 30); });
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.back().h, 20);
  EXPECT_EQ(back.back().v, 30);
  x::close_x11_display();
  XCloseDisplay(other);
}

}  // namespace x11pointerleavetest
