#include "BrushEngine/models/bristle/BristleRenderers.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/BristleTeamChoice.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "foundation/FixedPoint.h"
#include "foundation/Saturate.h"
#include "platform/os/threads.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/TileLoadWaits.h"

namespace {

// Kinds of recorded writes.
enum : uint8_t { kWritePixel, kWriteTopByte, kWriteByte, kWriteWet };

int32_t ToFixedClamped(double v) {
  return truncate_saturated_to_int32(v * 65536.0);
}

int32_t FloorFixed(int32_t v) {
  return v >> 16;
}

struct SegmentJob {
  bristle_paint_context* ctx;
  float x0, y0, a0, x1, y1, a1;
  EnginePixel c0, c1;
  bool pickup, depth;
  int16_t kind;
};

// What a write's blend reads of the stroke's dab state and variant, taken
// once: a point whose stripes paint on behind its return takes it as it is
// posted, since the stroke's next point may change the engine's meanwhile.
struct BlendRule {
  bool has_dab = false;
  bool layer_transparency = false;
  int mask_mode = kMaskNone;
  // (depth)
  bool smooths = false;  // the variant's dab type smooths, and the dab has smoothing
  bool carves = false;   // the depth goes down
  int32_t smoothing_8_8 = 0, depth_8_8 = 0;
  // (watercolour layers)
  bool has_variant = false;
  float wetness = 0.0f;
};

BlendRule RuleOf(const dab_state* dab, const brush_variant* v, bool depth) {
  BlendRule r;
  r.has_dab = dab != nullptr;
  r.has_variant = v != nullptr;
  if (v != nullptr) r.wetness = v->wetness;
  if (dab == nullptr) return r;
  r.layer_transparency = dab->write_layer_transparency != 0;
  r.mask_mode = dab->mask_mode;
  if (!depth) return r;
  static constexpr int32_t kSmoothTypes[] = {5, 6, 7, 8, 11, 24, 25};
  r.smooths = v != nullptr && dab->smoothing > 0 &&
              std::find(std::begin(kSmoothTypes), std::end(kSmoothTypes), v->dab_type) !=
                  std::end(kSmoothTypes);
  r.carves = (dab->z_drawing_mask & 0x8) != 0;
  r.smoothing_8_8 = dab->smoothing_8_8;
  r.depth_8_8 = dab->depth_8_8;
  return r;
}

BlendRule RuleNow(bool depth) {
  return RuleOf(engine_state().dab, engine_current_variant(), depth);
}

EnginePixel BlendWith(const BlendRule& rule, EnginePixel colour, EnginePixel destination, int32_t w,
                      bool depth);

// (inlined, as is Write: they are called for every pixel a segment
// covers, and inlined take the kind and the list as the call site knows
// them)
[[gnu::always_inline]] inline void ApplyWrite(const BristleWrite& w, const BlendRule& rule) {
  switch (w.kind) {
    case kWritePixel: {
      EnginePixel* p = static_cast<EnginePixel*>(w.destination);
      *p = BlendWith(rule, w.colour, *p, w.weight, w.depth != 0);
      break;
    }
    case kWriteTopByte: {
      EnginePixel* p = static_cast<EnginePixel*>(w.destination);
      const uint8_t top = lerp_byte(uint8_t(w.colour), uint8_t(*p >> 24), w.weight);
      *p = (*p & 0x00FFFFFFu) | (uint32_t(top) << 24);
      break;
    }
    case kWriteByte: {
      uint8_t* b = static_cast<uint8_t*>(w.destination);
      *b = lerp_byte(uint8_t(w.colour), *b, w.weight);
      break;
    }
    case kWriteWet: {
      uint32_t* p = static_cast<uint32_t*>(w.destination);
      *p = deposit_pigment(w.colour, *p, w.weight);
      if (w.wet != nullptr && rule.has_variant) *w.wet += float(w.weight) / 65536.0f * rule.wetness;
      break;
    }
  }
}

// Which of the point's lists (one for each band of the team) takes a write
// to `destination` on picture row `row`: a function of the pixel alone, so
// that every write to one pixel goes to one list. With the point's row plan
// the band that owns the row, else the address's block of 256 bytes spread
// by a multiplicative hash.
inline int32_t WriteOwner(const bristle_paint_context* ctx, int32_t row, const void* destination) {
  if (ctx->row_owners != nullptr) {
    const int32_t i = std::clamp(row - ctx->row_owners_top, 0, ctx->row_owners_count - 1);
    return ctx->row_owners[i];
  }
  const uint32_t block = uint32_t(reinterpret_cast<uintptr_t>(destination) >> 8);
  return int32_t((uint64_t(block * 2654435769u) * uint64_t(ctx->deferred_lists)) >> 32);
}

[[gnu::always_inline]] inline void Write(bristle_paint_context* ctx, const BlendRule& rule,
                                         int32_t row, uint8_t kind, void* destination, float* wet,
                                         int32_t weight, EnginePixel colour, bool depth) {
  const BristleWrite w{destination,           wet, weight, colour, ctx->sequence, kind,
                       uint8_t(depth ? 1 : 0)};
  if (ctx->deferred == nullptr)
    ApplyWrite(w, rule);
  else if (ctx->deferred_lists <= 1)
    ctx->deferred->push_back(w);
  else
    ctx->deferred[WriteOwner(ctx, row, destination)].push_back(w);
}

// (`d` and `e`: the engine's dab and state, looked up once a segment)
void PickupPixel(bristle_paint_context* ctx, EnginePixel value, int32_t weight, bool depth,
                 int32_t x, int32_t y, const dab_state* d, const engine_painting_state& e) {
  const float f = float(weight) / 65536.0f;
  if (depth) {
    ctx->sum_depth += float(value & 0xFFFFu) * f;
    ctx->sum_weight += f;
    return;
  }
  EnginePixel colour = value;
  if (d != nullptr && d->sample_layers_below && (value >> 24) != 0 &&
      e.callbacks.colour_below_layer_at && e.callbacks.composite_pixel_over) {
    EnginePixel below = e.callbacks.colour_below_layer_at(engine_stroke_canvas(), ctx->target,
                                                          clamp_to_int16(x), clamp_to_int16(y));
    // The pixel goes over the colour below in place of the latter.
    e.callbacks.composite_pixel_over(ctx->target, &below, &colour);
    colour = below;
  } else if (d != nullptr && d->write_layer_transparency) {
    uint16_t w, r, g, b;
    unpack_color_white_amount(value, &w, &r, &g, &b);
    colour = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
  }
  ctx->sum_red += float((colour >> 16) & 0xFF) * f;
  ctx->sum_green += float((colour >> 8) & 0xFF) * f;
  ctx->sum_blue += float(colour & 0xFF) * f;
  ctx->sum_weight += f;
}

int32_t Combine(int32_t m, int32_t f) {
  const int32_t c = 256 - (((256 - f) * m) >> 8);
  if (c == 0) return m;
  return (m * ((f * (65536 / c)) >> 8)) >> 8;
}

struct RenderArgs {
  bool pickup, depth;
  int32_t offset_x, offset_y;
  int32_t tile_top;  // the tile's first row in the picture
  PaintTarget* mask;
  BlendRule rule;
  // The context's owned stripe in tile coordinates, columns or rows.
  int32_t own_lo, own_hi;
  bool own_columns;
};

struct EndPoint {
  float m, n;  // major and minor coordinate
  int32_t a;   // opacity 16.16
  EnginePixel c;
  float t;
};

EnginePixel ColourAt(EnginePixel c0, EnginePixel c1, float f, bool depth) {
  if (depth) {
    const int64_t d = int64_t(int32_t(c1)) - int64_t(int32_t(c0));
    return EnginePixel(int32_t(c0) + int32_t(exact_lround(double(d) * f)));
  }
  EnginePixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t a = int32_t((c0 >> shift) & 0xFF), b = int32_t((c1 >> shift) & 0xFF);
    const int32_t v = std::clamp<int32_t>(int32_t(exact_lround(a + (b - a) * double(f))), 0, 255);
    out |= uint32_t(v) << shift;
  }
  return out;
}

// Draws a segment along its major axis (rows for y-major, columns for
// x-major), e0.m < e1.m, spans of at most three pixels across.
void RenderMajor(bristle_paint_context* ctx, bool xmajor, const EndPoint& p0, const EndPoint& p1,
                 const RenderArgs& args) {
  const float dm = p1.m - p0.m, dn = p1.n - p0.n;
  if (!(dm > 0.0f)) return;
  const double length = std::sqrt(double(dm) * dm + double(dn) * dn);
  const int32_t w = std::max<int32_t>(ToFixedClamped(0.5 * length / dm), 0x8000);
  // Pixels outside the owned stripe are another band's: a row or column
  // left out changes nothing in those painted, which depend on the ends alone.
  const bool own_major = xmajor == args.own_columns;
  const int32_t major_lo =
      std::max(xmajor ? ctx->clip.left : ctx->clip.top, own_major ? args.own_lo : INT32_MIN);
  const int32_t major_hi =
      std::min(xmajor ? ctx->clip.right : ctx->clip.bottom, own_major ? args.own_hi : INT32_MAX);
  const int32_t minor_lo =
      std::max(xmajor ? ctx->clip.top : ctx->clip.left, own_major ? INT32_MIN : args.own_lo);
  const int32_t minor_hi =
      std::min(xmajor ? ctx->clip.bottom : ctx->clip.right, own_major ? INT32_MAX : args.own_hi);
  const int32_t first = int32_t(std::floor(p0.m));
  const int32_t last = int32_t(std::ceil(p1.m)) - 1;
  const int32_t r0 = std::max(first, major_lo), r1 = std::min(last, major_hi - 1);
  const dab_state* dab = engine_state().dab;
  const engine_painting_state& e = engine_state();
  const int mask_mode = args.rule.mask_mode;
  for (int32_t r = r0; r <= r1; ++r) {
    const float top = std::max(p0.m, float(r)), bottom = std::min(p1.m, float(r + 1));
    if (!(bottom > top)) continue;
    const float s = 0.5f * (top + bottom) - p0.m;
    const float f = s / dm;
    const int32_t centre = ToFixedClamped(double(p0.n) + double(dn) * f);
    const int32_t e0 = centre - w, e1 = centre + w;
    const int32_t px0 = FloorFixed(e0);
    const int32_t px1 = FloorFixed(e1 + 0xFFFF) - 1;
    // A span wholly outside the clip (or another band's stripe) has nothing
    // to work out, unless a row callback must see every row.
    if ((px1 < minor_lo || px0 >= minor_hi) && ctx->row_colour_callback == nullptr) continue;
    // A pick-up reads through the span's coverage alone: without a row
    // callback to see them, its opacity and colour are not worked out.
    // Equal ends give their own value at every row (a + 0 x f rounds to a).
    const bool plain_pickup = args.pickup && ctx->row_colour_callback == nullptr;
    int32_t opacity =
        plain_pickup || p0.a == p1.a ? p0.a : p0.a + int32_t(exact_lround(double(p1.a - p0.a) * f));
    EnginePixel colour =
        plain_pickup || r == first || p0.c == p1.c ? p0.c : ColourAt(p0.c, p1.c, f, args.depth);
    if (ctx->row_colour_callback)
      ctx->row_colour_callback(ctx->row_user_data, p0.t + (p1.t - p0.t) * f, &colour, &opacity,
                               args.depth);
    if (opacity <= 0 && !args.pickup) continue;
    const int32_t count = px1 - px0 + 1;
    const int32_t L = ((e0 & 0xFFFF) == 0 ? 65536 : 65536 - (e0 & 0xFFFF)) >> 9;
    const int32_t R = (((e1 - 1) & 0xFFFF) + 1) >> 9;
    int32_t cov[3] = {0, 0, 0};
    if (count == 1) {
      cov[0] = std::min(255, 2 * L);
    } else if (count == 2) {
      cov[0] = std::min(255, 2 * L);
      cov[1] = std::min(255, 2 * R);
    } else if (count == 3) {
      cov[0] = L;
      cov[1] = std::min(255, (e1 - e0) >> 8);
      cov[2] = R;
    } else {
      continue;
    }
    const int32_t frac = int32_t(exact_lround((bottom - top) * 256.0f));
    const bool first_row = float(r) <= p0.m, last_row = float(r + 1) >= p1.m;
    for (int i = 0; i < count; ++i) {
      int32_t c = cov[i];
      if (!args.pickup && opacity <= 0x10000) c = int32_t((int64_t(opacity) * c) >> 16);
      if (first_row && last_row)
        c = (c * frac) >> 8;
      else if (first_row)
        c = p0.t == 0.0f ? Combine(c, frac) : (c * frac) >> 8;
      else if (last_row)
        c = p1.t == 0.0f ? Combine(c, frac) : (c * frac) >> 8;
      cov[i] = c;
    }
    for (int i = 0; i < count; ++i) {
      const int32_t pn = px0 + i;
      if (pn < minor_lo || pn >= minor_hi) continue;
      const int32_t x = xmajor ? r : pn, y = xmajor ? pn : r;
      int32_t weight = cov[i] * 257;
      if (args.mask != nullptr && is_masked_mode(mask_mode) && e.callbacks.get_layer_color_pixel) {
        int32_t sel =
            int32_t(e.callbacks.get_layer_color_pixel(args.mask, clamp_to_int16(x + args.offset_x),
                                                      clamp_to_int16(y + args.offset_y)) >>
                    24);
        if (mask_mode == kMaskInverted) sel = 255 - sel;
        weight = (weight * sel + ((weight * sel) >> 8)) >> 8;
      }
      if (args.pickup) {
        if (ctx->mask_view != nullptr) {
          const float fw = float(weight) / 65536.0f;
          ctx->sum_mask += float(ctx->mask_view[y * kTileByteRow + x]) * fw;
          ctx->sum_weight += fw;
        } else if (ctx->pixels != nullptr) {
          const EnginePixel v = ctx->pixels[y * kTileSize + x];
          if (ctx->mask_in_top_byte || ctx->wet_view != nullptr) {
            const float fw = float(weight) / 65536.0f;
            ctx->sum_mask +=
                (ctx->wet_view != nullptr ? ctx->wet_view[y * kTileSize + x] : float(v >> 24)) * fw;
            ctx->sum_weight += fw;
          } else {
            PickupPixel(ctx, v, weight, args.depth, x + args.offset_x, y + args.offset_y, dab, e);
          }
        }
        continue;
      }
      const int32_t row = y + args.tile_top;
      if (ctx->mask_view != nullptr) {
        Write(ctx, args.rule, row, kWriteByte, ctx->mask_view + y * kTileByteRow + x, nullptr,
              weight, colour, false);
      } else if (ctx->pixels == nullptr) {
        continue;
      } else if (ctx->mask_in_top_byte) {
        Write(ctx, args.rule, row, kWriteTopByte, ctx->pixels + y * kTileSize + x, nullptr, weight,
              colour, false);
      } else if (ctx->wet_view != nullptr) {
        Write(ctx, args.rule, row, kWriteWet, ctx->pixels + y * kTileSize + x,
              ctx->wet_view + y * kTileSize + x, weight, colour, false);
      } else {
        Write(ctx, args.rule, row, kWritePixel, ctx->pixels + y * kTileSize + x, nullptr, weight,
              colour, args.depth);
      }
    }
  }
}

struct ClipPoint {
  float x, y;
  int32_t a;
  EnginePixel c;
  float t;
};

int OutCode(const ClipPoint& p, const IntRect& r) {
  int code = 0;
  if (p.x > float(r.right + 2)) code |= 1;
  if (p.x < float(r.left - 2)) code |= 2;
  if (p.y > float(r.bottom + 2)) code |= 8;
  if (p.y < float(r.top - 2)) code |= 4;
  return code;
}

