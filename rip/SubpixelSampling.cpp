#include "rip/SubpixelSampling.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "rip/ChannelBlend.h"
#include "rip/FixedMath.h"
#include "rip/LayerPixels.h"
#include "rip/TileReadNote.h"

namespace {

std::atomic<const float*> g_cubic_weights{nullptr};

constexpr int32_t kSampleOne = 0x10000;

// a + floor((b - a) w / 32768), w a 15-bit weight.
inline int32_t SampleLerp15(int32_t a, int32_t b, int32_t w) {
  return a + (((b - a) * w) >> 15);
}

using channel_blend::channel;

// The sampling frame of one call: bounds in 16.16, the plane, the offset.
struct Frame {
  int32_t left, top, right, bottom;
  int32_t offset;  // 16.16
  int32_t offset_px;
};

// The bilinear samplers' common path (frame, position, the noted tile's
// read, the arithmetic) is forced inline into each sampler: as separate
// calls it took about a third of a sample in scanline order.
[[gnu::always_inline]] inline bool MakeFrame(const SampleLayer* l, const IntRect* bounds,
                                             const int16_t* repeat_offset, Frame* f) {
  if (bounds) {
    f->left = bounds->left;
    f->top = bounds->top;
    f->right = bounds->right;
    f->bottom = bounds->bottom;
  } else {
    f->left = 0;
    f->top = 0;
    f->right = int32_t(l->width) * kSampleOne;
    f->bottom = int32_t(l->height) * kSampleOne;
  }
  f->offset_px = repeat_offset ? *repeat_offset : l->repeat_offset;
  f->offset = f->offset_px * kSampleOne;
  return f->right > f->left && f->bottom > f->top;
}

// Brings v into [lo, lo + size): v - n size with n = floor((v - lo) / size).
inline int64_t WrapInto(int64_t v, int64_t lo, int64_t size, int64_t* n) {
  *n = floor_div(v - lo, size);
  return v - *n * size;
}

// The pattern wrap of a (shifted or unshifted) point within the frame.
void WrapInFrame(int16_t mode, const Frame& f, int64_t* x, int64_t* y, int64_t unit_offset) {
  const int64_t w = int64_t(f.right) - f.left, h = int64_t(f.bottom) - f.top;
  int64_t n = 0;
  switch (mode) {
    case kRepeatPlain:
      *x = WrapInto(*x, f.left, w, &n);
      *y = WrapInto(*y, f.top, h, &n);
      break;
    case kRepeatRowsShifted:
      *y = WrapInto(*y, f.top, h, &n);
      *x = WrapInto(*x + n * unit_offset, f.left, w, &n);
      break;
    case kRepeatColumnsShifted:
      *x = WrapInto(*x, f.left, w, &n);
      *y = WrapInto(*y + n * unit_offset, f.top, h, &n);
      break;
    default:
      break;
  }
}

inline bool Wraps(const SampleLayer* l) {
  return l->repeat_on && l->repeat_mode >= kRepeatPlain && l->repeat_mode <= kRepeatColumnsShifted;
}

// One word of the plane at an integer point that the caller knows is inside.
inline bool ReadOne(TilePicture* p, int32_t x, int32_t y, uint32_t* v) {
  return ReadPictureRow(p, y, x, 1, v);
}

// The tile this thread read last in place (see rip/TileReadNote.h): samples
// in scanline order stay in one tile for hundreds of reads.
thread_local TileReadNote t_subpixel_note;

// Reads a 2 x 2 neighbourhood that lies in one tile of the plane.
inline auto Read2x2(uint32_t top[2], uint32_t bottom[2]) {
  return [top, bottom](const uint32_t* px) {
    top[0] = px[0];
    top[1] = px[1];
    bottom[0] = px[kTileSize];
    bottom[1] = px[kTileSize + 1];
  };
}

// Fetch2x2Inside when the noted tile does not hold the neighbourhood.
[[gnu::noinline]] bool Fetch2x2InsideSlow(TilePicture* p, int32_t X, int32_t Y, uint32_t top[2],
                                          uint32_t bottom[2]) {
  const int cx = X % kTileSize, cy = Y % kTileSize;
  if (cx == kTileSize - 1) {
    return ReadPictureRow(p, Y, X, 2, top) && ReadPictureRow(p, Y + 1, X, 2, bottom);
  }
  // Within one tile: note it and read it in place without pinning when it is
  // in memory.
  if (cy != kTileSize - 1 && p->valid && Y / kTileSize < p->tiles_down &&
      X / kTileSize < p->tiles_across &&
      note_resident_tile(t_subpixel_note, p, X / kTileSize, Y / kTileSize) &&
      read_through_tile_note<2>(t_subpixel_note, p, X, Y, Read2x2(top, bottom)))
    return true;
  Tile* t = GetPictureTile(p, int16_t(Y / kTileSize), int16_t(X / kTileSize), false, nullptr);
  if (!t) return false;
  const uint32_t* px = GetTilePixels(t) + cy * kTileSize + cx;
  top[0] = px[0];
  top[1] = px[1];
  bool ok = true;
  if (cy == kTileSize - 1) {
    Tile* below = GetPictureTile(p, int16_t(Y / kTileSize + 1), int16_t(X / kTileSize), false, t);
    if (below) {
      const uint32_t* bp = GetTilePixels(below) + cx;
      bottom[0] = bp[0];
      bottom[1] = bp[1];
      UnlockTile(below);
    } else {
      ok = false;
    }
  } else {
    bottom[0] = px[kTileSize];
    bottom[1] = px[kTileSize + 1];
  }
  UnlockTile(t);
  return ok;
}

// The 2 x 2 neighbourhood of whole pixels (X, Y) .. (X + 1, Y + 1), both
// inside the plane `p` (not null).
[[gnu::always_inline]] inline bool Fetch2x2Inside(TilePicture* p, int32_t X, int32_t Y,
                                                  uint32_t top[2], uint32_t bottom[2]) {
  return read_through_tile_note<2>(t_subpixel_note, p, X, Y, Read2x2(top, bottom)) ||
         Fetch2x2InsideSlow(p, X, Y, top, bottom);
}

// The whole-pixel point (px, py) of the endless tiling mapped into the frame.
void WrapPixel(const SampleLayer* l, const Frame& f, int32_t* px, int32_t* py) {
  Frame pf{f.left >> 16, f.top >> 16, f.right >> 16, f.bottom >> 16, f.offset_px, f.offset_px};
  if (pf.right <= pf.left || pf.bottom <= pf.top) return;
  int64_t x = *px, y = *py;
  WrapInFrame(l->repeat_mode, pf, &x, &y, f.offset_px);
  *px = int32_t(x);
  *py = int32_t(y);
}

// Shifts, clamps or wraps the point and fetches its neighbourhood. `shift`
// is 0x8000 for 2 x 2 and 0x18000 for 4 x 4; `taps` 2 or 4.
struct Located {
  int32_t X, Y;     // first tap
  uint32_t fx, fy;  // 16-bit fractions
};

[[gnu::always_inline]] inline Located Locate(const SampleLayer* l, const Frame& f, int32_t x,
                                             int32_t y, int32_t shift, int taps) {
  int64_t sx = int64_t(x) - shift, sy = int64_t(y) - shift;
  if (Wraps(l)) {
    WrapInFrame(l->repeat_mode, f, &sx, &sy, f.offset);
  } else {
    const int64_t span = int64_t(taps - 1) * kSampleOne + 1;
    sx = std::min<int64_t>(sx, int64_t(f.right) - span);
    sy = std::min<int64_t>(sy, int64_t(f.bottom) - span);
    // Clamping to the low edge last keeps a layer narrower than the taps
    // inside its plane.
    sx = std::max<int64_t>(sx, f.left);
    sy = std::max<int64_t>(sy, f.top);
  }
  Located r;
  r.X = int32_t(sx >> 16);
  r.Y = int32_t(sy >> 16);
  r.fx = uint32_t(sx) & 0xFFFF;
  r.fy = uint32_t(sy) & 0xFFFF;
  return r;
}

// Reads tap (X + i, Y + j) of a neighbourhood that may cross the frame's
// edge: wrapped with repeat on, clamped to the plane otherwise.
bool ReadTap(const SampleLayer* l, TilePicture* p, const Frame& f, int32_t px, int32_t py,
             uint32_t* v) {
  if (Wraps(l)) {
    WrapPixel(l, f, &px, &py);
  } else {
    px = std::clamp<int32_t>(px, 0, std::max<int32_t>(l->width - 1, 0));
    py = std::clamp<int32_t>(py, 0, std::max<int32_t>(l->height - 1, 0));
  }
  return ReadOne(p, px, py, v);
}

[[gnu::always_inline]] inline bool Fetch2x2(const SampleLayer* l, TilePicture* p, const Frame& f,
                                            int32_t x, int32_t y, uint32_t top[2],
                                            uint32_t bottom[2], uint32_t* wx, uint32_t* wy) {
  const Located at = Locate(l, f, x, y, 0x8000, 2);
  *wx = at.fx >> 1;
  *wy = at.fy >> 1;
  int32_t last_x = l->width, last_y = l->height;
  if (Wraps(l)) {
    // A pattern's seam is the frame's last column and row.
    last_x = std::min<int32_t>(last_x, f.right >> 16);
    last_y = std::min<int32_t>(last_y, f.bottom >> 16);
  }
  const bool inside = at.X >= 0 && at.Y >= 0 && at.X + 1 < last_x && at.Y + 1 < last_y;
  if (inside) return Fetch2x2Inside(p, at.X, at.Y, top, bottom);
  // Pattern seams, and layers a single pixel wide or high.
  return ReadTap(l, p, f, at.X, at.Y, &top[0]) && ReadTap(l, p, f, at.X + 1, at.Y, &top[1]) &&
         ReadTap(l, p, f, at.X, at.Y + 1, &bottom[0]) &&
         ReadTap(l, p, f, at.X + 1, at.Y + 1, &bottom[1]);
}

// The Bits-wide fields of a and b below bit End, each lerped by w and packed
// again.
template <int Bits, int End>
uint32_t LerpFields(uint32_t a, uint32_t b, uint32_t w) {
  constexpr uint32_t kMask = (1u << Bits) - 1u;
  uint32_t r = 0;
  for (int s = 0; s < End; s += Bits) {
    r |= uint32_t(SampleLerp15(int32_t((a >> s) & kMask), int32_t((b >> s) & kMask), int32_t(w)))
         << s;
  }
  return r;
}

[[gnu::always_inline]] inline uint32_t PlainBilinear(const uint32_t top[2],
                                                     const uint32_t bottom[2], uint32_t wx,
                                                     uint32_t wy) {
  const uint32_t c0 = LerpFields<8, 32>(top[0], bottom[0], wy);
  const uint32_t c1 = LerpFields<8, 32>(top[1], bottom[1], wy);
  return LerpFields<8, 32>(c0, c1, wx);
}

// Bilinear over each Bits-wide field below bit End, columns first, the
// intermediate values kept whole.
template <int Bits, int End>
uint32_t FieldsBilinear(const uint32_t top[2], const uint32_t bottom[2], uint32_t wx, uint32_t wy) {
  constexpr uint32_t kMask = (1u << Bits) - 1u;
  uint32_t r = 0;
  for (int s = 0; s < End; s += Bits) {
    auto field = [s](uint32_t v) { return int32_t((v >> s) & kMask); };
    const int32_t c0 = SampleLerp15(field(top[0]), field(bottom[0]), int32_t(wy));
    const int32_t c1 = SampleLerp15(field(top[1]), field(bottom[1]), int32_t(wy));
    r |= uint32_t(SampleLerp15(c0, c1, int32_t(wx))) << s;
  }
  return r;
}

inline void SetSampleOk(bool* ok, bool v) {
  if (ok) *ok = v;
}

// The transparent value of the layer's top byte.
inline int32_t TransparentValue(const SampleLayer* l) {
  return (l->is_layer && l->inverted_transparency) ? 0 : 255;
}

// One column of the transparency-aware step: top byte always interpolated;
// colour by which ends are transparent. `empty` when both are.
template <class LerpRGB>
void TransparentColumn(uint32_t t, uint32_t b, int32_t e, uint32_t w,
                       int32_t lerp_top(int32_t, int32_t, uint32_t), LerpRGB lerp_rgb,
                       int32_t* top_byte, uint32_t* colour, bool* empty) {
  *top_byte = lerp_top(channel(t, 24), channel(b, 24), w);
  *empty = false;
  if (channel(t, 24) == e) {
    if (channel(b, 24) == e) {
      *empty = true;
      *colour = 0;
    } else {
      *colour = b;
    }
  } else if (channel(b, 24) == e) {
    *colour = t;
  } else {
    *colour = lerp_rgb(t, b, w);
  }
}

int32_t LerpTop15(int32_t a, int32_t b, uint32_t w) {
  return SampleLerp15(a, b, int32_t(w));
}

// --- 8.4 --------------------------------------------------------------------

// Column value in 8.4 from top channel c and bottom c'.
inline int32_t Col12Trunc(int32_t c, int32_t c2, uint32_t wy) {
  return c * 16 + (((c2 - c) * int32_t(wy)) >> 11);
}
inline int32_t Col12Round(int32_t c, int32_t c2, uint32_t wy) {
  return c * 16 + (((c2 - c) * int32_t(wy) + 1024) >> 11);
}
inline int32_t Across12Trunc(int32_t l, int32_t r, uint32_t wx) {
  return l + (((r - l) * int32_t(wx)) >> 15);
}
inline int32_t Across12Round(int32_t l, int32_t r, uint32_t wx) {
  return l + (((r - l) * int32_t(wx) + 16384) >> 15);
}

[[gnu::always_inline]] inline bool Fetch(const SampleLayer* l, int16_t selector, int32_t x,
                                         int32_t y, uint32_t top[2], uint32_t bottom[2],
                                         uint32_t* wx, uint32_t* wy) {
  TilePicture* p = sample_plane(l, selector);
  if (!p) return false;
  Frame f;
  if (!MakeFrame(l, nullptr, nullptr, &f)) return false;
  return Fetch2x2(l, p, f, x, y, top, bottom, wx, wy);
}

// --- Cubic ------------------------------------------------------------------

const float* Weights(uint32_t fraction) {
  const float* table = g_cubic_weights.load(std::memory_order_acquire);
  return table ? table + 4 * (fraction >> 4) : nullptr;
}

// Sum over columns j of wx_j (sum over rows i of wy_i v(i, j)), in single
// precision.
template <class Value>
float Cubic(const float* wx, const float* wy, Value v) {
  float sum = 0.0f;
  for (int j = 0; j < 4; ++j) {
    float col = 0.0f;
    for (int i = 0; i < 4; ++i) col += wy[i] * v(i, j);
    sum += wx[j] * col;
  }
  return sum;
}

inline int32_t ClampTrunc(float v, int32_t hi) {
  float r = v + 0.5f;
  if (!(r >= 0.0f)) return 0;  // also NaN
  if (r >= float(hi)) return hi;
  return int32_t(r);
}

uint32_t CubicByKind(const SampleLayer* l, int16_t selector, int32_t x, int32_t y, bool* ok,
                     bool colour_only) {
  SetSampleOk(ok, false);
  TilePicture* p = sample_plane(l, selector);
  if (!p || !GetCubicWeightTable()) return 0;
  const int8_t kind = colour_only ? kPixelARGB : GetPictureKind(p);
  if (kind != kPixelARGB && kind != kPixelInt32 && kind != kPixelFloat && kind != kPixel10Bit)
    return 0;
  uint32_t taps[4][4];
  uint16_t fx = 0, fy = 0;
  if (!fetch_plane_4x4(l, selector, x, y, nullptr, nullptr, taps, &fx, &fy)) return 0;
  SetSampleOk(ok, true);
  switch (kind) {
    case kPixelARGB:
      return bicubic_argb(taps, fx, fy);
    case kPixelInt32:
      return bicubic_uint(taps, fx, fy, p->range_low, p->range_high);
    case kPixelFloat:
      return std::bit_cast<uint32_t>(bicubic_float(taps, fx, fy, p->range_low, p->range_high));
    default:
      return bicubic_rgb10(taps, fx, fy);
  }
}

// Bilinear over words of a pixel kind: an integer is rounded half up
// (toward zero), a float kept as one, packed fields each interpolated;
// unknown kinds count as packed colour, all four bytes.
uint32_t BilinearByKind(int8_t kind, const uint32_t top[2], const uint32_t bottom[2], uint32_t wx,
                        uint32_t wy) {
  switch (kind) {
    case kPixelInt32:
    case kPixelFloat: {
      const double fx = double(wx * 2) / 65536.0, fy = double(wy * 2) / 65536.0;
      auto val = [kind](uint32_t v) {
        return kind == kPixelInt32 ? double(std::bit_cast<int32_t>(v))
                                   : double(std::bit_cast<float>(v));
      };
      const double v0 = val(top[0]) + (val(bottom[0]) - val(top[0])) * fy;
      const double v1 = val(top[1]) + (val(bottom[1]) - val(top[1])) * fy;
      const double v = v0 + (v1 - v0) * fx;
      if (kind == kPixelFloat) return std::bit_cast<uint32_t>(float(v));
      return std::bit_cast<uint32_t>(int32_t(std::trunc(v + 0.5)));
    }
    case kPixel10Bit:
      return FieldsBilinear<10, 30>(top, bottom, wx, wy);
    default:
      return PlainBilinear(top, bottom, wx, wy);
  }
}

}  // namespace

