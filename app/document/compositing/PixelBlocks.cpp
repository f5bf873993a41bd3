#include "app/document/compositing/PixelBlocks.h"

#include <cstdlib>
#include <cstring>

using bw::platform::GetHandleSize;
using bw::platform::Handle;
using bw::platform::Size;

namespace {

QDRect read_header(const uint8_t* p) {
  int16_t v[4];
  std::memcpy(v, p, sizeof v);
  return QDRect{v[0], v[1], v[2], v[3]};
}

int32_t pixel_rect_width(const QDRect& r) {
  return int32_t(r.right) - r.left;
}
int32_t pixel_rect_height(const QDRect& r) {
  return int32_t(r.bottom) - r.top;
}

bool inside(const PixelBlockRef& b, const QDRect& r) {
  return b.data != nullptr && r.top >= 0 && r.left >= 0 && r.bottom >= r.top && r.right >= r.left &&
         r.bottom <= pixel_rect_height(b.bounds) && r.right <= pixel_rect_width(b.bounds);
}

bool check(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d, const QDRect& dr) {
  return inside(s, sr) && inside(d, dr) && pixel_rect_width(sr) == pixel_rect_width(dr) &&
         pixel_rect_height(sr) == pixel_rect_height(dr);
}

template <typename T>
T* at(const PixelBlockRef& b, int32_t row, int32_t col) {
  return reinterpret_cast<T*>(b.data) + size_t(row) * size_t(pixel_rect_width(b.bounds)) +
         size_t(col);
}

// Calls f(source pixel, destination pixel) over the rectangles.
template <typename S, typename F>
void each(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d, const QDRect& dr, F f) {
  if (!check(s, sr, d, dr)) return;
  const int32_t w = pixel_rect_width(sr), h = pixel_rect_height(sr);
  for (int32_t y = 0; y < h; ++y) {
    const S* sp = at<S>(s, sr.top + y, sr.left);
    uint32_t* dp = at<uint32_t>(d, dr.top + y, dr.left);
    for (int32_t x = 0; x < w; ++x) f(sp[x], dp[x]);
  }
}

template <typename T>
void copy_rect(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d, const QDRect& dr) {
  if (!check(s, sr, d, dr)) return;
  const int32_t w = pixel_rect_width(sr), h = pixel_rect_height(sr);
  for (int32_t y = 0; y < h; ++y)
    std::memmove(at<T>(d, dr.top + y, dr.left), at<T>(s, sr.top + y, sr.left),
                 size_t(w) * sizeof(T));
}

inline uint32_t channel(uint32_t p, int shift) {
  return (p >> shift) & 0xFF;
}

// Each colour channel of d toward s by the 15-bit weight u.
inline uint32_t toward(uint32_t s, uint32_t d, int32_t u) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t dc = int32_t(channel(d, shift)), sc = int32_t(channel(s, shift));
    const int32_t c = dc + (((sc - dc) * u + 0x4000) >> 15);
    out |= uint32_t(c & 0xFF) << shift;
  }
  return out;
}

}  // namespace

PixelBlockRef pixel_block_of(Handle block, int bytes_per_pixel) {
  if (block == nullptr || *block == nullptr) return {};
  const auto size = static_cast<size_t>(GetHandleSize(block));
  if (size < kPixelBlockHeaderBytes) return {};
  auto* base = reinterpret_cast<uint8_t*>(*block);
  PixelBlockRef ref{read_header(base), base + kPixelBlockHeaderBytes};
  const int64_t need =
      int64_t(pixel_rect_height(ref.bounds)) * pixel_rect_width(ref.bounds) * bytes_per_pixel;
  if (ref.bounds.top != 0 || ref.bounds.left != 0 || pixel_rect_height(ref.bounds) < 0 ||
      pixel_rect_width(ref.bounds) < 0 || need > int64_t(size - kPixelBlockHeaderBytes))
    return {};
  return ref;
}

bool set_pixel_block_header(Handle block, int16_t height, int16_t width, int bytes_per_pixel) {
  if (block == nullptr || *block == nullptr || height < 0 || width < 0) return false;
  const int64_t need = int64_t(kPixelBlockHeaderBytes) + int64_t(height) * width * bytes_per_pixel;
  if (need > GetHandleSize(block)) return false;
  const int16_t v[4] = {0, 0, height, width};
  std::memcpy(*block, v, sizeof v);
  return true;
}

