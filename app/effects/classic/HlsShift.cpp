#include "app/effects/classic/HlsShift.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/host/ChannelKinds.h"
#include "BrushEngine/host/EngineState.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/materials/paper/PaperGrain.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace bw::effectsclassic {
namespace hls_shift_detail {

// i / 4095 in 16.16, computed as the tables have always computed it.
inline int32_t level_fraction(int32_t i) {
  return (i * 262204) >> 14;
}

inline int16_t level(int32_t v) {
  return int16_t(std::clamp(v, 0, kHlsLevels - 1));
}

void build_power_curve(HlsShiftTable* t, int32_t shift) {
  const int32_t e = fixed_exp(-shift);
  t->entry[0] = 0;
  for (int32_t i = 1; i < kHlsLevels - 1; ++i)
    t->entry[i] = level((int32_t(fixed_pow(level_fraction(i), e) * 4095.0) + 32768) >> 16);
  t->entry[kHlsLevels - 1] = kHlsLevels - 1;
  t->identity = false;
}

inline int32_t high_half(int32_t delta, int32_t m) {
  // The signed product's high 16 bits: an arithmetic shift, rounding down.
  return (delta * m) >> 16;
}

}  // namespace hls_shift_detail

namespace hsd = hls_shift_detail;

int32_t hue_shift_fixed(int32_t shift) {
  return shift >= 65536 ? 65535 : shift;
}

int32_t hue_offset(int32_t shift) {
  return int32_t(uint32_t(shift) & 0xFFFFu) >> 4;
}

int32_t weighted_hue_offset(int32_t shift, int32_t w) {
  // Division truncates toward zero in C++ as the kernels always did.
  return hue_offset(int32_t((int64_t(w) * shift + 127) / 255));
}

void reset_shift_table(HlsShiftTable* table) {
  for (int32_t i = 0; i < kHlsLevels; ++i) table->entry[i] = int16_t(i);
  table->identity = true;
}

void build_saturation_table(HlsShiftTable* t, int32_t shift) {
  if (shift == 0) {
    reset_shift_table(t);
    return;
  }
  if (shift > 0) {
    hsd::build_power_curve(t, shift);
    return;
  }
  // A line may go below the slider's end (-1.4): the scale is then below
  // 0, and every saturation is 0 as at the end itself.
  const int32_t f = int32_t(((shift + kHlsShiftLimit) / double(kHlsShiftLimit)) * 65536.0);
  t->entry[0] = 0;
  for (int32_t i = 1; i < kHlsLevels - 1; ++i) {
    const int32_t x = hsd::level_fraction(i);
    t->entry[i] = hsd::level((int32_t(double(int32_t(x * 4095.0)) * f / 65536) + 32768) >> 16);
  }
  t->entry[kHlsLevels - 1] = hsd::level((int32_t(f * 4095.0) + 32768) >> 16);
  t->identity = false;
}

void build_value_table(HlsShiftTable* t, int32_t shift) {
  if (shift == 0)
    reset_shift_table(t);
  else
    hsd::build_power_curve(t, shift);
}

void build_hls_shift(HlsShift* s, int32_t hue, int32_t saturation, int32_t value) {
  s->hue = hue_shift_fixed(hue);
  build_saturation_table(&s->saturation, saturation);
  build_value_table(&s->value, value);
}

void shift_record(const HlsShift& s, hls_record* r) {
  r->hue = int16_t((r->hue + hue_offset(s.hue)) & (kHlsLevels - 1));
  r->saturation = s.saturation.entry[hsd::level(r->saturation)];
  r->lightness = s.value.entry[hsd::level(r->lightness)];
}

void shift_record_weighted(const HlsShift& s, int32_t w, hls_record* r) {
  r->hue = int16_t((r->hue + weighted_hue_offset(s.hue, w)) & (kHlsLevels - 1));
  const int32_t m = w * 257;
  const int32_t sat = hsd::level(r->saturation);
  const int32_t light = hsd::level(r->lightness);
  r->saturation = int16_t(sat + hsd::high_half(s.saturation.entry[sat] - sat, m));
  r->lightness = int16_t(light + hsd::high_half(s.value.entry[light] - light, m));
}

// --- The weighting source ----------------------------------------------------

