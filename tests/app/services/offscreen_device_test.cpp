#include "app/services/OffscreenDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/services/PoofAnimation.h"
#include "app/services/services_wiring.h"
#include "platform/os/clock.h"

namespace offscreen_device_test {
namespace {

namespace pf = bw::platform;
namespace cg = bw::platform::cg;

class OffscreenDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_application_for_tests(); }
  void TearDown() override {
    reset_application_for_tests();
    pf::ClearVirtualTickCount();
    pf::reset_windows_for_tests();
  }
};

TEST_F(OffscreenDeviceTest, TheOffscreenDeviceIsCurrentUntilDisposed) {
  GraphicsDevice* screen = current_graphics_device();
  GraphicsDevice* device = new_offscreen_device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(current_graphics_device(), device);
  EXPECT_EQ(device->type, kDirectDeviceType);
  EXPECT_EQ(device->flags, 0xC001);
  EXPECT_EQ(device->bounds.top, -4000);
  EXPECT_EQ(device->bounds.right, 4000);
  EXPECT_EQ(device->pixmap.base_address, nullptr);
  EXPECT_EQ(pixmap_row_bytes(device->pixmap), 16000);
  EXPECT_NE(device->pixmap.row_bytes & kPixMapRowBytesFlag, 0);
  EXPECT_EQ(device->pixmap.pixel_size, 32);
  EXPECT_EQ(device->pixmap.component_count, 4);
  EXPECT_EQ(device->pixmap.pixel_format, 0x42475241u);  // 'BGRA'
  dispose_offscreen_device(device);
  EXPECT_EQ(current_graphics_device(), screen);
}

TEST_F(OffscreenDeviceTest, EveryKeyByteCompletesACharacterAndIsKept) {
  DoubleByteKeyTracker& tracker = double_byte_key_tracker();
  EXPECT_EQ(tracker.current, 0);
  // A two-byte character's bytes as they would arrive.
  EXPECT_TRUE(key_completes_character(tracker, 0xC3));
  EXPECT_TRUE(key_completes_character(tracker, 0xA9));
  EXPECT_EQ(tracker.previous, 0xC3);
  EXPECT_EQ(tracker.current, 0xA9);
  EXPECT_EQ(&double_byte_key_tracker(), &tracker);
}

TEST(PoofAnimation, FrameSizes) {
  struct Case {
    int32_t width, height;
    float limit;
    int32_t frame_width, frame_height;
  } cases[] = {
      {96, 480, 0, 96, 96},    // no limit: the picture's own frames
      {96, 483, 0, 96, 96},    // the remainder rows belong to no frame
      {96, 480, 40, 40, 40},   // a limit below both sides
      {96, 100, 40, 96, 20},   // frames shorter than the limit keep their width
      {96, 480, 200, 96, 96},  // a limit above the width changes nothing
      {96, 480, -3, 96, 96},
  };
  for (const Case& c : cases) {
    int32_t w = 0;
    int32_t h = 0;
    poof_frame_size(c.width, c.height, c.limit, &w, &h);
    EXPECT_EQ(w, c.frame_width) << c.width << "x" << c.height << " " << c.limit;
    EXPECT_EQ(h, c.frame_height) << c.width << "x" << c.height << " " << c.limit;
  }
}

// A strip 10 wide of five frames of 10 rows and 3 rows more, frame i in grey
// level 40 * (i + 1), opaque.
cg::ArgbImage strip_of_grey_frames() {
  cg::ArgbImage strip = cg::MakeArgbImage(10, 53);
  for (int32_t y = 0; y < strip.height; ++y)
    for (int32_t x = 0; x < strip.width; ++x) {
      const uint32_t grey = 40u * uint32_t(std::min(y / 10, 4) + 1);
      strip.pixels[size_t(y) * 10 + size_t(x)] = 0xFF000000u | grey * 0x010101u;
    }
  return strip;
}

struct Shown {
  std::vector<uint32_t> centre_pixels;
  std::vector<uint32_t> ticks;
  pf::RegionRect bounds;
  bool visible = false;
};
Shown g_shown;

void note_frame(int32_t, pf::WindowRef window, const pf::Surface& pixels) {
  g_shown.centre_pixels.push_back(pixels.pixel(5, 5) & 0xFFFFFFu);
  g_shown.ticks.push_back(pf::TickCount());
  g_shown.bounds = window->bounds;
  g_shown.visible = window->visible;
}

TEST_F(OffscreenDeviceTest, PoofPlaysFiveFramesCentredOnThePoint) {
  // An empty strip shows nothing.
  EXPECT_FALSE(play_poof_strip(cg::ArgbImage{}, 100, 100, 0));
  g_shown = Shown{};
  set_poof_frame_watcher(&note_frame);
  pf::SetVirtualTickCount(1000);
  const size_t windows = pf::WindowOrder().size();
  ASSERT_TRUE(play_poof_strip(strip_of_grey_frames(), 100, 200, 0));
  EXPECT_EQ(g_shown.centre_pixels,
            (std::vector<uint32_t>{0x282828, 0x505050, 0x787878, 0xA0A0A0, 0xC8C8C8}));
  EXPECT_EQ(g_shown.ticks, (std::vector<uint32_t>{1000, 1004, 1008, 1012, 1016}));
  EXPECT_EQ(g_shown.bounds, (pf::RegionRect{95, 195, 105, 205}));
  EXPECT_TRUE(g_shown.visible);
  // The window is gone afterwards.
  EXPECT_EQ(pf::WindowOrder().size(), windows);
}

int32_t g_poof_frames = 0;
uint8_t g_poof_centre_alpha = 0;

// The shipped cloud: five frames of its own size, each with some cloud in its
// middle.
TEST_F(OffscreenDeviceTest, ThePoofPlaysTheShippedPicture) {
  g_poof_frames = 0;
  set_poof_frame_watcher(
      [](int32_t, bw::platform::WindowRef window, const bw::platform::Surface& pixels) {
        ++g_poof_frames;
        EXPECT_EQ(window->bounds.right - window->bounds.left, 96);
        EXPECT_EQ(window->bounds.bottom - window->bounds.top, 96);
        g_poof_centre_alpha = uint8_t(pixels.pixel(48, 48) >> 24);
      });
  bw::platform::SetVirtualTickCount(0);
  EXPECT_TRUE(show_poof_animation(300, 300, 0));
  bw::platform::ClearVirtualTickCount();
  set_poof_frame_watcher(nullptr);
  EXPECT_EQ(g_poof_frames, 5);
  EXPECT_GT(g_poof_centre_alpha, 0);
}

}  // namespace
}  // namespace offscreen_device_test