// Moves `out` toward `in` to the boundary value `edge` of the x (or y) axis.
void MoveTo(ClipPoint* out, const ClipPoint& in, bool along_x, float edge, bool depth) {
  const float span = along_x ? in.x - out->x : in.y - out->y;
  const float g = span != 0.0f ? (edge - (along_x ? out->x : out->y)) / span : 0.0f;
  if (along_x) {
    out->y += (in.y - out->y) * g;
    out->x = edge;
  } else {
    out->x += (in.x - out->x) * g;
    out->y = edge;
  }
  out->a += int32_t(exact_lround(double(in.a - out->a) * g));
  out->t += (in.t - out->t) * g;
  out->c = lerp_pixel(in.c, out->c, std::clamp<int32_t>(int32_t(g * 65536.0f) >> 8, 0, 255), depth);
}

// (inlined: its end points passed by value through the stack were stored as
// pairs and read back whole, which stalled every call)
[[gnu::always_inline]] inline void ClipAndRender(bristle_paint_context* ctx, ClipPoint p0,
                                                 ClipPoint p1, const RenderArgs& args) {
  const IntRect& r = ctx->clip;
  int c0 = OutCode(p0, r), c1 = OutCode(p1, r);
  for (int moves = 0;; ++moves) {
    if ((c0 | c1) == 0) break;
    if ((c0 & c1) != 0 || moves >= 8) return;
    ClipPoint* p = c0 ? &p0 : &p1;
    const ClipPoint& other = c0 ? p1 : p0;
    const int code = c0 ? c0 : c1;
    if (code & 2)
      MoveTo(p, other, true, float(r.left - 2), args.depth);
    else if (code & 1)
      MoveTo(p, other, true, float(r.right + 2), args.depth);
    else if (code & 8)
      MoveTo(p, other, false, float(r.bottom + 2), args.depth);
    else
      MoveTo(p, other, false, float(r.top - 2), args.depth);
    if (c0)
      c0 = OutCode(p0, r);
    else
      c1 = OutCode(p1, r);
  }
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  if (std::fabs(dx) > std::fabs(dy)) {
    if (dx == 0.0f) return;
    EndPoint a{p0.x, p0.y + 0.5f, p0.a, p0.c, p0.t}, b{p1.x, p1.y + 0.5f, p1.a, p1.c, p1.t};
    if (a.m > b.m) std::swap(a, b);
    RenderMajor(ctx, true, a, b, args);
  } else {
    if (dy == 0.0f) return;
    EndPoint a{p0.y, p0.x + 0.5f, p0.a, p0.c, p0.t}, b{p1.y, p1.x + 0.5f, p1.a, p1.c, p1.t};
    if (a.m > b.m) std::swap(a, b);
    RenderMajor(ctx, false, a, b, args);
  }
}

// Sets the context's views for a tile; false when the tile cannot be drawn.
bool SetViews(bristle_paint_context* ctx, PlaneTileView* view, int16_t kind) {
  ctx->pixels = nullptr;
  ctx->wet_view = nullptr;
  ctx->mask_view = nullptr;
  ctx->mask_in_top_byte = 0;
  switch (kind) {
    case kTargetDepth:
      if (view->tiles[2] == nullptr) return false;
      ctx->pixels = GetTilePixels(view->tiles[2]);
      return true;
    case kTargetChannel:
      if (view->tiles[0] == nullptr) return false;
      if (view->tile_width == kTileByteRow)
        ctx->mask_view = reinterpret_cast<uint8_t*>(GetTilePixels(view->tiles[0]));
      else {
        ctx->pixels = GetTilePixels(view->tiles[0]);
        ctx->mask_in_top_byte = 1;
      }
      return true;
    case kTargetWetLayer:
      if (view->tiles[1] == nullptr || view->tiles[2] == nullptr) return false;
      ctx->pixels = GetTilePixels(view->tiles[1]);
      ctx->wet_view = reinterpret_cast<float*>(GetTilePixels(view->tiles[2]));
      return true;
    default:
      if (view->tiles[0] == nullptr) return false;
      ctx->pixels = GetTilePixels(view->tiles[0]);
      return true;
  }
}

// The slots a kind writes, for the undo save of the unlocked path.
bool SaveWrittenTiles(PaintTarget* target, PlaneTileView* view, int16_t kind) {
  auto save = [&](int slot) {
    return save_plane_tile_for_undo(target, view->planes[slot], view->tiles[slot], view->column,
                                    view->row);
  };
  switch (kind) {
    case kTargetDepth:
      return save(2);
    case kTargetWetLayer:
      return save(1) && save(2);
    default:
      return save(0);
  }
}

// What a segment's painting on one tile reads besides the segment: the
// context's views and clip, and the render arguments.
struct TileSetup {
  EnginePixel* pixels = nullptr;
  float* wet_view = nullptr;
  uint8_t* mask_view = nullptr;
  uint8_t mask_in_top_byte = 0;
  IntRect clip{0, 0, 0, 0};
  RenderArgs args{};
  float x_origin = 0, y_origin = 0;
};

// What the jobs of a point read of the engine as it is posted (the blend,
// the stroke's canvas and the target kind), so that a point left painting
// behind its return (its stripes) reads none of what the next point's
// set-up may change.
struct PointRule {
  BlendRule blend;
  PaintTarget* canvas = nullptr;
  int16_t kind = 0;
};

// Sets the context's views and clip for a tile and works out the render
// arguments; false when the tile cannot be drawn.
bool SetUpTile(bristle_paint_context* ctx, PaintTarget* target, PlaneTileView* view, int16_t kind,
               bool pickup, bool depth, bool locked, RenderArgs* out) {
  if (!SetViews(ctx, view, kind)) return false;
  if (!locked && !pickup && !SaveWrittenTiles(target, view, kind)) return false;
  ctx->clip =
      tile_clip_in_picture(*view, target->target_facts().width, target->target_facts().height);
  if (ctx->clip.right <= 0 || ctx->clip.bottom <= 0) return false;
  // (a point's jobs take what it was posted with)
  const auto* fixed = depth ? nullptr : static_cast<const PointRule*>(ctx->point_rule);
  RenderArgs& args = *out;
  args.rule = fixed != nullptr ? fixed->blend : RuleNow(depth);
  args.pickup = pickup;
  args.depth = depth;
  args.offset_x = view->x_origin + target->target_facts().origin_h;
  args.offset_y = view->y_origin + target->target_facts().origin_v;
  args.tile_top = view->y_origin;
  {
    const int64_t origin = ctx->owned_columns ? view->x_origin : view->y_origin;
    auto local = [origin](int32_t v) {
      return v == INT32_MIN || v == INT32_MAX
                 ? v
                 : int32_t(std::clamp<int64_t>(v - origin, INT32_MIN + 1, INT32_MAX - 1));
    };
    args.own_lo = local(ctx->owned_lo);
    args.own_hi = local(ctx->owned_hi);
    args.own_columns = ctx->owned_columns;
  }
  PaintTarget* const canvas = fixed != nullptr ? fixed->canvas : engine_stroke_canvas();
  const bool masked = args.rule.has_dab && is_masked_mode(args.rule.mask_mode);
  args.mask = (masked && !pickup && target != canvas) ? canvas : nullptr;
  return true;
}

int32_t RenderTile(PlaneRequest* request, PlaneTileView* view, bool locked) {
  const SegmentJob* job = static_cast<const SegmentJob*>(request->dab_source);
  bristle_paint_context* ctx = job->ctx;
  RenderArgs args;
  if (!SetUpTile(ctx, request->target, view, job->kind, job->pickup, job->depth, locked, &args))
    return 0;
  const float ox = float(view->x_origin), oy = float(view->y_origin);
  const ClipPoint a{job->x0 - ox, job->y0 - oy, ToFixedClamped(job->a0), job->c0, 0.0f};
  const ClipPoint b{job->x1 - ox, job->y1 - oy, ToFixedClamped(job->a1), job->c1, 1.0f};
  ClipAndRender(ctx, a, b, args);
  return 0;
}

// A point's locked tiles over a box, in the order walk_locked_plane_tiles
// hands them over, each set up once for painting or for pick-ups.
struct PointTiles {
  bristle_paint_context* ctx = nullptr;
  int16_t kind = 0;
  bool pickup = false;
  IntRect box{0, 0, 0, 0};  // the picture pixels they were gathered for
  std::vector<TileSetup> setups;
  std::vector<IntRect> cells;  // picture pixels of each tile
};

int32_t CollectPointTile(PlaneRequest* request, PlaneTileView* view) {
  auto& st = *static_cast<PointTiles*>(const_cast<void*>(request->dab_source));
  TileSetup t;
  if (!SetUpTile(st.ctx, request->target, view, st.kind, st.pickup, false, true, &t.args)) return 0;
  t.pixels = st.ctx->pixels;
  t.wet_view = st.ctx->wet_view;
  t.mask_view = st.ctx->mask_view;
  t.mask_in_top_byte = st.ctx->mask_in_top_byte;
  t.clip = st.ctx->clip;
  t.x_origin = float(view->x_origin);
  t.y_origin = float(view->y_origin);
  st.setups.push_back(t);
  st.cells.push_back({view->x_origin, view->y_origin, view->x_origin + view->tile_width,
                      view->y_origin + view->tile_height});
  return 0;
}

// Gathers into `tiles` the locked tiles of the context's target under
// `box`, set up for its stripe (or for pick-ups).
void CollectPointTiles(bristle_paint_context* ctx, const IntRect& box, bool pickup,
                       PointTiles* tiles) {
  tiles->ctx = ctx;
  const auto* fixed = static_cast<const PointRule*>(ctx->point_rule);
  tiles->kind = fixed != nullptr ? fixed->kind : bristle_target_kind(ctx, false);
  tiles->pickup = pickup;
  tiles->box = box;
  tiles->setups.clear();
  tiles->cells.clear();
  if (box.right <= box.left || box.bottom <= box.top) return;
  const QDRect qd = clamped_qd_rect(box);
  dab_state scratch{};
  PlaneRequest req;
  InitPlaneRequest(&req);
  req.target = ctx->target;
  req.kind = tiles->kind;
  req.rect = &qd;
  req.dab = &scratch;
  req.dab_source = tiles;
  walk_locked_plane_tiles(&req, &CollectPointTile);
}

// Draws the segment (picture coordinates) on those of `tiles` its box
// meets, in their order, as walking the locked tiles under the box would.
void RenderOnPointTiles(bristle_paint_context* ctx, const PointTiles& tiles, const IntRect& box,
                        float x0, float y0, int32_t a0, EnginePixel c0, float x1, float y1,
                        int32_t a1, EnginePixel c1) {
  const size_t n = tiles.setups.size();
  for (size_t k = 0; k < n; ++k) {
    const IntRect& cell = tiles.cells[k];
    if (box.left >= cell.right || box.right <= cell.left || box.top >= cell.bottom ||
        box.bottom <= cell.top)
      continue;
    const TileSetup& t = tiles.setups[k];
    ctx->pixels = t.pixels;
    ctx->wet_view = t.wet_view;
    ctx->mask_view = t.mask_view;
    ctx->mask_in_top_byte = t.mask_in_top_byte;
    ctx->clip = t.clip;
    const ClipPoint a{x0 - t.x_origin, y0 - t.y_origin, a0, c0, 0.0f};
    const ClipPoint b{x1 - t.x_origin, y1 - t.y_origin, a1, c1, 1.0f};
    ClipAndRender(ctx, a, b, t.args);
  }
}

// A pick-up's result from its sums; false when it read no pixel.
bool FinishPickup(bristle_paint_context* ctx, int16_t kind, bool depth) {
  if (ctx->sum_weight == 0.0f) return false;
  if (ctx->result == nullptr) return true;
  const float q = 1.0f / ctx->sum_weight;
  if (depth) {
    *ctx->result = uint32_t(int32_t(q * ctx->sum_depth));
  } else if (kind == kTargetWetLayer || kind == kTargetChannel) {
    *ctx->result = uint32_t(int32_t(q * ctx->sum_mask));
  } else {
    auto channel = [&](float sum) {
      const float v = q * sum;
      const int32_t r = int16_t(int32_t(v < 0 ? v - 0.5f : v + 0.5f));
      return uint32_t(std::clamp<int32_t>(r, 0, 255));
    };
    *ctx->result =
        (channel(ctx->sum_red) << 16) | (channel(ctx->sum_green) << 8) | channel(ctx->sum_blue);
  }
  return true;
}

void ClearPickupSums(bristle_paint_context* ctx) {
  ctx->sum_red = ctx->sum_green = ctx->sum_blue = 0.0f;
  ctx->sum_weight = ctx->sum_depth = ctx->sum_mask = 0.0f;
}

int32_t SegmentMajorSign(float dx, float dy, bool* xmajor) {
  *xmajor = std::fabs(dx) > std::fabs(dy);
  return 0;
}

// Joint correction at a turn between the axes, so that the pixel a segment
// shares with the last one (`previous`: start x, y, end x, y) is not
// painted twice.
void CorrectJoint(const float* previous, float* x0, float* y0, float x1, float y1) {
  const float* prev = previous;
  if (prev == nullptr || prev[2] != *x0 || prev[3] != *y0) return;
  const float pdx = prev[2] - prev[0], pdy = prev[3] - prev[1];
  const float dx = x1 - *x0, dy = y1 - *y0;
  bool prev_x = false, now_x = false;
  SegmentMajorSign(pdx, pdy, &prev_x);
  SegmentMajorSign(dx, dy, &now_x);
  if (prev_x && !now_x && dy != 0.0f &&
      ((pdx > 0 && pdy < 0 && dx > 0 && dy < 0) || (pdx < 0 && pdy > 0 && dx < 0 && dy > 0))) {
    *x0 += dx / dy;
    *y0 += 1.0f;
  } else if (!prev_x && now_x && dx != 0.0f &&
             ((pdx < 0 && pdy > 0 && dx < 0 && dy > 0) ||
              (pdx > 0 && pdy < 0 && dx > 0 && dy < 0))) {
    *y0 += dy / dx;
    *x0 += 1.0f;
  }
}

}  // namespace

void init_bristle_paint_context(bristle_paint_context* context) {
  if (context == nullptr) return;
  context->result = nullptr;
  context->clip = {0, 0, 0, 0};
  context->bounds = {0, 0, 0, 0};
  context->pixels = nullptr;
  context->wet_view = nullptr;
  context->mask_in_top_byte = 0;
  context->mask_view = nullptr;
  context->row_user_data = nullptr;
  context->row_colour_callback = nullptr;
  context->previous_segment = nullptr;
  context->lock_rect = {0, 0, 0, 0};
  InitPlaneRequest(&context->lock_request);
  context->segment_rows.clear();
  context->segment_columns.clear();
  context->owned_lo = INT32_MIN;
  context->owned_hi = INT32_MAX;
  context->owned_columns = true;
  context->deferred = nullptr;
  context->deferred_lists = 0;
  context->row_owners = nullptr;
  context->row_owners_top = context->row_owners_count = 0;
  context->sequence = 0;
  context->point_tiles = nullptr;
  context->known_box = nullptr;
  context->point_rule = nullptr;
}

int16_t bristle_target_kind(const bristle_paint_context* context, bool depth) {
  if (depth) return kTargetDepth;
  const int8_t kind = stroke_channel_kind();
  if (kind >= kChannelLayerBound && kind <= kChannelLayerMask) return kTargetChannel;
  if (context->target != nullptr && context->target != context->canvas &&
      context->target->target_facts().kind == TargetKind::watercolour_layer)
    return kTargetWetLayer;
  return kTargetLayer;
}

