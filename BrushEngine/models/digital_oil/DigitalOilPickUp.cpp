// The digital-oil pick-up: at each stamp the bristles touch the picture
// along the new edge. A bristle fuller than what the picture offers loses
// paint, an emptier one takes some up, and the picture's colour is mixed
// into the bristle by an amount that grows with the blend setting, the
// paint's wetness and the bristle's emptiness. The bristle state before the
// pick-up is kept for the deposit to blend from.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "rip/ChannelBlend.h"
#include "rip/PicDB.h"
#include "rip/StreamedWords.h"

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

namespace {

// mix_paint_over, made inline into the pick-up's loop over the bristles.
[[gnu::always_inline]] inline EnginePixel MixPaintOver(EnginePixel src, EnginePixel dst) {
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

}  // namespace

EnginePixel mix_paint_over(EnginePixel src, EnginePixel dst) {
  return MixPaintOver(src, dst);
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

uint32_t CDigitalOilTool::HeldOrPicturePixel(TilePicture* plane, const TileGrid& grid, int32_t x,
                                             int32_t y) {
  // (a held tile is the cell's own, in memory: the pixel the plane gives)
  if (Tile* t = grid.Held(x, y))
    return t->pixels[size_t(y % kTileSize) * kTileSize + size_t(x % kTileSize)];
  return GetPicturePixel(plane, int16_t(y), int16_t(x));
}

bool CDigitalOilTool::ReadAlongEdge(const OilPoint& a, const OilPoint& b) {
  PendingPickUp& p = pickup_;
  p.active = false;
  PaintTarget* t = target();
  const OilPoint v = b - a;
  const float d = point5_length(v);
  if (!(d >= 0.000001f) || t == nullptr || colour_tiles(t) == nullptr) return false;
  engine_painting_state& e = engine_state();
  const bool clone = CloneMode();
  const bool underlying = !clone && e.dab != nullptr && e.dab->sample_layers_below != 0 &&
                          TargetIsLayer() && e.callbacks.composite_below_layer_at != nullptr &&
                          e.callbacks.composite_pixel_over != nullptr;
  const bool layer = TargetIsLayer();
  const bool draws_depth = DrawsDepth();
  TilePicture* depth_plane = draws_depth && t->has_plane(TargetPlane::depth)
                                 ? t->plane_tiles(TargetPlane::depth)
                                 : nullptr;
  const int64_t cap_units = (int64_t(capacity_) * 255) >> 11;
  const int32_t count = std::clamp(count_, 0, kOilMaxBristles);
  const int32_t width = t->target_facts().width, height = t->target_facts().height;
  // The plain case reads the plane straight (PickUpColourAt's last case).
  TilePicture* plain = !clone && !underlying && mask_plane_ == nullptr ? colour_tiles(t) : nullptr;
  p.clone = clone;
  p.draws_depth = draws_depth;
  p.count = count;
  p.noise_position = noise_position_;
  p.stride = 1000.0f * d + 40150.0f;
  p.capacity = capacity_;
  p.load = load_;
  p.load_f = load_f_;
  p.viscosity = viscosity_;
  p.blend = blend_;
  p.noise = noise_;
  p.profile = profile_.data();
  p.edge_dryness = edge_dryness_.data();
  p.reads.clear();
  p.read_of.assign(size_t(count), -1);
  const bool pending = AnyFillPending();
  const TileGrid& colour_grid = NewestHeldTiles(false);
  const TileGrid& depth_grid = NewestHeldTiles(true);
  int32_t i = 0;
  float at = 0.0f;
  while (i < count) {
    at += 1.0f / d;
    const OilPoint q = a + v * at;
    const int32_t x = round_half_away(q.x), y = round_half_away(q.y);
    const int32_t k = std::max(i, std::min(count, round_half_away(count_f_ * at)));
    if (x < 0 || y < 0 || x >= width || y >= height) {
      i = k;
      continue;
    }
    if (pending) WaitForRowsUnder(x, y);
    PickUpRead r{};
    r.colour = plain != nullptr ? HeldOrPicturePixel(plain, colour_grid, x, y)
                                : PickUpColourAt(x, y, clone, underlying);
    r.cover = layer && mask_plane_ == nullptr && !underlying ? 255 - int32_t(r.colour >> 24) : 255;
    if (!draws_depth) {
      r.offer = int32_t((int64_t(r.cover) * capacity_) >> 11);
    } else {
      const uint32_t hw =
          depth_plane != nullptr ? HeldOrPicturePixel(depth_plane, depth_grid, x, y) : 0x8000u;
      r.height = int32_t(std::clamp<int64_t>(int64_t(hw) - 0x8000, 0, 1024));
      if (!clone && !underlying)
        r.offer = int32_t(
            float(int32_t(double(depth_scale_inverse_) * 1000000.0 * double(r.height))) * wetness_);
    }
    r.ratio = capacity_ > 0 && cap_units > 0 ? float(r.offer) / float(cap_units) : 1.0f;
    p.reads.push_back(r);
    const int32_t at_read = int32_t(p.reads.size()) - 1;
    for (int32_t j = i; j < k; ++j) p.read_of[size_t(mirrored_ != 0 ? count - 1 - j : j)] = at_read;
    i = k;
  }
  if (pending) NoteEdgeReadBesideFill();
  return true;
}

uint32_t CDigitalOilTool::BristleNoise(int32_t n) const {
  const PendingPickUp& p = pickup_;
  return value_noise_2d(p.noise, p.noise_position, round_half_away(float(n) * p.stride));
}

void CDigitalOilTool::TouchBristle(int32_t n, const PickUpRead& read, EnginePixel* colour,
                                   int32_t* amount) const {
  const PendingPickUp& p = pickup_;
  const int32_t L = *amount;
  TouchBristle(p, n, read, 1.0f + float(BristleNoise(n)) / 65535.0f,
               p.load == 0 ? 64.0f
               : L > 0     ? p.load_f / float(L)
                           : 1.0f,
               colour, amount);
}

// (made inline into the pick-up's loop over the bristles, which then
// loads the pick-up's settings once rather than at every bristle's call)
[[gnu::always_inline]] inline void CDigitalOilTool::TouchBristle(const PendingPickUp& p, int32_t n,
                                                                 const PickUpRead& read,
                                                                 float noise, float lf,
                                                                 EnginePixel* colour,
                                                                 int32_t* amount) const {
  const size_t ni = size_t(n);
  const int32_t offer = read.offer;
  int32_t L = *amount;
  const float P = p.profile[ni], E = 1.0f - p.edge_dryness[ni];
  int32_t alpha;
  if (L >= offer) {
    alpha =
        offer == 0 ? 0 : std::min(32, 2 * round_half_away(E * read.ratio * noise * lf * p.blend));
    int32_t loss = round_half_away((2.0f - P) * p.viscosity * noise);
    if (offer > 0 && loss > (offer >> 4)) loss -= offer >> 4;
    L = int32_t(std::max<int64_t>(0, int64_t(L) - loss));
  } else {
    L = int32_t(std::min<int64_t>(
        p.capacity, int64_t(L) + round_half_away(P * 0.25f * noise * float(offer - L))));
    alpha = std::min(64, 2 * round_half_away(E * read.ratio * noise * lf * p.blend));
  }
  if (!p.clone) *amount = L;
  const int32_t a_s = std::clamp(*colour == 0 ? read.cover : alpha, 0, 255);
  *colour = MixPaintOver((read.colour & kOilColourMask) | (uint32_t(a_s) << 24), *colour);
}

void CDigitalOilTool::PickUpAlongEdge(const OilPoint& a, const OilPoint& b) {
  colour_before_ = colour_;
  amount_before_ = amount_;
  if (DrawsDepth()) depth_before_ = depth_;
  if (!ReadAlongEdge(a, b)) return;
  const PendingPickUp& p = pickup_;
  for (int32_t n = 0; n < p.count; ++n) {
    const int32_t r = p.read_of[size_t(n)];
    if (r < 0) continue;
    const PickUpRead& read = p.reads[size_t(r)];
    if (p.draws_depth) depth_[size_t(n)] = read.height;
    TouchBristle(n, read, &colour_[size_t(n)], &amount_[size_t(n)]);
  }
}

void CDigitalOilTool::PickUpAndSmooth(const OilPoint& a, const OilPoint& b) {
  engine_painting_state& e = engine_state();
  // Reads through the host (clone sampling, the layers below) and mask
  // strokes keep the pick-up where it was.
  const bool through_host = CloneMode() || (e.dab != nullptr && e.dab->sample_layers_below != 0);
  if (through_host || mask_plane_ != nullptr || count_ < 1) {
    FinishPendingFill();
    PickUpAlongEdge(a, b);
    SmoothBristles();
    return;
  }
  // Until the fill: the amounts and heights before, which a slice reads its
  // neighbours' from (the bristles past the count are copied by the last
  // slice, the colours by each slice for its own).
  // Beside a run of fills the bristles' state is its newest fill's: the
  // run's members make the pick-up from it.
  const bool in_run = run_ != nullptr && run_->posted;
  const int32_t count = std::min(count_, kOilMaxBristles);
  const bool pending = AnyFillPending();
  const bool draws_depth = DrawsDepth();
  if (!in_run) {
    std::copy_n(amount_.begin(), count, amount_before_.begin());
    if (draws_depth) std::copy_n(depth_.begin(), count, depth_before_.begin());
  }
  if (!ReadAlongEdge(a, b)) {
    if (in_run) FinishPendingFill();
    colour_before_ = colour_;
    amount_before_ = amount_;
    if (draws_depth) depth_before_ = depth_;
    SmoothBristles();
    return;
  }
  pickup_.active = true;
  if (in_run) {
    pickup_in_run_ = true;
    return;
  }
  // The rows of the fill before read only its terms: the bristles go on to
  // this pick-up now, into the next fill's.
  if (pending && (next_states_.size() != 0 || next_states_.assign_zeroed(kOilMaxBristles))) {
    PickUpBristles(0, pickup_.count, nullptr, next_states_.data());
    pickup_.active = false;
    next_terms_ready_ = true;
    // (as BuildBristleTerms would have made them: with the last fill's switch)
    next_states_depth_ = fill_.draws_depth;
    NotePickUpBesideFill();
  }
}

namespace {

struct OilBristleBefore {
  EnginePixel colour;
  int32_t amount, depth;
};

}  // namespace

template <class Before, class After>
[[gnu::always_inline]] inline void CDigitalOilTool::PickUpSlice(const PendingPickUp& p,
                                                                int32_t first, int32_t last,
                                                                Before&& before,
                                                                After&& after) const {
  const int32_t count = p.count;
  // The amounts and heights after the pick-up of this slice's bristles and
  // of one neighbour on each side, which the smoothing reads: the
  // neighbours' are worked out here too, from the state before, rather
  // than read from the slices that own them.
  const int32_t lo = std::max(0, first - 1), hi = std::min(count, last + 1);
  std::array<EnginePixel, kOilMaxBristles> colours;
  std::array<int32_t, kOilMaxBristles> amounts, heights;
  // Each bristle's noise factor and load factor first, in loops of their
  // own: their divisions then run side by side rather than each at the
  // head of its bristle's chain (the same values as TouchBristle's).
  std::array<float, kOilMaxBristles> noises, loads;
  const int32_t span = hi - lo;
  // (BristleNoise: every bristle's noise lies along one X of the field)
  const ValueNoiseAtX noise_at(p.noise, p.noise_position);
  const float stride = p.stride;
  for (int32_t k = 0; k < span; ++k)
    noises[size_t(k)] = p.read_of[size_t(lo) + size_t(k)] >= 0
                            ? float(noise_at(round_half_away(float(lo + k) * stride)))
                            : 0.0f;
  for (int32_t k = 0; k < span; ++k) noises[size_t(k)] = 1.0f + noises[size_t(k)] / 65535.0f;
  if (p.load == 0) {
    std::fill_n(loads.begin(), span, 64.0f);
  } else {
    const float load_f = p.load_f;
    for (int32_t k = 0; k < span; ++k) {
      const int32_t L = before(lo + k, false).amount;
      loads[size_t(k)] = L > 0 ? load_f / float(L) : 1.0f;
    }
  }
  for (int32_t n = lo; n < hi; ++n) {
    const size_t ni = size_t(n);
    const bool own = n >= first && n < last;
    // (a neighbour's colour is its own slice's: only its amount is kept)
    const OilBristleBefore b = before(n, own);
    EnginePixel c = b.colour;
    int32_t L = b.amount;
    int32_t D = p.draws_depth ? b.depth : 0;
    const int32_t r = p.read_of[ni];
    if (r >= 0) {
      const PickUpRead& read = p.reads[size_t(r)];
      if (p.draws_depth) D = read.height;
      TouchBristle(p, n, read, noises[size_t(n - lo)], loads[size_t(n - lo)], &c, &L);
    }
    colours[size_t(n - lo)] = c;
    amounts[size_t(n - lo)] = L;
    heights[size_t(n - lo)] = D;
  }
  // One smoothing pass (SmoothBristles): each bristle with its neighbours
  // as they were after the pick-up.
  auto smooth = [&](const std::array<int32_t, kOilMaxBristles>& in, int32_t n) {
    const uint32_t here = uint32_t(in[size_t(n - lo)]);
    const uint32_t previous = n > 0 ? uint32_t(in[size_t(n - 1 - lo)]) : here;
    const uint32_t next = n + 1 < count ? uint32_t(in[size_t(n + 1 - lo)]) : here;
    return int32_t((previous + 2u * here + next) >> 2);
  };
  for (int32_t n = first; n < last; ++n)
    after(n, colours[size_t(n - lo)], smooth(amounts, n), p.draws_depth ? smooth(heights, n) : 0);
}

void CDigitalOilTool::KeepBristleTail(int32_t count, bool draws_depth) {
  // The bristles past the count change only when the paint is loaded (or
  // the count changes): their state before is copied once after that.
  if (!tail_kept_) {
    std::copy(colour_.begin() + count, colour_.end(), colour_before_.begin() + count);
    std::copy(amount_.begin() + count, amount_.end(), amount_before_.begin() + count);
    tail_kept_ = true;
  }
  if (draws_depth && !depth_tail_kept_) {
    std::copy(depth_.begin() + count, depth_.end(), depth_before_.begin() + count);
    depth_tail_kept_ = true;
  }
}

void CDigitalOilTool::PickUpStates(const PendingPickUp& p, const BristleState* before,
                                   int32_t first, int32_t last, BristleState* out) const {
  first = std::max(first, 0);
  last = std::min(last, p.count);
  if (first >= last) return;
  PickUpSlice(
      p, first, last,
      [&](int32_t n, bool own) {
        const BristleState& s = before[n];
        return OilBristleBefore{own ? s.colour : 0, s.amount, s.depth};
      },
      [&](int32_t n, EnginePixel colour, int32_t amount, int32_t depth) {
        const BristleState& s = before[n];
        out[n] = p.draws_depth
                     ? BristleState{colour, s.colour, amount, s.amount, depth, s.depth}
                     : BristleState{colour, s.colour, amount, s.amount, s.depth, s.depth_before};
      });
}

void CDigitalOilTool::PickUpBristles(int32_t first, int32_t last, BristleTerms* terms,
                                     BristleState* states) {
  const PendingPickUp& p = pickup_;
  const int32_t count = p.count;
  first = std::max(first, 0);
  last = std::min(last, count);
  if (first >= last) return;
  PickUpSlice(
      p, first, last,
      [&](int32_t n, bool own) {
        const size_t ni = size_t(n);
        return OilBristleBefore{own ? colour_[ni] : 0, amount_before_[ni],
                                p.draws_depth ? depth_before_[ni] : 0};
      },
      [&](int32_t n, EnginePixel colour, int32_t amount, int32_t depth) {
        const size_t ni = size_t(n);
        colour_before_[ni] = colour_[ni];
        colour_[ni] = colour;
        amount_[ni] = amount;
        if (p.draws_depth) depth_[ni] = depth;
      });
  if (last == count) KeepBristleTail(count, p.draws_depth);
  if (states == nullptr) {
    BuildBristleTerms(first, last, terms);
    return;
  }
  // The states go to the fill's buffer in streamed stores: its lines were
  // read by the team in a fill before, and a plain store would first take
  // each of them back from every member that holds it. (The stores are
  // ended before the fill is handed over, PostFillBesidePending.)
  BristleState* out = states + first;
  const size_t n = size_t(last - first);
  try {
    if (state_scratch_.size() < n) state_scratch_.resize(n);
    out = state_scratch_.data();
  } catch (const std::bad_alloc&) {
  }
  for (int32_t k = first; k < last; ++k) {
    const size_t ni = size_t(k);
    out[ni - size_t(first)] =
        BristleState{colour_[ni],        colour_before_[ni], amount_[ni],
                     amount_before_[ni], depth_[ni],         depth_before_[ni]};
  }
  // (six words a state, of which int32_t and uint32_t may each be read as
  // the other)
  static_assert(sizeof(BristleState) == 6 * sizeof(uint32_t));
  if (out != states + first)
    bw::rip::stream_words(reinterpret_cast<uint32_t*>(states + first),
                          reinterpret_cast<const uint32_t*>(out), int32_t(n * 6));
}

void CDigitalOilTool::FinishPickUp() {
  if (!pickup_.active) return;
  PickUpBristles(0, pickup_.count, terms_.data());
  pickup_.active = false;
}
