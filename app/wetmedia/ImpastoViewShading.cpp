#include "app/wetmedia/ImpastoViewShading.h"

#include <algorithm>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewRows.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/renderer.h"

namespace {

// The light of the last normal shaded on this thread: neighbouring pixels
// of a view mostly share their (rounded) normal and differ in colour, and
// the light is most of the cost of a pixel. Keyed by everything the light
// depends on, so a reused value is exactly the one xrender_shade computes.
struct ImpastoViewLightMemo {
  const Renderer::CEmap* map = nullptr;
  Renderer::ImpastoLight direction;
  int16_t normal[2] = {0, 0};
  uint16_t light[3] = {0, 0, 0};
  Renderer::CEmap::XrenderLight lit;
  // The lit channel of each colour byte (a channel of a widened byte is lit
  // the same whichever channel it is), -1 until first asked for.
  int16_t channel[256];
};
thread_local ImpastoViewLightMemo t_impasto_view_memo;

// The memo holding the light of a normal from the view rows.
ImpastoViewLightMemo& lit_normal(const Renderer::CEmap* m, int32_t normal_x, int32_t normal_y,
                                 const uint16_t light[3]) {
  // Mirrored across: the view rows give the downhill difference (see the
  // header); the values are already within -2047..2047.
  const int16_t slope[2] = {int16_t(-std::clamp(normal_x, -2047, 2047)),
                            int16_t(std::clamp(normal_y, -2047, 2047))};
  ImpastoViewLightMemo& memo = t_impasto_view_memo;
  const Renderer::ImpastoLight direction = m->light();
  if (memo.map != m || memo.normal[0] != slope[0] || memo.normal[1] != slope[1] ||
      memo.light[0] != light[0] || memo.light[1] != light[1] || memo.light[2] != light[2] ||
      memo.direction.lx != direction.lx || memo.direction.ly != direction.ly ||
      memo.direction.lz != direction.lz) {
    memo.map = m;
    memo.direction = direction;
    std::copy(slope, slope + 2, memo.normal);
    std::copy(light, light + 3, memo.light);
    memo.lit = m->xrender_light(slope, light);
    std::fill(std::begin(memo.channel), std::end(memo.channel), int16_t(-1));
  }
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
// the memo's table, filled from xrender_colour as bytes are met, so every
// pixel is ShadeViewImpastoPixel's.
void ShadeViewImpastoRun(const void* map, int32_t normal_x, int32_t normal_y,
                         const uint16_t light[3], uint32_t* pixels, int32_t n) {
  const auto* m = static_cast<const Renderer::CEmap*>(map);
  ImpastoViewLightMemo& memo = lit_normal(m, normal_x, normal_y, light);
  auto lit = [&memo](uint32_t byte) {
    int16_t& v = memo.channel[byte];
    if (v < 0) {
      const uint16_t c = uint16_t(byte * 16);
      const uint16_t colour[3] = {c, c, c};
      v = int16_t(Renderer::CEmap::xrender_colour(memo.lit, colour) & 0xFF);
    }
    return uint32_t(v);
  };
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t in = pixels[i];
    pixels[i] = (lit((in >> 16) & 0xFF) << 16) | (lit((in >> 8) & 0xFF) << 8) | lit(in & 0xFF);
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