IntRect segment_box(const bristle_paint_context* context, float x0, float y0, float x1, float y1) {
  const IntRect empty{0, 0, 0, 0};
  const float dx = x1 - x0, dy = y1 - y0;
  const bool xmajor = std::fabs(dx) > std::fabs(dy);
  const float dm = xmajor ? dx : dy;
  if (dm == 0.0f || !std::isfinite(dx) || !std::isfinite(dy)) return empty;
  const double length = std::sqrt(double(dx) * dx + double(dy) * dy);
  const double h = std::max(0.5 * length / std::fabs(double(dm)), 0.5);
  const float m_lo = xmajor ? std::min(x0, x1) : std::min(y0, y1);
  const float m_hi = xmajor ? std::max(x0, x1) : std::max(y0, y1);
  const float n_lo = xmajor ? std::min(y0, y1) : std::min(x0, x1);
  const float n_hi = xmajor ? std::max(y0, y1) : std::max(x0, x1);
  // The renderer centres the span half a pixel along the minor axis.
  const double lo = std::floor(double(m_lo)), hi = std::ceil(double(m_hi));
  const double nlo = std::floor(double(n_lo) + 0.5 - h), nhi = std::ceil(double(n_hi) + 0.5 + h);
  if (hi <= lo) return empty;
  auto clamp32 = [](double v) { return int32_t(std::clamp(v, -1.0e9, 1.0e9)); };
  IntRect box = xmajor ? IntRect{clamp32(lo), clamp32(nlo), clamp32(hi), clamp32(nhi)}
                       : IntRect{clamp32(nlo), clamp32(lo), clamp32(nhi), clamp32(hi)};
  const IntRect& b = context->bounds;
  box.left = std::max(box.left, b.left);
  box.top = std::max(box.top, b.top);
  box.right = std::min(box.right, b.right);
  box.bottom = std::min(box.bottom, b.bottom);
  if (box.right <= box.left || box.bottom <= box.top) return empty;
  return box;
}

namespace {

// Slices of a point's bristles, worked out a slice a job: each job touches
// only its own bristles' records (and writes its own slice's results), so
// the result is the one a single pass gives whoever computes which slice.
struct SliceJobs {
  int32_t count = 0, slices = 1;
  bristle_slice_proc_t proc = nullptr;
  void* user = nullptr;
};

// Below this many bristles a pass runs on the calling thread; each job
// takes at least this many.
constexpr int32_t kBristlesPerSliceJob = 1024;

int32_t SliceBegin(int32_t count, int32_t slices, int32_t slice) {
  return int32_t(int64_t(count) * slice / slices);
}

// A job of the standing team (bristle_team::run_judged_jobs): the first
// half of the jobs are the slices; the second half has nothing to apply.
void SliceJob(void* user, int32_t job, int32_t) {
  const auto& w = *static_cast<const SliceJobs*>(user);
  if (job >= 0 && job < w.slices)
    w.proc(w.user, SliceBegin(w.count, w.slices, job), SliceBegin(w.count, w.slices, job + 1), job);
}

// The slices a pass over `count` bristles is shared in: 1 (the calling
// thread) for a small point, inside a region, or while the helpers' pace
// keeps points on the calling thread.
int32_t SliceCount(int32_t count) {
  const int32_t team = bristle_team::sharing_team();
  return team < 2 || count < 2 * kBristlesPerSliceJob
             ? 1
             : std::clamp(count / kBristlesPerSliceJob, 1, team);
}

void RunSlices(int32_t count, int32_t slices, bristle_slice_proc_t proc, void* user) {
  if (slices <= 1) {
    proc(user, 0, count, 0);
    return;
  }
  SliceJobs jobs{count, slices, proc, user};
  bristle_team::run_judged_jobs(slices, &SliceJob, &jobs);
}

// A point's segment boxes: each slice writes the rows of its own segments
// and the union of their boxes, and the unions are joined once all are
// done; a caller's preparation of the slice's records runs first.
// A record's segment as its point was boxed, and the box segment_box gave
// it: a pure function of the ends (and the contexts' common bounds), so the
// reading and the painting of the same segment take it as it is.
struct KnownBox {
  float x0, y0, x1, y1;
  IntRect box;
  bool Fits(float a0, float b0, float a1, float b1) const {
    return a0 == x0 && b0 == y0 && a1 == x1 && b1 == y1;
  }
};

// The box of a segment, from the known one when the ends are its own.
IntRect BoxOf(const bristle_paint_context* ctx, const KnownBox* known, float x0, float y0, float x1,
              float y1) {
  return known != nullptr && known->Fits(x0, y0, x1, y1) ? known->box
                                                         : segment_box(ctx, x0, y0, x1, y1);
}

// The records are taken in the point's order: the bristle at position k is
// order[k] (k itself without an order), and what is noted of it goes by
// its position.
struct SegmentBoxJobs {
  const bristle_paint_context* context = nullptr;
  const unsigned char* records = nullptr;
  size_t record_size = 0;
  int32_t* rows = nullptr;  // position `noted_from + k`'s in rows[k], as columns
  int32_t* columns = nullptr;
  IntRect* unions = nullptr;  // one a slice
  bristle_prepare_proc_t prepare = nullptr;
  void* prepare_user = nullptr;
  KnownBox* known = nullptr;  // null, or one a position: each segment and box
  int32_t noted_from = 0;
  const int32_t* order = nullptr;
};

// Boxes the bristles at positions begin .. end - 1, slice `slice`: the
// union of their boxes.
IntRect BoxSlice(const SegmentBoxJobs& jobs, int32_t begin, int32_t end, int32_t slice) {
  // A copy: the loop's stores could alias the jobs' record, which would
  // then be read again at every segment.
  const SegmentBoxJobs w = jobs;
  if (w.prepare != nullptr) w.prepare(w.prepare_user, w.order, begin, end, slice);
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t k = begin; k < end; ++k) {
    const int32_t i = w.order != nullptr ? w.order[k] : k;
    float seg[4];
    std::memcpy(seg, w.records + size_t(i) * w.record_size, sizeof seg);
    const IntRect box = segment_box(w.context, seg[0], seg[1], seg[2], seg[3]);
    if (w.known != nullptr) w.known[k] = {seg[0], seg[1], seg[2], seg[3], box};
    const size_t noted = size_t(k - w.noted_from);
    if (box.right <= box.left) {
      w.rows[noted] = w.columns[noted] = INT32_MIN;
      continue;
    }
    union_int_rect(&all, box);
    w.rows[noted] = box.top + (box.bottom - box.top) / 2;
    w.columns[noted] = box.left + (box.right - box.left) / 2;
  }
  return all;
}

void SegmentBoxSlice(void* user, int32_t begin, int32_t end, int32_t slice) {
  const auto& w = *static_cast<const SegmentBoxJobs*>(user);
  w.unions[slice] = BoxSlice(w, begin, end, slice);
}

}  // namespace

void run_bristle_slices(int32_t count, bristle_slice_proc_t proc, void* user) {
  if (count <= 0 || proc == nullptr) return;
  RunSlices(count, SliceCount(count), proc, user);
}

namespace {

void LockUnion(bristle_paint_context* context, const IntRect& all, bool depth);

// lock_bristle_tiles with the slices of its boxes given (0: as SliceCount
// shares them).
void LockTiles(bristle_paint_context* context, const void* records, int32_t count,
               size_t record_size, bool depth, bristle_prepare_proc_t prepare, void* prepare_user,
               int32_t slices_given, KnownBox* known = nullptr) {
  if (context == nullptr || context->target == nullptr) {
    if (prepare != nullptr && count > 0) prepare(prepare_user, nullptr, 0, count, 0);
    return;
  }
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const unsigned char* p = static_cast<const unsigned char*>(records);
  std::vector<int32_t>& rows = context->segment_rows;
  rows.assign(p != nullptr ? size_t(std::max(count, 0)) : 0, INT32_MIN);
  context->segment_columns.assign(rows.size(), INT32_MIN);
  if (p != nullptr && count > 0) {
    // The boxes of a large point, or of one a team then reads (and the
    // caller's preparation of its records), are the part of its set-up on
    // the calling thread that has no order: the team shares them out, as it
    // then shares the painting, unless the helpers' pace keeps points on
    // this thread.
    const int32_t slices = slices_given > 0 ? std::min(slices_given, bw::platform::kMaxTeamThreads)
                                            : SliceCount(count);
    std::array<IntRect, bw::platform::kMaxTeamThreads> unions{};
    SegmentBoxJobs jobs{
        context,       p,       record_size,  rows.data(), context->segment_columns.data(),
        unions.data(), prepare, prepare_user, known};
    RunSlices(count, slices, &SegmentBoxSlice, &jobs);
    for (int32_t k = 0; k < slices; ++k) union_int_rect(&all, unions[size_t(k)]);
  } else if (prepare != nullptr && count > 0) {
    prepare(prepare_user, nullptr, 0, count, 0);
  }
  LockUnion(context, all, depth);
}

}  // namespace

void lock_bristle_tiles(bristle_paint_context* context, const void* records, int32_t count,
                        size_t record_size, bool depth, bristle_prepare_proc_t prepare,
                        void* prepare_user) {
  finish_bristles_behind();
  LockTiles(context, records, count, record_size, depth, prepare, prepare_user, 0);
}

namespace {

// The lock's box for `all`, the union of a point's segment boxes.
QDRect LockRectOf(const IntRect& all) {
  return all.right <= all.left ? QDRect{0, 0, 0, 0} : clamped_qd_rect(all);
}

// Locks, and saves for undo, the tiles under `all`, the union of the
// point's segment boxes.
void LockUnion(bristle_paint_context* context, const IntRect& all, bool depth) {
  InitPlaneRequest(&context->lock_request);
  context->lock_rect = LockRectOf(all);
  if (all.right <= all.left) return;
  context->lock_request.target = context->target;
  context->lock_request.kind = bristle_target_kind(context, depth);
  // The painting threads read the watercolour density table: built here.
  if (context->lock_request.kind == kTargetWetLayer) build_wet_lookup_tables();
  context->lock_request.rect = &context->lock_rect;
  engine_painting_state& e = engine_state();
  const undo_saved_planes saved = e.callbacks.top_undo_entry
                                      ? e.callbacks.top_undo_entry(engine_stroke_canvas())
                                      : undo_saved_planes{};
  lock_plane_tiles(&context->lock_request, saved);
}

}  // namespace

void unlock_bristle_tiles(bristle_paint_context* context) {
  finish_bristles_behind();
  if (context == nullptr || context->lock_request.rect == nullptr) return;
  unlock_plane_tiles(&context->lock_request);
  InitPlaneRequest(&context->lock_request);
}

bool paint_bristle_segment(bristle_paint_context* context, float x0, float y0, float a0,
                           EnginePixel c0, float x1, float y1, float a1, EnginePixel c1,
                           IntRect* dirty, bool pickup, bool depth, bool locked) {
  bristle_paint_context* ctx = context;
  if (ctx == nullptr || ctx->target == nullptr) return !pickup;
  CorrectJoint(ctx->previous_segment, &x0, &y0, x1, y1);
  const auto* tiles = static_cast<const PointTiles*>(ctx->point_tiles);
  // (a reading job's tiles hold the kind, asked once for the job: asking
  // for every bristle read the document's selection and channel, lines
  // the calling thread writes beside them, on every processor)
  const int16_t kind = !depth && tiles != nullptr && tiles->ctx == ctx
                           ? tiles->kind
                           : bristle_target_kind(ctx, depth);
  if (pickup) ClearPickupSums(ctx);
  SegmentJob job{ctx, x0, y0, a0, x1, y1, a1, c0, c1, pickup, depth, kind};
  // (held only where the canvas does not wrap: one copy of the segment)
  if (locked && pickup && !depth && tiles != nullptr && tiles->pickup && tiles->kind == kind) {
    const IntRect box = BoxOf(ctx, static_cast<const KnownBox*>(ctx->known_box), x0, y0, x1, y1);
    const IntRect& held = tiles->box;
    if (box.right <= box.left) return FinishPickup(ctx, kind, depth);
    if (box.left >= held.left && box.top >= held.top && box.right <= held.right &&
        box.bottom <= held.bottom) {
      RenderOnPointTiles(ctx, *tiles, box, x0, y0, ToFixedClamped(a0), c0, x1, y1,
                         ToFixedClamped(a1), c1);
      return FinishPickup(ctx, kind, depth);
    }
  }
  int16_t counter = 0;
  float wx = x0, wy = y0;
  for (;;) {
    const float ox = wx - x0, oy = wy - y0;
    job.x0 = x0 + ox;
    job.y0 = y0 + oy;
    job.x1 = x1 + ox;
    job.y1 = y1 + oy;
    const IntRect box = segment_box(ctx, job.x0, job.y0, job.x1, job.y1);
    if (box.right > box.left) {
      if (dirty != nullptr && !pickup) union_int_rect(dirty, box);
      const QDRect rect = clamped_qd_rect(box);
      dab_state scratch{};
      PlaneRequest req;
      InitPlaneRequest(&req);
      req.target = ctx->target;
      req.kind = kind;
      req.rect = &rect;
      req.dab = &scratch;
      req.dab_source = &job;
      req.flag = depth ? 1 : 0;
      if (locked) {
        walk_locked_plane_tiles(&req, render_bristle_tile);
      } else {
        // Tiles fetched here are unlocked again before the point ends, so
        // their writes cannot wait: they are made at once.
        std::vector<BristleWrite>* deferred = ctx->deferred;
        ctx->deferred = nullptr;
        resolve_paint_target(&req, render_bristle_tile_unlocked);
        ctx->deferred = deferred;
      }
    }
    if (!next_wrap_copy(&counter, &wx, &wy, ctx->canvas)) break;
  }
  if (!pickup) return true;
  return FinishPickup(ctx, kind, depth);
}

int32_t render_bristle_tile(PlaneRequest* request, PlaneTileView* view) {
  return RenderTile(request, view, true);
}

int32_t render_bristle_tile_unlocked(PlaneRequest* request, PlaneTileView* view) {
  return RenderTile(request, view, false);
}

