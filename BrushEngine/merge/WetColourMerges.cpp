// The watercolour, digital-wet and marker colour merges (ColourMerges.h).
#include <algorithm>
#include <bit>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/ColourMergeFrame.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "rip/PackedColour.h"

namespace {

using namespace colour_merge;

// The brush colour's three densities (red, green, blue).
struct BrushDensities {
  int64_t k[3];
};
BrushDensities DensitiesOf(const dab_state* s) {
  const uint32_t c = s->dab_colour;
  return {{s->density_table[channel(c, 16)], s->density_table[channel(c, 8)],
           s->density_table[channel(c, 0)]}};
}

// --- Watercolour ----------------------------------------------------------------

// The water the variant adds per unit of coverage (and selection).
struct Water {
  float wetness = 0.0f;
  float opacity = 0.0f;
  bool any = false;
};
Water VariantWater() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return {};
  return {v->wetness, v->opacity, true};
}

// move(x, k, w) -> the new density of one field.
template <class Step>
void WetDensitySpan(merge_run* run, dab_state* s, Step move) {
  Span sp;
  if (!open_span(run, s, kNeedsGrain | kNeedsTables | kNeedsSecondRow | kSelectionUnder, &sp))
    return;
  const bool masked = sp.mode != kMaskNone;
  // The planes hold the watercolour layer's densities, which its display
  // turns back into colour: the brush colour is taken apart with the same
  // table, not with the rendering layer's absorbances (a scale three times
  // finer, which laid every colour far too dark).
  const int16_t* density = wet_density_table();
  if (density == nullptr) return;
  const uint32_t colour = s->dab_colour;
  const BrushDensities k{
      {density[channel(colour, 16)], density[channel(colour, 8)], density[channel(colour, 0)]}};
  const Water water = VariantWater();
  const int64_t o257 = s->opacity_x257, g257 = s->grain_x257;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 255;
    if (masked && m == 0) continue;
    // Grain contrast: 256 is neutral.
    const int64_t gc = (g257 * (int32_t(sp.grain[i]) - 128) + 0x10000) >> 8;
    const int64_t w =
        masked ? (((o257 * m * gc) >> 16) * (int64_t(c) * 257)) >> 16 : (o257 * c * gc) >> 16;
    const uint32_t word = sp.dest[i];
    sp.dest[i] = pack_10bit_triple(move(packed10_red(&word), k.k[0], w),
                                   move(packed10_green(&word), k.k[1], w),
                                   move(packed10_blue(&word), k.k[2], w));
    if (water.any) {
      float wet = std::bit_cast<float>(sp.second[i]);
      if (masked)
        wet += float(c * m) * water.wetness * water.opacity / 65025.0f;
      else
        wet += float(c) * water.wetness * water.opacity / 255.0f;
      sp.second[i] = std::bit_cast<uint32_t>(wet);
    }
  }
}

uint32_t ScaleDensities(uint32_t word, int64_t f) {
  return pack_10bit_triple((packed10_red(&word) * f) >> 16, (packed10_green(&word) * f) >> 16,
                           (packed10_blue(&word) * f) >> 16);
}

// --- Digital wet and marker -----------------------------------------------------

// The skip rule of the digital-wet and marker procedures: off the canvas, on a
// layer whose transparency is kept, a pixel with no wet paint (top byte 0)
// over a wholly transparent layer pixel is left alone.
struct SkipRule {
  bool active = false;
  bool Skips(const Span& sp, int32_t i) const {
    return active && (sp.dest[i] >> 24) == 0 && (sp.second[i] >> 24) == 0xFF;
  }
};
SkipRule SkipRuleFor(const Span& sp, const dab_state* s) {
  return {!sp.canvas && s->write_layer_transparency == 0};
}

// The new wetness byte from the old top byte T and the coverage c; bit 1
// carries the dab state's wet edge flag.
uint32_t NewWetness(uint32_t old_word, int32_t c, uint8_t edge_flag) {
  const int32_t t = int32_t(old_word >> 24);
  int32_t n;
  if ((t & 1) == 0)
    n = (c & 1) != 0 ? c : std::max(t, c);
  else
    n = (c & 1) != 0 ? std::min(t, c) : t;
  return uint32_t((n & ~0x02) | (edge_flag & 0x02));
}

// weight(masked, m, gf) -> u; colour(x, k, u) -> the new channel value.
template <class Weight, class Colour>
void DigitalWetSpan(merge_run* run, dab_state* s, Weight weight, Colour colour) {
  Span sp;
  if (!open_span(run, s, kNeedsGrain | kNeedsTables | kNeedsSecondRow | kSelectionUnder, &sp))
    return;
  const bool masked = sp.mode != kMaskNone;
  const SkipRule skip = SkipRuleFor(sp, s);
  const BrushDensities k = DensitiesOf(s);
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0 || skip.Skips(sp, i)) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 255;
    if (masked && m == 0) continue;
    // An untouched word (0) counts as white with no paint.
    const uint32_t p = sp.dest[i] == 0 ? 0xFFFFFFFFu : sp.dest[i];
    const uint32_t top = NewWetness(p, c, s->wet_diffuse_mode);
    const int64_t u = weight(masked, m, grain_factor(s, sp.grain[i]));
    sp.dest[i] =
        (top << 24) | rgb(colour(channel(p, 16), k.k[0], u), colour(channel(p, 8), k.k[1], u),
                          colour(channel(p, 0), k.k[2], u));
  }
}

}  // namespace

