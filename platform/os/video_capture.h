// Video sources for Grab Video: a frame at a time, as 0x00RRGGBB pixels.
//
// Two sources: a synthetic test pattern (eight colour bars with a frame
// counter drawn as a row of binary blocks, so that successive grabs
// differ), which is what Grab Video opens unless told otherwise and what
// the tests use; and a Video4Linux2 device (/dev/video0 or the device
// BRUSHWERK_VIDEO_DEVICE names), opened when the build sets
// BW_VIDEO_V4L2 or when that variable is set. The device is asked for
// 640 x 480 in a 32-bit or a YUYV format, read by one memory-mapped
// streaming buffer and converted here; a missing device, one that refuses
// the formats or one that delivers no frame answers null (or false) with
// the reason.
//
// Main thread only. A source holds its device until destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw::platform {

struct VideoFrame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // row by row, 0x00RRGGBB
};

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // The size of the frames the source delivers.
  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  // The next frame; false with the reason when none came.
  virtual bool grab(VideoFrame* frame, std::string* error) = 0;
};

std::unique_ptr<VideoSource> open_synthetic_video_source(int32_t width = 640, int32_t height = 480);
// Null with the reason when the device cannot be opened or set up.
std::unique_ptr<VideoSource> open_v4l2_video_source(const std::string& device, std::string* error);

// What Grab Video opens. Tests install their own opener (null puts the
// default back); the default is described above.
using VideoSourceOpener = std::function<std::unique_ptr<VideoSource>(std::string* error)>;
void set_video_source_opener(VideoSourceOpener opener);
std::unique_ptr<VideoSource> open_video_source(std::string* error);

// The YUYV (4:2:2) bytes of `width` x `height` pixels as 0x00RRGGBB (BT.601,
// studio range).
void yuyv_to_rgb(const uint8_t* yuyv, int32_t width, int32_t height, uint32_t* out);

}  // namespace bw::platform