namespace {

// The process's choice between teams and the calling thread, shared by all
// strokes.
struct BristleTeamState {
  std::mutex lock;
  BristleTeamChoice choice;
  bool always = false;
};

BristleTeamState& TeamState() {
  static BristleTeamState state;
  return state;
}

// The threads for a point of `count` segments, at most `most`; 1 alone.
int32_t TeamSize(int32_t count, int32_t most) {
  BristleTeamState& s = TeamState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.choice.for_threads(omp_get_max_threads());
  return s.always ? most : s.choice.team_size(count, most);
}

void NoteAlone(int32_t count, int64_t ns) {
  BristleTeamState& s = TeamState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.choice.note_alone(count, ns);
}

void NoteTeam(int32_t count, int32_t size, int64_t ns) {
  BristleTeamState& s = TeamState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.choice.note_team(count, size, ns);
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr IntRect kNoRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

// A boxed segment as a stripe paints it: what RenderOnPointTiles takes, and
// the bristle's number.
struct StripeSegment {
  IntRect box;
  float x0, y0, x1, y1;
  int32_t a0, a1;
  EnginePixel c0, c1;
  int32_t bristle;
};
// The segments of one reading job that reach one stripe, in segment order:
// written by the job's member and read by the stripe's, each list on lines
// of its own, so that a stripe streams what it paints instead of chasing
// segment numbers into records written on other processors.
struct alignas(64) StripeList {
  std::vector<StripeSegment> segments;
};

// A thread's deferred writes, one list for each band of the team (one list
// on the calling thread alone), kept from point to point so that a stroke
// does not allocate (and fault in) fresh memory for every point. The
// calling thread also keeps the point's split here. `busy` guards a point
// painted from within another's painting. Aligned so that two threads'
// records never share a cache line.
struct alignas(64) ThreadWrites {
  std::vector<std::vector<BristleWrite>> lists;
  std::vector<uint8_t> row_owners;  // the band that owns each row
  std::vector<int32_t> row_counts;
  std::vector<int32_t> band_counts;  // segments of each band
  // Each band's segments in segment order: band b's are
  // band_segments[band_starts[b] .. band_starts[b + 1] - 1], or without
  // band_segments (bands of runs) those numbers themselves.
  std::vector<int32_t> band_segments, band_starts;
  // The calling thread's: the writes each band of a team's point records,
  // one list for every band that owns some of them.
  std::vector<std::vector<std::vector<BristleWrite>>> band_lists;
  // The calling thread's, for a point painted in place: each bristle's
  // segment, the picture columns (or rows) it may touch, lo .. hi - 1, and
  // the stripes' first columns (or rows).
  std::vector<bristle_segment> read_segments;
  std::vector<IntRect> read_boxes;
  std::vector<int32_t> reach_lo, reach_hi;
  std::vector<int32_t> stripe_starts, stripe_counts;
  std::vector<StripeList> stripe_reaching;
  std::vector<KnownBox> known_boxes;  // each record's, as its point was boxed
  // A boxed point's rows and columns as each slice notes them, on stretches
  // of the slices' own (FoldedCentres): two sets, in turn with the boxed
  // points (`boxed_turn`), since a point may be boxed while the last one's
  // order is worked out from its own.
  std::array<std::vector<int32_t>, 2> slice_centres;
  uint8_t boxed_turn = 0;
  // The stripes a boxed point planned, from its own centres, for the next
  // point of the same context and stripe count (BoxLockAndRead), whose
  // reads then need not wait for a plan of their own: `next_stripes` 0
  // when there is none.
  std::vector<int32_t> next_starts, next_counts;
  const bristle_paint_context* next_for = nullptr;
  int32_t next_stripes = 0;
  bool next_columns = true, next_reversed = false;
  // The order a boxed point deals its bristles to the reading jobs in
  // (DealByPlace), and the one a member works out from it for the next
  // point, whole once `next_order_count` is its count (0 while there is
  // none). Any order paints the same picture; only where each bristle is
  // read changes.
  std::vector<int32_t> order, next_order;
  std::vector<int32_t> order_keys;
  int32_t next_order_count = 0, next_order_stripes = 0;
  bool busy = false;
};
// One record per team slot rather than per thread: a thread_local record
// would go with a worker leaving its pool. Null for a thread without a slot,
// which keeps a record of its own for the point.
ThreadWrites* CurrentThreadWrites() {
  static std::array<ThreadWrites, bw::platform::kMaxTeamThreads> records;
  const int slot = bw::platform::team_slot();
  return slot < 0 ? nullptr : &records[size_t(slot)];
}

// Whether a point of `count` segments may have a team, and its threads: a
// team only outside another, with the calling thread's write slot free and a
// context for each thread.
struct TeamPlan {
  bool may_team;
  int32_t threads;
};
// The most threads a point may have: one a context, within the team's and
// OpenMP's counts.
int32_t MostTeamThreads(int32_t context_count) {
  return std::max(1, std::min({context_count, int32_t(omp_get_max_threads()),
                               int32_t(bw::platform::kMaxTeamThreads)}));
}
bool HasEveryContext(bristle_paint_context* const* contexts, int32_t most) {
  return std::all_of(contexts, contexts + most, [](auto* c) { return c != nullptr; });
}
// The threads TeamSize gives a point of `count` segments, at most `most`.
int32_t TeamThreads(int32_t count, int32_t most) {
  return std::clamp(TeamSize(count, most), 1, most);
}

// (`chosen`: the size TeamSize gave the point already, 0 for none)
TeamPlan TeamFor(bristle_paint_context* const* contexts, int32_t context_count, int32_t count,
                 const ThreadWrites* own, int32_t chosen = 0) {
  const int32_t most = MostTeamThreads(context_count);
  const bool may_team = most > 1 && !omp_in_parallel() && own != nullptr && !own->busy &&
                        HasEveryContext(contexts, most);
  if (!may_team) return {false, 1};
  return {true, chosen > 0 ? chosen : TeamThreads(count, most)};
}

void ClearLists(ThreadWrites& tw, size_t lists) {
  if (tw.lists.size() < lists) tw.lists.resize(lists);
  for (size_t k = 0; k < lists; ++k) tw.lists[k].clear();
}

// The bands of a team's point for each of its threads: that own its
// pixels (and paint it, by rows), and that paint it by runs.
constexpr int32_t kBandsPerThread = 4;
constexpr int32_t kRunBandsPerThread = 8;

// Rows a point may span before its split falls back to bands by address.
constexpr int32_t kMostPlanRows = 1 << 16;

// Splits a point among bands to paint (*painters of them) and bands that
// own its pixels (`bands`): with the rows lock_bristle_tiles noted, band b
// paints the segments about the b-th share of the rows (so that most of
// its writes fall on rows it owns and stay in its own cache) and owns
// those rows; otherwise `run_bands` bands paint a run of segments each
// and pixels are owned by address. Returns whether rows own the pixels. This runs on the calling
// thread while the helpers wait, so it passes over the segments as few times as it can: a crowded
// point is judged from the rows' counts alone.
bool PlanBands(const std::vector<int32_t>& rows, int32_t count, int32_t bands, int32_t run_bands,
               ThreadWrites& plan, int32_t* top, int32_t* painters) {
  std::vector<int32_t>& starts = plan.band_starts;
  std::vector<int32_t>& segments = plan.band_segments;
  segments.clear();
  // (runs leave `segments` empty: band b's are band_starts[b] on)
  const auto runs = [&] {
    starts.resize(size_t(run_bands) + 1);
    for (int32_t b = 0; b <= run_bands; ++b)
      starts[size_t(b)] = int32_t(int64_t(count) * b / run_bands);
    *painters = run_bands;
    return false;
  };
  int32_t lo = INT32_MAX, hi = INT32_MIN, placed = 0;
  if (rows.size() == size_t(count)) {
    for (int32_t r : rows) {
      if (r == INT32_MIN) continue;
      lo = std::min(lo, r);
      hi = std::max(hi, r);
      ++placed;
    }
  }
  if (placed == 0 || int64_t(hi) - lo >= kMostPlanRows) return runs();
  const int32_t height = hi - lo + 1;
  plan.row_counts.assign(size_t(height), 0);
  for (int32_t r : rows)
    if (r != INT32_MIN) ++plan.row_counts[size_t(r - lo)];
  // A row goes to the band of the first segment on it in row order; a
  // segment that paints nothing to the band of its place in the point.
  plan.row_owners.resize(size_t(height));
  std::vector<int32_t>& counts = plan.band_counts;
  counts.assign(size_t(bands), 0);
  int64_t before = 0;
  for (int32_t k = 0; k < height; ++k) {
    const auto band = uint8_t(std::min<int64_t>(before * bands / placed, bands - 1));
    plan.row_owners[size_t(k)] = band;
    counts[band] += plan.row_counts[size_t(k)];
    before += plan.row_counts[size_t(k)];
  }
  const int32_t unplaced = count - placed;
  if (unplaced > 0)
    for (int32_t i = 0; i < count; ++i)
      if (rows[size_t(i)] == INT32_MIN) ++counts[size_t(int64_t(i) * bands / count)];
  const int32_t largest = *std::max_element(counts.begin(), counts.end());
  // A point over few rows (a flat brush dragged along them) puts a whole
  // row's crowd of bristles in one band and leaves other bands empty; the
  // largest band then holds the point back long after the others are done.
  // There the bands take runs of segments, as even as they come, and
  // pixels are owned by address.
  if (int64_t(largest) * 2 * bands > int64_t(count) * 3 + int64_t(2) * bands) return runs();
  starts.assign(size_t(bands) + 1, 0);
  *painters = bands;
  // Each band's segments in segment order (a counting sort by band).
  const auto band_of = [&](int32_t i) {
    const int32_t r = rows[size_t(i)];
    return r == INT32_MIN ? int32_t(int64_t(i) * bands / count) : plan.row_owners[size_t(r - lo)];
  };
  for (int32_t b = 0; b < bands; ++b) starts[size_t(b) + 1] = starts[size_t(b)] + counts[size_t(b)];
  counts.assign(starts.begin(), starts.end() - 1);
  segments.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) segments[size_t(counts[size_t(band_of(i))]++)] = i;
  *top = lo;
  return true;
}

// The records of `live` lists (at[k] up to end[k], each rising in key) in
// key order, a run of one list at a time, through apply.
template <class Record, class Key, class Apply>
void MergeRuns(std::array<const Record*, bw::platform::kMaxTeamThreads>& at,
               std::array<const Record*, bw::platform::kMaxTeamThreads>& end, int32_t live,
               const Key& key, const Apply& apply) {
  using K = decltype(key(*at[0]));
  while (live > 0) {
    int32_t first = 0;
    K next = std::numeric_limits<K>::max();  // the smallest key of the other lists
    for (int32_t k = 1; k < live; ++k) {
      if (key(*at[size_t(k)]) < key(*at[size_t(first)])) {
        next = key(*at[size_t(first)]);
        first = k;
      } else {
        next = std::min(next, key(*at[size_t(k)]));
      }
    }
    const Record*& r = at[size_t(first)];
    const Record* stop = end[size_t(first)];
    for (; r != stop && key(*r) < next; ++r) apply(*r);
    if (r == stop) {
      --live;
      at[size_t(first)] = at[size_t(live)];
      end[size_t(first)] = end[size_t(live)];
    }
  }
}

// Applies the writes every painter recorded for `band`, in segment order:
// each painter's list is in its own segment order, and the lists are merged
// by segment number a run at a time.
void ApplyBand(std::vector<BristleWrite>* const* lists, int32_t painters, int32_t band,
               const BlendRule& rule) {
  std::array<const BristleWrite*, bw::platform::kMaxTeamThreads> at{}, end{};
  int32_t live = 0;
  for (int32_t p = 0; p < painters; ++p) {
    const std::vector<BristleWrite>& from = lists[p][size_t(band)];
    if (from.empty()) continue;
    at[size_t(live)] = from.data();
    end[size_t(live)] = from.data() + from.size();
    ++live;
  }
  MergeRuns(
      at, end, live, [](const BristleWrite& w) { return w.sequence; },
      [&](const BristleWrite& w) { ApplyWrite(w, rule); });
}

// One team point's jobs (bristle_team::run_point): what each band paints
// and where its writes and dirty rectangle go.
struct TeamPoint {
  bristle_paint_context* const* contexts;
  int32_t count;
  bristle_segment_proc_t proc;
  void* user_data;
  const int32_t* band_segments;
  const int32_t* band_starts;
  const uint8_t* row_owners;
  int32_t top, row_count;
  int32_t painters, owners;                 // bands that paint, bands that own pixels
  std::vector<BristleWrite>* const* lists;  // [painting band][owning band]
  IntRect* rects;
  BlendRule rule;  // the applying's, as posted
};

void RunTeamJob(void* user, int32_t job, int32_t member) {
  const TeamPoint& p = *static_cast<const TeamPoint*>(user);
  if (job >= p.painters) {
    // (every write of the point is recorded)
    if (job - p.painters < p.owners) ApplyBand(p.lists, p.painters, job - p.painters, p.rule);
    return;
  }
  bristle_paint_context* ctx = p.contexts[member];
  // A member's own record, kept busy so that a point painted from within
  // this one goes without it; the calling thread's is busy already.
  ThreadWrites* tw = member == 0 ? nullptr : CurrentThreadWrites();
  if (tw != nullptr) tw->busy = true;
  for (int32_t k = 0; k < p.owners; ++k) p.lists[job][k].clear();
  ctx->deferred = p.lists[job];
  ctx->deferred_lists = p.owners;
  ctx->row_owners = p.row_owners;
  ctx->row_owners_top = p.top;
  ctx->row_owners_count = p.row_count;
  IntRect local = kNoRect;
  for (int32_t k = p.band_starts[job]; k < p.band_starts[job + 1]; ++k) {
    const int32_t i = p.band_segments != nullptr ? p.band_segments[k] : k;
    ctx->sequence = uint32_t(i);
    p.proc(p.user_data, ctx, i, &local);
  }
  ctx->deferred = nullptr;
  ctx->deferred_lists = 0;
  ctx->row_owners = nullptr;
  p.rects[job] = local;
  if (tw != nullptr) tw->busy = false;
}

}  // namespace

// Concurrency. A point given no team (TeamSize), or one with one
// context, or one inside a parallel region, is painted on the calling thread
// through contexts[0], its writes recorded and applied in order, as a
// one-thread team would. Otherwise the calling thread splits the point into
// a few bands per thread (PlanBands, kBandsPerThread), and one team paints
// and applies them, each member taking the next free band (BristleTeam.h):
// a band's segments are painted in segment order and every
// write is recorded straight into the list of the band that owns its pixel
// (WriteOwner), most of them its own; once every band is painted, each
// band's lists are applied, merged by segment number. Which member takes
// which band changes nothing in the picture. Writes to one pixel are applied
// in segment order by one thread and writes to different pixels commute, so
// the picture is byte-identical at any thread count; no write waits for an
// unrelated one and none is applied serially. Pick-ups still read the
// picture as it was before the point.
void use_bristle_teams_always_for_tests(bool always, bool paced) {
  BristleTeamState& s = TeamState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.always = always;
  bristle_team::use_helpers_always_for_tests(always && !paced);
}

void reset_bristle_teams_for_tests() {
  BristleTeamState& s = TeamState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.choice = BristleTeamChoice{};
  s.always = false;
  bristle_team::reset_helpers_for_tests();
}

void paint_bristles_in_parallel(bristle_paint_context* const* contexts, int32_t context_count,
                                int32_t count, bristle_segment_proc_t proc, void* user_data,
                                IntRect* dirty) {
  if (contexts == nullptr || context_count <= 0 || count <= 0 || proc == nullptr) return;
  finish_bristles_behind();
  ThreadWrites* own = CurrentThreadWrites();
  const TeamPlan plan = TeamFor(contexts, context_count, count, own);
  const bool may_team = plan.may_team;
  const int32_t threads = plan.threads;
  // A team's point its pace gives to the calling thread alone is painted
  // as a point given no team, without the split into bands.
  const bool paced_alone = threads > 1 && bristle_team::take_alone_point();
  if (threads == 1 || paced_alone) {
    bristle_paint_context* ctx = contexts[0];
    if (ctx == nullptr) return;
    ThreadWrites slotless;
    ThreadWrites& tw = own != nullptr && !own->busy ? *own : slotless;
    tw.busy = true;
    ClearLists(tw, 1);
    std::vector<BristleWrite>& writes = tw.lists[0];
    IntRect local = kNoRect;
    const int64_t start = NowNs();
    ctx->deferred = &writes;
    ctx->deferred_lists = 1;
    for (int32_t i = 0; i < count; ++i) {
      ctx->sequence = uint32_t(i);
      proc(user_data, ctx, i, &local);
    }
    ctx->deferred = nullptr;
    ctx->deferred_lists = 0;
    const BlendRule rule = RuleNow(true);
    for (const BristleWrite& w : writes) ApplyWrite(w, rule);
    const int64_t ns = NowNs() - start;
    if (paced_alone)
      NoteTeam(count, threads, ns);
    else
      NoteAlone(count, ns);
    if (may_team) bristle_team::note_alone_point(count, ns);
    tw.busy = false;
    if (dirty != nullptr) union_int_rect(dirty, local);
    return;
  }
  const int64_t start = NowNs();
  const bristle_paint_context* main = contexts[0];
  // Several bands a thread, each taken by whichever member is free: the
  // bands' costs differ (a row crossed by many bristles stays in one band),
  // and a member that starts late leaves only its first band to the others.
  const int32_t bands = std::min<int32_t>(threads * kBandsPerThread, bw::platform::kMaxTeamThreads);
  // Bands of runs cost the same for the same segments, so they are made
  // smaller: a point's last band, which the others wait for, is then
  // shorter, without more lists to write to.
  const int32_t run_bands =
      std::min<int32_t>(threads * kRunBandsPerThread, bw::platform::kMaxTeamThreads);
  int32_t top = 0, painters = bands;
  static const std::vector<int32_t> kNoRows;
  const bool by_rows = PlanBands(main != nullptr ? main->segment_rows : kNoRows, count, bands,
                                 run_bands, *own, &top, &painters);
  const uint8_t* const row_owners = by_rows ? own->row_owners.data() : nullptr;
  const int32_t row_count = by_rows ? int32_t(own->row_owners.size()) : 0;
  // Each band's writes, one list for every band that owns some of them, and
  // its dirty rectangle: kept by the band, not by the thread that paints it.
  own->busy = true;
  if (own->band_lists.size() < size_t(painters)) own->band_lists.resize(size_t(painters));
  std::vector<std::vector<BristleWrite>*> lists(size_t(painters), nullptr);
  // (each band's painter clears its lists: the last point's applying read
  // them on other processors, and clearing them all here cost the calling
  // thread a cache miss a list)
  for (int32_t b = 0; b < painters; ++b) {
    std::vector<std::vector<BristleWrite>>& to = own->band_lists[size_t(b)];
    if (to.size() < size_t(bands)) to.resize(size_t(bands));
    lists[size_t(b)] = to.data();
  }
  std::vector<IntRect> rects(size_t(painters), kNoRect);
  TeamPoint point{contexts,
                  count,
                  proc,
                  user_data,
                  by_rows ? own->band_segments.data() : nullptr,
                  own->band_starts.data(),
                  row_owners,
                  top,
                  row_count,
                  painters,
                  bands,
                  lists.data(),
                  rects.data(),
                  RuleNow(true)};
  bristle_team::run_point(painters, &RunTeamJob, &point, count, threads);
  own->busy = false;
  NoteTeam(count, threads, NowNs() - start);
  if (dirty != nullptr)
    for (const IntRect& r : rects) union_int_rect(dirty, r);
}