bool get_pixel_handle_rect(Handle block, QDRect* out) {
  if (block == nullptr || *block == nullptr || out == nullptr ||
      GetHandleSize(block) < Size(kPixelBlockHeaderBytes))
    return false;
  *out = read_header(reinterpret_cast<uint8_t*>(*block));
  return true;
}

void copy_pixel_rect(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d,
                     const QDRect& dr) {
  copy_rect<uint32_t>(s, sr, d, dr);
}

void copy_byte_rect(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d,
                    const QDRect& dr) {
  copy_rect<uint8_t>(s, sr, d, dr);
}

void blend_pixel_rect(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d,
                      const QDRect& dr, uint16_t opacity) {
  const int32_t u = opacity >> 1;
  each<uint32_t>(s, sr, d, dr, [&](uint32_t sp, uint32_t& dp) { dp = toward(sp, dp, u); });
}

void composite_pixel_rect(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d,
                          const QDRect& dr) {
  each<uint32_t>(s, sr, d, dr, [](uint32_t sp, uint32_t& dp) {
    const uint32_t t = sp >> 24;
    if (t == 0) {
      dp = sp;
    } else if (t != 255) {
      const int32_t u = 0x7FFF - int32_t(t * 257) / 2;
      dp = toward(sp, dp, u) & 0x00FFFFFFu;
    }
  });
}

void composite_pixel_rect_opacity(const PixelBlockRef& s, const QDRect& sr, const PixelBlockRef& d,
                                  const QDRect& dr, uint16_t opacity) {
  each<uint32_t>(s, sr, d, dr, [&](uint32_t sp, uint32_t& dp) {
    const uint32_t t = sp >> 24;
    if (t == 255) return;
    const int32_t u = int32_t((int64_t(opacity) * (0x7FFF - int32_t(t * 257) / 2)) >> 16);
    dp = toward(sp, dp, u) & 0x00FFFFFFu;
  });
}

void shade_pixel_rect(const PixelBlockRef& mask, const QDRect& sr, const PixelBlockRef& d,
                      const QDRect& dr, uint16_t strength) {
  each<uint8_t>(mask, sr, d, dr, [&](uint8_t m, uint32_t& dp) {
    if (m == 255) return;
    const int32_t f = 0x7FFF - int32_t((int64_t(strength) * (0x7FFF - int32_t(m * 257) / 2)) >> 16);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      out |= uint32_t(((int32_t(channel(dp, shift)) * f + 0x4000) >> 15) & 0xFF) << shift;
    dp = out;
  });
}

void fill_pixel_rect(const PixelBlockRef& d, const QDRect& dr, uint32_t value) {
  if (!inside(d, dr)) return;
  for (int32_t y = dr.top; y < dr.bottom; ++y) {
    uint32_t* row = at<uint32_t>(d, y, dr.left);
    for (int32_t x = 0; x < pixel_rect_width(dr); ++x) row[x] = value;
  }
}

void init_pixmap(PixmapDescriptor* d, void* data, int32_t row_bytes, int32_t width, int32_t height,
                 int16_t bits_per_pixel, bool top_down) {
  if (d == nullptr) return;
  d->data = data;
  d->valid = 1;
  d->row_bytes = row_bytes;
  d->width = width;
  d->height = std::abs(height);
  d->bits_per_pixel = bits_per_pixel;
  d->bits_per_pixel_2 = bits_per_pixel;
  d->bytes_per_pixel = static_cast<int16_t>(bits_per_pixel / 8);
  d->top_down = top_down ? 1 : 0;
  d->row_length = d->bytes_per_pixel * width;
  d->row_slack = row_bytes - d->row_length;
  d->row_step = d->bits_per_pixel_2 == 0 ? 0 : (top_down ? row_bytes : -row_bytes);
  d->end_to_next = d->row_step - d->row_length;
  d->extra = 0;
}

void init_pixmap32(PixmapDescriptor* d, int32_t height, int32_t width, void* buffer) {
  init_pixmap(d, buffer, width * 4, width, height, 32, true);
  if (d != nullptr) d->trailing_flag = 0;
}
