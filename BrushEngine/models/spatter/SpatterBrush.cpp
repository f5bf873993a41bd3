#include "BrushEngine/models/spatter/SpatterBrush.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/LiquidInkDabs.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "platform/os/threads.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace {

enum : int8_t {
  kSpatterDisc = 2,
  kSpatterPixel = 3,
  kSpatterStreak = 8,
  kSpatterLiquidInk = 13,
  kSpatterSoftDisc = 18,
};
constexpr int8_t kSpatterAnimatorNone = 1;
constexpr uint32_t kSpatterSizeInvert = 0x8;
constexpr uint32_t kSpatterOpacityInvert = 0x100;
constexpr uint32_t kSpatterFeatureSizeInvert = 0x4000;
constexpr uint32_t kSpatterFlowInvert = 0x8000;
constexpr uint32_t kSpatterJitterInvert = 0x80;
constexpr uint32_t kSpatterDepthInvert = 0x10000;
enum : uint8_t {
  kSpatterChannelSize = 2,
  kSpatterChannelFeature = 4,
  kSpatterChannelFlow = 5,
  kSpatterChannelJitter = 6,
  kSpatterChannelOpacity = 7,
  kSpatterChannelDepth = 12,
};
// A droplet whose ray keeps pointing away from the canvas after this many
// draws is not thrown (only a damaged spread or tilt gets here).
constexpr int kSpatterMaxDraws = 1000;

float SpatterAnimate(const brush_variant& v, int8_t kind, uint32_t invert, float direction,
                     const stroke_segment* at, uint8_t channel) {
  return float(bristle_animate(v, kind, invert, direction, at, channel)) / 65536.0f;
}

EnginePixel SpatterHostColour(const CBrush* brush) {
  EnginePixel* slot = engine_state().globals.current_colour;
  if (slot) return *slot;
  return brush->context() ? brush->context()->colour : 0;
}

// The plane a droplet of the pass paints.
int16_t SpatterKind(const CBrush* brush, bool depth_pass) {
  if (depth_pass) return kTargetDepth;
  const int8_t kind = stroke_channel_kind();
  if (kind >= kChannelLayerBound && kind <= kChannelLayerMask) return kTargetChannel;
  const PaintTarget* target = brush->target();
  if (target != nullptr && target != brush->source() &&
      target->target_facts().kind == TargetKind::watercolour_layer)
    return kTargetWetLayer;
  return kTargetLayer;
}

// Everything one droplet hands to its tiles.
struct SpatterJob {
  float x = 0, y = 0;  // centre in target pixels
  float radius = 0;    // half the disc's size; < 0 for a single pixel
  float opacity = 0;
  EnginePixel colour = 0;
  bool depth_pass = false;
  IntRect box{0, 0, 0, 0};
  PaintTarget* mask = nullptr;  // the canvas whose selection weighs the droplet
  int32_t mask_dx = 0, mask_dy = 0;
};

int32_t SpatterCoverage(double c) {
  const double s = c * 65536.0;
  if (!(s > 0.0)) return 0;
  return s >= 2147483647.0 ? 0x7FFFFFFF : int32_t(s);
}