namespace {

// Stripes of a point painted in place for each of its threads: each
// stripe's band passes over the reaches of all the point's segments, and a
// segment crossing stripes is set up in each, which for a crowded point of
// short segments costs more than finer stripes gain in balance.
constexpr int32_t kStripesPerThread = 1;
int32_t StripesFor(int32_t threads) {
  return std::min<int32_t>(threads * kStripesPerThread, bw::platform::kMaxTeamThreads);
}

void PaintReadSegment(bristle_paint_context* ctx, const bristle_segment& s, IntRect* dirty) {
  ctx->previous_segment = s.has_previous ? s.previous : nullptr;
  paint_bristle_segment(ctx, s.x0, s.y0, s.a0, s.c0, s.x1, s.y1, s.a1, s.c1, dirty, false, false,
                        true);
  ctx->previous_segment = nullptr;
}

// A point painted in place: its bristles' segments and, unless copies round
// a wrapping canvas are painted too (`boxed` false), each segment joined
// to its last already, its box and its reach along the stripes' axis
// (box columns or rows lo .. hi - 1).
struct InPlacePoint {
  bristle_paint_context* const* contexts;
  int32_t count;
  bristle_read_proc_t read;
  void* user_data;
  int32_t stripes;
  bool columns;           // stripes of columns, else rows
  bool boxed;             // whether segments carry their boxes
  const int32_t* starts;  // stripes + 1: the first column (or row) of each
  bristle_segment* segments;
  IntRect* boxes;
  int32_t *lo, *hi;
  IntRect* rects;  // one a reading job (boxed), or a stripe
  // With several boxed stripes, stripes x stripes lists: reading job j
  // puts in list j x stripes + s the segments (in order) that reach stripe
  // s, so that a stripe walks only its own, in segment order.
  StripeList* reaching;
  // With boxed segments, null or one for each record: its segment and box
  // as the point was locked.
  const KnownBox* known = nullptr;
  // The first context's bounds (the known boxes'), and its lock's box
  // widened (LockBoxWidened) once locked: copied here, since the calling
  // thread rewrites the lines of its context beside them at every segment
  // it paints.
  IntRect bounds{0, 0, 0, 0};
  IntRect held{0, 0, 0, 0};
  // What the jobs read of the engine, taken as the point is posted.
  PointRule rule{};
  // The stripe jobs take the stripes from the last: the bristles, and so
  // the reading jobs, run against the stripes' order. (Member m takes
  // reading job m and then stripe job m first: the stripe then holds most
  // of what it read, and the next point's reading job m most of what it
  // painted, in its own cache.)
  bool reversed = false;
  // Null, or the bristle at each position: reading job j reads positions
  // SliceBegin(j) .. (each job's run rising in bristle number), and each
  // stripe merges the jobs' lists by bristle, to paint in bristle order.
  const int32_t* order = nullptr;
};

PointRule RuleOfPoint(const bristle_paint_context& main) {
  return {RuleNow(false), engine_stroke_canvas(), bristle_target_kind(&main, false)};
}

// A lock's box, widened by the pixel a joint may move a segment's start.
IntRect WidenedLockBox(const QDRect& r) {
  return {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}
IntRect LockBoxWidened(const bristle_paint_context& main) {
  return WidenedLockBox(main.lock_rect);
}

bool SameBristleRect(const IntRect& a, const IntRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Reads bristles begin .. end - 1 and, when boxed, joins and boxes their
// segments, the boxes' union going to `dirty`.
void ReadSegments(const InPlacePoint& p, bristle_paint_context* ctx, int32_t job, int32_t begin,
                  int32_t end, IntRect* dirty) {
  StripeList* reaching =
      p.reaching != nullptr ? p.reaching + size_t(job) * size_t(p.stripes) : nullptr;
  if (reaching != nullptr)
    for (int32_t k = 0; k < p.stripes; ++k) reaching[k].segments.clear();
  // (the boxes were worked out through the first context: its bounds are
  // every context's)
  const KnownBox* known =
      p.known != nullptr && SameBristleRect(p.bounds, ctx->bounds) ? p.known : nullptr;
  // With the stripes' lists a segment and its box go to the lists alone, and
  // the point's arrays by segment number are read by no stripe: the segment
  // is kept here instead. (At 8 threads a store there found its line gone
  // from the member's cache since the last point, and cost about a third of
  // the bristle's read.)
  bristle_segment own;
  for (int32_t at = begin; at < end; ++at) {
    const int32_t i = p.order != nullptr ? p.order[at] : at;
    bristle_segment& s = reaching != nullptr ? own : p.segments[size_t(i)];
    s = bristle_segment{};
    const KnownBox* boxed_as = known != nullptr ? known + at : nullptr;
    ctx->known_box = boxed_as;
    p.read(p.user_data, ctx, i, &s);
    ctx->known_box = nullptr;
    if (!p.boxed || !s.paints) continue;
    CorrectJoint(s.has_previous ? s.previous : nullptr, &s.x0, &s.y0, s.x1, s.y1);
    s.has_previous = false;
    const IntRect box = BoxOf(ctx, boxed_as, s.x0, s.y0, s.x1, s.y1);
    if (box.right <= box.left) {
      s.paints = false;
      continue;
    }
    const int32_t lo = p.columns ? box.left : box.top, hi = p.columns ? box.right : box.bottom;
    union_int_rect(dirty, box);
    if (reaching == nullptr) {
      p.boxes[size_t(i)] = box;
      p.lo[size_t(i)] = lo;
      p.hi[size_t(i)] = hi;
      continue;
    }
    // The stripes lo .. hi - 1 meets (starts rise; the first is INT32_MIN).
    int32_t k = int32_t(std::upper_bound(p.starts + 1, p.starts + p.stripes, lo) - p.starts) - 1;
    const StripeSegment painted{
        box, s.x0, s.y0, s.x1, s.y1, ToFixedClamped(s.a0), ToFixedClamped(s.a1), s.c0, s.c1, i};
    for (; k < p.stripes && p.starts[k] < hi; ++k)
      if (p.starts[k + 1] > p.starts[k]) reaching[k].segments.push_back(painted);
  }
}

// The tiles of the pick-ups of the thread's last reading job.
PointTiles& PickupTiles() {
  thread_local PointTiles tiles;
  return tiles;
}

// At most this many lines are asked for below: an L1 data cache's worth.
constexpr int32_t kMostAskedLines = 512;

// Calls `ask` with each cache line of the pixels (and wet values) of
// `tiles` under `box`, the first kMostAskedLines of them.
template <class Ask>
void ForEachLineUnder(const PointTiles& tiles, const IntRect& box, Ask ask) {
  int32_t lines = 0;
  auto row = [&](const void* from, const void* to) {
    const auto end = reinterpret_cast<uintptr_t>(to);
    for (uintptr_t at = reinterpret_cast<uintptr_t>(from) & ~uintptr_t(63); at < end; at += 64) {
      ask(reinterpret_cast<const char*>(at));
      ++lines;
    }
  };
  for (size_t t = 0; t < tiles.setups.size() && lines < kMostAskedLines; ++t) {
    const IntRect& cell = tiles.cells[t];
    const TileSetup& setup = tiles.setups[t];
    const int32_t x0 = std::max(box.left, cell.left) - cell.left;
    const int32_t x1 = std::min(box.right, cell.right) - cell.left;
    const int32_t y0 = std::max(box.top, cell.top) - cell.top;
    const int32_t y1 = std::min(box.bottom, cell.bottom) - cell.top;
    if (x1 <= x0) continue;
    for (int32_t y = y0; y < y1 && lines < kMostAskedLines; ++y) {
      const size_t at = size_t(y) * kTileSize;
      if (setup.pixels != nullptr) row(setup.pixels + at + x0, setup.pixels + at + x1);
      if (setup.wet_view != nullptr) row(setup.wet_view + at + x0, setup.wet_view + at + x1);
    }
  }
}

// Asks for the picture lines the thread's last reading job picked up from.
// A member's bristles lie about where they lay at the last point, and
// their pick-ups read much the same lines, which the last point's stripes
// wrote on other processors: asked for as the reading job begins, the
// lines arrive while its boxes are worked out, where the pick-ups waited
// for them one after another. (Asked for once the point is locked, they
// came too late to gain anything.) Only a prefetch, so the tiles may have
// been let go and moved since: that costs the fetch and nothing else.
void PrefetchLastPickups() {
  const PointTiles& tiles = PickupTiles();
  ForEachLineUnder(tiles, tiles.box,
                   [](const char* line) { bw::platform::prefetch_for_reading(line); });
}

// A stripe of a point dealt by place: each reading job's list rises in
// bristle number, and the lists are merged by it, a run at a time.
void PaintMergedStripe(const InPlacePoint& p, bristle_paint_context* ctx, const PointTiles& tiles,
                       int32_t stripe) {
  std::array<const StripeSegment*, bw::platform::kMaxTeamThreads> at{}, end{};
  int32_t live = 0;
  for (int32_t job = 0; job < p.stripes; ++job) {
    const std::vector<StripeSegment>& list =
        p.reaching[size_t(job) * size_t(p.stripes) + size_t(stripe)].segments;
    if (list.empty()) continue;
    at[size_t(live)] = list.data();
    end[size_t(live)] = list.data() + list.size();
    ++live;
  }
  MergeRuns(
      at, end, live, [](const StripeSegment& s) { return s.bristle; },
      [&](const StripeSegment& s) {
        RenderOnPointTiles(ctx, tiles, s.box, s.x0, s.y0, s.a0, s.c0, s.x1, s.y1, s.a1, s.c1);
      });
}

// Paints, in segment order, the boxed segments that reach the stripe the
// context owns, on the tiles their boxes meet: what paint_bristle_segment
// does for each, less the set-up it shares.
void PaintBoxedStripe(const InPlacePoint& p, bristle_paint_context* ctx, int32_t stripe) {
  const int32_t own_lo = ctx->owned_lo, own_hi = ctx->owned_hi;
  IntRect rect = p.held;
  int32_t& rect_lo = p.columns ? rect.left : rect.top;
  int32_t& rect_hi = p.columns ? rect.right : rect.bottom;
  rect_lo = std::max(rect_lo, own_lo);
  rect_hi = std::min(rect_hi, own_hi);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  if (p.reaching != nullptr) {
    // The lists were written on other processors: every line of them is
    // asked for at once, to arrive while the tiles are gathered, rather
    // than one miss after another as the painting reaches each.
    for (int32_t job = 0; job < p.stripes; ++job) {
      const std::vector<StripeSegment>& list =
          p.reaching[size_t(job) * size_t(p.stripes) + size_t(stripe)].segments;
      bw::platform::prefetch_lines(list.data(), list.size() * sizeof(StripeSegment));
    }
  }
  thread_local PointTiles tiles;
  CollectPointTiles(ctx, rect, false, &tiles);
  if (tiles.setups.empty()) return;
  // A team's stripe has lines the other members' pick-ups read: all are
  // asked for writing at once, rather than each taken from the readers as
  // the painting first reaches it.
  if (p.stripes > 1)
    ForEachLineUnder(tiles, rect,
                     [](const char* line) { bw::platform::prefetch_for_writing(line); });
  auto paint = [&](int32_t i) {
    const bristle_segment& s = p.segments[size_t(i)];
    if (!s.paints) return;
    RenderOnPointTiles(ctx, tiles, p.boxes[size_t(i)], s.x0, s.y0, ToFixedClamped(s.a0), s.c0, s.x1,
                       s.y1, ToFixedClamped(s.a1), s.c1);
  };
  if (p.reaching != nullptr && p.order != nullptr) {
    PaintMergedStripe(p, ctx, tiles, stripe);
    return;
  }
  if (p.reaching != nullptr) {
    // The reading jobs took the bristles in order, a run each.
    for (int32_t job = 0; job < p.stripes; ++job)
      for (const StripeSegment& s :
           p.reaching[size_t(job) * size_t(p.stripes) + size_t(stripe)].segments)
        RenderOnPointTiles(ctx, tiles, s.box, s.x0, s.y0, s.a0, s.c0, s.x1, s.y1, s.a1, s.c1);
    return;
  }
  for (int32_t i = 0; i < p.count; ++i)
    if (p.lo[size_t(i)] < own_hi && p.hi[size_t(i)] > own_lo) paint(i);
}

void PaintStripe(const InPlacePoint& p, bristle_paint_context* ctx, int32_t stripe,
                 IntRect* dirty) {
  ctx->owned_columns = p.columns;
  ctx->owned_lo = p.starts[stripe];
  ctx->owned_hi = p.starts[stripe + 1];
  if (p.boxed) {
    PaintBoxedStripe(p, ctx, stripe);
  } else {
    for (int32_t i = 0; i < p.count; ++i)
      if (p.segments[size_t(i)].paints) PaintReadSegment(ctx, p.segments[size_t(i)], dirty);
  }
  ctx->owned_lo = INT32_MIN;
  ctx->owned_hi = INT32_MAX;
  ctx->owned_columns = true;
}

// One job of a point painted in place, as RunInPlaceJob below; a reading
// job gathers its pick-ups' tiles under `read_box` (the point's held box,
// or one holding every box of the job's own bristles).
void InPlaceJob(const InPlacePoint& p, bristle_paint_context* ctx, int32_t job,
                const IntRect& read_box) {
  if (job < p.stripes) {
    const auto begin = int32_t(int64_t(p.count) * job / p.stripes);
    const auto end = int32_t(int64_t(p.count) * (job + 1) / p.stripes);
    IntRect local = kNoRect;
    // The pick-ups' tiles, looked up once for the job's bristles rather
    // than for every segment (the widened lock box, as the stripes').
    PointTiles& tiles = PickupTiles();
    if (p.boxed) {
      CollectPointTiles(ctx, read_box, true, &tiles);
      ctx->point_tiles = &tiles;
    }
    ReadSegments(p, ctx, job, begin, end, &local);
    ctx->point_tiles = nullptr;
    if (p.boxed) p.rects[job] = local;
    return;
  }
  const int32_t stripe = p.reversed ? 2 * p.stripes - 1 - job : job - p.stripes;
  if (stripe >= p.stripes || p.starts[stripe + 1] <= p.starts[stripe]) return;
  IntRect local = kNoRect;
  PaintStripe(p, ctx, stripe, &local);
  if (!p.boxed) p.rects[stripe] = local;
}

// A team's jobs (bristle_team::run_point): 0 .. stripes - 1 read slices of
// the bristles, the rest paint a stripe each.
void RunInPlaceJob(void* user, int32_t job, int32_t member) {
  const InPlacePoint& p = *static_cast<const InPlacePoint*>(user);
  bristle_paint_context* ctx = p.contexts[member];
  ctx->point_rule = &p.rule;
  InPlaceJob(p, ctx, job, p.held);
  ctx->point_rule = nullptr;
}

// Column stripes start on multiples of this many pixels: two threads
// writing pixels of one cache line (16 of a colour plane's, 64 of a byte
// plane's) would take the line from each other at every write.
constexpr int32_t kStripeColumnStep = 64;

// Splits the point locked under `box` into `stripes` stripes of rows, or of
// columns where its box is many cache lines wide and only a few rows high,
// holding about as many segment centres each (the rows and columns
// lock_bristle_tiles noted); false when it noted none.
bool PlanStripes(const bristle_paint_context& main, const QDRect& box, int32_t count,
                 int32_t stripes, std::vector<int32_t>& counts, std::vector<int32_t>& starts,
                 bool* columns) {
  const int32_t width = box.right - box.left, height = box.bottom - box.top;
  *columns = width / kStripeColumnStep > height;
  const int32_t step = *columns ? kStripeColumnStep : 1;
  const std::vector<int32_t>& centres = *columns ? main.segment_columns : main.segment_rows;
  const int32_t lo = *columns ? box.left : box.top, hi = *columns ? box.right : box.bottom;
  if (centres.size() != size_t(count) || hi <= lo || int64_t(hi) - lo >= kMostPlanRows)
    return false;
  // Steps from the one holding `lo` (picture coordinates are not negative).
  const int32_t first = lo / step, steps = (hi - 1) / step - first + 1;
  counts.assign(size_t(steps), 0);
  // (the calling thread plans while the helpers wait: a large point's
  // balance is judged from every fourth centre, and each centre's step is
  // found by a constant division: one by a variable for every centre cost
  // a fifth of the plan)
  const size_t stride = centres.size() > 4096 ? 4 : 1;
  const bool by_columns = *columns;
  int32_t placed = 0;
  for (size_t i = 0; i < centres.size(); i += stride) {
    const int32_t c = centres[i];
    if (c < lo || c >= hi) continue;
    ++counts[size_t((by_columns ? c / kStripeColumnStep : c) - first)];
    ++placed;
  }
  if (placed == 0) return false;
  starts.assign(size_t(stripes) + 1, hi);
  starts[0] = INT32_MIN;
  int32_t stripe = 1, before = 0;
  for (int32_t k = 0; k < steps && stripe < stripes; ++k) {
    // A stripe starts at the first step with its share of centres before it.
    while (stripe < stripes && int64_t(before) * stripes >= int64_t(placed) * stripe)
      starts[size_t(stripe++)] = (first + k) * step;
    before += counts[size_t(k)];
  }
  starts[size_t(stripes)] = INT32_MAX;
  return true;
}

}  // namespace

namespace {

// Who paints a point whose bristles read first, chosen once for the point
// (take_alone_point counts it): `stripes` reading jobs and as many stripes
// on a team of `threads`, or the calling thread alone (stripes 1).
struct ReadingTeam {
  ThreadWrites* own;
  bool may_team;
  int32_t threads;
  bool paced_alone;
  int32_t stripes;
};

// (`chosen`: the team size already chosen for the point, 0 for none)
ReadingTeam ReadingTeamFor(bristle_paint_context* const* contexts, int32_t context_count,
                           int32_t count, int32_t chosen = 0) {
  ThreadWrites* own = CurrentThreadWrites();
  const TeamPlan plan = TeamFor(contexts, context_count, count, own, chosen);
  const bool paced_alone = plan.threads > 1 && bristle_team::take_alone_point();
  const bool team = plan.threads > 1 && !paced_alone;
  const int32_t stripes = team ? StripesFor(plan.threads) : 1;
  return {own, plan.may_team, plan.threads, paced_alone, stripes};
}

// (`known`: null, or each record's segment and box, as the lock boxed them)
void ReadThenPaint(bristle_paint_context* const* contexts, int32_t count, bristle_read_proc_t read,
                   void* user_data, IntRect* dirty, const ReadingTeam& chosen, int64_t start,
                   const KnownBox* known) {
  ThreadWrites* own = chosen.own;
  const bool may_team = chosen.may_team;
  const int32_t threads = chosen.threads;
  ThreadWrites slotless;
  ThreadWrites& tw = own != nullptr && !own->busy ? *own : slotless;
  tw.busy = true;
  const bristle_paint_context& main = *contexts[0];
  const bool boxed = (main.canvas == nullptr || main.canvas->target_facts().wrap_on == 0) &&
                     main.row_colour_callback == nullptr;
  auto fit = [count](auto& v) {
    if (v.size() < size_t(count)) v.resize(size_t(count));
  };
  fit(tw.read_segments);
  if (boxed) {
    fit(tw.read_boxes);
    fit(tw.reach_lo);
    fit(tw.reach_hi);
  }
  bool columns = true;
  const int32_t stripes = chosen.stripes;
  const bool planned = stripes > 1 && PlanStripes(main, main.lock_rect, count, stripes,
                                                  tw.stripe_counts, tw.stripe_starts, &columns);
  static const int32_t kWhole[2] = {INT32_MIN, INT32_MAX};
  std::vector<IntRect> rects(size_t(planned ? stripes : 1), kNoRect);
  InPlacePoint point{contexts,
                     count,
                     read,
                     user_data,
                     planned ? stripes : 1,
                     columns,
                     boxed,
                     planned ? tw.stripe_starts.data() : kWhole,
                     tw.read_segments.data(),
                     boxed ? tw.read_boxes.data() : nullptr,
                     boxed ? tw.reach_lo.data() : nullptr,
                     boxed ? tw.reach_hi.data() : nullptr,
                     rects.data(),
                     nullptr};
  if (boxed) point.known = known;
  point.rule = RuleOfPoint(main);
  point.bounds = main.bounds;
  point.held = LockBoxWidened(main);
  if (planned && boxed) {
    const size_t lists = size_t(stripes) * size_t(stripes);
    if (tw.stripe_reaching.size() < lists) tw.stripe_reaching.resize(lists);
    point.reaching = tw.stripe_reaching.data();
  }
  if (planned) {
    bristle_team::run_point(stripes, &RunInPlaceJob, &point, count, threads);
    NoteTeam(count, threads, NowNs() - start);
  } else {
    // (the jobs of a one-stripe point, on the calling thread)
    RunInPlaceJob(&point, 0, 0);
    RunInPlaceJob(&point, 1, 0);
    const int64_t ns = NowNs() - start;
    // A point the choice gave a team is noted as one, painted alone or not
    // (by the pace, or for want of a plan).
    if (threads > 1)
      NoteTeam(count, threads, ns);
    else
      NoteAlone(count, ns);
    if (may_team) bristle_team::note_alone_point(count, ns);
  }
  tw.busy = false;
  if (dirty != nullptr)
    for (const IntRect& r : rects) union_int_rect(dirty, r);
}

// A point a team boxes, locks and reads in one team point: the reading
// jobs first work out the segment boxes (and the caller's preparation of
// the records) a slice each, the slice each then reads, and help with the
// slices of members that have not begun; the calling thread, once every
// slice is boxed, locks the tiles under their union and splits the point
// into stripes, and only then do the jobs read. The stripes follow as
// ever. Only the calling thread locks and plans, so the jobs wait for it
// (it takes the first job, as it takes its own band first, and no member
// takes another's job before its own is done). The stripes are planned
// meanwhile, beside the lock, by the first member to have boxed its slice
// (the calling thread, when none has: it takes the plan once it has
// locked).
//
// The calling thread locks the cells under its own slice's boxes as soon
// as it has boxed them, beside the helpers still boxing theirs (the boxes
// read no picture and hold no tile), and keeps that lock when the union of
// every slice lies in the same cells, as a point whose bristles all lie in
// one tile does: the lock is then no longer a step the helpers wait for.
// A union reaching other cells is locked again whole (the early lock let
// go first), which saves no tile for undo that the union does not cover.
// Having locked ahead, the calling thread also plans the stripes itself
// (`lock_ahead`): no lock is left for a helper's plan to run beside.
//
// A point whose stripes were planned before it was posted (from the last
// point's centres: the stripes only share out the pixels, and each is
// painted in segment order whatever its rows) needs no plan before its
// reads; a member whose own slice's boxes lie in cells the calling
// thread's early lock holds then reads that slice at once, beside the
// boxing of the others, and the calling thread reads its own before it
// waits for the union. Should the union need the lock made again, the
// calling thread first waits for those reads, and no other begins on the
// early lock (`relocking`); the reads took the picture as it was before
// the point, as any read does, since no stripe begins before every read
// is done. The calling thread plans the next point's stripes from this
// point's centres once it has read its own slice, while the helpers still
// read theirs.
//
// The counters every member changes, and the flags the members wait on,
// each have a line of their own: the waiters' reads would otherwise take
// the line from the members still boxing at every change.
//
// So has each slice's own state, which its member writes as it boxes the
// slice. On one line for all, the members taking their slices as the point
// began took the line from each other one after another, and each member
// waited at its add to a count of the slices boxed for the line to come
// back (a store to a line of its own is not waited for).
struct alignas(64) FoldedSlice {
  std::atomic<bool> taken{false};
  std::atomic<bool> boxed{false};  // `boxes` is set
  IntRect boxes{0, 0, 0, 0};       // the union of the slice's boxes
};

// Whether a job reads its slice on the early lock: set and cleared by the
// member that runs the job, on a line of its own that no other member
// touches unless the lock is made again. Counted in one number for all,
// each reader's add and its take-away waited for the line to come from the
// reader before it, at the start of its read and at its end.
struct alignas(64) EarlyRead {
  std::atomic<bool> reading{false};
};

struct FoldedPoint {
  InPlacePoint* point;
  bristle_paint_context* main;
  ThreadWrites* plan;
  SegmentBoxJobs boxes;
  int32_t count, stripes;
  bool preplanned = false;     // the stripes were planned before the post
  bool next_planned = false;   // PlanNext is done
  int32_t* centres = nullptr;  // each slice's stretch of slice_centres
  int32_t centres_stride = 0;
  IntRect all{0, 0, 0, 0};  // every slice's boxes, once locked
  // (written as the slices are boxed: on lines apart from what every
  // member reads to box them)
  alignas(64) bool locked_early;  // the calling thread's lock is its own slice's
  std::array<FoldedSlice, bw::platform::kMaxTeamThreads> slices;
  alignas(64) std::atomic<bool> plan_taken{false};
  std::atomic<bool> planned{false};
  // The calling thread locks ahead of the union and plans then: it would
  // only wait for a helper's plan, which costs a helper about twice as
  // long (the centres of every slice come from the other processors).
  std::atomic<bool> lock_ahead{false};
  alignas(64) std::atomic<int32_t> locked{0};
  std::atomic<int32_t> sleepers{0};
  // The early lock: 0 while it is made, kEarlyHeld once its cells are held,
  // kEarlyNone when the calling thread made none; the reads on it.
  alignas(64) std::atomic<int32_t> early{0};
  alignas(64) std::atomic<bool> relocking{false};
  std::array<EarlyRead, bw::platform::kMaxTeamThreads> early_reads;
  alignas(64) std::atomic<bool> dealing{false};  // DealByPlace is taken
  std::atomic<bool> dealt{false};                // and done (or found nothing to deal)
};

constexpr int32_t kEarlyHeld = 1;
constexpr int32_t kEarlyNone = 2;

// Boxes slice `first`, then any slice not yet taken (looked at before it
// is asked for: most are by then); true when `first` was boxed here.
bool BoxFolded(FoldedPoint& f, int32_t first,
               void (*after_first)(FoldedPoint&, int32_t) = nullptr) {
  bool own = false;
  for (int32_t k = 0; k < f.stripes; ++k) {
    const int32_t slice = (first + k) % f.stripes;
    FoldedSlice& state = f.slices[size_t(slice)];
    if (k > 0 && state.taken.load(std::memory_order_relaxed)) continue;
    if (state.taken.exchange(true, std::memory_order_acq_rel)) continue;
    SegmentBoxJobs jobs = f.boxes;
    const int32_t begin = SliceBegin(f.count, f.stripes, slice);
    jobs.rows = f.centres + size_t(slice) * size_t(f.centres_stride);
    jobs.columns = jobs.rows + f.centres_stride / 2;
    jobs.noted_from = begin;
    state.boxes = BoxSlice(jobs, begin, SliceBegin(f.count, f.stripes, slice + 1), slice);
    state.boxed.store(true, std::memory_order_release);
    if (k > 0) continue;
    own = true;
    if (after_first != nullptr) after_first(f, slice);
  }
  return own;
}

// A wait as long as a member takes to box its slice, spinning; past a while
// the thread we wait for is off its processor, and the waiter gives its
// own up (or sleeps, `sleep` set) rather than spin on.
template <class Done>
void WaitFolded(FoldedPoint& f, Done done, bool sleep) {
  for (int spins = 1; !done(); ++spins) {
    bw::platform::spin_pause();
    if (spins < 4096) continue;
    if (!sleep) {
      std::this_thread::yield();
      continue;
    }
    f.sleepers.fetch_add(1, std::memory_order_seq_cst);
    if (f.locked.load(std::memory_order_seq_cst) == 0) f.locked.wait(0, std::memory_order_seq_cst);
    f.sleepers.fetch_sub(1, std::memory_order_relaxed);
  }
}

bool AllBoxed(const FoldedPoint& f) {
  for (int32_t k = 0; k < f.stripes; ++k)
    if (!f.slices[size_t(k)].boxed.load(std::memory_order_acquire)) return false;
  return true;
}

// Every slice's boxes, once all are boxed.
IntRect FoldedUnion(FoldedPoint& f) {
  const int32_t slices = f.stripes;
  WaitFolded(
      f, [&] { return AllBoxed(f); }, false);
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t k = 0; k < slices; ++k) union_int_rect(&all, f.slices[size_t(k)].boxes);
  return all;
}

// Whether the first bristle that paints lies past the last along the
// stripes' axis (`centres` as lock_bristle_tiles notes them).
bool FirstAfterLast(const std::vector<int32_t>& centres) {
  const auto first =
      std::find_if(centres.begin(), centres.end(), [](int32_t c) { return c != INT32_MIN; });
  const auto last =
      std::find_if(centres.rbegin(), centres.rend(), [](int32_t c) { return c != INT32_MIN; });
  return first != centres.end() && *first > *last;
}

// Each slice notes its rows and columns on a stretch of its own, this many
// values longer than the slice's rows and columns: noted into the first
// context's whole arrays, neighbouring slices' members stored to the same
// lines at the slices' edges, and each member's stores ran on into the
// next member's lines (the hardware's prefetch ahead of a run of stores),
// so that every member's boxing waited for lines the others held. (At 8
// threads a helper's slice of 24 bristles was boxed about 800 cycles
// sooner with its rows and columns on lines of its own.)
constexpr int32_t kFoldedCentresGap = 256;

int32_t FoldedCentresStride(int32_t count, int32_t slices) {
  const int32_t longest = (count + slices - 1) / slices;
  return 2 * (longest + kFoldedCentresGap);
}

// The rows and columns every slice noted, into the first context's arrays
// by bristle (once every slice is boxed; by the thread that plans).
void GatherCentres(FoldedPoint& f) {
  int32_t* rows = f.main->segment_rows.data();
  int32_t* columns = f.main->segment_columns.data();
  for (int32_t k = 0; k < f.stripes; ++k) {
    const int32_t begin = SliceBegin(f.count, f.stripes, k);
    const int32_t end = SliceBegin(f.count, f.stripes, k + 1);
    const int32_t* own = f.centres + size_t(k) * size_t(f.centres_stride);
    const int32_t* order = f.point->order;
    if (order == nullptr) {
      std::copy(own, own + (end - begin), rows + begin);
      std::copy(own + f.centres_stride / 2, own + f.centres_stride / 2 + (end - begin),
                columns + begin);
      continue;
    }
    for (int32_t at = begin; at < end; ++at) {
      rows[order[at]] = own[at - begin];
      columns[order[at]] = own[f.centres_stride / 2 + at - begin];
    }
  }
}

// The stripes of the point, planned by whichever thread took the plan.
void PlanFolded(FoldedPoint& f, const IntRect& all) {
  bool columns = true;
  ThreadWrites& tw = *f.plan;
  GatherCentres(f);
  if (PlanStripes(*f.main, LockRectOf(all), f.count, f.stripes, tw.stripe_counts, tw.stripe_starts,
                  &columns)) {
    f.point->starts = tw.stripe_starts.data();
    f.point->columns = columns;
    const std::vector<int32_t>& centres = columns ? f.main->segment_columns : f.main->segment_rows;
    f.point->reversed = FirstAfterLast(centres);
  }
  f.planned.store(true, std::memory_order_release);
}

// The calling thread's lock of the cells under its own slice's boxes.
void LockEarly(FoldedPoint& f, int32_t slice) {
  const IntRect& own = f.slices[size_t(slice)].boxes;
  if (own.right <= own.left || own.bottom <= own.top) {
    f.early.store(kEarlyNone, std::memory_order_release);
    return;
  }
  f.lock_ahead.store(true, std::memory_order_relaxed);
  {
    // The helpers hold no tiles while they box: the lock loads and makes
    // room as the calling thread's lock before a point does.
    const bw::rip::HelpersHoldNoTiles alone;
    LockUnion(f.main, own, false);
  }
  f.locked_early = true;
  f.early.store(kEarlyHeld, std::memory_order_release);
}

// Reads job `job`'s slice on the early lock when the cells under its boxes,
// widened as the held box is, are held: its pick-ups then find every tile
// the whole point's lock gives them, whatever that lock turns out to be.
// False, having read nothing, when they are not or the lock is to be made
// again.
bool ReadEarly(FoldedPoint& f, int32_t job, int32_t member) {
  if (!f.preplanned || f.early.load(std::memory_order_acquire) != kEarlyHeld) return false;
  std::atomic<bool>& reading = f.early_reads[size_t(job)].reading;
  reading.store(true, std::memory_order_seq_cst);
  const QDRect own = LockRectOf(f.slices[size_t(job)].boxes);
  const IntRect widened = WidenedLockBox(own);
  const bool held = !f.relocking.load(std::memory_order_seq_cst) && own.right > own.left &&
                    locked_plane_tiles_cover(f.main->lock_request, clamped_qd_rect(widened));
  if (held) {
    const InPlacePoint& p = *f.point;
    bristle_paint_context* ctx = p.contexts[member];
    ctx->point_rule = &p.rule;
    InPlaceJob(p, ctx, job, widened);
    ctx->point_rule = nullptr;
  }
  reading.store(false, std::memory_order_release);
  return held;
}

// The next point's stripes, from this point's centres: planned by the
// calling thread once every slice is boxed and its own is read, while the
// other reads and then the stripes go on (they read none of what the plan
// writes). Planned after the return, as it was, the plan was a step of its
// own between two points of a small brush, whose stripes have mostly
// ended by the time the calling thread returns.
void PlanNext(FoldedPoint& f) {
  ThreadWrites& tw = *f.plan;
  tw.next_stripes = 0;
  bool columns = true;
  if (!f.preplanned) {
    // (this point's own plan, made from its centres)
    if (f.point->starts != tw.stripe_starts.data()) return;
    tw.next_starts = tw.stripe_starts;
    columns = f.point->columns;
    tw.next_reversed = f.point->reversed;
  } else {
    GatherCentres(f);
    if (!PlanStripes(*f.main, LockRectOf(f.all), f.count, f.stripes, tw.next_counts, tw.next_starts,
                     &columns))
      return;
    tw.next_reversed = FirstAfterLast(columns ? f.main->segment_columns : f.main->segment_rows);
  }
  tw.next_columns = columns;
  tw.next_for = f.main;
  tw.next_stripes = f.stripes;
}

// The calling thread's step between the boxes and the reads.
void LockFolded(FoldedPoint& f) {
  const IntRect all = FoldedUnion(f);
  const QDRect whole = LockRectOf(all);
  if (!f.locked_early || !locked_plane_tiles_cover(f.main->lock_request, whole)) {
    f.relocking.store(true, std::memory_order_seq_cst);
    for (int32_t k = 0; k < f.stripes; ++k)
      WaitFolded(
          f, [&] { return !f.early_reads[size_t(k)].reading.load(std::memory_order_seq_cst); },
          false);
    if (f.locked_early) unlock_bristle_tiles(f.main);
    // The helpers hold no tiles while they wait here (as above).
    const bw::rip::HelpersHoldNoTiles alone;
    LockUnion(f.main, all, false);
  }
  // (the lock's own box, when it is the early one, is only that slice's)
  f.point->held = WidenedLockBox(whole);
  if (!f.plan_taken.exchange(true, std::memory_order_acq_rel))
    PlanFolded(f, all);
  else
    WaitFolded(
        f, [&] { return f.planned.load(std::memory_order_acquire); }, false);
  f.all = all;
  f.locked.store(1, std::memory_order_seq_cst);
  if (f.sleepers.load(std::memory_order_seq_cst) > 0) f.locked.notify_all();
}

// A helper's wait for the early lock and its slice's boxes (`own`: boxed
// here), or for the whole lock, then its read on the early lock; false when
// it read nothing.
bool AwaitAndReadEarly(FoldedPoint& f, int32_t job, int32_t member, bool own) {
  WaitFolded(
      f,
      [&] {
        return (f.early.load(std::memory_order_acquire) != 0 && (own || AllBoxed(f))) ||
               f.locked.load(std::memory_order_acquire) != 0;
      },
      false);
  return f.locked.load(std::memory_order_acquire) == 0 && ReadEarly(f, job, member);
}

// The stripes of a point the team could not split (no segment to plan
// from): the first takes every column, the others none.
const int32_t* UnsplitStarts() {
  static const auto starts = [] {
    std::array<int32_t, size_t(bw::platform::kMaxTeamThreads) + 1> s{};
    s.fill(INT32_MAX);
    s[0] = INT32_MIN;
    return s;
  }();
  return starts.data();
}

// The order the next point of a boxed point deals its bristles in: each
// to the reading job of the member that painted its row's stripe here
// (member m takes reading job m, then its stripe: InPlacePoint), which then
// holds in its cache most of the lines that bristle's pick-ups read. Dealt
// by number, every slice of a brush whose bristles are numbered all over
// its box (a flat brush's) read lines each of the other members had just
// painted. The jobs keep runs as long as ever, each in rising bristle
// number, for the stripes' merge. A brush whose bristles are numbered
// along its stripes (a knife's) is left dealt by number: its slices lie
// where its stripes do already, and the merge and the records its members
// then take from each other cost more than the places gain. Worked out by
// the first helper done with a stripe (the calling thread's time between
// points is the team's wait), from the slices' own centres; the next
// point's set-up waits for it, as for every job of the point
// (finish_bristles_behind).
void DealByPlace(FoldedPoint& f) {
  const InPlacePoint& p = *f.point;
  ThreadWrites& tw = *f.plan;
  const int32_t n = f.count, stripes = f.stripes;
  if (p.columns || p.starts == UnsplitStarts() || int32_t(tw.next_order.size()) < n ||
      int32_t(tw.order_keys.size()) < n)
    return;
  int32_t* keys = tw.order_keys.data();
  // (the stretches and the order come from the other members, the keys and
  // the next order from the member that dealt the last point: every line
  // is asked for at once, where one miss followed another)
  for (int32_t k = 0; k < stripes; ++k) {
    const int32_t length = SliceBegin(n, stripes, k + 1) - SliceBegin(n, stripes, k);
    bw::platform::prefetch_lines(f.centres + size_t(k) * size_t(f.centres_stride),
                                 size_t(length) * sizeof(int32_t));
  }
  if (p.order != nullptr) bw::platform::prefetch_lines(p.order, size_t(n) * sizeof(int32_t));
  for (size_t at = 0; at < size_t(n) * sizeof(int32_t); at += 64) {
    bw::platform::prefetch_for_writing(reinterpret_cast<const char*>(keys) + at);
    bw::platform::prefetch_for_writing(reinterpret_cast<const char*>(tw.next_order.data()) + at);
  }
  std::array<int32_t, size_t(bw::platform::kMaxTeamThreads) + 1> counts{};
  // (the run of positions `at` falls in)
  const auto run_of = [n, stripes](int32_t at) {
    return int32_t((int64_t(at + 1) * stripes - 1) / n);
  };
  int32_t in_place = 0;  // bristles whose member is the one their number gives
  for (int32_t k = 0; k < stripes; ++k) {
    const int32_t begin = SliceBegin(n, stripes, k), end = SliceBegin(n, stripes, k + 1);
    const int32_t* rows = f.centres + size_t(k) * size_t(f.centres_stride) - begin;
    for (int32_t at = begin; at < end; ++at) {
      const int32_t i = p.order != nullptr ? p.order[at] : at;
      const int32_t row = rows[at];
      int32_t key = int32_t(int64_t(i) * stripes / n);  // (one painting nothing: by number)
      if (row != INT32_MIN) {
        const int32_t stripe =
            int32_t(std::upper_bound(p.starts + 1, p.starts + stripes, row) - p.starts) - 1;
        key = p.reversed ? stripes - 1 - stripe : stripe;
      }
      keys[i] = key;
      ++counts[size_t(key) + 1];
      in_place += key == run_of(i) ? 1 : 0;
    }
  }
  if (2 * in_place >= n) return;
  for (int32_t k = 0; k < stripes; ++k) counts[size_t(k) + 1] += counts[size_t(k)];
  // Places by member in bristle order, the run each place falls in, then
  // each run's bristles in bristle order.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = counts[size_t(keys[i])]++;
    keys[i] = run_of(at);
  }
  for (int32_t k = 0; k < stripes; ++k) counts[size_t(k)] = SliceBegin(n, stripes, k);
  for (int32_t i = 0; i < n; ++i) tw.next_order[size_t(counts[size_t(keys[i])]++)] = i;
  tw.next_order_stripes = stripes;
  tw.next_order_count = n;
}

void RunFoldedJob(void* user, int32_t job, int32_t member) {
  auto& f = *static_cast<FoldedPoint*>(user);
  if (job < f.stripes) {
    // (the member's own slice, which it read at the last point as well)
    if (job == member) PrefetchLastPickups();
    const bool locks = member == 0 && f.locked.load(std::memory_order_acquire) == 0;
    const bool own = BoxFolded(f, job, locks ? &LockEarly : nullptr);
    if (locks) {
      const bool read = own && ReadEarly(f, job, member);
      LockFolded(f);
      if (!read) RunInPlaceJob(f.point, job, member);
      PlanNext(f);
      f.next_planned = true;
      return;
    }
    if (f.preplanned && AwaitAndReadEarly(f, job, member, own)) return;
    // (a plan taken here is done before the calling thread's lock, which
    // waits for it, is published)
    if (member != 0 && !f.lock_ahead.load(std::memory_order_relaxed) &&
        !f.plan_taken.load(std::memory_order_relaxed) &&
        !f.plan_taken.exchange(true, std::memory_order_acq_rel))
      PlanFolded(f, FoldedUnion(f));
    WaitFolded(
        f, [&] { return f.locked.load(std::memory_order_acquire) != 0; }, true);
  }
  RunInPlaceJob(f.point, job, member);
  if (job >= f.stripes && member != 0 && !f.dealing.load(std::memory_order_relaxed) &&
      !f.dealing.exchange(true, std::memory_order_acq_rel)) {
    DealByPlace(f);
    f.dealt.store(true, std::memory_order_release);
  }
}

// A boxed point's records, where its stripes may paint on behind the
// return (one a team slot, as ThreadWrites).
struct BoxedPoint {
  InPlacePoint point{};
  FoldedPoint folded{};
  std::array<IntRect, bw::platform::kMaxTeamThreads> rects{};
};

// (the calling thread has a slot: its ThreadWrites is its slot's) Two a
// slot, taken in turn: a point is set up and boxed while the stripes of
// the last one, in the other, still paint (ChainBoxedPoint).
BoxedPoint& OwnBoxedPoint(int32_t turn) {
  static std::array<std::array<BoxedPoint, 2>, bw::platform::kMaxTeamThreads> points;
  const int slot = bw::platform::team_slot();
  return points[size_t(std::clamp(slot, 0, bw::platform::kMaxTeamThreads - 1))][size_t(turn & 1)];
}

// The point the calling thread left painting behind (at most one: the
// team has one point posted at a time), finished by finish_bristles_behind.
struct LeftBehind {
  ThreadWrites* tw = nullptr;
  bristle_paint_context* main = nullptr;
  int32_t count = 0, threads = 0, stripes = 0;
  int64_t ns = 0;  // the point's time up to the return
  FoldedPoint* folded = nullptr;
};
LeftBehind g_left_behind;
int64_t g_posted_behind_last = 0;  // bristle_points_posted_behind_last

// What a boxed point is posted with, in the calling thread's next boxed
// point of the two (OwnBoxedPoint). Set up while the last point's stripes
// still paint (ChainBoxedPoint), it writes nothing they read: the records
// it sets are the other of the two, the slices note their centres on the
// other set, the lists and the plan it takes were written before the last
// point's stripes began and are the next point's (the stripes read the
// buffer the plan's swap leaves as the next plan's, written only once the
// point is locked), and the order was dealt (the caller waits for that).
FoldedPoint& SetUpBoxedPoint(bristle_paint_context* const* contexts, const void* records,
                             int32_t count, size_t record_size, bristle_prepare_proc_t prepare,
                             void* prepare_user, bristle_read_proc_t read, void* user_data,
                             ThreadWrites& tw, int32_t stripes) {
  bristle_paint_context* main = contexts[0];
  auto fit = [count](auto& v) {
    if (v.size() < size_t(count)) v.resize(size_t(count));
  };
  fit(tw.read_segments);
  fit(tw.read_boxes);
  fit(tw.reach_lo);
  fit(tw.reach_hi);
  fit(tw.known_boxes);
  // The order the last point dealt for this one, when it is for as many
  // bristles and reading jobs: each job's run then rises in bristle number.
  const bool dealt = tw.next_order_count == count && tw.next_order_stripes == stripes;
  tw.next_order_count = 0;
  if (dealt) std::swap(tw.order, tw.next_order);
  fit(tw.next_order);
  fit(tw.order_keys);
  const int32_t* order = dealt ? tw.order.data() : nullptr;
  // (the slices note their records' rows and columns on stretches of their
  // own, which the plan copies into these; filled here first, the lines the
  // helpers wrote at the last point would all come to the calling thread
  // before the post, and back again)
  main->segment_rows.resize(size_t(count));
  main->segment_columns.resize(size_t(count));
  const int32_t centres_stride = FoldedCentresStride(count, stripes);
  const size_t centres = size_t(stripes) * size_t(centres_stride);
  tw.boxed_turn ^= 1;
  std::vector<int32_t>& slice_centres = tw.slice_centres[tw.boxed_turn];
  if (slice_centres.size() < centres) slice_centres.resize(centres);
  const size_t lists = size_t(stripes) * size_t(stripes);
  if (tw.stripe_reaching.size() < lists) tw.stripe_reaching.resize(lists);
  BoxedPoint& b = OwnBoxedPoint(tw.boxed_turn);
  // (here and below, only the entries of the point's own jobs are set:
  // clearing all would bring the lines the helpers wrote at other points
  // to the calling thread for nothing)
  std::fill_n(b.rects.begin(), stripes, kNoRect);
  b.point = InPlacePoint{contexts,
                         count,
                         read,
                         user_data,
                         stripes,
                         true,
                         true,
                         UnsplitStarts(),
                         tw.read_segments.data(),
                         tw.read_boxes.data(),
                         tw.reach_lo.data(),
                         tw.reach_hi.data(),
                         b.rects.data(),
                         tw.stripe_reaching.data(),
                         tw.known_boxes.data(),
                         main->bounds};
  b.point.rule = RuleOfPoint(*main);
  b.point.order = order;
  FoldedPoint& f = b.folded;
  f.point = &b.point;
  f.main = main;
  f.plan = &tw;
  f.boxes = {main,
             static_cast<const unsigned char*>(records),
             record_size,
             nullptr,
             nullptr,
             nullptr,
             prepare,
             prepare_user,
             tw.known_boxes.data(),
             0,
             order};
  f.count = count;
  f.stripes = stripes;
  f.centres = slice_centres.data();
  f.centres_stride = centres_stride;
  f.locked_early = false;
  for (int32_t k = 0; k < stripes; ++k) {
    FoldedSlice& slice = f.slices[size_t(k)];
    slice.taken.store(false, std::memory_order_relaxed);
    slice.boxed.store(false, std::memory_order_relaxed);
    slice.boxes = IntRect{};
  }
  f.plan_taken.store(false, std::memory_order_relaxed);
  f.planned.store(false, std::memory_order_relaxed);
  f.lock_ahead.store(false, std::memory_order_relaxed);
  f.locked.store(0, std::memory_order_relaxed);
  f.sleepers.store(0, std::memory_order_relaxed);
  f.early.store(0, std::memory_order_relaxed);
  // (stored only when set, so that the helpers keep their copies of its
  // line; the early reads' flags are clear, each read clearing its own)
  if (f.relocking.load(std::memory_order_relaxed))
    f.relocking.store(false, std::memory_order_relaxed);
  f.dealing.store(false, std::memory_order_relaxed);
  f.dealt.store(false, std::memory_order_relaxed);
  f.next_planned = false;
  f.preplanned = tw.next_stripes == stripes && tw.next_for == main;
  tw.next_stripes = 0;
  if (f.preplanned) {
    std::swap(tw.stripe_starts, tw.next_starts);
    b.point.starts = tw.stripe_starts.data();
    b.point.columns = tw.next_columns;
    b.point.reversed = tw.next_reversed;
    f.plan_taken.store(true, std::memory_order_relaxed);
    f.planned.store(true, std::memory_order_relaxed);
  }
  return f;
}

// The calling thread's end of a boxed point once its own jobs are done:
// the dirty boxes (every reading job is done before a stripe begins: they
// are whole once the calling thread returns, stripes left or not) and the
// next point's plan; true with the point left painting behind.
bool EndBoxedPoint(FoldedPoint& f, IntRect* dirty, int32_t threads, int64_t start, bool left) {
  if (dirty != nullptr)
    for (int32_t k = 0; k < f.stripes; ++k) union_int_rect(dirty, f.point->rects[size_t(k)]);
  if (!f.next_planned) PlanNext(f);
  ThreadWrites& tw = *f.plan;
  if (left) {
    g_left_behind = {&tw, f.main, f.count, threads, f.stripes, NowNs() - start, &f};
    return true;
  }
  NoteTeam(f.count, threads, NowNs() - start);
  tw.busy = false;
  return false;
}

// Returns true when the point's stripes are left painting (its tiles
// locked, `tw` busy) for finish_bristles_behind.
bool BoxLockAndRead(bristle_paint_context* const* contexts, const void* records, int32_t count,
                    size_t record_size, bristle_prepare_proc_t prepare, void* prepare_user,
                    bristle_read_proc_t read, void* user_data, IntRect* dirty,
                    const ReadingTeam& chosen, int64_t start, bool behind) {
  ThreadWrites& tw = *chosen.own;
  tw.busy = true;
  const int32_t stripes = chosen.stripes;
  FoldedPoint& f = SetUpBoxedPoint(contexts, records, count, record_size, prepare, prepare_user,
                                   read, user_data, tw, stripes);
  bool left = false;
  if (behind)
    left = bristle_team::run_point_behind(stripes, &RunFoldedJob, &f, count, chosen.threads);
  else
    bristle_team::run_point(stripes, &RunFoldedJob, &f, count, chosen.threads);
  return EndBoxedPoint(f, dirty, chosen.threads, start, left);
}

// Whether the point's segments carry their boxes (no copies round a
// wrapping canvas, no colour a row).
bool BoxedSegments(const bristle_paint_context& main) {
  return (main.canvas == nullptr || main.canvas->target_facts().wrap_on == 0) &&
         main.row_colour_callback == nullptr;
}

// The next boxed point of a stroke posted while the last one's stripes
// still paint: the helpers done with theirs box this point's slices at
// once (the boxes and the records' preparation read no picture and hold
// no tile). The calling thread then waits for the last point's end, lets
// its tiles go and only then takes its own jobs, the first reading job
// among them (no helper takes it): every lock, early or whole, and so
// every read, comes after the last point's stripes, as at a point posted
// afresh, and the tiles are locked and saved for undo in the same order
// (the last point's let go, then this one's taken). False, having done
// nothing but choose the point's team (`*threads`, 0 when not chosen),
// when the point is not such a next one: another's tiles or count, no
// plan taken from the last point, another team, or the pace keeping
// points on the calling thread.
bool ChainBoxedPoint(bristle_paint_context* const* contexts, int32_t context_count,
                     const void* records, int32_t count, size_t record_size,
                     bristle_prepare_proc_t prepare, void* prepare_user, bristle_read_proc_t read,
                     void* user_data, IntRect* dirty, int32_t* threads) {
  *threads = 0;
  const LeftBehind last = g_left_behind;
  bristle_paint_context* main = contexts[0];
  if (last.tw == nullptr || last.main != main || last.count != count || records == nullptr ||
      main->target == nullptr || omp_in_parallel() || !BoxedSegments(*main))
    return false;
  ThreadWrites& tw = *last.tw;
  if (tw.next_stripes != last.stripes || tw.next_for != main ||
      !bristle_team::can_post_next_point(last.stripes, last.threads))
    return false;
  const int32_t most = MostTeamThreads(context_count);
  if (!HasEveryContext(contexts, most)) return false;
  *threads = most > 1 ? TeamThreads(count, most) : 1;
  const int32_t stripes = StripesFor(*threads);
  if (*threads != last.threads || stripes != last.stripes) return false;
  const int64_t start = NowNs();
  // The order the last point deals for this one is taken below: once its
  // dealer is done, or, where no helper has begun it, by none.
  FoldedPoint& lf = *last.folded;
  if (lf.dealing.exchange(true, std::memory_order_acq_rel))
    WaitFolded(
        lf, [&] { return lf.dealt.load(std::memory_order_acquire); }, false);
  FoldedPoint& f = SetUpBoxedPoint(contexts, records, count, record_size, prepare, prepare_user,
                                   read, user_data, tw, stripes);
  bristle_team::post_next_point(stripes, &RunFoldedJob, &f, count, *threads);
  ++g_posted_behind_last;
  // (the last point's time is its own up to its end, as finish_bristles_behind
  // counts it; this one's, its set-up and what follows that end)
  g_left_behind = {};
  const int64_t finish = NowNs();
  bristle_team::finish_posted_jobs();
  const int64_t finished = NowNs();
  NoteTeam(last.count, last.threads, last.ns + finished - finish);
  unlock_bristle_tiles(main);
  bristle_team::run_next_point_behind();
  return EndBoxedPoint(f, dirty, *threads, finished - (finish - start), true);
}

}  // namespace

