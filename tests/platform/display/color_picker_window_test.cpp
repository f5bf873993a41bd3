#include "platform/display/color_picker_window.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace color_picker_window_test {
namespace {

namespace pf = bw::platform;

class ColorPickerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_events_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::reset_windows_for_tests();
  }
};

void PostKeys(const std::string& keys) {
  for (const char c : keys) {
    pf::EventRecord e;
    e.what = pf::kKeyDownEvent;
    e.message = uint8_t(c);
    pf::PostEvent(e);
  }
}

// The fields start selected, so typing replaces a component; Tab selects the
// next one. A number past 255 stands for 255; a field left without a number
// keeps the component it held.
TEST_F(ColorPickerWindow, TypedComponentsMakeTheColourChosen) {
  struct Case {
    const char* name;
    std::string keys;
    pf::PickerOutcome outcome;
    pf::RGBColor16 colour;
  };
  const pf::RGBColor16 start = pf::rgb16_from_rgb(0x102030);
  const Case cases[] = {
      {"all three typed", "200\t10\t255\r", pf::PickerOutcome::kChosen,
       pf::rgb16_from_rgb(0xC80AFF)},
      {"one typed", "\t128\r", pf::PickerOutcome::kChosen, pf::rgb16_from_rgb(0x108030)},
      {"past the end and not a number", "256\tx\t-1\r", pf::PickerOutcome::kChosen,
       pf::rgb16_from_rgb(0xFF2000)},
      {"emptied", "\b\r", pf::PickerOutcome::kChosen, start},
      {"cancelled", "99\x1b", pf::PickerOutcome::kCancelled, start},
  };
  for (const Case& c : cases) {
    PostKeys(c.keys);
    pf::RGBColor16 colour = start;
    EXPECT_EQ(pf::run_desktop_color_picker("Pick a colour", colour), c.outcome) << c.name;
    EXPECT_EQ(colour, c.colour) << c.name;
    EXPECT_TRUE(pf::WindowOrder().empty()) << c.name << ": the picker's window stayed";
  }
}

}  // namespace
}  // namespace color_picker_window_test
