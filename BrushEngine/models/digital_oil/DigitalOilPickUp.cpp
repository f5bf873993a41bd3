// The digital-oil pick-up: at each stamp the bristles touch the picture
// along the new edge. A bristle fuller than what the picture offers loses
// paint, an emptier one takes some up, and the picture's colour is mixed
// into the bristle by an amount that grows with the blend setting, the
// paint's wetness and the bristle's emptiness. The bristle state before the
// pick-up is kept for the deposit to blend from.
#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "rip/ChannelBlend.h"
#include "rip/PicDB.h"

namespace {

constexpr EnginePixel kOilColourMask = 0x00FFFFFFu;

}  // namespace

EnginePixel mix_paint_over_opaque(EnginePixel src, EnginePixel dst) {
  const uint32_t s = src >> 24;
  if (s == 0) return dst;
  if (s == 255) return src;
  const uint32_t rb =
      ((dst & 0xFF00FFu) + ((s * ((src & 0xFF00FFu) - (dst & 0xFF00FFu) + 0x10001u)) >> 8)) &
      0xFF00FFu;
  const uint32_t g_src = uint32_t(channel_blend::channel(src, 8)),
                 g_dst = uint32_t(channel_blend::channel(dst, 8));
  const uint32_t ga = ((dst & 0xFF00FF00u) + s * (g_src - g_dst) + s) & 0xFF00FF00u;
  return rb | ga;
}

EnginePixel mix_paint_over(EnginePixel src, EnginePixel dst) {
  const uint32_t sa = (src >> 24) * 257u, da = (dst >> 24) * 257u;
  if (sa == 0) return dst;
  if (sa == 65535u) return src;
  if (da == 0) return src;
  if (da == 65535u) return mix_paint_over_opaque(src, dst);
  const uint32_t ra = da + (((65535u - da) * (sa + 1u)) >> 16);
  const uint32_t eb = ((65535u - sa) * da) >> 16;
  const uint32_t g = 0x01010101u / ra;
  auto mixed = [&](int shift) {
    return (uint32_t(channel_blend::channel(src, shift)) * sa +
            uint32_t(channel_blend::channel(dst, shift)) * eb) *
           g;
  };
  return ((ra << 16) & 0xFF000000u) | ((mixed(16) >> 8) & 0xFF0000u) |
         ((mixed(8) >> 16) & 0xFF00u) | (mixed(0) >> 24);
}

bool CDigitalOilTool::TargetIsLayer() const {
  return target() != nullptr && target() != engine_stroke_canvas();
}

EnginePixel CDigitalOilTool::PickUpColourAt(int32_t x, int32_t y, bool clone,
                                            bool underlying) const {
  engine_painting_state& e = engine_state();
  PaintTarget* t = target();
  PaintTarget* c = engine_stroke_canvas();
  const bool layer = TargetIsLayer();
  const int32_t h = layer ? t->target_facts().origin_h : 0,
                v = layer ? t->target_facts().origin_v : 0;
  if (clone) {
    PaintTarget* source = engine_clone_source();
    EnginePixel p = 0;
    if (source != nullptr && source->target_facts().is_canvas() &&
        e.callbacks.get_composite_pixel_avg)
      p = e.callbacks.get_composite_pixel_avg(source, int16_t(x + h), int16_t(y + v), 1);
    else if (e.callbacks.sample_layer_pixel)
      p = e.callbacks.sample_layer_pixel(source, (x + h) << 16, (y + v) << 16);
    return layer ? (p & kOilColourMask) : (p | 0xFF000000u);
  }
  if (underlying) {
    const int32_t X = x + h, Y = y + v;
    if (c == nullptr || X < 0 || Y < 0 || X >= c->target_facts().width ||
        Y >= c->target_facts().height)
      return 0;
    EnginePixel below = e.callbacks.composite_below_layer_at(t, int16_t(X), int16_t(Y));
    EnginePixel own = GetPicturePixel(colour_tiles(t), int16_t(y), int16_t(x));
    e.callbacks.composite_pixel_over(t, &below, &own);
    return below;
  }
  if (mask_plane_ != nullptr) {
    const uint32_t m = GetPictureByte(mask_plane_, int16_t(y), int16_t(x)) >> 24;
    return 0xFF000000u | m * 0x010101u;
  }
  return GetPicturePixel(colour_tiles(t), int16_t(y), int16_t(x));
}