void paint_bristles_reading_first(bristle_paint_context* const* contexts, int32_t context_count,
                                  int32_t count, bristle_read_proc_t read, void* user_data,
                                  IntRect* dirty) {
  if (contexts == nullptr || context_count <= 0 || count <= 0 || read == nullptr ||
      contexts[0] == nullptr)
    return;
  finish_bristles_behind();
  const ReadingTeam chosen = ReadingTeamFor(contexts, context_count, count);
  ReadThenPaint(contexts, count, read, user_data, dirty, chosen, NowNs(), nullptr);
}

namespace {

// lock_and_paint_bristles_reading_first, a team's point left painting
// behind (true) when `behind` allows.
bool LockAndReadFirst(bristle_paint_context* const* contexts, int32_t context_count,
                      const void* records, int32_t count, size_t record_size,
                      bristle_prepare_proc_t prepare, void* prepare_user, bristle_read_proc_t read,
                      void* user_data, IntRect* dirty, bool behind) {
  bristle_paint_context* main = contexts != nullptr && context_count > 0 ? contexts[0] : nullptr;
  int32_t threads = 0;
  if (behind && main != nullptr && count > 0 && read != nullptr &&
      ChainBoxedPoint(contexts, context_count, records, count, record_size, prepare, prepare_user,
                      read, user_data, dirty, &threads))
    return true;
  finish_bristles_behind();
  if (main == nullptr || count <= 0 || read == nullptr) {
    lock_bristle_tiles(main, records, count, record_size, false, prepare, prepare_user);
    return false;
  }
  const int64_t start = NowNs();
  const ReadingTeam chosen = ReadingTeamFor(contexts, context_count, count, threads);
  // A team's boxes go in the reading jobs' slices: member m, which takes
  // slice m of both, then reads the records it has just prepared from its
  // own cache rather than from the calling thread's; where the segments
  // carry their boxes, in the reading point itself.
  const bool boxed = BoxedSegments(*main);
  if (chosen.stripes > 1 && boxed && records != nullptr && main->target != nullptr &&
      chosen.own != nullptr && !chosen.own->busy) {
    return BoxLockAndRead(contexts, records, count, record_size, prepare, prepare_user, read,
                          user_data, dirty, chosen, start, behind);
  }
  // (the records' boxes kept for the reads where the point's records are
  // its own: ReadThenPaint paints from chosen.own's then)
  ThreadWrites* own = chosen.own != nullptr && !chosen.own->busy ? chosen.own : nullptr;
  KnownBox* known = nullptr;
  if (own != nullptr && records != nullptr && main->target != nullptr) {
    if (own->known_boxes.size() < size_t(count)) own->known_boxes.resize(size_t(count));
    known = own->known_boxes.data();
  }
  LockTiles(main, records, count, record_size, false, prepare, prepare_user,
            chosen.stripes > 1 ? chosen.stripes : 0, known);
  ReadThenPaint(contexts, count, read, user_data, dirty, chosen, start, known);
  return false;
}

}  // namespace