int32_t SpatterTile(PlaneRequest* request, PlaneTileView* view) {
  const SpatterJob& job = *static_cast<const SpatterJob*>(request->dab_source);
  PaintTarget* target = request->target;
  EnginePixel* pixels = nullptr;
  uint8_t* bytes = nullptr;
  float* wet = nullptr;
  bool top_byte = false;
  // A batch's tiles were saved as they were locked (request->flag): a
  // tile whose save failed comes as a null tile.
  const bool locked = request->flag != 0;
  auto save = [&](int slot) {
    return view->tiles[slot] != nullptr &&
           (locked || save_plane_tile_for_undo(target, view->planes[slot], view->tiles[slot],
                                               view->column, view->row));
  };
  switch (view->kind) {
    case kTargetDepth:
      if (!save(2)) return 0;
      pixels = GetTilePixels(view->tiles[2]);
      break;
    case kTargetWetLayer:
      if (!save(1) || !save(2)) return 0;
      pixels = GetTilePixels(view->tiles[1]);
      wet = reinterpret_cast<float*>(GetTilePixels(view->tiles[2]));
      break;
    case kTargetChannel:
      if (!save(0)) return 0;
      if (view->tile_width == kTileByteRow)
        bytes = reinterpret_cast<uint8_t*>(GetTilePixels(view->tiles[0]));
      else
        pixels = GetTilePixels(view->tiles[0]), top_byte = true;
      break;
    default:
      if (!save(0)) return 0;
      pixels = GetTilePixels(view->tiles[0]);
      break;
  }
  const IntRect clip =
      tile_clip_in_picture(*view, target->target_facts().width, target->target_facts().height);
  const int32_t x0 = std::max(job.box.left - view->x_origin, clip.left);
  const int32_t x1 = std::min(job.box.right - view->x_origin, clip.right);
  const int32_t y0 = std::max(job.box.top - view->y_origin, clip.top);
  const int32_t y1 = std::min(job.box.bottom - view->y_origin, clip.bottom);
  const dab_state* dab = engine_state().dab;
  const int mask_mode = dab ? dab->mask_mode : kMaskNone;
  const engine_host_callbacks& cb = engine_state().callbacks;
  const bool masked =
      job.mask != nullptr && is_masked_mode(mask_mode) && cb.get_layer_color_pixel != nullptr;
  const brush_variant* v = engine_current_variant();
  const int32_t row_length = bytes != nullptr ? kTileByteRow : kTileSize;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t px = x + view->x_origin, py = y + view->y_origin;
      int32_t c;
      if (job.radius < 0) {
        c = SpatterCoverage(job.opacity);
      } else {
        const double d = std::hypot(double(px) - job.x, double(py) - job.y) / job.radius;
        if (!(d < 1.0)) continue;
        c = SpatterCoverage((1.0 - 3.0 * d * d + 2.0 * d * d * d) * job.opacity);
      }
      if (masked) {
        int32_t m = int32_t(cb.get_layer_color_pixel(job.mask, clamp_to_int16(px + job.mask_dx),
                                                     clamp_to_int16(py + job.mask_dy)) >>
                            24);
        if (mask_mode == kMaskInverted) m = 255 - m;
        const int64_t cm = int64_t(c) * m;
        c = int32_t((cm + (cm >> 8)) >> 8);
      }
      if (c <= 0) continue;
      const int32_t w = std::min(c, 0x10000);
      const size_t at = size_t(y) * size_t(row_length) + size_t(x);
      if (bytes != nullptr) {
        bytes[at] = lerp_byte(uint8_t(job.colour), bytes[at], w);
      } else if (top_byte) {
        const uint8_t top = lerp_byte(uint8_t(job.colour), uint8_t(pixels[at] >> 24), w);
        pixels[at] = (pixels[at] & 0x00FFFFFFu) | (EnginePixel(top) << 24);
      } else if (wet != nullptr) {
        pixels[at] = deposit_pigment(job.colour, pixels[at], w);
        if (v != nullptr) wet[at] += float(w) / 65536.0f * v->wetness;
      } else {
        pixels[at] = blend_bristle_pixel(job.colour, pixels[at], w, job.depth_pass);
      }
    }
  }
  return 0;
}

// The droplets of one segment, kept while the segment throws them and then
// painted together (SpatterSegment). A droplet reads nothing but the pixels
// it writes, so a team can paint them in row bands: each band applies every
// droplet, in throwing order, to its own rows only, and every pixel meets
// the same droplets in the same order as on one thread. Main thread only.
struct SpatterBatch {
  bool open = false;
  PaintTarget* target = nullptr;
  int16_t kind = kTargetLayer;
  std::vector<SpatterJob> jobs;
  IntRect all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int64_t area = 0;  // the droplets' pixels, by which a team is judged
  // A team's undo copies of the tiles under it, each band copying its own
  // rows before it paints them (kept from batch to batch).
  std::vector<DeferredTileCopy> copies;
};

SpatterBatch& Batch() {
  static SpatterBatch batch;
  return batch;
}

// Droplet pixels below which waking the team costs more than it gains.
constexpr int64_t kTeamBatchPixels = int64_t(24) * 1024;
std::atomic<int64_t> g_team_batches{0};
// Tiles a batch may span beyond its droplets' own pixels.
constexpr int64_t kSpreadTiles = 4;

