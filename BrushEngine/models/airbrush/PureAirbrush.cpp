#include "BrushEngine/models/airbrush/PureAirbrush.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "BrushEngine/dabs/BatchesBehind.h"
#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "platform/os/threads.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace {

constexpr int8_t kAirAnimatorPressure = 4;
constexpr uint32_t kAirbrushSizeInvert = 0x8;

enum : int16_t {
  kAirSourceColor = 0,
  kAirSourceGradient = 1,
  kAirSourceGradientRepeat = 2,
  kAirSourcePattern = 3,
  kAirSourcePatternWithMask = 4,
};

// A float to 16.16, truncated and held to the int32 range (NaN gives 0).
int32_t AirFloatToFixed(float v) {
  const double s = double(v) * 65536.0;
  if (!(s == s)) return 0;
  return int32_t(std::clamp(s, -2147483648.0, 2147483647.0));
}

// Everything one spray hands to its tiles, taken when it is thrown: a kept
// spray (AirBatch) paints later with what held then.
struct AirSprayJob {
  spray_vec3 nozzle, D;
  float spread = 0, opacity = 0;
  bool depth_pass = false;
  EnginePixel colour = 0;
  int32_t profile = 0;
  int16_t source = kAirSourceColor;
  PaintTarget* mask = nullptr;  // the selection to weight by, or null
  int32_t mask_dx = 0, mask_dy = 0;
  int mask_mode = kMaskNone;
  bool weigh_by_mask = false;
};

EnginePixel AirHostColour(const CPureAirbrush* brush) {
  EnginePixel* slot = engine_state().globals.current_colour;
  if (slot) return *slot;
  return brush->context() ? brush->context()->colour : 0;
}

// The clone source's colour under (x, y) of the stroke picture.
EnginePixel AirCloneColourAt(const CPureAirbrush* brush, float x, float y, EnginePixel fallback) {
  PaintTarget* source = engine_clone_source();
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (source == nullptr) return fallback;
  int64_t fx = std::clamp<int64_t>(AirFloatToFixed(x), INT32_MIN, 0x7FFFFFFF);
  int64_t fy = std::clamp<int64_t>(AirFloatToFixed(y), INT32_MIN, 0x7FFFFFFF);
  PaintTarget* target = brush->target();
  if (target != nullptr && target != brush->source()) {
    fx += int64_t(target->target_facts().origin_h) * 65536;
    fy += int64_t(target->target_facts().origin_v) * 65536;
  }
  const LongPoint in{int32_t(std::clamp<int64_t>(fx, INT32_MIN, INT32_MAX)),
                     int32_t(std::clamp<int64_t>(fy, INT32_MIN, INT32_MAX))};
  LongPoint out{in.x, in.y};
  map_clone_point(&in, &out);
  if (source->target_facts().is_canvas())
    return cb.sample_picture_alt ? cb.sample_picture_alt(source, out.x, out.y) : fallback;
  return cb.sample_layer_bilinear ? cb.sample_layer_bilinear(source, out.x, out.y) : fallback;
}

// The plane kind of a pass: depth, the mask or channel the stroke edits, or
// the colour pixels.
int16_t AirSprayKind(bool depth_pass) {
  if (depth_pass) return kTargetDepth;
  const int8_t kind = stroke_channel_kind();
  if (kind >= kChannelLayerBound && kind <= kChannelLayerMask) return kTargetChannel;
  return kTargetLayer;
}

// The spray colour of a pixel whose ray (times n) makes the cross-section
// coordinates a = (v . P1) n and b = (v . P2) n.
EnginePixel AirSprayColour(int16_t source, EnginePixel colour, float a, float b) {
  switch (source) {
    case kAirSourceGradient:
      return gradient_colour_at(0.5f + a);
    case kAirSourceGradientRepeat:
      return gradient_colour_at(0.5f + b);
    case kAirSourcePattern:
    case kAirSourcePatternWithMask:
      return sample_source_uv(0.5f + b, 0.5f + a);
    default:
      return colour;
  }
}

// The plane and pixels of a view that a pass paints.
struct AirTilePixels {
  int slot = 0;
  uint8_t* bytes = nullptr;  // a channel's own one-byte plane
  bool mask_in_top_byte = false;
};