void lock_and_paint_bristles_reading_first(bristle_paint_context* const* contexts,
                                           int32_t context_count, const void* records,
                                           int32_t count, size_t record_size,
                                           bristle_prepare_proc_t prepare, void* prepare_user,
                                           bristle_read_proc_t read, void* user_data,
                                           IntRect* dirty) {
  LockAndReadFirst(contexts, context_count, records, count, record_size, prepare, prepare_user,
                   read, user_data, dirty, false);
}

void paint_bristle_point_behind(bristle_paint_context* const* contexts, int32_t context_count,
                                const void* records, int32_t count, size_t record_size,
                                bristle_prepare_proc_t prepare, void* prepare_user,
                                bristle_read_proc_t read, void* user_data, IntRect* dirty) {
  // Whatever else is kept is painted first: the hook below is this point's
  // until it is finished. When the one kept is the last point's, it is
  // finished below instead, or its stripes go on beside this point's boxes
  // (ChainBoxedPoint).
  if (!omp_in_parallel()) {
    if (bristles_painting_behind() && kept_dab_count() == 0 && !run_painting_behind())
      set_kept_model_work(nullptr);
    else
      finish_painting_behind();
  }
  if (LockAndReadFirst(contexts, context_count, records, count, record_size, prepare, prepare_user,
                       read, user_data, dirty, !omp_in_parallel())) {
    set_kept_model_work(&finish_bristles_behind);
    return;
  }
  bristle_paint_context* main = contexts != nullptr && context_count > 0 ? contexts[0] : nullptr;
  unlock_bristle_tiles(main);
}

