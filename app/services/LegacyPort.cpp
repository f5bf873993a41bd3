#include "app/services/LegacyPort.h"

#include <algorithm>
#include <string>

#include "app/quickdraw/PictDecode.h"
#include "platform/os/endian.h"

LegacyPort::LegacyPort(int32_t w, int32_t h)
    : width(std::max(w, 0)),
      height(std::max(h, 0)),
      pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0xFFFFFFu) {}

uint32_t LegacyPort::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  return pixels[size_t(y) * size_t(width) + size_t(x)];
}

namespace {

// The part of `r` inside the port and its clip: {top, left, bottom, right}.
struct PortSpan {
  int32_t top, left, bottom, right;
};
PortSpan clipped_span(const LegacyPort& port, const QDRect& r) {
  PortSpan s{std::max<int32_t>(r.top, 0), std::max<int32_t>(r.left, 0),
             std::min<int32_t>(r.bottom, port.height), std::min<int32_t>(r.right, port.width)};
  if (port.clipped) {
    s.top = std::max<int32_t>(s.top, port.clip.top);
    s.left = std::max<int32_t>(s.left, port.clip.left);
    s.bottom = std::min<int32_t>(s.bottom, port.clip.bottom);
    s.right = std::min<int32_t>(s.right, port.clip.right);
  }
  return s;
}

template <typename Op>
void for_each_pixel(LegacyPort& port, const QDRect& r, Op op) {
  const PortSpan s = clipped_span(port, r);
  for (int32_t y = s.top; y < s.bottom; ++y)
    for (int32_t x = s.left; x < s.right; ++x)
      op(port.pixels[size_t(y) * size_t(port.width) + size_t(x)]);
}

}  // namespace

uint32_t port_rgb(const bw::platform::RGBColor16& c) {
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

void port_paint_rect(LegacyPort& port, const QDRect& r, uint32_t rgb) {
  for_each_pixel(port, r, [rgb](uint32_t& p) { p = rgb; });
}

bool port_draw_picture(LegacyPort& port, const QDRect& r, const uint8_t* data, size_t size) {
  // A control's picture is small; a larger one is refused before it is
  // drawn into memory.
  constexpr int64_t kLargestPicture = 4 << 20;
  bw::platform::PictImage image;
  std::string error;
  if (data == nullptr || !bw::platform::decode_pict(data, size, kLargestPicture, &image, &error))
    return false;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return true;
  const PortSpan s = clipped_span(port, r);
  const int64_t iw = image.width(), ih = image.height();
  for (int32_t y = s.top; y < s.bottom; ++y) {
    const int64_t sy = int64_t(y - r.top) * ih / h;
    for (int32_t x = s.left; x < s.right; ++x) {
      const int64_t sx = int64_t(x - r.left) * iw / w;
      const uint32_t argb = bw::platform::LoadBE32(&image.argb[size_t((sy * iw + sx) * 4)]);
      port.pixels[size_t(y) * size_t(port.width) + size_t(x)] = argb & 0xFFFFFFu;
    }
  }
  return true;
}

void port_frame_rect(LegacyPort& port, const QDRect& r, uint32_t rgb) {
  if (r.bottom <= r.top || r.right <= r.left) return;
  port_paint_rect(port, QDRect{r.top, r.left, int16_t(r.top + 1), r.right}, rgb);
  port_paint_rect(port, QDRect{int16_t(r.bottom - 1), r.left, r.bottom, r.right}, rgb);
  port_paint_rect(port, QDRect{r.top, r.left, r.bottom, int16_t(r.left + 1)}, rgb);
  port_paint_rect(port, QDRect{r.top, int16_t(r.right - 1), r.bottom, r.right}, rgb);
}

void port_invert_rect(LegacyPort& port, const QDRect& r) {
  for_each_pixel(port, r, [](uint32_t& p) { p = ~p & 0xFFFFFFu; });
}

void port_erase_rect(LegacyPort& port, const QDRect& r) {
  port_paint_rect(port, r, port.background);
}

void port_line(LegacyPort& port, int32_t h0, int32_t v0, int32_t h1, int32_t v1, uint32_t rgb) {
  const QDRect r{bw::platform::clamp_to_int16(std::min(v0, v1)),
                 bw::platform::clamp_to_int16(std::min(h0, h1)),
                 bw::platform::clamp_to_int16(int64_t(std::max(v0, v1)) + 1),
                 bw::platform::clamp_to_int16(int64_t(std::max(h0, h1)) + 1)};
  port_paint_rect(port, r, rgb);
}

void port_draw_text(LegacyPort& port, int16_t x, int16_t y, const unsigned char* pstring,
                    uint32_t rgb) {
  if (pstring == nullptr) return;
  port.texts.push_back(LegacyPort::DrawnText{
      x, y, std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]), rgb,
      current_text_font()});
}

void port_invalidate(LegacyPort& port, const QDRect& r) {
  port.invalid.push_back(r);
}

void port_set_clip(LegacyPort& port, const QDRect& r) {
  port.clipped = true;
  port.clip = r;
}

void port_clear_clip(LegacyPort& port) {
  port.clipped = false;
}

QDRect outset_rect(const QDRect& r, int16_t d) {
  return QDRect{int16_t(r.top - d), int16_t(r.left - d), int16_t(r.bottom + d),
                int16_t(r.right + d)};
}
