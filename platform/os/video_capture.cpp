#include "platform/os/video_capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bw::platform {
namespace {

constexpr uint32_t kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                               0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

class SyntheticSource : public VideoSource {
 public:
  SyntheticSource(int32_t width, int32_t height) : width_(width), height_(height) {}
  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }
  bool grab(VideoFrame* frame, std::string*) override {
    frame->width = width_;
    frame->height = height_;
    frame->pixels.assign(size_t(width_) * size_t(height_), 0);
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x)
        frame->pixels[size_t(y) * size_t(width_) + size_t(x)] = kBars[x * 8 / width_];
    // The counter: 16 blocks along the bottom, white for a set bit.
    const int32_t block = std::max(1, width_ / 16), top = height_ - std::max(1, height_ / 12);
    for (int32_t bit = 0; bit < 16; ++bit) {
      const uint32_t ink = ((count_ >> bit) & 1u) != 0 ? 0xFFFFFF : 0x202020;
      for (int32_t y = std::max(0, top); y < height_; ++y)
        for (int32_t x = bit * block; x < std::min(width_, (bit + 1) * block); ++x)
          frame->pixels[size_t(y) * size_t(width_) + size_t(x)] = ink;
    }
    ++count_;
    return true;
  }

 private:
  int32_t width_, height_;
  uint32_t count_ = 0;
};

int xioctl(int fd, unsigned long request, void* arg) {
  int r = 0;
  do r = ioctl(fd, request, arg);
  while (r == -1 && errno == EINTR);
  return r;
}

std::string reason(const std::string& what, const std::string& device) {
  return what + " (" + device + "): " + std::strerror(errno);
}

class V4l2Source : public VideoSource {
 public:
  ~V4l2Source() override {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    if (map_ != MAP_FAILED && map_ != nullptr) munmap(map_, map_size_);
    if (fd_ >= 0) close(fd_);
  }

  bool open_device(const std::string& device, std::string* error) {
    fd_ = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return fail(error, reason("No video device could be opened", device));
    v4l2_capability cap{};
    if (xioctl(fd_, VIDIOC_QUERYCAP, &cap) != 0 ||
        (cap.capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0 ||
        (cap.capabilities & V4L2_CAP_STREAMING) == 0)
      return fail(error, "The device " + device + " cannot stream video");
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool set = false;
    for (uint32_t format : {V4L2_PIX_FMT_XBGR32, V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_YUYV}) {
      fmt.fmt.pix.width = 640;
      fmt.fmt.pix.height = 480;
      fmt.fmt.pix.pixelformat = format;
      fmt.fmt.pix.field = V4L2_FIELD_NONE;
      if (xioctl(fd_, VIDIOC_S_FMT, &fmt) == 0 && fmt.fmt.pix.pixelformat == format) {
        set = true;
        break;
      }
    }
    if (!set) return fail(error, "The device " + device + " offers no format this program reads");
    width_ = int32_t(fmt.fmt.pix.width);
    height_ = int32_t(fmt.fmt.pix.height);
    format_ = fmt.fmt.pix.pixelformat;
    stride_ = fmt.fmt.pix.bytesperline;
    const uint32_t bytes_per_pixel = format_ == V4L2_PIX_FMT_YUYV ? 2 : 4;
    // YUYV carries its colour per pair of pixels: an odd width has none for the last.
    if (width_ <= 0 || height_ <= 0 || stride_ < uint32_t(width_) * bytes_per_pixel ||
        (format_ == V4L2_PIX_FMT_YUYV && width_ % 2 != 0))
      return fail(error, "The device " + device + " reports an unusable frame size");
    v4l2_requestbuffers req{};
    req.count = 1;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 1)
      return fail(error, reason("The device gives no frame buffer", device));
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = 0;
    if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0)
      return fail(error, reason("The device gives no frame buffer", device));
    map_size_ = buf.length;
    map_ = mmap(nullptr, map_size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
    if (map_ == MAP_FAILED || map_size_ < size_t(stride_) * size_t(height_))
      return fail(error, reason("The frame buffer cannot be mapped", device));
    if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0)
      return fail(error, reason("The frame buffer cannot be queued", device));
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0)
      return fail(error, reason("The device does not start", device));
    streaming_ = true;
    return true;
  }

  int32_t width() const override { return width_; }
  int32_t height() const override { return height_; }

  bool grab(VideoFrame* frame, std::string* error) override {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd_, &fds);
    timeval wait{2, 0};
    if (select(fd_ + 1, &fds, nullptr, nullptr, &wait) <= 0)
      return fail(error, "The video device delivered no frame");
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0)
      return fail(error,
                  std::string("The video device delivered no frame: ") + std::strerror(errno));
    frame->width = width_;
    frame->height = height_;
    frame->pixels.assign(size_t(width_) * size_t(height_), 0);
    const auto* base = static_cast<const uint8_t*>(map_);
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = base + size_t(y) * stride_;
      uint32_t* out = frame->pixels.data() + size_t(y) * size_t(width_);
      if (format_ == V4L2_PIX_FMT_YUYV) {
        yuyv_to_rgb(row, width_, 1, out);
      } else {
        // Blue, green, red, then the unused byte.
        for (int32_t x = 0; x < width_; ++x) {
          const uint8_t* p = row + size_t(x) * 4;
          out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
      }
    }
    xioctl(fd_, VIDIOC_QBUF, &buf);
    return true;
  }

 private:
  static bool fail(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  }

  int fd_ = -1;
  int32_t width_ = 0, height_ = 0;
  uint32_t format_ = 0, stride_ = 0;
  void* map_ = nullptr;
  size_t map_size_ = 0;
  bool streaming_ = false;
};

VideoSourceOpener& installed_opener() {
  static VideoSourceOpener opener;
  return opener;
}

uint8_t clamp_byte(int32_t v) {
  return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

std::unique_ptr<VideoSource> open_synthetic_video_source(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::make_unique<SyntheticSource>(width, height);
}

std::unique_ptr<VideoSource> open_v4l2_video_source(const std::string& device, std::string* error) {
  auto source = std::make_unique<V4l2Source>();
  if (!source->open_device(device, error)) return nullptr;
  return source;
}

void set_video_source_opener(VideoSourceOpener opener) {
  installed_opener() = std::move(opener);
}

std::unique_ptr<VideoSource> open_video_source(std::string* error) {
  if (installed_opener()) return installed_opener()(error);
  const char* device = std::getenv("BRUSHWERK_VIDEO_DEVICE");
#ifdef BW_VIDEO_V4L2
  if (device == nullptr || *device == '\0') device = "/dev/video0";
#endif
  if (device != nullptr && *device != '\0') return open_v4l2_video_source(device, error);
  return open_synthetic_video_source();
}

void yuyv_to_rgb(const uint8_t* yuyv, int32_t width, int32_t height, uint32_t* out) {
  for (int64_t i = 0; i < int64_t(width) * height; ++i) {
    const int64_t pair = i / 2;
    const int32_t y = yuyv[2 * i] - 16;
    const int32_t u = yuyv[4 * pair + 1] - 128, v = yuyv[4 * pair + 3] - 128;
    const int32_t c = 298 * y;
    const uint8_t r = clamp_byte((c + 409 * v + 128) >> 8);
    const uint8_t g = clamp_byte((c - 100 * u - 208 * v + 128) >> 8);
    const uint8_t b = clamp_byte((c + 516 * u + 128) >> 8);
    out[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
}

}  // namespace bw::platform
