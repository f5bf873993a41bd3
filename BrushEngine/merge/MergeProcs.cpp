#include "BrushEngine/merge/MergeProcs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MaskModes.h"
#include "rip/PackedColour.h"
#include "rip/Renderer.h"

namespace {

constexpr uint8_t kInvertBit = 4;
constexpr uint8_t kDigBit = 8;

// What Mode answers for a run that writes nothing.
constexpr int kModeNothing = 0;

// The merge mode of a run, or kModeNothing when the run writes nothing.
int Mode(const merge_run* run, const dab_state* s) {
  if (run == nullptr || s == nullptr || run->count <= 0) return kModeNothing;
  const int mode = run->mode & 0xF;
  if (mode != kMaskNone && !is_masked_mode(mode)) return kModeNothing;
  if (mode != kMaskNone && run->mask_pixels == nullptr) return kModeNothing;
  return mode;
}

int32_t Top(const merge_run* run, int32_t i) {
  return int32_t(run->mask_pixels[i] >> 24);
}
// T in mode 2, 255 - T in mode 3.
int32_t MaskWeight(const merge_run* run, int mode, int32_t i) {
  const int32_t t = Top(run, i);
  return mode == kMaskSelection ? t : 255 - t;
}

int32_t Stride(const dab_state* s) {
  return s->plane_stride > 0 ? s->plane_stride : 1;
}

uint8_t Blend(uint8_t d, int32_t w, int32_t p) {
  return uint8_t(int32_t(d) + ((w * (p - int32_t(d)) + 16384) >> 15));
}

// The weights of channel_merge_opacity and channel_merge_eraser.
int32_t OpacityWeight(const dab_state* s, const merge_run* run, int mode, int32_t i, int32_t c) {
  if (mode == kMaskNone) return int16_t((int32_t(s->opacity_x16447) * c + 64) >> 7);
  return int16_t((int32_t(s->opacity_x516) * MaskWeight(run, mode, i) * c + 512) >> 10);
}

// Grain factor 255 - ((Gr x 255 - Gr x g) >> 16) as a 16-bit value.
int32_t GrainFactor(const dab_state* s, int32_t g) {
  const int64_t gr = s->grain;
  return int16_t(255 - ((gr * 255 - gr * g) >> 16));
}

// Grain band h of a pixel (h <= 0: the pixel is skipped).
int32_t GrainBand(const dab_state* s, const merge_run* run, int mode, int32_t i, int32_t c,
                  int32_t g) {
  if (mode == kMaskNone) return int32_t((uint32_t(s->grain_16) * uint32_t(c)) >> 16) - (g >> 3);
  return int16_t(((int32_t(s->grain_x257) * MaskWeight(run, mode, i) * c) >> 16) - (g >> 3));
}

// The byte of the absorption table at (ramp position of d) + step. The index
// is kept inside the table: a ramp entry or a step the tables were not made
// for reads the nearest end instead of memory beyond it.
uint8_t RampStep(const dab_state* s, uint8_t d, uint32_t step) {
  int64_t index = int64_t(s->density_table[d]) + int64_t(step);
  index = std::clamp<int64_t>(index, 0, Renderer::kDensityTableLength - 1);
  return s->absorption_table[index];
}

// (R x a) >> 16 with R the ramp position of P, taken unsigned; a negative
// position counts as 0.
uint32_t Step(const dab_state* s, uint32_t a) {
  const int32_t r = s->density_table[s->dab_colour & 0xFF];
  return r <= 0 ? 0u : uint32_t((uint64_t(uint32_t(r)) * (a & 0xFFFFu)) >> 16);
}

bool HasRamp(const dab_state* s) {
  return s->density_table != nullptr && s->absorption_table != nullptr;
}

// Runs `f(i, c, d)` for every covered pixel of a channel run.
template <typename F>
void ForCovered(merge_run* run, dab_state* s, F f) {
  const int32_t stride = Stride(s);
  uint8_t* d = run->destination;
  for (int32_t i = 0; i < run->count; ++i, d += stride) {
    const int32_t c = run->coverage[i];
    if (c != 0) f(i, c, d);
  }
}

bool ChannelRunOk(const merge_run* run) {
  return run->destination != nullptr && run->coverage != nullptr;
}

// --- Depth helpers ----------------------------------------------------------

int32_t DepthWeight(const merge_run* run, int mode, int32_t i, int32_t c) {
  if (mode == kMaskNone) return c * 257;
  return (MaskWeight(run, mode, i) * 257 * c + 128) >> 8;
}

int32_t Smooth(const dab_state* s, int32_t d, int32_t w) {
  if (s->smoothing <= 0) return d;
  const int32_t level = int32_t(uint16_t(engine_state().dab_centre_depth));
  const int64_t pulled = (int64_t(level - d) * w) >> 16;
  return int32_t(d + ((int64_t(s->smoothing_8_8) * pulled) >> 8));
}

uint32_t WithDepth(uint32_t word, int64_t d) {
  return (word & 0xFFFF0000u) | uint32_t(std::clamp<int64_t>(d, 0, 65535));
}

bool DepthRunOk(const merge_run* run) {
  return run->destination_words != nullptr && run->coverage != nullptr;
}

// Adds (or, with the dig bit, subtracts) amount(i, c, w) after smoothing.
template <typename Amount>
void DepthAdd(merge_run* run, dab_state* s, Amount amount) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !DepthRunOk(run)) return;
  const bool dig = (s->z_drawing_mask & kDigBit) != 0;
  for (int32_t i = 0; i < run->count; ++i) {
    const int32_t c = run->coverage[i];
    if (c == 0) continue;
    const int32_t w = DepthWeight(run, mode, i, c);
    uint32_t& word = run->destination_words[i];
    const int32_t d = Smooth(s, int32_t(word & 0xFFFF), w);
    const int64_t a = amount(mode, i, c, w);
    word = WithDepth(word, dig ? int64_t(d) - a : int64_t(d) + a);
  }
}