TilePicture* sample_plane(const SampleLayer* layer, int16_t selector) {
  if (!layer) return nullptr;
  switch (selector) {
    case kPlaneColour:
      return layer->colour;
    case kPlaneWetLayer:
      return layer->second;
    case kPlaneWetPaint:
      return layer->wet;
    case kPlaneDepth:
      return layer->depth;
    default:
      return nullptr;
  }
}

uint32_t sample_tile_store(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  uint32_t top[2], bottom[2], wx, wy;
  const bool got = Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy);
  SetSampleOk(ok, got);
  return got ? PlainBilinear(top, bottom, wx, wy) : 0;
}

uint32_t sample_layer_bilinear_transparent(const SampleLayer* layer, int32_t x, int32_t y,
                                           bool* ok) {
  uint32_t top[2], bottom[2], wx, wy;
  const bool got = Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy);
  SetSampleOk(ok, got);
  if (!got) return 0;
  const int32_t e = TransparentValue(layer);
  int32_t a0, a1;
  uint32_t c0, c1;
  bool empty0, empty1;
  TransparentColumn(top[0], bottom[0], e, wy, LerpTop15, LerpFields<8, 24>, &a0, &c0, &empty0);
  TransparentColumn(top[1], bottom[1], e, wy, LerpTop15, LerpFields<8, 24>, &a1, &c1, &empty1);
  const int32_t a = SampleLerp15(a0, a1, int32_t(wx));
  uint32_t colour;
  if (empty0) {
    colour = empty1 ? 0 : c1;
  } else if (empty1) {
    colour = c0;
  } else {
    colour = LerpFields<8, 24>(c0, c1, wx);
  }
  return (uint32_t(a) << 24) | (colour & 0xFFFFFF);
}