struct BatchBands {
  const SpatterBatch* batch;
  int32_t bands;
  bool copies;  // the bands make the batch's undo copies
};

// Copies into each undo copy of the batch the picture rows top .. bottom - 1
// of its tile: the rows a band paints, and for the first and last band
// those of the tiles above and below the batch, so that every row of every
// copy is made once, by the band that may write it, before it writes it.
void CopyBandRows(const std::vector<DeferredTileCopy>& copies, int32_t top, int32_t bottom) {
  for (const DeferredTileCopy& c : copies) {
    if (c.from == nullptr || c.to == nullptr) continue;
    const int32_t first = int32_t(c.row) * kTileSize;
    const int32_t r0 = std::clamp(top - first, 0, kTileSize);
    const int32_t r1 = std::clamp(bottom - first, 0, kTileSize);
    if (r1 <= r0) continue;
    const ptrdiff_t at = ptrdiff_t(r0) * kTileSize;
    std::memcpy(c.to->pixels + at, c.from->pixels + at, size_t(r1 - r0) * kTileByteRow);
  }
}

// Band `job` of a batch (bristle_team::run_judged_jobs): the first half of
// the jobs are the bands; the second half has nothing to apply.
void PaintBatchBand(void* user, int32_t job, int32_t) {
  const BatchBands& w = *static_cast<const BatchBands*>(user);
  if (job < 0 || job >= w.bands) return;
  const SpatterBatch& b = *w.batch;
  const int64_t rows = int64_t(b.all.bottom) - b.all.top;
  const int32_t top = b.all.top + int32_t(rows * job / w.bands);
  const int32_t bottom = b.all.top + int32_t(rows * (job + 1) / w.bands);
  if (w.copies)
    CopyBandRows(b.copies, job == 0 ? INT32_MIN : top, job == w.bands - 1 ? INT32_MAX : bottom);
  // The band's locked tiles, looked up once for all its droplets rather
  // than for each: a droplet then takes those its box meets, in the order
  // a walk of its box hands them over.
  thread_local std::vector<PlaneTileView> views;
  views.clear();
  const QDRect whole{int16_t(std::max(b.all.top, top)), int16_t(b.all.left),
                     int16_t(std::min(b.all.bottom, bottom)), int16_t(b.all.right)};
  if (whole.bottom <= whole.top) return;
  dab_state scratch{};
  PlaneRequest req;
  InitPlaneRequest(&req);
  req.target = b.target;
  req.kind = b.kind;
  req.rect = &whole;
  req.dab = &scratch;
  req.dab_source = &views;
  walk_locked_plane_tiles(&req, [](PlaneRequest* r, PlaneTileView* view) {
    static_cast<std::vector<PlaneTileView>*>(const_cast<void*>(r->dab_source))->push_back(*view);
    return int32_t(0);
  });
  req.flag = 1;
  for (const SpatterJob& d : b.jobs) {
    if (d.box.bottom <= top || d.box.top >= bottom) continue;
    SpatterJob band = d;
    band.box.top = std::max(d.box.top, top);
    band.box.bottom = std::min(d.box.bottom, bottom);
    req.dab_source = &band;
    for (PlaneTileView& view : views) {
      if (band.box.left >= view.x_origin + view.tile_width || band.box.right <= view.x_origin ||
          band.box.top >= view.y_origin + view.tile_height || band.box.bottom <= view.y_origin)
        continue;
      SpatterTile(&req, &view);
    }
  }
}