// (c x H x 257) >> shift in mode 1, (w x H) >> shift otherwise.
int64_t DepthScale(const dab_state* s, int mode, int32_t c, int32_t w, int shift) {
  const int64_t h = s->depth_8_8;
  return mode == kMaskNone ? (int64_t(c) * h * 257) >> shift : (int64_t(w) * h) >> shift;
}

}  // namespace

// --- Channel merges -----------------------------------------------------------

void channel_merge_flat(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run)) return;
  const int32_t p = s->dab_colour & 0xFF, o257 = s->opacity_x257;
  ForCovered(run, s, [&](int32_t i, int32_t, uint8_t* d) {
    int32_t w;
    if (mode == kMaskNone)
      w = int32_t(s->opacity_16) >> 1;
    else if (mode == kMaskSelection)
      w = (o257 * Top(run, i)) >> 1;
    else
      w = (o257 * 255 - o257 * Top(run, i)) >> 1;
    *d = Blend(*d, int16_t(w), p);
  });
}

void channel_merge_opacity(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run)) return;
  const int32_t p = s->dab_colour & 0xFF;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    *d = Blend(*d, OpacityWeight(s, run, mode, i, c), p);
  });
}

void channel_merge_eraser(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run)) return;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    *d = Blend(*d, OpacityWeight(s, run, mode, i, c), 255);
  });
}

void channel_merge_grain_opacity(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr) return;
  const int32_t p = s->dab_colour & 0xFF;
  const int64_t o516 = s->opacity_x516, o257 = s->opacity_x257;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int64_t gf = GrainFactor(s, run->grain[i]);
    int64_t w;
    if (mode == kMaskNone)
      w = (o516 * c * gf + 512) >> 10;
    else
      w = (o257 * c * MaskWeight(run, mode, i) * gf) >> 17;
    *d = Blend(*d, int16_t(w), p);
  });
}

void channel_merge_grain_bandpass(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr) return;
  const int32_t p = s->dab_colour & 0xFF, o257 = s->opacity_x257;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int32_t h = GrainBand(s, run, mode, i, c, run->grain[i]);
    if (h <= 0) return;
    const int32_t b = std::min<int32_t>(int16_t(8 * h), 255);
    *d = Blend(*d, int16_t((o257 * b) >> 1), p);
  });
}

void channel_merge_subtractive(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || !HasRamp(s)) return;
  const uint64_t o16 = s->opacity_16, o258 = uint32_t(int32_t(s->opacity_x258));
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    uint32_t a;
    if (mode == kMaskNone)
      a = uint32_t((uint64_t(c) * o16 * 257) >> 16);
    else
      a = uint32_t((uint64_t(MaskWeight(run, mode, i)) * o258 * uint64_t(c)) >> 8) & 0xFFFF;
    *d = RampStep(s, *d, Step(s, a));
  });
}

void channel_merge_grain_subtractive(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr || !HasRamp(s)) return;
  const int64_t o258 = s->opacity_x258, o257 = s->opacity_x257;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int64_t gf = GrainFactor(s, run->grain[i]);
    uint32_t a;
    if (mode == kMaskNone)
      a = uint32_t((o258 * c * gf) >> 8) & 0xFFFF;
    else
      a = uint32_t((o257 * gf * c * MaskWeight(run, mode, i)) >> 16);
    *d = RampStep(s, *d, Step(s, a));
  });
}