bool AirPixelsOf(const PlaneTileView& view, AirTilePixels* out) {
  switch (view.kind) {
    case kTargetDepth:
      out->slot = 2;
      break;
    case kTargetChannel:
      if (view.tile_width == kTileByteRow) {
        if (view.tiles[0] == nullptr) return false;
        out->bytes = reinterpret_cast<uint8_t*>(GetTilePixels(view.tiles[0]));
      } else {
        out->mask_in_top_byte = true;
      }
      break;
    default:
      break;
  }
  return view.tiles[out->slot] != nullptr;
}

// Whether the spray's paint is weighed by the selection under each pixel.
bool AirWeighsByMask(const AirSprayJob& job) {
  return job.mask != nullptr && job.mask_mode != kMaskNone && is_masked_mode(job.mask_mode) &&
         engine_state().callbacks.get_layer_color_pixel != nullptr;
}

// Sprays the view's tile, its rows y (picture rows) with y % of == owner
// alone: every pixel is painted from itself and the job, so the rows may
// be shared out among threads in any way and come out the same.
void AirPaintTile(const AirSprayJob& job, PaintTarget* target, const PlaneTileView* view,
                  int32_t owner, int32_t of) {
  AirTilePixels at;
  if (!AirPixelsOf(*view, &at)) return;
  Tile* tile = view->tiles[at.slot];
  uint8_t* const bytes = at.bytes;
  EnginePixel* const pixels = bytes == nullptr ? GetTilePixels(tile) : nullptr;
  const bool mask_in_top_byte = at.mask_in_top_byte;
  const int32_t row_length = bytes != nullptr ? kTileByteRow : kTileSize;

  const float ox = float(view->x_origin), oy = float(view->y_origin);
  const spray_vec3 nozzle{job.nozzle.x - ox, job.nozzle.y - oy, job.nozzle.z};
  IntRect part;
  if (!spray_bounds(nozzle, job.D, job.spread, &part)) return;
  const IntRect clip =
      tile_clip_in_picture(*view, target->target_facts().width, target->target_facts().height);
  part.left = std::max(part.left, clip.left);
  part.top = std::max(part.top, clip.top);
  part.right = std::min(part.right, clip.right);
  part.bottom = std::min(part.bottom, clip.bottom);
  if (part.right <= part.left || part.bottom <= part.top) return;
  if (of > 1) {
    int32_t first = (owner - (part.top + view->y_origin)) % of;
    if (first < 0) first += of;
    part.top += first;
    if (part.bottom <= part.top) return;
  }

  const float c = std::cos(job.spread), k = std::sin(job.spread);
  const float e_scale = 1.0f / (1.0f - c);
  spray_vec3 P1, P2;
  spray_cone_basis(job.D, k, &P1, &P2);
  const EnginePixel base = job.colour;
  const int mask_mode = job.mask_mode;
  const engine_host_callbacks& cb = engine_state().callbacks;
  const bool weigh_by_mask = job.weigh_by_mask;
  const float weight_scale = job.opacity;

  for (int32_t y = part.top; y < part.bottom; y += of) {
    for (int32_t x = part.left; x < part.right; ++x) {
      const spray_vec3 ray{float(x) - nozzle.x, float(y) - nozzle.y, -nozzle.z};
      const float L = spray_dot(ray, ray);
      if (L <= 0.0f) continue;
      const float n = fast_rsqrt(L, 0.5f, 3.0f);
      const float a = spray_dot(ray, job.D) * n;
      if (a <= c) continue;  // outside the cone
      EnginePixel W = base;
      if (job.source != kAirSourceColor)
        W = AirSprayColour(job.source, base, spray_dot(ray, P1) * n, spray_dot(ray, P2) * n);
      float weight = 0.0f;
      spray_profile_weight(job.profile, (a - c) * e_scale, &weight);
      float w = weight * weight_scale;
      if (job.source == kAirSourcePatternWithMask)
        w = w * float(255u - (W >> 24)) * (1.0f / 255.0f);
      int32_t A = AirFloatToFixed(w);
      if (A <= 0) continue;
      A = std::min(A, 0x10000);
      if (weigh_by_mask) {
        int32_t m = int32_t(cb.get_layer_color_pixel(job.mask, clamp_to_int16(x + job.mask_dx),
                                                     clamp_to_int16(y + job.mask_dy)) >>
                            24);
        if (mask_mode == kMaskInverted) m = 255 - m;
        A *= m;
        A = (A + (A >> 8)) >> 8;
      }
      if (bytes != nullptr) {
        uint8_t& b = bytes[y * row_length + x];
        b = lerp_byte(uint8_t(W), b, A);
      } else if (mask_in_top_byte) {
        EnginePixel& p = pixels[y * row_length + x];
        const uint8_t top = lerp_byte(uint8_t(W), uint8_t(p >> 24), A);
        p = (p & 0x00FFFFFFu) | (EnginePixel(top) << 24);
      } else {
        EnginePixel& p = pixels[y * row_length + x];
        p = blend_bristle_pixel(W, p, A, job.depth_pass);
      }
    }
  }
}

