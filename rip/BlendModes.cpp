#include "rip/BlendModes.h"

#include "rip/ChannelBlend.h"
#include "rip/CompositeHelpers.h"
#include "rip/HlsFloat.h"
#include "rip/HlsFloatInline.h"
#include "rip/Random.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int32_t kFull = 0x10000;
constexpr uint32_t kTop = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

using channel_blend::channel;

// --- Mode colours ----------------------------------------------------------------

using channel_blend::luminance;
using channel_blend::per_channel;

// The colour m of a mode for destination d and source s; false when the mode
// leaves this pixel unchanged. The separable formulas are those of the layer
// compositing methods (same 511, same truncating divisions by 255 and, for
// soft light, by 510); they take s's top byte.
template <int mode>
inline bool ModeColour(uint32_t d, uint32_t s, uint32_t* m) {
  if constexpr (mode == 0) {
    *m = s;
  } else if constexpr (mode == 2) {
    *m = ~d;
  } else if constexpr (mode == 3) {
    if (!(luminance(d) < luminance(s))) return false;
    *m = s;
  } else if constexpr (mode == 6) {
    *m = per_channel(d, s, channel_blend::multiply) | (s & kTop);
  } else if constexpr (mode == 7) {
    *m = per_channel(d, s, channel_blend::screen) | (s & kTop);
  } else if constexpr (mode == 8) {
    *m = per_channel(d, s, channel_blend::overlay) | (s & kTop);
  } else if constexpr (mode == 9) {
    *m = per_channel(d, s, channel_blend::soft_light) | (s & kTop);
  } else if constexpr (mode == 10) {
    *m = per_channel(d, s, channel_blend::hard_light) | (s & kTop);
  } else if constexpr (mode == 11) {
    *m = per_channel(d, s, channel_blend::darken) | (s & kTop);
  } else if constexpr (mode == 12) {
    *m = per_channel(d, s, channel_blend::lighten) | (s & kTop);
  } else if constexpr (mode == 14) {
    *m = hsv_to_rgb((rgb_to_hsv(s) & 0xFF000000u) | (rgb_to_hsv(d) & 0x00FFFFFFu));
  } else if constexpr (mode == 15) {
    const uint32_t hs = rgb_to_hsv(s);
    if ((hs & 0x00FF0000u) == 0) return false;
    *m = hsv_to_rgb((rgb_to_hsv(d) & 0xFF00FFFFu) | (hs & 0x00FF0000u));
  } else if constexpr (mode == 16) {
    *m = hsv_to_rgb((rgb_to_hsv(s) & 0xFFFF0000u) | (rgb_to_hsv(d) & 0x0000FFFFu));
  } else if constexpr (mode == 17) {
    *m = hsv_to_rgb((rgb_to_hsv(d) & 0xFFFF00FFu) | (rgb_to_hsv(s) & 0x0000FF00u));
  } else {
    static_assert(mode == 0, "dissolve, difference and the HLS modes have their own loops");
  }
  return true;
}

// Difference: the source channel scaled by the weight (rounded), then
// |d - s'| per colour byte; the top byte is kept.
inline uint32_t Difference(uint32_t d, uint32_t s, int32_t w) {
  const int64_t k = std::clamp(w, 0, kFull);
  uint32_t out = d & kTop;
  for (int sh = 0; sh <= 16; sh += 8) {
    const auto scaled = static_cast<int32_t>((channel(s, sh) * k + 0x8000) >> 16);
    out |= static_cast<uint32_t>(std::abs(channel(d, sh) - scaled)) << sh;
  }
  return out;
}

// One row in one mode: source(i) gives the source colour, weight(i) the
// 16.16 weight.
// The two HLS modes: a chunk's sources and destinations go to HLS words in
// vector lanes first (the conversion is most of their cost), then each
// pixel takes its mix of the two words back.
template <int mode, class Source, class Weight>
void RunHls(uint32_t* dest, int16_t count, Source source, Weight weight) {
  constexpr int32_t kChunk = 256;
  uint32_t from_source[kChunk], from_dest[kChunk];
  for (int32_t at = 0; at < count; at += kChunk) {
    const int32_t n = std::min<int32_t>(kChunk, count - at);
    for (int32_t j = 0; j < n; ++j) from_source[j] = source(at + j);
    rgb_to_hls_float_row(from_source, from_source, n);
    rgb_to_hls_float_row(dest + at, from_dest, n);
    for (int32_t j = 0; j < n; ++j) {
      const int32_t w = weight(at + j);
      if (w <= 0) continue;
      const uint32_t hs = from_source[j], hd = from_dest[j];
      const uint32_t m =
          mode == 1 ? hls_float::hls_to_rgb((hs & 0xFFFF0000u) | (hd & 0x0000FFFFu))
                    : hls_float::hls_to_rgb((((hs >> 8) & 0xFFu) << 24) | (hd & 0x00FFFFFFu));
      dest[at + j] = mix_pixel_weighted(dest[at + j], m, w);
    }
  }
}

