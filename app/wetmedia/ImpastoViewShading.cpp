#include "app/wetmedia/ImpastoViewShading.h"

#include <algorithm>

#include "app/document/model/Picture.h"
#include "app/document/render/ViewRows.h"
#include "app/wetmedia/ImpastoMap.h"
#include "rip/Renderer.h"

namespace {

// The light of the last few normals shaded on this thread: neighbouring
// pixels of a view mostly share their (rounded) normal and differ in colour,
// and the light is most of the cost of a pixel; a relief's rows come back
// to the same few normals (a slope, its ridges). Keyed by everything the
// light depends on, so a reused value is exactly the one xrender_shade
// computes.
struct ImpastoViewLightMemo {
  const Renderer::CEmap* map = nullptr;
  Renderer::ImpastoLight direction;
  int16_t normal[2] = {0, 0};
  uint16_t light[3] = {0, 0, 0};
  Renderer::CEmap::XrenderLight lit;
  // The lit channel of each colour byte (a channel of a widened byte is lit
  // the same whichever channel it is), -1 until first met; `filled` counts
  // the bytes met.
  int16_t channel[256];
  int32_t filled = 0;
  // The light leaves every colour byte as it is (a level surface under a
  // light without shine: gain exactly 1, nothing added), so a run only
  // loses its top bytes, as the table would take them.
  bool keeps_colour = false;
};
constexpr int kLitSlots = 8;
struct ImpastoViewLightMemos {
  ImpastoViewLightMemo slot[kLitSlots];
  int last = 0;
  int next = 0;  // the slot a new normal takes
};
thread_local ImpastoViewLightMemos t_impasto_view_memos;

bool same_key(const ImpastoViewLightMemo& memo, const Renderer::CEmap* m,
              const Renderer::ImpastoLight& direction, const int16_t slope[2],
              const uint16_t light[3]) {
  return memo.map == m && memo.normal[0] == slope[0] && memo.normal[1] == slope[1] &&
         memo.light[0] == light[0] && memo.light[1] == light[1] && memo.light[2] == light[2] &&
         memo.direction.lx == direction.lx && memo.direction.ly == direction.ly &&
         memo.direction.lz == direction.lz;
}

// The memo holding the light of a normal from the view rows.
ImpastoViewLightMemo& lit_normal(const Renderer::CEmap* m, int32_t normal_x, int32_t normal_y,
                                 const uint16_t light[3]) {
  // Mirrored across: the view rows give the downhill difference (see the
  // header); the values are already within -2047..2047.
  const int16_t slope[2] = {int16_t(-std::clamp(normal_x, -2047, 2047)),
                            int16_t(std::clamp(normal_y, -2047, 2047))};
  ImpastoViewLightMemos& memos = t_impasto_view_memos;
  const Renderer::ImpastoLight direction = m->light();
  if (same_key(memos.slot[memos.last], m, direction, slope, light)) return memos.slot[memos.last];
  for (int i = 0; i < kLitSlots; ++i) {
    if (same_key(memos.slot[i], m, direction, slope, light)) {
      memos.last = i;
      return memos.slot[i];
    }
  }
  memos.last = memos.next;
  memos.next = (memos.next + 1) % kLitSlots;
  ImpastoViewLightMemo& memo = memos.slot[memos.last];
  memo.map = m;
  memo.direction = direction;
  std::copy(slope, slope + 2, memo.normal);
  std::copy(light, light + 3, memo.light);
  memo.lit = m->xrender_light(slope, light);
  memo.keeps_colour = memo.lit.gain == 1.0 && memo.lit.shine == 0.0;
  std::fill(std::begin(memo.channel), std::end(memo.channel), int16_t(-1));
  memo.filled = 0;
  return memo;
}

uint32_t ShadeViewImpastoPixel(const void* map, int32_t normal_x, int32_t normal_y,
                               const uint16_t light[3], const int32_t colour12[3]) {
  const auto* m = static_cast<const Renderer::CEmap*>(map);
  const uint16_t colour[3] = {uint16_t(std::clamp(colour12[0], 0, 4095)),
                              uint16_t(std::clamp(colour12[1], 0, 4095)),
                              uint16_t(std::clamp(colour12[2], 0, 4095))};
  return Renderer::CEmap::xrender_colour(lit_normal(m, normal_x, normal_y, light).lit, colour);
}

// The pixels of a run sharing one normal: each channel byte is lit through
// the memo's table, whose missing bytes are filled from xrender_colour of
// the pixel that meets them, so every pixel is ShadeViewImpastoPixel's.
void ShadeViewImpastoRun(const void* map, int32_t normal_x, int32_t normal_y,
                         const uint16_t light[3], uint32_t* pixels, int32_t n) {
  const auto* m = static_cast<const Renderer::CEmap*>(map);
  ImpastoViewLightMemo& memo = lit_normal(m, normal_x, normal_y, light);
  if (memo.keeps_colour) {
    for (int32_t i = 0; i < n; ++i) pixels[i] &= 0xFFFFFFu;
    return;
  }
  int16_t* table = memo.channel;
  int32_t i = 0;
  for (; i < n && memo.filled < 256; ++i) {
    const uint32_t in = pixels[i];
    const uint32_t r = (in >> 16) & 0xFF, g = (in >> 8) & 0xFF, b = in & 0xFF;
    if (table[r] < 0 || table[g] < 0 || table[b] < 0) {
      const uint16_t colour[3] = {uint16_t(r * 16), uint16_t(g * 16), uint16_t(b * 16)};
      const uint32_t out = Renderer::CEmap::xrender_colour(memo.lit, colour);
      const uint32_t lit[3] = {(out >> 16) & 0xFF, (out >> 8) & 0xFF, out & 0xFF};
      const uint32_t bytes[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) {
        if (table[bytes[c]] >= 0) continue;
        table[bytes[c]] = int16_t(lit[c]);
        ++memo.filled;
      }
      pixels[i] = out;
      continue;
    }
    pixels[i] = (uint32_t(table[r]) << 16) | (uint32_t(table[g]) << 8) | uint32_t(table[b]);
  }
  // Every byte met: no entry is missing any more.
  for (; i < n; ++i) {
    const uint32_t in = pixels[i];
    pixels[i] = (uint32_t(table[(in >> 16) & 0xFF]) << 16) |
                (uint32_t(table[(in >> 8) & 0xFF]) << 8) | uint32_t(table[in & 0xFF]);
  }
}

}  // namespace

bool impasto_view_shading(const canvas* c, ImpastoShading* out) {
  if (c == nullptr || out == nullptr) return false;
  const ImpastoMap* map = c->emap;
  if (map == nullptr || map->entry_count == 0 || map->entries == nullptr) return false;
  out->light[0] = 0;
  out->light[1] = 65535;
  out->light[2] = 0;
  out->depth_amount = map->amount;
  out->depth_scale = kImpastoViewDepthScale;
  out->map = static_cast<const Renderer::CEmap*>(map);
  out->shade = &ShadeViewImpastoPixel;
  out->shade_run = &ShadeViewImpastoRun;
  return true;
}
