// Video capture ("MenuMacOther|Grab_Video_1" and "_2", through the menus'
// grab_video): the named entry points "start_video_capture" (the divisor:
// the preview window shows the live video at its size / divisor, a new
// frame every kVideoPreviewTicks by an event-loop timer until the window
// closes),
// "grab_video_frame" and "end_video_capture". The source is the platform's
// (platform/os/video_capture.h).
//
// A grabbed frame becomes a layer of its size, filled fully transparent and
// then drawn in strips through one 128,000-byte buffer (so the memory
// besides the layer does not grow with the frame), held as the
// application's clipboard content; a new document is made from it. A frame
// of one pixel or less on a side, of more than 16,000,000 pixels or with a
// side above 16382 (the layer's coordinates) makes nothing.
//
// A source that cannot be opened sets video_capture_aborted() and shows
// nothing: the menu command ends quietly.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace fximage {

inline constexpr int32_t kVideoStripBytes = 128000;
inline constexpr int64_t kLargestVideoFramePixels = 16000000;
inline constexpr int32_t kLargestVideoFrameSide = 16382;
inline constexpr uint32_t kVideoPreviewTicks = 4;  // 15 frames a second

// Whether a frame of that size may become a document.
bool video_frame_size_accepted(int32_t height, int32_t width);
// Rows drawn at a time for a frame `width` wide and `height` high.
int32_t video_strip_rows(int32_t width, int32_t height);

// False (and video_capture_aborted() set) when no source opened.
bool start_video_capture(int16_t divisor);
// The capture window's size while capturing ({0, 0} when closed).
struct VideoWindowSize {
  int32_t width = 0, height = 0;
};
VideoWindowSize video_capture_window_size();
// Grabs the next frame into a new document.
Status grab_video_frame();
void end_video_capture();

void register_video_capture();
void reset_video_capture_for_tests();

}  // namespace fximage