uint32_t sample_layer_bilinear(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  uint32_t top[2], bottom[2], wx, wy;
  const bool got = Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy);
  SetSampleOk(ok, got);
  if (!got) return 0;
  switch (layer->value_kind) {
    case 1:
      return FieldsBilinear<16, 32>(top, bottom, wx, wy);
    case kPixelInt32:
    case kPixelFloat:
    case kPixel10Bit:
      return BilinearByKind(int8_t(layer->value_kind), top, bottom, wx, wy);
    default:
      return PlainBilinear(top, bottom, wx, wy) & 0xFFFFFF;
  }
}

uint32_t sample_plane_bilinear(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                               bool* ok) {
  SetSampleOk(ok, false);
  TilePicture* p = sample_plane(layer, selector);
  if (p == nullptr) return 0;
  uint32_t top[2], bottom[2], wx, wy;
  const bool got = Fetch(layer, selector, x, y, top, bottom, &wx, &wy);
  SetSampleOk(ok, got);
  return got ? BilinearByKind(GetPictureKind(p), top, bottom, wx, wy) : 0;
}

uint32_t sample_plane_clamped_bilinear(TilePicture* plane, int16_t width, int16_t height, int32_t x,
                                       int32_t y, bool* ok) {
  SetSampleOk(ok, false);
  if (!plane || width <= 0 || height <= 0) return 0;
  int64_t sx = int64_t(x) - 0x8000, sy = int64_t(y) - 0x8000;
  sx = std::max<int64_t>(std::min<int64_t>(sx, int64_t(width - 1) * kSampleOne - 1), 0);
  sy = std::max<int64_t>(std::min<int64_t>(sy, int64_t(height - 1) * kSampleOne - 1), 0);
  const int32_t X = int32_t(sx >> 16), Y = int32_t(sy >> 16);
  const int32_t X1 = std::min<int32_t>(X + 1, width - 1), Y1 = std::min<int32_t>(Y + 1, height - 1);
  uint32_t top[2], bottom[2];
  if (!ReadOne(plane, X, Y, &top[0]) || !ReadOne(plane, X1, Y, &top[1]) ||
      !ReadOne(plane, X, Y1, &bottom[0]) || !ReadOne(plane, X1, Y1, &bottom[1]))
    return 0;
  SetSampleOk(ok, true);
  return PlainBilinear(top, bottom, (uint32_t(sx) & 0xFFFF) >> 1, (uint32_t(sy) & 0xFFFF) >> 1);
}