// Paints what the batch keeps and closes it: the tiles under it are loaded,
// locked and saved for undo here once (not for every droplet), and the
// droplets painted by the team when they cover enough pixels, else one
// after another as they were thrown.
void PaintBatch() {
  SpatterBatch& b = Batch();
  b.open = false;
  // Droplets far apart (at wrap copies on both sides of the picture) would
  // lock and save every tile between them: those go one by one.
  const int64_t spanned =
      b.jobs.empty() ? 0
                     : (int64_t(b.all.right) - b.all.left) * (int64_t(b.all.bottom) - b.all.top);
  if (spanned > std::max<int64_t>(8 * b.area, kSpreadTiles * kTileSize * kTileSize)) {
    for (const SpatterJob& d : b.jobs) {
      const QDRect q{int16_t(d.box.top), int16_t(d.box.left), int16_t(d.box.bottom),
                     int16_t(d.box.right)};
      dab_state block{};
      resolve_dab_target(b.target, b.kind, q, &block, &d, &SpatterTile);
    }
    b.jobs.clear();
  }
  if (b.jobs.empty()) {
    b.all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    b.area = 0;
    b.target = nullptr;
    return;
  }
  const int32_t team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  const bool teamed = team >= 2 && b.area >= kTeamBatchPixels && !omp_in_parallel() &&
                      !bristle_team::helpers_paused();
  const int32_t bands =
      teamed ? int32_t(std::min<int64_t>(team, int64_t(b.all.bottom) - b.all.top)) : 1;
  const QDRect all = clamped_qd_rect(b.all);
  PlaneRequest lock;
  InitPlaneRequest(&lock);
  lock.target = b.target;
  lock.kind = b.kind;
  lock.rect = &all;
  // The painting threads read the watercolour density table: built here.
  if (b.kind == kTargetWetLayer) build_wet_lookup_tables();
  const engine_host_callbacks& cb = engine_state().callbacks;
  const undo_saved_planes saved =
      cb.top_undo_entry ? cb.top_undo_entry(engine_stroke_canvas()) : undo_saved_planes{};
  // A team's tiles are copied for undo by its bands (the copies and the
  // first touch of the new tiles' memory were a good part of what the
  // calling thread did alone before the bands began).
  b.copies.clear();
  if (bands >= 2) set_deferred_tile_copies(&b.copies);
  lock_plane_tiles(&lock, saved);
  set_deferred_tile_copies(nullptr);
  BatchBands work{&b, bands, bands >= 2};
  if (bands >= 2) {
    bristle_team::run_judged_jobs(bands, &PaintBatchBand, &work);
    g_team_batches.fetch_add(1, std::memory_order_relaxed);
  } else {
    PaintBatchBand(&work, 0, 0);
  }
  for (const DeferredTileCopy& c : b.copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  b.copies.clear();
  unlock_plane_tiles(&lock);
  b.jobs.clear();
  b.all = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  b.area = 0;
  b.target = nullptr;
}

// Paints a droplet's job at (x, y) and at every wrap copy of the target,
// or keeps it in the open batch of its target and plane.
void SpatterPaint(CBrush* brush, SpatterJob job, float x, float y, IntRect* rect) {
  PaintTarget* target = brush->target();
  if (target == nullptr) return;
  const int16_t kind = SpatterKind(brush, job.depth_pass);
  PaintTarget* stroke_canvas = engine_stroke_canvas();
  if (stroke_canvas != nullptr && !(target == stroke_canvas && kind == kTargetLayer)) {
    job.mask = stroke_canvas;
    job.mask_dx = target->target_facts().origin_h;
    job.mask_dy = target->target_facts().origin_v;
  }
  int16_t counter = 0;
  do {
    job.x = x;
    job.y = y;
    IntRect box;
    if (job.radius < 0) {
      const int32_t px = int32_t(std::floor(x + 0.5f)), py = int32_t(std::floor(y + 0.5f));
      box = {px, py, px + 1, py + 1};
    } else {
      box = {int32_t(std::ceil(x - job.radius)), int32_t(std::ceil(y - job.radius)),
             int32_t(std::floor(x + job.radius)) + 1, int32_t(std::floor(y + job.radius)) + 1};
    }
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min<int32_t>(box.right, target->target_facts().width);
    box.bottom = std::min<int32_t>(box.bottom, target->target_facts().height);
    if (box.right <= box.left || box.bottom <= box.top) continue;
    job.box = box;
    union_int_rect(rect, box);
    SpatterBatch& batch = Batch();
    const dab_state* dab = engine_state().dab;
    const bool masked = job.mask != nullptr && dab != nullptr && is_masked_mode(dab->mask_mode);
    if (batch.open && !masked && !job.depth_pass && batch.target == target && batch.kind == kind) {
      batch.jobs.push_back(job);
      union_int_rect(&batch.all, box);
      batch.area += int64_t(box.right - box.left) * (box.bottom - box.top);
      continue;
    }
    const QDRect q{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
    dab_state block{};
    resolve_dab_target(target, kind, q, &block, &job, &SpatterTile);
  } while (next_wrap_copy(&counter, &x, &y, target));
}

}  // namespace

void spatter_disc(CBrush* brush, float x, float y, EnginePixel colour, float size, float opacity,
                  IntRect* rect, bool depth_pass) {
  if (!(size > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f ||
      std::fabs(y) > 1e6f)
    return;
  SpatterJob job;
  job.radius = std::min(size / 2.0f, 16384.0f);
  job.opacity = opacity;
  job.colour = colour;
  job.depth_pass = depth_pass;
  SpatterPaint(brush, job, x, y, rect);
}

void spatter_pixel(CBrush* brush, float x, float y, EnginePixel colour, float opacity,
                   IntRect* rect, bool depth_pass) {
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
  SpatterJob job;
  job.radius = -1.0f;
  job.opacity = opacity;
  job.colour = colour;
  job.depth_pass = depth_pass;
  SpatterPaint(brush, job, x, y, rect);
}

void CSpatterBrush::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  has_renderer_ = false;
  if (type_code() == kSpatterStreak) {
    init_bristle_paint_context(&renderer_);
    renderer_.target = target;
    renderer_.canvas = engine_stroke_canvas();
    if (target != nullptr)
      renderer_.bounds = {0, 0, target->target_facts().width, target->target_facts().height};
    has_renderer_ = true;
  }
  StoreAttachment(target, source, settings);
  liquid_ink_layer_ = type_code() == kSpatterLiquidInk && target != nullptr &&
                              target->target_facts().kind == TargetKind::liquid_ink_layer
                          ? target
                          : nullptr;
}

void CSpatterBrush::EndStroke(IntRect* affected) {
  if (affected) *affected = empty_brush_rect();
  has_renderer_ = false;
}

EnginePixel CSpatterBrush::GetPaintColor() {
  return context() ? context()->colour : 0;
}

void CSpatterBrush::PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                                 uint8_t /*next_flag*/, uint8_t begin_flag) {
  IntRect rect = empty_brush_rect();
  if (first == 0) SpatterSegment(from, to, begin_flag != 0, &rect);
  report_brush_rect(this, &rect, false);
}