void channel_merge_grain_bandpass_subtractive(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr || !HasRamp(s)) return;
  const uint32_t o257 = uint32_t(int32_t(s->opacity_x257));
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int32_t h = GrainBand(s, run, mode, i, c, run->grain[i]);
    if (h <= 0) return;
    const uint32_t b = uint32_t(std::min<int32_t>(int16_t(8 * h), 255));
    *d = RampStep(s, *d, Step(s, o257 * b));
  });
}

void channel_merge_bandpass_subtractive(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || !HasRamp(s)) return;
  const uint32_t o257 = uint32_t(int32_t(s->opacity_x257));
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    int32_t h;
    if (mode == kMaskNone)
      h = int32_t((uint32_t(s->grain_16) * uint32_t(c)) >> 16);
    else
      h = (int32_t(s->grain_x257) * MaskWeight(run, mode, i) * c) >> 16;
    if (h <= 0) return;
    *d = RampStep(s, *d, Step(s, o257 * uint32_t(std::min(8 * h, 255))));
  });
}

void channel_merge_grain_threshold_subtractive(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr || !HasRamp(s)) return;
  const uint32_t step = Step(s, s->opacity_16);
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int32_t g = run->grain[i];
    if (mode == kMaskNone) {
      if (int32_t((uint32_t(s->grain_16) * uint32_t(c)) >> 13) >= g) *d = RampStep(s, *d, step);
      return;
    }
    const int32_t t = MaskWeight(run, mode, i);
    if (t == 0) return;
    if (int16_t((int32_t(s->grain_x257) * c * t) >> 13) >= g)
      *d = RampStep(s, *d, uint32_t((uint64_t(step) * uint32_t(g)) >> 16));
  });
}

void channel_merge_grain_threshold(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run) || run->grain == nullptr) return;
  const uint8_t p = uint8_t(s->dab_colour & 0xFF);
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    const int32_t g = run->grain[i];
    if (mode == kMaskNone) {
      if (int32_t((uint32_t(s->grain_16) * uint32_t(c)) >> 13) >= g) *d = p;
      return;
    }
    const int32_t t = MaskWeight(run, mode, i);
    if (t != 0 && ((int32_t(s->grain_x257) * c * t) >> 13) >= g) *d = p;
  });
}

void channel_merge_linoleum(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !ChannelRunOk(run)) return;
  const int64_t o = s->opacity, o257 = s->opacity_x257;
  ForCovered(run, s, [&](int32_t i, int32_t c, uint8_t* d) {
    int64_t a;
    if (mode == kMaskNone)
      a = o * c;
    else if (mode == kMaskSelection)
      a = o257 * Top(run, i) * c;
    else
      a = c * (o257 * 255 - o257 * Top(run, i));
    if (int64_t(*d) < (a >> 16)) *d = uint8_t(a >> 16);
  });
}

void merge_nothing(merge_run*, dab_state*) {}

// --- Depth merges -------------------------------------------------------------

void depth_merge_pen_raise(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !DepthRunOk(run) || run->source_words == nullptr) return;
  for (int32_t i = 0; i < run->count; ++i) {
    const int32_t c = run->coverage[i];
    if (c == 0) continue;
    const int64_t w = DepthWeight(run, mode, i, c);
    uint32_t& word = run->destination_words[i];
    const int64_t d = word & 0xFFFF, src = run->source_words[i] & 0xFFFF;
    word = WithDepth(word, (src * w + d * (65535 - w)) >> 16);
  }
}

void depth_merge_pen(merge_run* run, dab_state* s) {
  DepthAdd(run, s,
           [&](int mode, int32_t, int32_t c, int32_t w) { return DepthScale(s, mode, c, w, 15); });
}

void depth_merge_pen_limit(merge_run* run, dab_state* s) {
  const int mode = Mode(run, s);
  if (mode == kModeNothing || !DepthRunOk(run)) return;
  if (mode == kMaskNone && s->smoothing <= 0) {
    // Neither a selection nor smoothing: each word moves towards the middle
    // by (c x H x 257) >> 15 alone, which an uncovered pixel (c = 0) and a
    // depth of 0 or less leave where it is. c x H x 257 stays below 2^31
    // for every coverage byte and 16-bit depth, so the loop needs no wider
    // words and no branch, and is the impasto strokes' busiest.
    const int32_t h = s->depth_8_8;
    if (h <= 0) return;
    const int32_t k = h * 257;
    const uint8_t* coverage = run->coverage;
    uint32_t* words = run->destination_words;
    for (int32_t i = 0; i < run->count; ++i) {
      const int32_t a = (int32_t(coverage[i]) * k) >> 15;
      const uint32_t word = words[i];
      const auto d = int32_t(word & 0xFFFF);
      const int32_t to = d <= 32768 ? std::min(d + a, 32768) : std::max(d - a, 32768);
      words[i] = (word & 0xFFFF0000u) | uint32_t(to);
    }
    return;
  }
  for (int32_t i = 0; i < run->count; ++i) {
    const int32_t c = run->coverage[i];
    if (c == 0) continue;
    const int32_t w = DepthWeight(run, mode, i, c);
    uint32_t& word = run->destination_words[i];
    const int64_t d = std::clamp(Smooth(s, int32_t(word & 0xFFFF), w), 0, 65535);
    const int64_t a = std::max<int64_t>(DepthScale(s, mode, c, w, 15), 0);
    word = WithDepth(
        word, d <= 32768 ? std::min<int64_t>(d + a, 32768) : std::max<int64_t>(d - a, 32768));
  }
}