bool sample_layer_rgb12(const SampleLayer* layer, int32_t x, int32_t y, int16_t out[3]) {
  uint32_t top[2], bottom[2], wx, wy;
  if (!Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy)) return false;
  for (int k = 0; k < 3; ++k) {
    const int s = 16 - 8 * k;  // red, green, blue
    const int32_t l = Col12Trunc(channel(top[0], s), channel(bottom[0], s), wy);
    const int32_t r = Col12Trunc(channel(top[1], s), channel(bottom[1], s), wy);
    out[k] = int16_t(Across12Trunc(l, r, wx));
  }
  return true;
}

bool sample_layer_argb12(const SampleLayer* layer, int32_t x, int32_t y, int16_t out[4]) {
  uint32_t top[2], bottom[2], wx, wy;
  if (!Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy)) return false;
  for (int k = 0; k < 4; ++k) {
    const int s = k < 3 ? 16 - 8 * k : 24;  // red, green, blue, transparency
    const int32_t l = Col12Round(channel(top[0], s), channel(bottom[0], s), wy);
    const int32_t r = Col12Round(channel(top[1], s), channel(bottom[1], s), wy);
    out[k] = int16_t(Across12Round(l, r, wx));
  }
  return true;
}

bool sample_layer_argb12_transparent(const SampleLayer* layer, int32_t x, int32_t y,
                                     int16_t out[4]) {
  if (!layer || !layer->is_layer || !layer->carries_transparency)
    return sample_layer_argb12(layer, x, y, out);
  uint32_t top[2], bottom[2], wx, wy;
  if (!Fetch(layer, kPlaneColour, x, y, top, bottom, &wx, &wy)) return false;
  const int32_t e = TransparentValue(layer);
  // Per column: 8.4 top byte, 8.4 channels (or 0), emptiness.
  struct Column {
    int32_t a;
    int32_t c[3];
    bool empty;
  } col[2];
  for (int j = 0; j < 2; ++j) {
    const uint32_t t = top[j], b = bottom[j];
    col[j].a = Col12Round(channel(t, 24), channel(b, 24), wy);
    col[j].empty = false;
    for (int k = 0; k < 3; ++k) {
      const int s = 16 - 8 * k;
      if (channel(t, 24) == e) {
        if (channel(b, 24) == e) {
          col[j].empty = true;
          col[j].c[k] = 0;
        } else {
          col[j].c[k] = channel(b, s) * 16;
        }
      } else if (channel(b, 24) == e) {
        col[j].c[k] = channel(t, s) * 16;
      } else {
        col[j].c[k] = Col12Round(channel(t, s), channel(b, s), wy);
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (col[0].empty)
      out[k] = int16_t(col[1].empty ? 0 : col[1].c[k]);
    else if (col[1].empty)
      out[k] = int16_t(col[0].c[k]);
    else
      out[k] = int16_t(Across12Round(col[0].c[k], col[1].c[k], wx));
  }
  out[3] = int16_t(Across12Round(col[0].a, col[1].a, wx));
  return true;
}

bool fetch_plane_2x2(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                     const IntRect* bounds, const int16_t* repeat_offset, uint32_t top[2],
                     uint32_t bottom[2], uint16_t* fx, uint16_t* fy) {
  TilePicture* p = sample_plane(layer, selector);
  if (!p) return false;
  Frame f;
  if (!MakeFrame(layer, bounds, repeat_offset, &f)) return false;
  uint32_t wx, wy;
  if (!Fetch2x2(layer, p, f, x, y, top, bottom, &wx, &wy)) return false;
  *fx = uint16_t(wx);
  *fy = uint16_t(wy);
  return true;
}

uint32_t bilinear_2x2(const uint32_t top[2], const uint32_t bottom[2], uint16_t fx, uint16_t fy) {
  return PlainBilinear(top, bottom, fx, fy);
}

void bilinear_2x2_rgb12(const uint32_t top[2], const uint32_t bottom[2], uint16_t fx, uint16_t fy,
                        int32_t out[3]) {
  for (int k = 0; k < 3; ++k) {
    const int s = 16 - 8 * k;
    auto col = [&](uint32_t t, uint32_t b) {
      return channel(t, s) * 128 + (((channel(b, s) - channel(t, s)) * int32_t(fy)) >> 8);
    };
    const int32_t l = col(top[0], bottom[0]), r = col(top[1], bottom[1]);
    out[k] = l + (((r - l) * int32_t(fx)) >> 15);
  }
}

bool fetch_plane_4x4(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                     const IntRect* bounds, const int16_t* repeat_offset, uint32_t taps[4][4],
                     uint16_t* fx, uint16_t* fy) {
  TilePicture* p = sample_plane(layer, selector);
  if (!p) return false;
  Frame f;
  if (!MakeFrame(layer, bounds, repeat_offset, &f)) return false;
  const Located at = Locate(layer, f, x, y, 0x18000, 4);
  *fx = uint16_t(at.fx);
  *fy = uint16_t(at.fy);
  if (Wraps(layer) && (at.X >= layer->width - 3 || at.Y >= layer->height - 3)) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        bool ok = false;
        taps[i][j] = get_layer_pixel(layer, selector, int16_t(at.X + j), int16_t(at.Y + i), &ok);
        if (!ok) return false;
      }
    return true;
  }
  const bool inside = at.X >= 0 && at.Y >= 0 && at.X + 3 < layer->width && at.Y + 3 < layer->height;
  if (!inside) {
    // A layer narrower or lower than four pixels: clamped taps.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (!ReadTap(layer, p, f, at.X + j, at.Y + i, &taps[i][j])) return false;
    return true;
  }
  const int cx = at.X % kTileSize, cy = at.Y % kTileSize;
  if (cx >= kTileSize - 3 || cy >= kTileSize - 3) {
    for (int i = 0; i < 4; ++i)
      if (!ReadPictureRow(p, at.Y + i, at.X, 4, taps[i])) return false;
    return true;
  }
  auto read = [taps](const uint32_t* px) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) taps[i][j] = px[i * kTileSize + j];
  };
  if (read_through_tile_note<4>(t_subpixel_note, p, at.X, at.Y, read)) return true;
  if (p->valid && at.Y / kTileSize < p->tiles_down && at.X / kTileSize < p->tiles_across &&
      note_resident_tile(t_subpixel_note, p, at.X / kTileSize, at.Y / kTileSize) &&
      read_through_tile_note<4>(t_subpixel_note, p, at.X, at.Y, read))
    return true;
  Tile* t = GetPictureTile(p, int16_t(at.Y / kTileSize), int16_t(at.X / kTileSize), false, nullptr);
  if (!t) return false;
  read(GetTilePixels(t) + cy * kTileSize + cx);
  UnlockTile(t);
  return true;
}