void paint_grain_wet_subtractive(merge_run* run, dab_state* s) {
  WetDensitySpan(run, s, [](int64_t x, int64_t k, int64_t w) { return x + (((k - x) * w) >> 8); });
}

void paint_wet_diffuse_subtractive(merge_run* run, dab_state* s) {
  WetDensitySpan(run, s, [](int64_t x, int64_t k, int64_t w) { return x + ((k * w) >> 8); });
}

void paint_wet_remove_density(merge_run* run, dab_state* s) {
  Span sp;
  if (!open_span(run, s, kNeedsSecondRow | kSelectionUnder, &sp)) return;
  const bool masked = sp.mode != kMaskNone;
  const int64_t o16 = s->opacity_16;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0 || (sp.dest[i] == 0 && sp.second[i] == 0)) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 257;
    const int64_t f = 0x10000 - (o16 * c * m) / 0x10000;
    if (f == 0x10000) continue;  // no weight: the words stay as they are
    sp.dest[i] = ScaleDensities(sp.dest[i], f);
    sp.second[i] = ScaleDensities(sp.second[i], f);
  }
}

void paint_grain_digital_wet_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  const int64_t o257 = s->opacity_x257, o16 = s->opacity_16;
  // The pull toward the brush colour's density, then a scale by the grain.
  const int64_t pull = o16 >> 1;
  DigitalWetSpan(
      run, s,
      [o257, o16](bool masked, int32_t m, int32_t gf) -> int64_t {
        const int64_t gc = ((((o257 * o16) >> 16) * (gf - 128)) + 0x10000) >> 8;
        return masked ? (m * gc) >> 8 : gc;
      },
      [s, pull](int32_t x, int64_t k, int64_t u) {
        const int64_t dx = s->density_table[x];
        const int64_t y = dx + ((pull * k - pull * dx + 0x4000) >> 15);
        return density_to_channel(s, (u * y) >> 8);
      });
}

void paint_digital_wet_diffuse_subtractive(merge_run* run, dab_state* s) {
  if (s == nullptr) return;
  const int64_t o257 = s->opacity_x257, o16 = s->opacity_16;
  DigitalWetSpan(
      run, s,
      [o257, o16](bool masked, int32_t m, int32_t gf) -> int64_t {
        const int64_t gc = ((gf - 128) * o257 + 0x10000) >> 8;
        return masked ? (gc * m * o257) >> 16 : (gc * o16) >> 16;
      },
      [s](int32_t x, int64_t k, int64_t u) {
        return density_to_channel(s, s->density_table[x] + ((k * u) >> 8));
      });
}

void paint_digital_wet_remove_density(merge_run* run, dab_state* s) {
  Span sp;
  if (!open_span(run, s, kNeedsTables | kSelectionUnder, &sp)) return;
  const bool masked = sp.mode != kMaskNone;
  const int64_t o16 = s->opacity_16;
  const uint32_t edge = uint32_t(s->wet_diffuse_mode & 0x02) << 24;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    const uint32_t p = sp.dest[i];
    if (c == 0 || p == 0) continue;
    const int64_t m = masked ? selection_weight(sp, i) : 257;
    const int64_t e = 0xFFFF - ((o16 * c * m) >> 16);
    auto f = [&](int32_t x) {
      return density_to_channel(s, (e * s->density_table[x] + 0x8000) >> 16);
    };
    sp.dest[i] =
        (p & 0xFD000000u) | edge | rgb(f(channel(p, 16)), f(channel(p, 8)), f(channel(p, 0)));
  }
}

void paint_grain_marker_opacity(merge_run* run, dab_state* s) {
  Span sp;
  if (!open_span(run, s, kNeedsGrain | kNeedsTables | kNeedsSecondRow | kSelectionUnder, &sp))
    return;
  const bool masked = sp.mode != kMaskNone;
  const SkipRule skip = SkipRuleFor(sp, s);
  const BrushDensities k = DensitiesOf(s);
  const int64_t o257 = s->opacity_x257, o16 = s->opacity_16, g16 = s->grain_16;
  for (int32_t i = 0; i < sp.count; ++i) {
    const int32_t c = sp.coverage[i];
    if (c == 0 || skip.Skips(sp, i)) continue;
    const int32_t m = masked ? selection_weight(sp, i) : 255;
    if (masked && m == 0) continue;
    // 256 with no grain, lower on the paper's low points; never more.
    const int64_t gc = 256 + ((g16 * (grain_factor(s, sp.grain[i]) - 256)) >> 16);
    const int64_t t = o257 * ((o16 * gc) >> 16);
    const int64_t a = masked ? (((c * t) >> 8) * m) >> 8 : (c * t) >> 8;
    const int32_t r = density_to_channel(s, (k.k[0] * a) >> 16);
    const int32_t g = density_to_channel(s, (k.k[1] * a) >> 16);
    const int32_t b = density_to_channel(s, (k.k[2] * a) >> 16);
    // Ink is marked by a lightness of at least 1: 0 means no ink laid, and a
    // black word of 0 would be no paint at all when the plane dries.
    const uint32_t lightness = uint32_t(std::max((r + g + b) / 3, 1));
    const uint32_t old_top = sp.dest[i] >> 24;
    if (old_top == 0 || lightness <= old_top) sp.dest[i] = (lightness << 24) | rgb(r, g, b);
  }
}
