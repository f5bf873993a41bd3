// Grab Video: the synthetic source's frame becomes a new document of its
// full size (the capture window at the divisor's size), the frame bounds,
// the strips, and a missing source or device ending quietly.
#include "app/effects/image/VideoCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/menus/MoviePrefsCommands.h"
#include "app/menus/NamedEntryPoints.h"
#include "platform/os/clock.h"
#include "platform/os/video_capture.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"

namespace video_capture_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

class VideoCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    install_document_services();
    install_effectsimage_services();
    bp::set_video_source_opener([](std::string*) { return bp::open_synthetic_video_source(); });
  }
  void TearDown() override {
    if (canvas* c = get_current_picture()) {
      set_current_picture(nullptr);
      release_picture(c);
    }
    clear_clipboard(get_clipboard());
    reset_effectsimage_for_tests();
    menus::video_capture_aborted() = false;
    bp::ClearVirtualTickCount();
  }
};

// Frames of one grey, one step lighter at each grab, counted.
class CountingSource : public bp::VideoSource {
 public:
  explicit CountingSource(int* grabs) : grabs_(grabs) {}
  int32_t width() const override { return 64; }
  int32_t height() const override { return 48; }
  bool grab(bp::VideoFrame* frame, std::string*) override {
    ++*grabs_;
    frame->width = 64;
    frame->height = 48;
    frame->pixels.assign(64 * 48, 0x010101u * uint32_t(*grabs_));
    return true;
  }

 private:
  int* grabs_;
};

TEST(VideoFrames, TheBoundsAndTheStrips) {
  struct Case {
    int32_t height, width;
    bool accepted;
  };
  const Case cases[] = {{480, 640, true}, {4000, 4000, true}, {4000, 4001, false},
                        {1, 640, false},  {480, 1, false},    {2, 8000000, false},
                        {2, 16382, true}, {2, 16383, false}};
  for (const Case& c : cases)
    EXPECT_EQ(fximage::video_frame_size_accepted(c.height, c.width), c.accepted)
        << c.height << " x " << c.width;
  EXPECT_EQ(fximage::video_strip_rows(640, 480), 49);  // 128000 / 2564
  EXPECT_EQ(fximage::video_strip_rows(640, 10), 10);
  EXPECT_EQ(fximage::video_strip_rows(16382, 2), 1);
}

TEST_F(VideoCapture, GrabVideo2ShowsHalfSizeAndTheDocumentHasTheFullFrame) {
  ASSERT_EQ(menus::run_named_entry_point("start_video_capture", {2}), 0);
  EXPECT_EQ(fximage::video_capture_window_size().width, 320);
  EXPECT_EQ(fximage::video_capture_window_size().height, 240);
  const Status grabbed_status = fximage::grab_video_frame();
  ASSERT_TRUE(grabbed_status.ok()) << grabbed_status.code << " " << grabbed_status.message;
  canvas* grabbed = get_current_picture();
  ASSERT_NE(grabbed, nullptr);
  EXPECT_EQ(grabbed->width, 640);
  EXPECT_EQ(grabbed->height, 480);
  // The first colour bar (white) and the last (black), opaque.
  EXPECT_EQ(GetPicturePixel(colour_plane_of(grabbed), 10, 10) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(grabbed), 10, 630) & 0xFFFFFFu, 0x000000u);
  ASSERT_EQ(menus::run_named_entry_point("end_video_capture"), 0);
  EXPECT_EQ(fximage::video_capture_window_size().width, 0);
}

// The capture window follows the source on the event loop's timer until it
// closes; closing leaves no timer behind.
TEST_F(VideoCapture, ThePreviewFollowsTheSourceUntilTheWindowCloses) {
  int grabs = 0;
  bp::set_video_source_opener(
      [&grabs](std::string*) { return std::make_unique<CountingSource>(&grabs); });
  bp::SetVirtualTickCount(1000);
  const size_t timers_before = bp::pending_event_loop_timer_count();
  ASSERT_TRUE(fximage::start_video_capture(2));
  bp::WindowRef window = bp::FrontWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->surface, nullptr);
  ASSERT_EQ(window->surface->width(), 32);
  EXPECT_EQ(window->surface->pixel(5, 5) & 0xFFFFFFu, 0x010101u);
  for (uint32_t frame = 2; frame <= 4; ++frame) {
    bp::SetVirtualTickCount(bp::TickCount() + fximage::kVideoPreviewTicks);
    bp::fire_due_event_loop_timers();
    EXPECT_EQ(window->surface->pixel(31, 23) & 0xFFFFFFu, 0x010101u * frame);
  }
  fximage::end_video_capture();
  EXPECT_EQ(bp::pending_event_loop_timer_count(), timers_before);
  const int grabbed = grabs;
  bp::SetVirtualTickCount(bp::TickCount() + 10 * fximage::kVideoPreviewTicks);
  bp::fire_due_event_loop_timers();
  EXPECT_EQ(grabs, grabbed);
}

// No source (nothing to open, or a device that is not there): the start is
// aborted, no document is made and no alert is shown.
TEST_F(VideoCapture, WithoutASourceTheStartIsAbortedQuietly) {
  bwtest::AppAlerts alerts;
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a missing device" : "no source");
    if (device)
      bp::set_video_source_opener([](std::string* error) {
        return bp::open_v4l2_video_source("/dev/no-such-video-device", error);
      });
    else
      bp::set_video_source_opener([](std::string*) { return std::unique_ptr<bp::VideoSource>(); });
    menus::video_capture_aborted() = false;
    EXPECT_EQ(menus::grab_video(1), menus::VideoGrabResult::kAborted);
    EXPECT_FALSE(menus::video_capture_aborted());
    EXPECT_EQ(get_current_picture(), nullptr);
    EXPECT_EQ(fximage::video_capture_window_size().width, 0);
  }
  EXPECT_TRUE(alerts.messages.empty());
  std::string error;
  EXPECT_EQ(bp::open_v4l2_video_source("/dev/no-such-video-device", &error), nullptr);
  EXPECT_NE(error.find("/dev/no-such-video-device"), std::string::npos) << error;
}

TEST(VideoFrames, YuyvGreyAndColourConvert) {
  // Two pixels per four bytes: Y0 U Y1 V.
  const uint8_t grey[] = {16, 128, 235, 128};
  uint32_t out[2] = {};
  bp::yuyv_to_rgb(grey, 2, 1, out);
  EXPECT_EQ(out[0], 0x000000u);
  EXPECT_EQ(out[1], 0xFFFFFFu);
  const uint8_t red[] = {81, 90, 81, 240};
  bp::yuyv_to_rgb(red, 2, 1, out);
  EXPECT_GE((out[0] >> 16) & 0xFF, 250u);
  EXPECT_LE((out[0] >> 8) & 0xFF, 5u);
}

}  // namespace
}  // namespace video_capture_test
