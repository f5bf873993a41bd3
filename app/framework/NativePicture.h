// A picture of the platform: what the lists of previews show. Keepers own
// the pictures they make and delete them through this base; the image
// itself and its drawing come with the native picture classes.
#pragma once

#include <cstdint>
#include <vector>

namespace Quarn::Brushwerk::Utility {

class NativePicture {
 public:
  virtual ~NativePicture() = default;
};

// A picture made of 32-bit pixels (0xAARRGGBB, rows top first), copied in;
// an empty picture (0 x 0) for no pixels or a side that is not positive.
class PixelPicture : public NativePicture {
 public:
  PixelPicture(const uint32_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    pixels_.assign(pixels, pixels + size_t(width) * size_t(height));
  }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace Quarn::Brushwerk::Utility