// What a spray does to a tile before it paints it: the tile saved for
// undo; false when it cannot be had or saved, and the spray then leaves it
// alone.
bool AirSaveTile(PlaneRequest* request, PlaneTileView* view) {
  AirTilePixels at;
  if (!AirPixelsOf(*view, &at)) return false;
  return save_plane_tile_for_undo(request->target, view->planes[at.slot], view->tiles[at.slot],
                                  view->column, view->row);
}

int32_t AirSprayTile(PlaneRequest* request, PlaneTileView* view) {
  if (!AirSaveTile(request, view)) return 0;
  AirPaintTile(*static_cast<const AirSprayJob*>(request->dab_source), request->target, view, 0, 1);
  return 0;
}

// The sprays of a stroke's segments, kept as they are thrown and painted
// together (PaintAirBatch): at the end of the stroke, before anything else
// reads or writes a picture or the stroke is shown (set_kept_model_work),
// and once they are many. A kept spray reads nothing but the pixels it
// writes (a plain colour, no selection weighing, no clone colour read from
// the picture between segments), so the batch is painted a picture row at
// a time by each band of the engine's standing team, every band applying
// every spray in throwing order to its own rows: each pixel meets the same
// sprays in the same order as when each is painted as it is thrown. Each
// tile is saved for undo and locked the first time a kept spray reaches it,
// before any of the batch is painted. Main thread only.
struct AirKeptSpray {
  AirSprayJob job;
  uint32_t first_view = 0, end_view = 0;  // its tiles, in `cells.views`
};

struct AirBatch {
  PaintTarget* target = nullptr;
  std::vector<AirKeptSpray> sprays;
  HeldCells cells;  // the sprays' views, their cells and rows
};

// The batch kept and the one that may be painting behind (BatchesBehind),
// painted by PaintAirBatch: each pixel meets the batches in throwing order.
using AirBatches = BatchesBehind<AirBatch>;
using AirBatchBands = AirBatches::Bands;

AirBatches& AirBatchPair() {
  static AirBatches batches;
  return batches;
}

AirBatch& AirKept() {
  return AirBatchPair().kept_batch();
}

// A batch holding this many sprays or tiles is painted: the tile store must
// keep room for everything else.
constexpr size_t kAirKeptSprays = 64;
constexpr size_t kAirHeldTiles = 16;
// Below this many pixels under its sprays' boxes a batch is painted on the
// calling thread: waking the team costs more than it saves.
constexpr int64_t kAirTeamPixels = 1024;

// Band `job` of a batch (bristle_team::run_judged_jobs); the second half of
// the jobs has nothing to apply.
void AirBatchBand(void* user, int32_t job, int32_t) {
  const auto& work = *static_cast<const AirBatchBands*>(user);
  if (job < 0 || job >= work.bands) return;
  const AirBatch& b = *work.batch;
  for (const AirKeptSpray& spray : b.sprays)
    for (uint32_t i = spray.first_view; i < spray.end_view; ++i)
      AirPaintTile(spray.job, b.target, &b.cells.views[i], job, work.bands);
}