void depth_merge_pen_grain(merge_run* run, dab_state* s) {
  if (run == nullptr || run->grain == nullptr) return;
  const bool invert = (s != nullptr) && (s->z_drawing_mask & kInvertBit) != 0;
  DepthAdd(run, s, [&](int mode, int32_t i, int32_t c, int32_t w) {
    const int64_t g = invert ? 255 - run->grain[i] : run->grain[i];
    return (g * DepthScale(s, mode, c, w, 8)) >> 15;
  });
}

void depth_merge_original_luminance(merge_run* run, dab_state* s) {
  if (run == nullptr || run->source_words == nullptr) return;
  const bool invert = (s != nullptr) && (s->z_drawing_mask & kInvertBit) != 0;
  DepthAdd(run, s, [&](int mode, int32_t i, int32_t c, int32_t w) {
    const uint32_t p = run->source_words[i];
    const int64_t y_full =
        77 * int64_t((p >> 16) & 0xFF) + 152 * int64_t((p >> 8) & 0xFF) + 28 * int64_t(p & 0xFF);
    const int64_t y = invert ? (65535 - y_full) >> 4 : y_full >> 4;
    return (y * DepthScale(s, mode, c, w, 8)) >> 19;
  });
}

void depth_merge_weaving(merge_run* run, dab_state* s) {
  if (run == nullptr || run->source_words == nullptr) return;
  const bool invert = (s != nullptr) && (s->z_drawing_mask & kInvertBit) != 0;
  DepthAdd(run, s, [&](int mode, int32_t i, int32_t c, int32_t w) {
    const int64_t sat = (rgb_to_hls(run->source_words[i]) >> 16) & 0xFF;
    return ((invert ? 255 - sat : sat) * DepthScale(s, mode, c, w, 8)) >> 12;
  });
}

// --- Depth row adjustments ----------------------------------------------------

void raise_depth_row(uint32_t* words, int32_t count) {
  dab_state* s = engine_state().dab;
  if (words == nullptr || s == nullptr || count <= 0) return;
  int32_t r = s->depth >> 12;
  if (r <= 0) return;
  const brush_variant* v = engine_current_variant();
  const bool limit = v != nullptr && v->z_drawing_type == 2;
  if (!limit && (s->z_drawing_mask & kDigBit) != 0) r = -r;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = int32_t(words[i] & 0xFFFF);
    int32_t out;
    if (limit)
      out = d <= 32768 ? std::min(d + r, 32768) : std::max(d - r, 32768);
    else
      out = std::clamp(r + d, 0, 65535);
    words[i] = uint32_t(out);
  }
}

void smear_depth_block(uint32_t* block, int32_t stride, int32_t rows, int32_t columns, int32_t dx,
                       int32_t dy, uint32_t* scratch) {
  if (block == nullptr || scratch == nullptr || rows <= 0 || columns <= 0) return;
  if (dx == 0 && dy == 0) return;
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || v->smoothing < 0.001f) return;
  const int32_t adx = std::abs(dx), ady = std::abs(dy);
  const int32_t n = adx + ady;
  const bool x_major = adx >= ady;
  const int32_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
  const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  const int32_t err0 = (major < 4 ? -1 : -(major / 2)) + minor;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      int32_t x = c, y = r, err = err0;
      int64_t sum = 0;
      for (int32_t k = 0; k < n; ++k) {
        const int32_t cx = std::clamp(x, 0, columns - 1), cy = std::clamp(y, 0, rows - 1);
        sum += block[cy * stride + cx] & 0xFFFF;
        if (x_major)
          x += sx;
        else
          y += sy;
        if (err > 0) {
          if (x_major)
            y += sy;
          else
            x += sx;
          err -= major;
        }
        err += minor;
      }
      scratch[r * columns + c] = uint32_t(sum / n);
    }
  }
  const int64_t w = std::min<int64_t>(65535, std::llround(double(v->smoothing) * 0.5 * 65536.0));
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      uint32_t& word = block[r * stride + c];
      const int64_t d = word & 0xFFFF, avg = scratch[r * columns + c];
      word = (word & 0xFFFF0000u) | uint32_t(((d * (65535 - w) + avg * w + 32768) >> 16) & 0xFFFF);
    }
  }
}