template <int mode, class Source, class Weight>
void Run(uint32_t* dest, int16_t count, Source source, Weight weight) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t d = dest[i];
    const int32_t w = weight(i);
    if constexpr (mode == 5) {
      const auto r = static_cast<int32_t>((static_cast<uint32_t>(random_next_b()) >> 12) & 0xFFFFu);
      if (r <= w) dest[i] = source(i);
    } else if constexpr (mode == 13) {
      if (w > 0) dest[i] = Difference(d, source(i), w);
    } else {
      if (w <= 0) continue;
      uint32_t m;
      if (ModeColour<mode>(d, source(i), &m)) dest[i] = mix_pixel_weighted(d, m, w);
    }
  }
}

template <int mode, class Source, class Weight>
void RunMode(uint32_t* dest, int16_t count, Source source, Weight weight) {
  if constexpr (mode == 1 || mode == 4) {
    RunHls<mode>(dest, count, source, weight);
  } else {
    Run<mode>(dest, count, source, weight);
  }
}

template <class Source, class Weight, int... modes>
void DispatchOver(int16_t mode, uint32_t* dest, int16_t count, Source source, Weight weight,
                  std::integer_sequence<int, modes...>) {
  // Runs the row in the one mode equal to `mode`; other numbers do nothing.
  (void)((mode == modes ? (RunMode<modes>(dest, count, source, weight), true) : false) || ...);
}

template <class Source, class Weight>
void Dispatch(int16_t mode, uint32_t* dest, int16_t count, Source source, Weight weight) {
  DispatchOver(mode, dest, count, source, weight, std::make_integer_sequence<int, 18>{});
}

// Normal mode at full opacity through coverage bytes b(i): 255 stores
// source(i) whole, 0 leaves the pixel, others mix by b * 257 (a transparency
// t gives b = 255 - t, so 0xFFFF - t * 257).
template <class Source, class Coverage>
inline void NormalThroughBytes(uint32_t* dest, int16_t count, Source source, Coverage b) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = b(i);
    if (c == 255) {
      dest[i] = source(i);
    } else if (c != 0) {
      dest[i] = mix_pixel_weighted(dest[i], source(i), static_cast<int32_t>(c * 257u));
    }
  }
}

inline bool Runs(int16_t mode, int32_t opacity, int16_t count) {
  return mode >= 0 && mode < kBlendModeCount && opacity > 0 && count > 0;
}

// Normal-mode painting of one colour through a 16.16 coverage, shortcuts at
// full opacity included.
inline uint32_t PaintCoverageNormal(uint32_t d, uint32_t colour, int32_t v, int32_t o) {
  if (o != kFull) {
    const int32_t w = coverage_weight(v, o);
    return w <= 0 ? d : mix_pixel_weighted(d, colour, w);
  }
  if (v >= kFull) return colour;
  if (v <= 0) return d;
  const int32_t f = v >> 1;
  uint32_t out = d & kTop;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t c = channel(d, sh);
    const int32_t n =
        colour == 0 ? c - ((c * f) >> 15) : c + (((channel(colour, sh) - c) * f) >> 15);
    out |= static_cast<uint32_t>(n) << sh;
  }
  return out;
}

// The behind rule for one pixel with source alpha as (0..255).
inline uint32_t Behind(uint32_t d, uint32_t source, int32_t as) {
  const auto td = static_cast<int32_t>(d >> 24);
  if (td == 0 || as <= 0) return d;
  if (td == 255) return (source & kColour) | (static_cast<uint32_t>(255 - as) << 24);
  const int32_t ad = 255 - td;
  const int32_t alpha = std::min(255, ad + as - ((ad * as * 257) >> 16));
  const int32_t w = ((alpha - ad) * 65536) / alpha;
  return (mix_pixel_weighted(d, source, w) & kColour) | (static_cast<uint32_t>(255 - alpha) << 24);
}

inline int32_t SourceAlpha(int64_t a, int32_t o) {
  return static_cast<int32_t>(std::clamp<int64_t>((a * o) >> 16, 0, 255));
}

}  // namespace

uint32_t mix_pixel_weighted(uint32_t d, uint32_t c, int32_t w) {
  if (w >= kFull) return c;
  if (w <= 0) return d;
  const int32_t f = static_cast<int16_t>(w >> 1);
  uint32_t out = d & kTop;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t dc = channel(d, sh);
    const int32_t v = std::clamp(dc + (((channel(c, sh) - dc) * f + 0x4000) >> 15), 0, 255);
    out |= static_cast<uint32_t>(v) << sh;
  }
  return out;
}

void argb_row_blend_coverage(int16_t mode, int32_t o, uint32_t* dest, const uint32_t* source,
                             const int32_t* coverage, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = coverage[i];
      if (v >= kFull) {
        dest[i] = source[i];
      } else if (v > 0) {
        dest[i] = mix_pixel_weighted(dest[i], source[i], v);
      }
    }
    return;
  }
  Dispatch(
      mode, dest, count, [source](int32_t i) { return source[i]; },
      [coverage, o](int32_t i) { return coverage_weight(coverage[i], o); });
}