bool clone_source_available() {
  return engine_clone_source() != nullptr;
}

bool using_names_channel(canvas* document, int16_t using_choice) {
  return document != nullptr && using_choice >= kUsingFirstChannel &&
         get_channel_by_index(document, using_choice - (kUsingFirstChannel - 1), false) != nullptr;
}

int16_t corrected_using(canvas* document, int16_t u, int16_t fallback) {
  if (u < kUsingUniform || u == kUsingSeparator) return fallback;
  if (u == kUsingCloneLuminance && !clone_source_available()) return fallback;
  if (u >= kUsingFirstChannel && !using_names_channel(document, u)) return fallback;
  return u;
}

WeightSource resolve_weight_source(canvas* document, int16_t using_choice, int32_t canvas_h,
                                   int32_t canvas_v) {
  WeightSource s;
  s.canvas_h = canvas_h;
  s.canvas_v = canvas_v;
  switch (using_choice) {
    case kUsingPaperGrain:
      s.kind = WeightKind::kPaperGrain;
      return s;
    case kUsingImageLuminance:
      s.kind = WeightKind::kLuminance;
      return s;
    case kUsingCloneLuminance:
      s.kind = clone_source_available() ? WeightKind::kCloneSource : WeightKind::kNone;
      return s;
    default:
      break;
  }
  if (using_choice < kUsingFirstChannel || document == nullptr) return s;
  channel_entry* entry =
      get_channel_by_index(document, using_choice - (kUsingFirstChannel - 1), false);
  if (entry == nullptr) return s;
  if (entry->kind == kChannelLayerBound) {
    s.kind = WeightKind::kTransparency;
    return s;
  }
  if (entry->kind != kChannelMask && entry->kind != kChannelLayerBound2 &&
      entry->kind != kChannelLayerMask) {
    s.kind = WeightKind::kUnusable;
    return s;
  }
  s.plane = channel_entry_plane(entry);
  if (s.plane == nullptr) {
    s.kind = WeightKind::kUnusable;
    return s;
  }
  s.kind = WeightKind::kChannelBytes;
  if (entry->kind == kChannelMask) {
    // A document channel lies on the canvas.
    s.plane_h = canvas_h;
    s.plane_v = canvas_v;
  } else {
    // A layer's own channel or mask lies on its layer, a mask from its
    // origin.
    const LongPoint origin = channel_object_origin(entry);
    s.plane_h = -origin.x;
    s.plane_v = -origin.y;
  }
  return s;
}

void fill_weight_row(const WeightSource& s, int16_t y, int16_t x, int32_t count,
                     const uint32_t* pixels, uint8_t* weights) {
  if (count <= 0) return;
  switch (s.kind) {
    case WeightKind::kNone:
    case WeightKind::kUnusable:
      std::memset(weights, 255, size_t(count));
      return;
    case WeightKind::kLuminance:
      for (int32_t i = 0; i < count; ++i) weights[i] = uint8_t(truncated_luminance(pixels[i]));
      return;
    case WeightKind::kTransparency:
      for (int32_t i = 0; i < count; ++i) weights[i] = uint8_t(pixels[i] >> 24);
      return;
    case WeightKind::kPaperGrain: {
      // Without a paper nothing is written: no grain, no effect.
      std::vector<uint32_t> grain(size_t(count), 0);
      get_grain_row_pixels(int16_t(y + s.canvas_v), int16_t(x + s.canvas_h), int16_t(count),
                           grain.data());
      for (int32_t i = 0; i < count; ++i) weights[i] = uint8_t(grain[size_t(i)] & 0xFF);
      return;
    }
    case WeightKind::kCloneSource: {
      // Where the source writes nothing (outside it, or no source after
      // all) the pixel stands in for it: the weight is its own luminance,
      // never whatever the buffer held.
      std::vector<EnginePixel> source(pixels, pixels + count);
      FetchCanvasSourceRow(int16_t(y + s.canvas_v), int16_t(x + s.canvas_h), int16_t(count),
                           source.data());
      for (int32_t i = 0; i < count; ++i)
        weights[i] = uint8_t(truncated_luminance(source[size_t(i)]));
      return;
    }
    case WeightKind::kChannelBytes: {
      // The span clipped on the left and top; the store clips the rest.
      std::memset(weights, 0, size_t(count));
      const int32_t py = y + s.plane_v;
      const int32_t px = x + s.plane_h;
      const int32_t first = std::max(px, 0);
      if (py < 0 || px + count <= first) return;
      if (!GetPictureRowBytes(s.plane, int16_t(py), int16_t(first), int16_t(px + count - first),
                              weights + (first - px), false))
        std::memset(weights, 0, size_t(count));
      return;
    }
  }
}

