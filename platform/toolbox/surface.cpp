#include "platform/toolbox/surface.h"

#include "platform/os/endian.h"
#include "platform/os/paths.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bw::platform {
namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreBE32(b, v);
  out.insert(out.end(), b, b + 4);
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put_be32(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, uint32_t(crc32_z(0, body.data(), body.size())));
}

}  // namespace

Surface::Surface(int32_t width, int32_t height)
    : width_(std::max(0, width)), height_(std::max(0, height)) {}

void Surface::Fill(uint32_t colour) {
  fill_ = colour;
  decltype(pixels_)().swap(pixels_);
}

uint32_t* Surface::stored() const {
  if (pixels_.empty() && width_ > 0 && height_ > 0)
    pixels_.assign(size_t(width_) * size_t(height_), fill_);
  return pixels_.data();
}

uint32_t* Surface::pixels_to_write(bool* unfilled) {
  *unfilled = pixels_.empty() && width_ > 0 && height_ > 0;
  if (*unfilled) pixels_.resize(size_t(width_) * size_t(height_));
  return pixels_.data();
}

uint32_t Surface::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (pixels_.empty()) return fill_;
  return pixels_[size_t(y) * size_t(width_) + size_t(x)];
}

void Surface::SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  clip_[0] = left;
  clip_[1] = top;
  clip_[2] = right;
  clip_[3] = bottom;
  clipped_ = true;
}

void Surface::ClearClip() {
  clipped_ = false;
}

bool Surface::GetClip(int32_t (&out)[4]) const {
  if (!clipped_) return false;
  for (int i = 0; i < 4; ++i) out[i] = clip_[i];
  return true;
}

bool Surface::Drawable(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return !clipped_ || (x >= clip_[0] && y >= clip_[1] && x < clip_[2] && y < clip_[3]);
}

void Surface::Invert(int32_t x, int32_t y) {
  // Only the colour bits: the top byte is not shown and callers keep their
  // own marks there.
  stored()[size_t(y) * size_t(width_) + size_t(x)] ^= 0x00FFFFFFu;
}

void Surface::InvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  int32_t x1 = std::min(right, width_), y1 = std::min(bottom, height_);
  if (clipped_) {
    x0 = std::max(x0, clip_[0]);
    y0 = std::max(y0, clip_[1]);
    x1 = std::min(x1, clip_[2]);
    y1 = std::min(y1, clip_[3]);
  }
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) Invert(x, y);
}

void Surface::XorLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t (&pattern)[8]) {
  for_each_line_pixel(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
    if (Drawable(x, y) && (pattern[y & 7] & (0x80u >> (x & 7))) != 0) Invert(x, y);
  });
}

void Surface::Blit(const uint32_t* source, int32_t src_row_bytes, int32_t left, int32_t top,
                   int32_t width, int32_t height) {
  if (!source || width <= 0 || height <= 0) return;
  ++blits_;
  int32_t x0 = std::max(left, 0), y0 = std::max(top, 0);
  int32_t x1 = std::min(left + width, width_), y1 = std::min(top + height, height_);
  if (clipped_) {
    x0 = std::max(x0, clip_[0]);
    y0 = std::max(y0, clip_[1]);
    x1 = std::min(x1, clip_[2]);
    y1 = std::min(y1, clip_[3]);
  }
  if (x1 <= x0 || y1 <= y0) return;
  const int32_t src_stride = src_row_bytes / 4;
  uint32_t* pixels = stored();
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* s = source + int64_t(y - top) * src_stride + (x0 - left);
    std::memcpy(&pixels[size_t(y) * size_t(width_) + size_t(x0)], s, size_t(x1 - x0) * 4);
  }
}

void Surface::XorInvertBlit(const uint32_t* source, int32_t src_row_bytes, int32_t left,
                            int32_t top, int32_t width, int32_t height) {
  if (!source || width <= 0 || height <= 0) return;
  ++blits_;
  // 64-bit edges: a ghost far off a zoomed view lies far outside the surface.
  int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
  int64_t x1 = std::min<int64_t>(int64_t(left) + width, width_);
  int64_t y1 = std::min<int64_t>(int64_t(top) + height, height_);
  if (clipped_) {
    x0 = std::max<int64_t>(x0, clip_[0]);
    y0 = std::max<int64_t>(y0, clip_[1]);
    x1 = std::min<int64_t>(x1, clip_[2]);
    y1 = std::min<int64_t>(y1, clip_[3]);
  }
  if (x1 <= x0 || y1 <= y0) return;
  const int64_t src_stride = src_row_bytes / 4;
  const size_t n = size_t(x1 - x0);
  uint32_t* pixels = stored();
  for (int64_t y = y0; y < y1; ++y) {
    const uint32_t* s = source + (y - top) * src_stride + (x0 - left);
    uint32_t* d = &pixels[size_t(y) * size_t(width_) + size_t(x0)];
    for (size_t i = 0; i < n; ++i) d[i] ^= ~s[i] & 0x00FFFFFFu;
  }
}

bool Surface::WritePng(const std::string& path) const {
  // Raw scanlines (filter 0, RGB) in stored deflate blocks.
  std::vector<uint8_t> raw;
  raw.reserve(size_t(height_) * (size_t(width_) * 3 + 1));
  for (int32_t y = 0; y < height_; ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < width_; ++x) {
      const uint32_t p = pixel(x, y);
      raw.push_back(uint8_t(p >> 16));
      raw.push_back(uint8_t(p >> 8));
      raw.push_back(uint8_t(p));
    }
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
    pos += n;
  } while (pos < raw.size());
  put_be32(z, uint32_t(adler32_z(1, raw.data(), raw.size())));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, uint32_t(width_));
  put_be32(ihdr, uint32_t(height_));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return WriteFileAtomically(path, out.data(), out.size());
}

}  // namespace bw::platform
