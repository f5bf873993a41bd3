// The sums of Zoom Blur's samples along one segment of a picture held in
// memory (ZoomBlur.h). Sample k lies at (x + k sx, y + k sy), 16.16, the
// pixel centre's half pixel already taken off; positions beyond the picture
// take its edges. Each sample is the 12-bit samplers' bilinear value of its
// four pixels, channel by channel (8-bit channels as 8.4):
//
//   l = c(t0) 16 + (((c(b0) - c(t0)) wy + h) >> 11)
//   r = c(t1) 16 + (((c(b1) - c(t1)) wy + h) >> 11)
//   v = l + (((r - l) wx + H) >> 15)
//
// with wx, wy the positions' fractions halved (15 bits), the shifts
// arithmetic (a floor), and h = H = 0 for the truncating kinds, h = 1024,
// H = 16384 for the rounding ones. The kinds sum:
//
//   kColour        r, g and b of truncating samples
//   kTransparency  t of rounding samples
//   kOpacity       the weighted colour of rounding samples, weight t:
//                  r += (r weight + 2048) >> 12, likewise g and b, w += weight
//   kClearness     the same with weight 4080 - t
//
// zoom_sums takes a vector form (Highway, run-time dispatch) where every
// position of the segment fits in 32 bits and gives the very sums of
// zoom_sums_scalar, the reference the tests hold it to.
#pragma once

#include <cstdint>

namespace fximage::zoom_samples {

enum class Kind { kColour, kTransparency, kOpacity, kClearness };

struct Plane {
  const uint32_t* pixels = nullptr;  // width x height, row by row
  int32_t width = 0, height = 0;
};

struct Segment {
  int64_t x = 0, y = 0, sx = 0, sy = 0;
  int32_t n = 0;  // 1..120
};

// r, g, b and t (the weights' sum for the weighting kinds).
struct Sums {
  int64_t r = 0, g = 0, b = 0, t = 0;
};

// One sample's 8.4 channels.
struct Sample {
  int32_t r, g, b, t;
};

// The sums of a kind over a segment whose samples come from
// `at(x, y, round)` (rounding for every kind but kColour): the memory
// picture's reference below, and a repeating pattern's samplers.
template <typename SampleAt>
Sums sum_segment(Kind kind, const Segment& s, SampleAt&& at) {
  Sums out;
  for (int32_t k = 0; k < s.n; ++k) {
    const Sample v = at(s.x + k * s.sx, s.y + k * s.sy, kind != Kind::kColour);
    if (kind == Kind::kColour) {
      out.r += v.r;
      out.g += v.g;
      out.b += v.b;
    } else if (kind == Kind::kTransparency) {
      out.t += v.t;
    } else {
      const int64_t weight = kind == Kind::kOpacity ? v.t : 4080 - v.t;
      out.r += (v.r * weight + 2048) >> 12;
      out.g += (v.g * weight + 2048) >> 12;
      out.b += (v.b * weight + 2048) >> 12;
      out.t += weight;
    }
  }
  return out;
}

Sums zoom_sums(const Plane& plane, Kind kind, const Segment& s);
Sums zoom_sums_scalar(const Plane& plane, Kind kind, const Segment& s);

}  // namespace fximage::zoom_samples