void argb_row_blend_masked(int16_t mode, int32_t o, uint32_t* dest, const uint32_t* source,
                           const uint8_t* coverage, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    NormalThroughBytes(
        dest, count, [source](int32_t i) { return source[i]; },
        [coverage](int32_t i) { return uint32_t{coverage[i]}; });
    return;
  }
  Dispatch(
      mode, dest, count, [source](int32_t i) { return source[i]; },
      [coverage, o](int32_t i) { return byte_weight(coverage[i], o); });
}

void argb_row_blend(int16_t mode, int32_t o, uint32_t* dest, const uint32_t* source,
                    int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    NormalThroughBytes(
        dest, count, [source](int32_t i) { return source[i]; },
        [source](int32_t i) { return 255u - (source[i] >> 24); });
    return;
  }
  Dispatch(
      mode, dest, count, [source](int32_t i) { return source[i]; },
      [source, o](int32_t i) { return transparency_weight(source[i] >> 24, o); });
}

void argb_row_paint_by_alpha(int16_t mode, int32_t o, uint32_t* dest, const uint32_t* pixels,
                             int16_t count, uint32_t colour) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    NormalThroughBytes(
        dest, count, [colour](int32_t) { return colour; },
        [pixels](int32_t i) { return 255u - (pixels[i] >> 24); });
    return;
  }
  Dispatch(
      mode, dest, count, [colour](int32_t) { return colour; },
      [pixels, o](int32_t i) { return transparency_weight(pixels[i] >> 24, o); });
}

void argb_row_paint_coverage(int16_t mode, int32_t o, uint32_t* dest, uint32_t colour,
                             const int32_t* coverage, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0) {
    for (int32_t i = 0; i < count; ++i)
      dest[i] = PaintCoverageNormal(dest[i], colour, coverage[i], o);
    return;
  }
  Dispatch(
      mode, dest, count, [colour](int32_t) { return colour; },
      [coverage, o](int32_t i) { return coverage_weight(coverage[i], o); });
}

void argb_row_paint_masked(int16_t mode, int32_t o, uint32_t* dest, uint32_t colour,
                           const uint8_t* coverage, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t b = coverage[i];
      if (b == 255) {
        dest[i] = (dest[i] & kTop) | (colour & kColour);
      } else if (b != 0) {
        dest[i] = mix_pixel_weighted(dest[i], colour, static_cast<int32_t>(b * 257u));
      }
    }
    return;
  }
  Dispatch(
      mode, dest, count, [colour](int32_t) { return colour; },
      [coverage, o](int32_t i) { return byte_weight(coverage[i], o); });
}

void argb_row_paint_inverse_masked(int16_t mode, int32_t o, uint32_t* dest, uint32_t colour,
                                   const uint8_t* transparency, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    NormalThroughBytes(
        dest, count, [colour](int32_t) { return colour; },
        [transparency](int32_t i) { return 255u - transparency[i]; });
    return;
  }
  Dispatch(
      mode, dest, count, [colour](int32_t) { return colour; },
      [transparency, o](int32_t i) { return transparency_weight(transparency[i], o); });
}

void argb_row_fill(int16_t mode, int32_t o, uint32_t* dest, uint32_t colour, int16_t count) {
  if (!Runs(mode, o, count)) return;
  if (mode == 0 && o == kFull) {
    std::fill(dest, dest + count, colour);
    return;
  }
  Dispatch(
      mode, dest, count, [colour](int32_t) { return colour; }, [o](int32_t) { return o; });
}

void argb_row_paint_coverage_stippled(int32_t o, uint32_t* dest, uint32_t colour,
                                      const int32_t* coverage, int16_t count,
                                      const uint8_t* pattern, uint16_t period, uint16_t phase) {
  if (o <= 0 || count <= 0 || period == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<uint16_t>(phase + i);
    if (pattern[at % period] != 0) dest[i] = PaintCoverageNormal(dest[i], colour, coverage[i], o);
  }
}

void argb_row_behind_masked(int32_t o, uint32_t* dest, const uint32_t* source,
                            const uint8_t* coverage, int16_t count) {
  if (o <= 0) return;
  for (int32_t i = 0; i < count; ++i)
    dest[i] = Behind(dest[i], source[i], SourceAlpha(coverage[i], o));
}

void argb_row_behind(int32_t o, uint32_t* dest, const uint32_t* source, int16_t count) {
  if (o <= 0) return;
  for (int32_t i = 0; i < count; ++i) {
    dest[i] = Behind(dest[i], source[i], SourceAlpha(255 - (source[i] >> 24), o));
  }
}

void argb_row_paint_behind_masked(int32_t o, uint32_t* dest, uint32_t colour,
                                  const uint8_t* coverage, int16_t count) {
  if (o <= 0) return;
  for (int32_t i = 0; i < count; ++i)
    dest[i] = Behind(dest[i], colour, SourceAlpha(coverage[i], o));
}

void argb_row_fill_behind(int32_t o, uint32_t* dest, uint32_t colour, int16_t count) {
  if (o <= 0) return;
  const int32_t as = SourceAlpha(255, o);
  for (int32_t i = 0; i < count; ++i) dest[i] = Behind(dest[i], colour, as);
}