// --- Membership curves -------------------------------------------------------

int32_t smooth_falloff(int32_t t) {
  t = std::clamp(t, 0, 65536);
  const auto s2 = int32_t(double(t) * t / 65536.0);
  const auto s3 = int32_t(double(t) * s2 / 65536.0);
  return 65536 - 3 * s2 + 2 * s3;
}

int32_t range_to_scale(int32_t range) {
  return int32_t((int64_t(range) * 4095) >> 16);
}

int32_t feather_to_scale(int32_t feather, int32_t range) {
  return int32_t((int64_t(int32_t(double(feather) * range / 65536.0)) * 4095) >> 16);
}

void build_membership_curve(int32_t* table, int32_t c, int32_t e, int32_t f, bool circular) {
  for (int32_t i = 0; i < kHlsLevels; ++i) {
    int32_t d = i - c;
    if (circular) {
      d &= kHlsLevels - 1;
      if (d > kHlsLevels / 2) d -= kHlsLevels;
    }
    const int32_t a = std::abs(d);
    if (a > e + f) {
      table[i] = 0;
    } else if (a < e - f || f <= 0) {
      // A zero-width ramp has no fall-off to divide by: its edge is in.
      table[i] = 65536;
    } else {
      table[i] = smooth_falloff(fix_ratio(int16_t(a - (e - f)), int16_t(2 * f)));
    }
  }
}

void build_membership_tables(MembershipTables* t, uint32_t chosen, const ColourRange& r) {
  hls_record centre{};
  rgb_to_hls_record(chosen, &centre);
  build_membership_curve(t->hue, centre.hue, range_to_scale(r.hue_range),
                         feather_to_scale(r.hue_feather, r.hue_range), true);
  build_membership_curve(t->saturation, centre.saturation, range_to_scale(r.saturation_range),
                         feather_to_scale(r.saturation_feather, r.saturation_range), false);
  build_membership_curve(t->lightness, centre.lightness, range_to_scale(r.value_range),
                         feather_to_scale(r.value_feather, r.value_range), false);
}

int32_t membership_amount(const MembershipTables& t, const hls_record& r) {
  const auto a =
      int32_t(double(t.hue[hsd::level(r.hue)]) * t.saturation[hsd::level(r.saturation)] / 65536.0);
  const auto amount = int32_t(double(a) * t.lightness[hsd::level(r.lightness)] / 65536.0);
  return std::min(amount, 65535);
}

void shift_pixel_row(const HlsShiftRun& run, int16_t y, int16_t x, uint32_t* row, int32_t count) {
  if (count <= 0 || run.shift == nullptr) return;
  const bool weighted = run.weights.kind != WeightKind::kNone;
  std::vector<uint8_t> w;
  if (weighted) {
    w.resize(size_t(count));
    fill_weight_row(run.weights, y, x, count, row, w.data());
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = row[i];
    hls_record r{};
    rgb_to_hls_record(p, &r);
    const int32_t amount = run.members != nullptr ? membership_amount(*run.members, r) : 65536;
    if (amount == 0) continue;
    const hls_record was = r;
    if (weighted)
      shift_record_weighted(*run.shift, w[size_t(i)], &r);
    else
      shift_record(*run.shift, &r);
    // The record's round trip to a pixel is not exact: a colour the shift
    // leaves where it was keeps its bytes (no shift changes nothing).
    if (r.hue == was.hue && r.saturation == was.saturation && r.lightness == was.lightness)
      continue;
    uint32_t shifted = hls_record_to_rgb(&r);
    if (run.members != nullptr) shifted = lerp_rgb(p, shifted, uint16_t(amount));
    row[i] = (p & 0xFF000000u) | (shifted & 0x00FFFFFFu);
  }
}

}  // namespace bw::effectsclassic
