// The X11 display gives the profile a colour-management daemon publishes on
// the root window. Runs under Xvfb (gui-x11.DisplayProfile), which hands it
// xprobe to set the property; skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display/x11/x11_display.h"
#include "platform/os/colour_profiles.h"
#include "platform/toolbox/display.h"
#include "support/test_env.h"

namespace x11displayprofiletest {

namespace x = bw::platform::x11;
namespace pf = bw::platform;

TEST(X11DisplayProfile, TheRootWindowsPropertyIsTheDisplaysProfile) {
  const char* xprobe = std::getenv("BW_XPROBE");
  if (xprobe == nullptr || std::getenv("DISPLAY") == nullptr)
    GTEST_SKIP() << "needs an X display and xprobe (gui-x11.DisplayProfile)";
  std::string error;
  x::X11DisplayOptions options;
  options.width = 64;
  options.height = 48;
  ASSERT_TRUE(x::open_x11_display(options, &error)) << error;
  std::string bytes = "stale";
  EXPECT_FALSE(pf::DisplayICCProfile(0, &bytes)) << "a fresh server publishes no profile";
  EXPECT_TRUE(bytes.empty());

  std::string profile;
  ASSERT_TRUE(pf::ColourProfile::GammaRGB(1.8)->Save(&profile));
  const auto file = bwtest::FreshDir("x11-profile") / "display.icc";
  bwtest::WriteFileBytes(file, profile);
  const std::string command = std::string("'") + xprobe + "' set-icc '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // Read when asked: a profile published while the program runs is taken.
  EXPECT_TRUE(pf::DisplayICCProfile(0, &bytes));
  EXPECT_EQ(bytes, profile);
  EXPECT_FALSE(pf::DisplayICCProfile(1, &bytes)) << "the second display has no property";
  x::close_x11_display();
  EXPECT_FALSE(pf::DisplayICCProfile(0, &bytes)) << "closed, the displays are standard RGB";
}

}  // namespace x11displayprofiletest