void CSpatterBrush::PaintDroplet(float x, float y, float ground_x, float ground_y,
                                 EnginePixel colour, float size, float opacity, IntRect* rect) {
  for (int pass = 0; pass < 2; ++pass) {
    const bool depth = pass == 1;
    if (depth ? !draws_depth() : !draws_colour()) continue;
    switch (type_code()) {
      case kSpatterDisc:
      case kSpatterSoftDisc:
        spatter_disc(this, x, y, colour, size, opacity, rect, depth);
        break;
      case kSpatterPixel:
        spatter_pixel(this, x, y, colour, opacity, rect, depth);
        break;
      case kSpatterStreak: {
        if (!has_renderer_) break;
        // The streak runs on from the landing point, away from where the
        // nozzle stands over the canvas.
        const float ex = x + (x - ground_x), ey = y + (y - ground_y);
        const float a = std::min(opacity, 32767.0f);
        const dab_state* dab = engine_state().dab;
        if (depth && dab != nullptr && dab->smoothing > 0) {
          // The sampling pass reads the streak's pixels and writes nothing.
          IntRect unused = empty_brush_rect();
          renderer_.result = &renderer_sample_;
          paint_bristle_segment(&renderer_, x, y, a, colour, ex, ey, a, colour, &unused, true,
                                false, false);
          renderer_.result = nullptr;
        }
        IntRect dirty = empty_brush_rect();
        paint_bristle_segment(&renderer_, x, y, a, colour, ex, ey, a, colour, &dirty, false, depth,
                              false);
        if (dirty.right > dirty.left && dirty.bottom > dirty.top) union_int_rect(rect, dirty);
        break;
      }
      case kSpatterLiquidInk:
        // The deposit lays ink and colour together and has no depth form:
        // it runs in the first pass that is on, so a stroke drawing only
        // depth still deposits and one drawing both does not deposit twice.
        if (liquid_ink_layer_ != nullptr && (!depth || !draws_colour())) {
          const QDRect r =
              paint_liquid_ink_dab(liquid_ink_layer_, x, y, size / 2.0f, colour, opacity);
          if (r.right > r.left && r.bottom > r.top)
            union_int_rect(rect, {r.left, r.top, r.right, r.bottom});
        }
        break;
      default:
        break;
    }
  }
}

