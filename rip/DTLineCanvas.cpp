#include "rip/DTLineCanvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dt_line_canvas_detail {

constexpr int64_t kLineFixedOne = 0x10000;
constexpr int64_t kLineWholeMask = ~int64_t{0xFFFF};

// The nearest 16.16 value, ties to even. 64-bit: clipped ends lie within
// two pixels of the buffer, whose far edge may sit at 32,767.
int64_t to_fixed(float v) {
  return int64_t(std::nearbyint(double(v) * 65536.0));
}

struct Box {
  float left, top, right, bottom;
};

int region(float x, float y, const Box& b) {
  int code = 0;
  if (x > b.right) code |= 1;
  if (x < b.left) code |= 2;
  if (y > b.bottom) code |= 8;
  if (y < b.top) code |= 4;
  return code;
}

// Cohen-Sutherland: the outside end is moved onto the boundary it crosses.
// Moving an end along the line never swaps the ends, so the direction the
// line was given in survives. False when the line lies outside.
bool clip_line(float* x0, float* y0, float* x1, float* y1, const Box& b) {
  for (int step = 0; step < 8; ++step) {
    const int c0 = region(*x0, *y0, b);
    const int c1 = region(*x1, *y1, b);
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    const int c = c0 != 0 ? c0 : c1;
    // The two ends lie on different sides of the boundary tested, so the
    // divisor is never zero.
    float x = 0.0f, y = 0.0f;
    if ((c & 2) != 0) {
      x = b.left;
      y = *y0 + (*y1 - *y0) * (b.left - *x0) / (*x1 - *x0);
    } else if ((c & 1) != 0) {
      x = b.right;
      y = *y0 + (*y1 - *y0) * (b.right - *x0) / (*x1 - *x0);
    } else if ((c & 8) != 0) {
      y = b.bottom;
      x = *x0 + (*x1 - *x0) * (b.bottom - *y0) / (*y1 - *y0);
    } else {
      y = b.top;
      x = *x0 + (*x1 - *x0) * (b.top - *y0) / (*y1 - *y0);
    }
    if (c0 != 0) {
      *x0 = x;
      *y0 = y;
    } else {
      *x1 = x;
      *y1 = y;
    }
  }
  return false;
}

// The coverage of the end a line starts from, so that blending it over
// what the line before left there (that line's end, c x l) gives about the
// coverage c of an interior column rather than twice it.
int32_t completing_coverage(int32_t c, int32_t l) {
  const int32_t o = 256 - (((256 - l) * c) >> 8);
  const int32_t q = o == 0 ? 256 : (l * (65536 / o)) >> 8;
  return (c * q) >> 8;
}

}  // namespace dt_line_canvas_detail

void blend_pixel_coverage(uint32_t colour, uint32_t* pixel, int32_t c) {
  if (c <= 0) return;
  const int32_t k = c < 256 ? c * 257 : 65535;
  const uint32_t p = *pixel;
  const auto channel = [](uint32_t word, int shift) { return int32_t((word >> shift) & 0xFF); };
  const auto toward = [k](int32_t pv, int32_t sv) { return pv + (((sv - pv) * k + 0x8000) >> 16); };
  const int32_t blue = toward(channel(p, 0), channel(colour, 0));
  const int32_t green = toward(channel(p, 8), channel(colour, 8));
  const int32_t pr = channel(p, 16);
  const int32_t red = pr - (((pr - channel(colour, 16)) * k + 0x7FFF) >> 16);
  *pixel = (p & 0xFF000000u) | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) |
           uint32_t(blue & 0xFF);
}