void CDigitalOilTool::PickUpAlongEdge(const OilPoint& a, const OilPoint& b) {
  colour_before_ = colour_;
  amount_before_ = amount_;
  const bool draws_depth = DrawsDepth();
  if (draws_depth) depth_before_ = depth_;
  PaintTarget* t = target();
  const OilPoint v = b - a;
  const float d = point5_length(v);
  if (!(d >= 0.000001f) || t == nullptr || colour_tiles(t) == nullptr) return;
  engine_painting_state& e = engine_state();
  const bool clone = CloneMode();
  const bool underlying = !clone && e.dab != nullptr && e.dab->sample_layers_below != 0 &&
                          TargetIsLayer() && e.callbacks.composite_below_layer_at != nullptr &&
                          e.callbacks.composite_pixel_over != nullptr;
  const bool layer = TargetIsLayer();
  TilePicture* depth_plane = draws_depth && t->has_plane(TargetPlane::depth)
                                 ? t->plane_tiles(TargetPlane::depth)
                                 : nullptr;
  const float stride = 1000.0f * d + 40150.0f;
  const int64_t cap_units = (int64_t(capacity_) * 255) >> 11;
  const int32_t count = std::clamp(count_, 0, kOilMaxBristles);
  int32_t i = 0;
  float at = 0.0f;
  while (i < count) {
    at += 1.0f / d;
    const OilPoint q = a + v * at;
    const int32_t x = round_half_away(q.x), y = round_half_away(q.y);
    const int32_t k = std::max(i, std::min(count, round_half_away(count_f_ * at)));
    if (x < 0 || y < 0 || x >= t->target_facts().width || y >= t->target_facts().height) {
      i = k;
      continue;
    }
    const EnginePixel c = PickUpColourAt(x, y, clone, underlying);
    const int32_t cov =
        layer && mask_plane_ == nullptr && !underlying ? 255 - int32_t(c >> 24) : 255;
    int32_t offer = 0;
    int32_t h_rel = 0;
    if (!draws_depth) {
      offer = int32_t((int64_t(cov) * capacity_) >> 11);
    } else {
      const uint32_t hw =
          depth_plane != nullptr ? GetPicturePixel(depth_plane, int16_t(y), int16_t(x)) : 0x8000u;
      h_rel = int32_t(std::clamp<int64_t>(int64_t(hw) - 0x8000, 0, 1024));
      if (!clone && !underlying)
        offer = int32_t(float(int32_t(double(depth_scale_inverse_) * 1000000.0 * double(h_rel))) *
                        wetness_);
    }
    const float ratio = capacity_ > 0 && cap_units > 0 ? float(offer) / float(cap_units) : 1.0f;
    for (int32_t j = i; j < k; ++j) {
      const int32_t n = mirrored_ != 0 ? count - 1 - j : j;
      const size_t ni = size_t(n);
      if (draws_depth) depth_[ni] = h_rel;
      const float noise = 1.0f + float(value_noise_2d(noise_, noise_position_,
                                                      round_half_away(float(n) * stride))) /
                                     65535.0f;
      int32_t L = amount_[ni];
      const float P = profile_[ni], E = 1.0f - edge_dryness_[ni];
      const float lf = load_ == 0 ? 64.0f : L > 0 ? load_f_ / float(L) : 1.0f;
      int32_t alpha;
      if (L >= offer) {
        alpha = offer == 0 ? 0 : std::min(32, 2 * round_half_away(E * ratio * noise * lf * blend_));
        int32_t loss = round_half_away((2.0f - P) * viscosity_ * noise);
        if (offer > 0 && loss > (offer >> 4)) loss -= offer >> 4;
        L = int32_t(std::max<int64_t>(0, int64_t(L) - loss));
      } else {
        L = int32_t(std::min<int64_t>(
            capacity_, int64_t(L) + round_half_away(P * 0.25f * noise * float(offer - L))));
        alpha = std::min(64, 2 * round_half_away(E * ratio * noise * lf * blend_));
      }
      if (!clone) amount_[ni] = L;
      const int32_t a_s = std::clamp(colour_[ni] == 0 ? cov : alpha, 0, 255);
      colour_[ni] = mix_paint_over((c & kOilColourMask) | (uint32_t(a_s) << 24), colour_[ni]);
    }
    i = k;
  }
}