void CSpatterBrush::SpatterSegment(const stroke_point* from, const stroke_point* to, bool mirror,
                                   IntRect* rect) {
  const brush_variant* vp = engine_current_variant();
  if (from == nullptr || to == nullptr || vp == nullptr || context() == nullptr ||
      context()->random == nullptr)
    return;
  const brush_variant& v = *vp;
  CRandom& random = *context()->random;
  int32_t values[kStrokePointValues];
  model_point F{}, T{};
  std::memcpy(values, from, sizeof(values));
  point_to_model_input(values, &F);
  std::memcpy(values, to, sizeof(values));
  point_to_model_input(values, &T);
  // The animators see the segment's speed and direction at either end.
  const stroke_segment at_to = bristle_segment_at(from, to);
  stroke_segment at_from = at_to;
  at_from.point = from;

  const spray_vec3 D = spray_direction(T.tilt, T.bearing, mirror);
  const float f = SpatterAnimate(v, v.flow_animator, kSpatterFlowInvert, v.direction_flow, &at_from,
                                 kSpatterChannelFlow);
  const float flow = (v.min_flow + f * (1.0f - v.min_flow)) * v.flow;
  const float rounded = std::round(flow);
  if (!(rounded >= 1.0f)) return;  // no droplet (also for a damaged flow)
  const int32_t n = int32_t(std::min(rounded, 65536.0f));
  const float k = std::tan(v.spread);
  if (!(k > 0.0f) || !std::isfinite(k)) return;  // no cone to throw through

  auto opacity_at = [&](const stroke_segment* s) {
    return SpatterAnimate(v, v.opacity_animator, kSpatterOpacityInvert, v.direction_opacity, s,
                          kSpatterChannelOpacity) *
           v.opacity;
  };
  auto height_at = [&](const stroke_segment* s) {
    const float size = SpatterAnimate(v, v.radius_animator, kSpatterSizeInvert, v.direction_size, s,
                                      kSpatterChannelSize);
    float h = v.radius / k * (v.min_radius_fraction + size * (1.0f - v.min_radius_fraction));
    if (type_code() == kSpatterStreak) h *= 0.5f;
    return h;
  };
  const float steps = float(n + 1);
  const float step_x = (T.x - F.x) / steps, step_y = (T.y - F.y) / steps;
  const float o_from = opacity_at(&at_from), o_to = opacity_at(&at_to);
  const float h_from = height_at(&at_from), h_to = height_at(&at_to);
  const float step_o = (o_to - o_from) / steps, step_h = (h_to - h_from) / steps;
  const float jitter =
      v.jitter * SpatterAnimate(v, v.jitter_animator, kSpatterJitterInvert, v.direction_jitter,
                                &at_from, kSpatterChannelJitter);
  spray_vec3 P1, P2;
  spray_cone_basis(D, k, &P1, &P2);
  const float feature = v.feature_size == 0.0f ? 0.1f : v.feature_size;
  const float g = v.feature_size_animator == kSpatterAnimatorNone
                      ? 1.0f
                      : SpatterAnimate(v, v.feature_size_animator, kSpatterFeatureSizeInvert,
                                       v.direction_feature, &at_from, kSpatterChannelFeature);
  const float size = g * feature;
  PaintTarget* clone = v.clone_sample != 0 ? engine_clone_source() : nullptr;
  const EnginePixel host_colour = SpatterHostColour(this);
  dab_state* dab = engine_state().dab;

  // Discs and pixels painted in colour only read nothing between droplets
  // (no clone source, no bleed, no depth that changes the dab state from
  // droplet to droplet): the segment's droplets are kept and painted
  // together.
  const int8_t type = type_code();
  SpatterBatch& batch = Batch();
  if ((type == kSpatterDisc || type == kSpatterSoftDisc || type == kSpatterPixel) &&
      clone == nullptr && draws_colour() && !draws_depth() && target() != nullptr && !batch.open) {
    batch.open = true;
    batch.target = target();
    batch.kind = SpatterKind(this, false);
  }
  const bool batching = batch.open && batch.target == target();

  float nx = F.x, ny = F.y, h = h_from, o = o_from;
  float w = 0.0f;  // a profile without a shape keeps the last weight
  for (int32_t i = 0; i < n; ++i, nx += step_x, ny += step_y, h += step_h, o += step_o) {
    float u = 0, vv = 0;
    spray_vec3 ray;
    int draws = 0;
    for (; draws < kSpatterMaxDraws; ++draws) {
      u = 2.0f * random.NextFloat() - 1.0f;
      vv = 2.0f * random.NextFloat() - 1.0f;
      if (u * u + vv * vv >= 1.0f) continue;
      ray = spray_add(D, spray_add(spray_scale(P1, u), spray_scale(P2, vv)));
      if (ray.z <= 0.0f) break;
    }
    if (draws == kSpatterMaxDraws || ray.z == 0.0f) continue;
    const float d = std::sqrt(u * u + vv * vv);
    spray_profile_weight(v.profile, 1.0f - d, &w);
    const float s = -h / ray.z;
    float x = nx + s * ray.x, y = ny + s * ray.y;
    float last_a = u, last_b = vv;
    if (jitter > 0.0f) {
      float p = 0, q = 0;
      do {
        p = random.NextFloat() - 0.5f;
        q = random.NextFloat() - 0.5f;
      } while (p * p + q * q >= 0.25f);
      x += p * jitter * v.radius;
      y += q * jitter * v.radius;
      last_a = p;
      last_b = q;
    }
    EnginePixel colour = host_colour;
    if (clone != nullptr) {
      const bool streak = type_code() == kSpatterStreak;
      colour = bristle_clone_colour(this, clone, streak ? x + last_a / 2 : x,
                                    streak ? y + last_b / 2 : y);
    }
    colour = apply_colour_variability(colour);
    if (type_code() == kSpatterStreak && v.bleed != 0.0f && target() != nullptr) {
      const engine_host_callbacks& cb = engine_state().callbacks;
      if (cb.sample_layer_bilinear != nullptr) {
        const float cx = std::clamp(x, 0.0f, float(target()->target_facts().width - 1));
        const float cy = std::clamp(y, 0.0f, float(target()->target_facts().height - 1));
        bleed_sample_ =
            cb.sample_layer_bilinear(target(), int32_t(cx * 65536.0f), int32_t(cy * 65536.0f));
        colour = lerp_rgb_float(colour, bleed_sample_, std::clamp(v.bleed, 0.0f, 1.0f));
      }
    }
    if (draws_depth() && dab != nullptr) {
      const float depth_factor =
          float(bristle_animate(v, v.depth_animator, kSpatterDepthInvert, v.direction_depth, &at_to,
                                kSpatterChannelDepth));
      const double depth = double(int32_t(v.depth * 65536.0f + 0.5f)) / 65536.0 * depth_factor;
      dab->depth = int32_t(std::clamp(depth, -2147483648.0, 2147483647.0));
      dab->depth_8_8 = int16_t(dab->depth >> 8);
    }
    IntRect droplet = empty_brush_rect();
    PaintDroplet(x, y, nx, ny, colour, size, o * w, &droplet);
    if (droplet.right > droplet.left && droplet.bottom > droplet.top) union_int_rect(rect, droplet);
  }
  if (batching) PaintBatch();
}

int64_t spatter_batches_painted_by_teams() {
  return g_team_batches.load(std::memory_order_relaxed);
}

CBrush* new_spatter_brush(int8_t type_code, engine_context* context) {
  return new (std::nothrow) CSpatterBrush(type_code, context);
}

// The spatter model's brush types (dab-type, type code): the type code
// chooses the droplet.
constexpr BrushType kSpatterTypes[] = {{kDabAirbrush, kSpatterDisc},
                                       {kDabPixelAirbrush, kSpatterPixel},
                                       {kDabLineAirbrush, kSpatterStreak},
                                       {kDabLiquidInkAirbrush, kSpatterLiquidInk},
                                       {kDabWaterColorAirbrush, kSpatterSoftDisc}};

void register_spatter_brush_model() {
  register_brush_model({"spatter", &new_spatter_brush, kSpatterTypes});
}