void ClearAirBatch(AirBatch& b) {
  b.cells.Release();
  b.sprays.clear();
  b.target = nullptr;
}

// Waits for the batch painting behind, if any, and lets its tiles go.
void FinishAirBehind() {
  AirBatchPair().finish(ClearAirBatch);
}

// Paints the batch painting behind and the kept one.
void PaintAirBatch() {
  set_kept_model_work(nullptr);
  FinishAirBehind();
  AirBatch& b = AirKept();
  if (!b.sprays.empty()) AirBatchPair().paint_kept(b.cells.Bands(kAirTeamPixels), &AirBatchBand);
  ClearAirBatch(b);
}

// A full batch: handed to the helpers to paint behind when it is large
// enough for a team (after the one before is done), else painted here.
void HandOnAirBatch() {
  FinishAirBehind();
  AirBatches& pair = AirBatchPair();
  if (pair.hand_on(pair.kept_batch().cells.Bands(kAirTeamPixels), &AirBatchBand)) {
    set_kept_model_work(&PaintAirBatch);
    return;
  }
  PaintAirBatch();
}

// The kept spray's walk: a cell the batch holds gives its view again; any
// other is saved for undo (a failed save leaves it unpainted, and the next
// spray tries again) and its tiles are locked for the batch.
int32_t AirKeepTile(PlaneRequest* request, PlaneTileView* view) {
  HeldCells& cells = AirKept().cells;
  if (!cells.AddHeldView(*view) && AirSaveTile(request, view)) cells.Hold(*view);
  return 0;
}

// Whether a spray may be kept: a team to paint it, and nothing in it that
// reads other pixels than it writes. The gradient and pattern sources and
// the selection read other pictures (or this one), and the gradient's table
// is rebuilt on the main thread.
bool AirKeeps(const AirSprayJob& job, const brush_variant& v) {
  const int32_t team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  return team >= 2 && job.source == kAirSourceColor && !job.weigh_by_mask && v.clone_sample == 0 &&
         !omp_in_parallel();
}

// Keeps one spray (box `q`) of `target` in the batch, painting the batch
// first when it holds another picture's, and after when it is full.
void KeepSpray(PaintTarget* target, int16_t kind, const QDRect& q, const AirSprayJob& job) {
  AirBatches& pair = AirBatchPair();
  AirBatch& b = AirKept();
  if ((!b.sprays.empty() && b.target != target) ||
      (pair.behind && pair.behind_batch().target != target))
    PaintAirBatch();
  // Whatever else is kept (another model's work, kept dabs) is painted
  // before the first spray; the batch's own walks must not paint it. A
  // batch painting behind is the only work kept then: nothing else is kept
  // beside it (whatever keeps work paints it first).
  if (b.sprays.empty() && !pair.behind) finish_painting_behind();
  set_kept_model_work(nullptr);
  b.target = target;
  AirKeptSpray spray;
  spray.job = job;
  spray.first_view = uint32_t(b.cells.views.size());
  if (!b.cells.AddHeldViews(target, kind, q)) {
    dab_state block{};
    resolve_dab_target(target, kind, q, &block, &job, &AirKeepTile);
  }
  spray.end_view = uint32_t(b.cells.views.size());
  if (spray.end_view > spray.first_view) {
    b.sprays.push_back(spray);
    b.cells.Cover(q);
  }
  if (b.sprays.empty()) {
    b.target = nullptr;
    if (pair.behind) set_kept_model_work(&PaintAirBatch);
    return;
  }
  if (b.sprays.size() >= kAirKeptSprays || b.cells.held_tiles() >= kAirHeldTiles)
    HandOnAirBatch();
  else
    set_kept_model_work(&PaintAirBatch);
}

}  // namespace

void CPureAirbrush::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  StoreAttachment(target, source, settings);
}

EnginePixel CPureAirbrush::GetPaintColor() {
  return context() ? context()->colour : 0;
}

void CPureAirbrush::EndStroke(IntRect* affected) {
  if (!AirKept().sprays.empty() || AirBatchPair().behind) PaintAirBatch();
  if (affected) *affected = empty_brush_rect();
}