void draw_aa_line(const DTLineCanvas& canvas, float x0, float y0, float x1, float y1, float opacity,
                  uint32_t colour) {
  using namespace dt_line_canvas_detail;
  if (canvas.clip == nullptr || canvas.buffer == nullptr) return;
  const RasterBitmap& buffer = *canvas.buffer;
  if (buffer.pixels == nullptr || buffer.bytes_per_pixel != 4) return;
  if (!(opacity > 0.0f) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
      !std::isfinite(y1))
    return;
  const auto op = int64_t(std::min(opacity, 2147483647.0f));

  // The caller's rectangle, held to the buffer.
  const IntRect clip{std::max(canvas.clip->left, 0), std::max(canvas.clip->top, 0),
                     std::min(canvas.clip->right, buffer.width),
                     std::min(canvas.clip->bottom, buffer.height)};
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  const Box grown{float(clip.left) - 2.0f, float(clip.top) - 2.0f, float(clip.right) + 2.0f,
                  float(clip.bottom) + 2.0f};
  if (!clip_line(&x0, &y0, &x1, &y1, grown)) return;

  // u along the major axis, v across it.
  const float dx = x1 - x0, dy = y1 - y0;
  const bool x_major = std::fabs(dx) > std::fabs(dy);
  float u0 = x_major ? x0 : y0, v0 = x_major ? y0 : x0;
  float u1 = x_major ? x1 : y1, v1 = x_major ? y1 : x1;
  if (u0 == u1) return;
  v0 += 0.5f;
  v1 += 0.5f;
  const bool forward = u0 < u1;
  if (!forward) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const float du = u1 - u0;
  const float m = (v1 - v0) / du;
  const float length = std::sqrt(dx * dx + dy * dy);
  const int64_t half = v0 == v1 ? 0x8000 : std::max<int64_t>(0x8000, to_fixed(0.5f * length / du));
  const int64_t U0 = to_fixed(u0), U1 = to_fixed(u1);
  const int64_t V0 = to_fixed(v0), M = to_fixed(m);

  const int64_t major_lo = x_major ? clip.left : clip.top;
  const int64_t major_hi = x_major ? clip.right : clip.bottom;
  const int64_t minor_lo = x_major ? clip.top : clip.left;
  const int64_t minor_hi = x_major ? clip.bottom : clip.right;
  const int64_t head = U0 >> 16;        // the columns the ends lie in
  const int64_t tail = (U1 - 1) >> 16;  // ceiling(u1) - 1
  const int64_t first = std::max(major_lo, head);
  const int64_t end = std::min(major_hi, tail + 1);
  if (first >= end) return;
  // The fractions of the end columns the line covers, in 1/256.
  const auto head_l = int32_t((((U0 + kLineFixedOne) & kLineWholeMask) - U0) >> 8);
  const auto tail_l = int32_t((U1 - ((U1 - 1) & kLineWholeMask)) >> 8);
  const int64_t start_column = forward ? head : tail;
  const int32_t start_l = forward ? head_l : tail_l;
  const int64_t finish_column = forward ? tail : head;
  const int32_t finish_l = forward ? tail_l : head_l;

  uint32_t* const row0 = pixel_buffer_row(buffer, 0);
  const int64_t stride = pixel_buffer_stride_words(buffer);
  const auto pixel_at = [&](int64_t major, int64_t minor) {
    const int64_t x = x_major ? major : minor, y = x_major ? minor : major;
    return row0 + y * stride + x;
  };

  int64_t v = V0 + ((M * ((first << 16) - U0)) >> 16);
  for (int64_t column = first; column < end; ++column, v += M) {
    const int64_t d = v - half, e = v + half;
    const auto t = int32_t((((d + kLineFixedOne) & kLineWholeMask) - d) >> 9);
    const auto b = int32_t((e - ((e - 1) & kLineWholeMask)) >> 9);
    const int64_t top = d >> 16, bottom = (e - 1) >> 16;
    const int64_t rows = bottom - top + 1;
    int32_t first_c = 0, middle_c = 0, last_c = 0;
    if (rows == 1) {
      first_c = 2 * t;
    } else if (rows == 2) {
      first_c = 2 * t;
      last_c = 2 * b;
    } else {
      first_c = t;
      middle_c = int32_t(std::min<int64_t>(255, (e - d) >> 8));
      last_c = b;
    }
    for (int64_t row = top; row <= bottom; ++row) {
      if (row < minor_lo || row >= minor_hi) continue;
      int32_t c = row == top ? first_c : row == bottom ? last_c : middle_c;
      if (op <= 65536) c = int32_t((int64_t(c) * op) >> 16);
      if (column == start_column) c = completing_coverage(c, start_l);
      if (column == finish_column) c = (c * finish_l) >> 8;
      blend_pixel_coverage(colour, pixel_at(column, row), c);
    }
  }
}
