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
#include "platform/os/video_capture.h"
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
  }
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