void CPureAirbrush::SprayAt(const spray_vec3& nozzle, const spray_vec3& D, float spread,
                            float opacity, IntRect* rect, bool depth_pass) {
  PaintTarget* target = this->target();
  const brush_variant* v = engine_current_variant();
  if (target == nullptr || v == nullptr) return;
  AirSprayJob job;
  job.D = D;
  job.spread = spread;
  job.opacity = opacity;
  job.depth_pass = depth_pass;
  job.colour = colour_;
  job.profile = v->profile;
  job.source = v->brush_source;
  const int16_t kind = AirSprayKind(depth_pass);
  // The selection comes from the stroke's canvas, except where the colour
  // pass paints that canvas itself: its pixels carry the selection then.
  PaintTarget* stroke_canvas = engine_stroke_canvas();
  PaintTarget* mask = source() != nullptr ? source() : stroke_canvas;
  if (mask != nullptr && !(kind == kTargetLayer && !depth_pass && target == mask)) {
    job.mask = mask;
    job.mask_dx = target->target_facts().origin_h;
    job.mask_dy = target->target_facts().origin_v;
  }
  const dab_state* dab = engine_state().dab;
  job.mask_mode = dab ? dab->mask_mode : kMaskNone;
  job.weigh_by_mask = AirWeighsByMask(job);
  const bool keep = AirKeeps(job, *v);
  float x = nozzle.x, y = nozzle.y;
  int16_t counter = 0;
  do {
    job.nozzle = {x, y, nozzle.z};
    IntRect r;
    if (!spray_bounds(job.nozzle, D, spread, &r)) continue;
    union_int_rect(rect, r);
    const QDRect q{clamp_to_int16(r.top), clamp_to_int16(r.left), clamp_to_int16(r.bottom),
                   clamp_to_int16(r.right)};
    if (keep) {
      KeepSpray(target, kind, q, job);
      continue;
    }
    dab_state block{};
    resolve_dab_target(target, kind, q, &block, &job, &AirSprayTile);
  } while (next_wrap_copy(&counter, &x, &y, target));
}

void CPureAirbrush::PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                                 uint8_t /*next_flag*/, uint8_t begin_flag) {
  IntRect rect = empty_brush_rect();
  const brush_variant* v = engine_current_variant();
  if (first == 0 && from != nullptr && to != nullptr && v != nullptr) {
    int32_t values[kStrokePointValues];
    model_point F{}, T{};
    std::memcpy(values, from, sizeof(values));
    point_to_model_input(values, &F);
    std::memcpy(values, to, sizeof(values));
    point_to_model_input(values, &T);
    const spray_vec3 D = spray_direction(T.tilt, T.bearing, begin_flag != 0);
    float o = v->opacity;
    if (v->opacity_animator == kAirAnimatorPressure) o *= F.pressure;
    float h = v->radius;
    if (v->radius_animator == kAirAnimatorPressure) {
      const float p = (v->behavior_flags & kAirbrushSizeInvert) ? 1.0f - F.pressure : F.pressure;
      h = v->radius * (v->min_radius_fraction + (1.0f - v->min_radius_fraction) * p);
    }
    colour_ = AirHostColour(this);
    if (v->clone_sample != 0 && engine_clone_source() != nullptr)
      colour_ = AirCloneColourAt(this, F.x, F.y, colour_);
    const spray_vec3 nozzle{F.x, F.y, h};
    if (draws_colour()) SprayAt(nozzle, D, v->spread, o, &rect, false);
    if (draws_depth()) SprayAt(nozzle, D, v->spread, o, &rect, true);
  }
  report_brush_rect(this, &rect, false);
}

int64_t airbrush_batches_painted_behind() {
  return AirBatchPair().handed_on;
}

CBrush* new_pure_airbrush(int8_t type_code, engine_context* context) {
  return new (std::nothrow) CPureAirbrush(type_code, context);
}

// The pure airbrush's brush type (dab-type, type code).
constexpr BrushType kPureAirbrushTypes[] = {{kDabProjection, 4}};

void register_pure_airbrush_model() {
  register_brush_model({"pure airbrush", &new_pure_airbrush, kPureAirbrushTypes});
}