namespace {

// Bicubic over each Bits-wide field below bit End, each limited to its range.
template <int Bits, int End>
uint32_t BicubicFields(const uint32_t taps[4][4], uint16_t fx, uint16_t fy) {
  constexpr uint32_t kMask = (1u << Bits) - 1u;
  const float* wx = Weights(fx);
  const float* wy = Weights(fy);
  if (!wx) return 0;
  uint32_t r = 0;
  for (int s = 0; s < End; s += Bits) {
    const float v = Cubic(wx, wy, [&](int i, int j) { return float((taps[i][j] >> s) & kMask); });
    r |= uint32_t(ClampTrunc(v, int32_t(kMask))) << s;
  }
  return r;
}

}  // namespace

uint32_t bicubic_argb(const uint32_t taps[4][4], uint16_t fx, uint16_t fy) {
  return BicubicFields<8, 32>(taps, fx, fy);
}

uint32_t bicubic_rgb10(const uint32_t taps[4][4], uint16_t fx, uint16_t fy) {
  return BicubicFields<10, 30>(taps, fx, fy);
}

float bicubic_float(const uint32_t taps[4][4], uint16_t fx, uint16_t fy, double low, double high) {
  const float* wx = Weights(fx);
  const float* wy = Weights(fy);
  if (!wx) return 0.0f;
  const float v = Cubic(wx, wy, [&](int i, int j) { return std::bit_cast<float>(taps[i][j]); });
  if (std::isnan(v)) return float(low);
  return float(std::clamp(double(v), low, high));
}