void finish_bristles_behind() {
  if (g_left_behind.tw == nullptr) return;
  const LeftBehind left = g_left_behind;
  g_left_behind = {};
  const int64_t start = NowNs();
  bristle_team::finish_posted_jobs();
  NoteTeam(left.count, left.threads, left.ns + NowNs() - start);
  left.tw->busy = false;
  unlock_bristle_tiles(left.main);
}

bool bristles_painting_behind() {
  return g_left_behind.tw != nullptr;
}

int64_t bristle_points_posted_behind_last() {
  return g_posted_behind_last;
}

uint8_t lerp_byte(uint8_t new_byte, uint8_t destination, int32_t weight) {
  const int32_t d = destination, n = new_byte;
  return uint8_t((d - ((weight * (d - n) + 0x7FFF) >> 16)) & 0xFF);
}

EnginePixel lerp_pixel(EnginePixel a, EnginePixel b, int32_t f, bool packed) {
  if (packed) {
    const int64_t d = int64_t(int32_t(a)) - int64_t(int32_t(b));
    return EnginePixel(int32_t(b) + int32_t((d * ((f * 257) >> 2) + 8192) >> 14));
  }
  EnginePixel out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t ca = int32_t((a >> shift) & 0xFF), cb = int32_t((b >> shift) & 0xFF);
    const int32_t v = cb + (((ca - cb) * f * 257 + 0x8000) >> 16);
    out |= uint32_t(v & 0xFF) << shift;
  }
  return out;
}

pigment_densities densities_of_pigment(EnginePixel colour) {
  // The watercolour layer's own density scale, the one its display reads
  // back (the rendering layer's absorbances are three times finer).
  pigment_densities d;
  const int16_t* D = wet_density_table();
  if (D == nullptr) return d;
  for (int i = 0; i < 3; ++i) d.channel[i] = D[(colour >> (16 - 8 * i)) & 0xFF];
  d.found = true;
  return d;
}

uint32_t deposit_pigment(EnginePixel colour, uint32_t word, int32_t weight) {
  return deposit_pigment_densities(densities_of_pigment(colour), word, weight);
}

EnginePixel blend_bristle_pixel(EnginePixel colour, EnginePixel destination, int32_t w,
                                bool depth) {
  return BlendWith(RuleNow(depth), colour, destination, w, depth);
}

namespace {

EnginePixel BlendWith(const BlendRule& rule, EnginePixel colour, EnginePixel destination, int32_t w,
                      bool depth) {
  if (depth) {
    if (w == 0 || !rule.has_dab) return destination;
    int32_t d = int32_t(destination & 0xFFFF);
    if (rule.smooths) {
      const int64_t diff = int64_t(int32_t(colour & 0xFFFF)) - d;
      d += int32_t((int64_t(rule.smoothing_8_8) * ((diff * w) >> 16)) >> 8);
    }
    const int32_t g = int32_t((int64_t(w) * rule.depth_8_8) >> 15);
    d = rule.carves ? d - g : d + g;
    d = std::clamp(d, 0, 0xFFFF);
    return (destination & 0xFFFF0000u) | uint32_t(d);
  }
  if (rule.layer_transparency) {
    uint16_t wa, r, g, b;
    if (!add_color_white_amount(destination, (w - (w >> 8)) >> 8, &wa, &r, &g, &b))
      return destination;
    auto toward = [&](int32_t d, int32_t c) {
      return d + int32_t((int64_t(c - d) * w + (c >= d ? 0x8000 : -0x8000)) / 65536);
    };
    const int32_t nr = toward(r, int32_t((colour >> 16) & 0xFF));
    const int32_t ng = toward(g, int32_t((colour >> 8) & 0xFF));
    const int32_t nb = toward(b, int32_t(colour & 0xFF));
    return color_white_amount_word(wa, std::clamp(nr, 0, 255), std::clamp(ng, 0, 255),
                                   std::clamp(nb, 0, 255));
  }
  const int mode = rule.mask_mode;
  int32_t wp = w;
  if (is_masked_mode(mode)) {
    int32_t m = int32_t(destination >> 24);
    if (mode == kMaskInverted) m = 255 - m;
    wp = (w * m + ((w * m) >> 8)) >> 8;
  }
  EnginePixel out = destination & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t c = int32_t((colour >> shift) & 0xFF), d = int32_t((destination >> shift) & 0xFF);
    const int32_t v = d + int32_t((int64_t(c - d) * wp + 0x8000) >> 16);
    out |= uint32_t(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

}  // namespace