uint32_t bicubic_uint(const uint32_t taps[4][4], uint16_t fx, uint16_t fy, double low,
                      double high) {
  const float* wx = Weights(fx);
  const float* wy = Weights(fy);
  if (!wx) return 0;
  const float v = Cubic(wx, wy, [&](int i, int j) { return float(taps[i][j]); }) + 0.5f;
  double d = std::isnan(v) ? low : std::clamp(double(v), low, high);
  d = std::clamp(d, 0.0, 4294967295.0);
  return uint32_t(d);
}

uint32_t sample_color_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  return CubicByKind(layer, kPlaneColour, x, y, ok, true);
}
uint32_t sample_depth_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  return CubicByKind(layer, kPlaneDepth, x, y, ok, false);
}
uint32_t sample_wet_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  return CubicByKind(layer, kPlaneWetPaint, x, y, ok, false);
}
uint32_t sample_plane1_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok) {
  return CubicByKind(layer, kPlaneWetLayer, x, y, ok, false);
}

void wrap_fixed_point_pattern(const SampleLayer* layer, LongPoint* point) {
  if (!layer || !point) return;
  Frame f;
  if (!MakeFrame(layer, nullptr, nullptr, &f)) return;
  int64_t x = point->x, y = point->y;
  WrapInFrame(layer->repeat_mode, f, &x, &y, f.offset);
  point->x = int32_t(x);
  point->y = int32_t(y);
}

void wrap_fixed_point_in_bounds(const SampleLayer* layer, LongPoint* point, const IntRect* bounds,
                                const int16_t* repeat_offset) {
  if (!layer || !point) return;
  Frame f;
  if (!MakeFrame(layer, bounds, repeat_offset, &f)) return;
  if (layer->repeat_on) {
    int64_t x = point->x, y = point->y;
    WrapInFrame(layer->repeat_mode, f, &x, &y, f.offset);
    point->x = int32_t(x);
    point->y = int32_t(y);
  } else {
    point->x = std::clamp(point->x, f.left, f.right - 1);
    point->y = std::clamp(point->y, f.top, f.bottom - 1);
  }
}

const float* GetCubicWeightTable() {
  return g_cubic_weights.load(std::memory_order_acquire);
}

void SetCubicWeightTable(const float* table) {
  g_cubic_weights.store(table, std::memory_order_release);
}
