#include "BrushEngine/dabs/DabStamp.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "platform/os/threads.h"
#include "platform/os/trig.h"
#include "platform/os/zeroed_buffer.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/Random.h"

namespace {

constexpr int32_t kScratchRowWords = 960;
constexpr int32_t kNoAngle = 100 * 65536;
constexpr uint32_t kRandomGrainLookup = 0x4;

// The drops divide the displacement by the largest weight a pixel can
// reach (DropWeight), so that a full weight moves a pixel the whole
// distance: coverage x 256 for the plain drops and grain x coverage for the
// grain drops; through a mask, mask byte x coverage and (grain x coverage x
// mask byte) >> 8, whose largest value 255^3 / 256 is just above 255 x 254.
constexpr double kGrainDropDivisor = 255.0 * 255.0;        // 65025
constexpr double kGrainDropMaskedDivisor = 255.0 * 254.0;  // 64770
constexpr double kDropDivisor = 255.0 * 256.0;             // 65280
constexpr double kDropMaskedDivisor = 255.0 * 255.0;       // 65025

struct ThreadState {
  int32_t count = 0;
  std::vector<drop_record> drops;
  std::vector<dab_row_record> rows[kRecordFamilyCount];
  // count x 960, zeroed pages: start-up makes it and only painting writes it.
  bw::platform::ZeroedBuffer<EnginePixel> scratch;
};
ThreadState g_threads;
dab_source_rows g_published;

struct EmbossCache {
  float angle = -1.0f, amount = -1.0f;
  int16_t kernel[9] = {};
  std::vector<uint8_t> grain, embossed;
  std::vector<EnginePixel> under;
};
EmbossCache g_emboss;

int16_t CurrentPenType() {
  const brush_variant* v = engine_current_variant();
  return v ? v->pen_type : int16_t(kPenNone);
}
bool PictureSize(PaintTarget* p, int16_t* height, int16_t* width) {
  *height = p->target_facts().height;
  *width = p->target_facts().width;
  if (auto size = engine_state().callbacks.get_picture_size) return size(p, height, width) == 0;
  return true;
}

bool Outside(const QDRect& r, int16_t height, int16_t width) {
  return r.top >= height || r.bottom < 0 || r.left >= width || r.right < 0;
}

void Notify() {
  if (engine_state().callbacks.notify_canvas_changed)
    engine_state().callbacks.notify_canvas_changed();
}
void Marker(uint32_t position) {
  if (engine_state().callbacks.update_clone_source_marker)
    engine_state().callbacks.update_clone_source_marker(position);
}

// Common opening of the stamps that go through a PlaneRequest; false when the
// dab lies wholly outside the target.
bool Opening(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
             uint8_t clone_flag, QDRect* rect) {
  if (pen == nullptr || target == nullptr) return false;
  update_offsets_for_dab(position, clone_flag);
  *rect = dab_rect_at(pen, position);
  int16_t height = 0, width = 0;
  if (!PictureSize(target, &height, &width) || Outside(*rect, height, width)) return false;
  return state != nullptr;
}

uint8_t DiffuseMode() {
  const brush_variant* v = engine_current_variant();
  return (v != nullptr && v->post_diffuse < 1) ? 2 : 0;
}

bool IsWaterColour(const PaintTarget* p) {
  return p->target_facts().kind == TargetKind::watercolour_layer;
}

// --- Undo saving of the tile procedures ---------------------------------------

// Saves one tile of `plane` before it changes: 0 when it may be painted.
int16_t SaveTile(TilePicture* plane, const PlaneTileView& view, bool save, int16_t saved_plane) {
  if (plane == nullptr) return 0;
  if (engine_state().callbacks.save_tile_for_undo == nullptr) {
    // No undo service: the tile is only made writable.
    Tile* t = FetchTile(plane, view.column, view.row, true, false);
    if (t == nullptr) return 1;
    UnlockTile(t);
    return 0;
  }
  TilePicture* saved = saved_plane >= 0 ? stroke_undo_saved_plane(saved_plane) : nullptr;
  const int16_t r =
      engine_state().callbacks.save_tile_for_undo(plane, view.column, view.row, save, saved);
  // The tile the caller holds is written next: it is marked here, whatever
  // the undo service did, so that it is written back before it is reused.
  if (r == 0) MarkCellModified(plane, view.column, view.row);
  return r;
}

// Fetches, locks, saves and unlocks one slot's tile; false when the tile
// cannot be had or was not saved.
bool FetchAndSave(const PlaneTileView& view, int slot, int16_t saved_plane, bool* fetched) {
  TilePicture* plane = view.planes[slot];
  *fetched = true;
  if (plane == nullptr) return true;
  Tile* t = FetchTile(plane, view.column, view.row, false, false);
  if (t == nullptr) {
    *fetched = false;
    return false;
  }
  const int16_t r = SaveTile(plane, view, engine_stroke_save_flag(), saved_plane);
  UnlockTile(t);
  return r == 0;
}

void CallRow(PlaneRequest* req, PlaneTileView* view) {
  run_dab_row_proc(engine_state().row_proc, req, view);
}

// --- Drops --------------------------------------------------------------------

void* drop_thread_record(void* records) {
  const int32_t i = dab_thread_index();
  auto* base = static_cast<drop_record*>(records);
  if (i < 0 || base == nullptr) return nullptr;
  return &base[i];
}

void drop_clip_setup(const QDRect* clipped, int16_t top, int16_t left, void* record) {
  auto* r = static_cast<drop_record*>(record);
  r->clipped = *clipped;
  r->dab_top = top;
  r->dab_left = left;
  r->width = int16_t(clipped->right - clipped->left);
}

void BeginRow(drop_record* r, int16_t pen_row) {
  r->row = int16_t(r->dab_top + pen_row);
  r->row_fixed = int32_t(r->row) * 65536 + (is_soft_drop_pen_type(r->pen_type) ? 0x8000 : 0);
  r->output = r->buffer + int32_t(r->width) * (pen_row - r->clipped.top);
}

void ReadUnder(drop_record* r) {
  dab_state* s = engine_state().dab;
  r->under = r->output;
  if (s != nullptr && s->uses_mask_buffer && engine_state().callbacks.get_plane_row &&
      r->row_buffer) {
    engine_state().callbacks.get_plane_row(r->target, kPlaneCanvasUnder, r->row,
                                           int16_t(r->dab_left + r->clipped.left), r->width,
                                           r->row_buffer);
    r->under = r->row_buffer;
  }
}

void drop_read_row_begin(int16_t pen_row, void* record) {
  auto* r = static_cast<drop_record*>(record);
  BeginRow(r, pen_row);
  ReadUnder(r);
}

void drop_depth_read_row_begin(int16_t pen_row, void* record) {
  auto* r = static_cast<drop_record*>(record);
  BeginRow(r, pen_row);
  r->under = r->output;
  if (r->mask_mode != kMaskNone) ReadUnder(r);
}

void drop_write_row_begin(int16_t pen_row, void* record) {
  BeginRow(static_cast<drop_record*>(record), pen_row);
}

// The drop weight of one pixel, or -1 when the mask skips it.
int32_t DropWeight(const drop_record& r, int32_t c, int32_t g, int32_t t) {
  const bool grain = is_grain_drop_pen_type(r.pen_type);
  switch (r.mask_mode) {
    case kMaskSelection:
      if (t == 0) return -1;
      return grain ? (g * c * t) >> 8 : t * c;
    case kMaskInverted:
      if (t == 255) return -1;
      return grain ? (g * c * (255 - t)) >> 8 : (255 - t) * c;
    default:
      return grain ? g * c : c * 256;
  }
}

void Displace(const uint8_t* coverage, int16_t count, int16_t first_column, drop_record* r,
              bool depth) {
  engine_painting_state& e = engine_state();
  dab_state* s = e.dab;
  if (s == nullptr || count <= 0) return;
  const int16_t column = int16_t(r->dab_left + first_column);
  const int16_t plane = depth ? kPlaneDepth : kPlaneColour;
  if (e.callbacks.get_plane_row)
    e.callbacks.get_plane_row(r->target, plane, r->row, column, count, r->output);
  const uint8_t* grain = nullptr;
  if (is_grain_drop_pen_type(r->pen_type)) {
    grain = grain_row(column, r->row, count);
    if (grain == nullptr) return;
  }
  const bool soft = is_soft_drop_pen_type(r->pen_type);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = coverage[i];
    if (c == 0) continue;
    const int32_t t = int32_t(r->under[i] >> 24);
    const int32_t w = DropWeight(*r, c, grain ? grain[i] : 0, t);
    if (w < 0) continue;
    const int32_t x = (int32_t(column) + i) * 65536 + (soft ? 0x8000 : 0) -
                      int32_t(double(r->displace_x) / 65536.0 * w);
    const int32_t y = r->row_fixed - int32_t(double(r->displace_y) / 65536.0 * w);
    EnginePixel sample = r->output[i];
    if (soft) {
      if (e.callbacks.sample_plane_pixel)
        e.callbacks.sample_plane_pixel(r->target, plane, &sample, x, y);
    } else if (e.callbacks.get_plane_pixel) {
      e.callbacks.get_plane_pixel(r->target, plane, &sample, int16_t((x + 0x8000) >> 16),
                                  int16_t((y + 0x8000) >> 16));
    }
    if (depth) {
      r->output[i] = sample;
      continue;
    }
    EnginePixel result = sample;
    if (grain ? s->opacity_x258 != 0 : s->opacity_x257 != 0) {
      const uint32_t f = grain ? (uint32_t(w) * uint32_t(int32_t(s->opacity_x258))) >> 8
                               : uint32_t(c) * uint32_t(int32_t(s->opacity_x257));
      result =
          (lerp_rgb(sample, s->dab_colour, uint16_t(std::min<uint32_t>(f, 0xFFFF))) & 0x00FFFFFFu) |
          (sample & 0xFF000000u);
    }
    r->output[i] = (r->output[i] & ~r->write_mask) | (r->write_mask & result);
  }
}

void drop_displace_row(const uint8_t* coverage, int16_t count, int16_t first_column, int16_t,
                       void* record) {
  Displace(coverage, count, first_column, static_cast<drop_record*>(record), false);
}
void drop_displace_depth_row(const uint8_t* coverage, int16_t count, int16_t first_column, int16_t,
                             void* record) {
  Displace(coverage, count, first_column, static_cast<drop_record*>(record), true);
}

void WriteRow(drop_record* r, int16_t count, int16_t first_column, int16_t plane) {
  if (count <= 0 || engine_state().callbacks.put_plane_row == nullptr) return;
  engine_state().callbacks.put_plane_row(r->target, plane, r->row,
                                         int16_t(r->dab_left + first_column), count, r->output);
}
void drop_write_row(const uint8_t*, int16_t count, int16_t first_column, int16_t, void* record) {
  WriteRow(static_cast<drop_record*>(record), count, first_column, kPlaneColour);
}
void drop_write_depth_row(const uint8_t*, int16_t count, int16_t first_column, int16_t,
                          void* record) {
  WriteRow(static_cast<drop_record*>(record), count, first_column, kPlaneDepth);
}

void StampDrop(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
               bool depth) {
  engine_painting_state& e = engine_state();
  if (pen == nullptr || target == nullptr || state == nullptr || g_threads.count == 0) return;
  // Only the calling thread's record is set up: a record belongs to one
  // thread, so dabs stamped on several threads at once never share one.
  const int32_t index = dab_thread_index();
  if (index < 0) return;
  drop_record& r = g_threads.drops[size_t(index)];
  r = drop_record{};
  r.mask_mode = state->mask_mode;
  r.target = target;
  r.pen_type = CurrentPenType();
  const int32_t angle = e.globals.stroke_angle ? *e.globals.stroke_angle : kNoAngle;
  if (angle == kNoAngle) return;
  update_offsets_for_dab(position, 0);
  const QDRect rect = dab_rect_at(pen, position);
  int16_t height = 0, width = 0;
  if (!PictureSize(target, &height, &width) || Outside(rect, height, width)) return;
  const engine_thread_buffers b = get_thread_scratch(index);
  if (b.pen_pixels == nullptr || b.row_buffer == nullptr) return;
  r.buffer = reinterpret_cast<EnginePixel*>(b.pen_pixels);
  r.row_buffer = reinterpret_cast<EnginePixel*>(b.row_buffer);
  if (state->clone_sample) Marker(position);
  // Displacement per unit of weight, once per dab.
  const double radius = e.globals.dab_radius ? *e.globals.dab_radius : 0;
  const double cosv = FracCos(angle) >> 14, sinv = FracSin(angle) >> 14;
  const bool masked = state->mask_mode != kMaskNone;
  const double divisor = is_grain_drop_pen_type(r.pen_type)
                             ? (masked ? kGrainDropMaskedDivisor : kGrainDropDivisor)
                             : (masked ? kDropMaskedDivisor : kDropDivisor);
  const double t1 = std::trunc(state->grain / 65536.0 * radius);
  r.displace_x = int32_t(std::trunc(std::trunc(t1 / 65536.0 * cosv) / divisor * 65536.0));
  r.displace_y = int32_t(std::trunc(std::trunc(t1 / 65536.0 * sinv) / divisor * 65536.0));
  Notify();
  if (e.callbacks.prepare_plane_rect_for_undo)
    e.callbacks.prepare_plane_rect_for_undo(&rect, target, depth ? kPlaneDepth : kPlaneColour);
  r.write_mask = (depth || state->write_layer_transparency) ? 0xFFFFFFFFu : 0x00FFFFFFu;
  const QDRect clip{0, 0, height, width};
  void* records = g_threads.drops.data();
  walk_dab_rows(pen, position, &clip, records, drop_clip_setup,
                depth ? drop_depth_read_row_begin : drop_read_row_begin,
                depth ? drop_displace_depth_row : drop_displace_row, drop_thread_record);
  walk_dab_rows(pen, position, &clip, records, drop_clip_setup, drop_write_row_begin,
                depth ? drop_write_depth_row : drop_write_row, drop_thread_record);
}

// --- Picture rectangles ---------------------------------------------------------

bool Inside(PaintTarget* p, const QDRect& r) {
  return r.top >= 0 && r.left >= 0 && r.bottom <= p->target_facts().height &&
         r.right <= p->target_facts().width && r.bottom > r.top && r.right > r.left;
}

bool read_picture_rect(PaintTarget* p, const QDRect& r, EnginePixel* buffer) {
  TilePicture* plane = p ? p->plane_tiles(TargetPlane::colour) : nullptr;
  if (plane == nullptr || !Inside(p, r)) return false;
  const int32_t w = r.right - r.left;
  for (int32_t y = r.top; y < r.bottom; ++y)
    if (!ReadPictureRow(plane, y, r.left, w, buffer + (y - r.top) * w)) return false;
  return true;
}

bool write_picture_rect(PaintTarget* p, const QDRect& r, const EnginePixel* buffer) {
  TilePicture* plane = p ? p->plane_tiles(TargetPlane::colour) : nullptr;
  if (plane == nullptr || !Inside(p, r)) return false;
  const int32_t w = r.right - r.left;
  for (int32_t y = r.top; y < r.bottom; ++y)
    if (!WritePictureRow(plane, y, r.left, w, buffer + (y - r.top) * w)) return false;
  return true;
}

// The target's own pixels of one row over the given columns, clipped to it.
void read_clipped_picture_row(PaintTarget* p, int16_t row, int16_t left, int16_t count,
                              EnginePixel* out) {
  TilePicture* plane = p ? p->plane_tiles(TargetPlane::colour) : nullptr;
  if (plane == nullptr || row < 0 || row >= p->target_facts().height) return;
  const int32_t l = std::max<int32_t>(left, 0),
                r = std::min<int32_t>(left + count, p->target_facts().width);
  if (r > l) ReadPictureRow(plane, row, l, r - l, out + (l - left));
}

// --- Clone ----------------------------------------------------------------------

void StampClone(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
                bool depth) {
  engine_painting_state& e = engine_state();
  QDRect rect;
  if (!Opening(pen, position, target, state, 1, &rect)) return;
  PaintTarget* source = engine_clone_source();
  if (source == nullptr) return;
  const bool source_is_canvas = source->target_facts().is_document != 0;
  int16_t sh = 0, sw = 0;
  if (!PictureSize(source, &sh, &sw)) return;
  const engine_thread_buffers b = get_thread_scratch(0);
  const engine_scratch& scratch = current_engine_scratch();
  if (b.pen_pixels == nullptr || b.row_buffer == nullptr) return;
  EnginePixel* buffer = reinterpret_cast<EnginePixel*>(b.pen_pixels);

  const bool sampler = e.clone_sample_proc != nullptr;
  if (!state->behavior_bit4 && !sampler) Marker(position);
  Notify();

  QDRect src = rect;
  auto move = [](QDRect* r, int32_t dh, int32_t dv) {
    r->left = int16_t(r->left + dh), r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv), r->bottom = int16_t(r->bottom + dv);
  };
  if (target != engine_stroke_canvas())
    move(&src, target->target_facts().origin_h, target->target_facts().origin_v);
  if (!sampler) {
    const int16_t ox = e.globals.clone_offset_x ? *e.globals.clone_offset_x : 0;
    const int16_t oy = e.globals.clone_offset_y ? *e.globals.clone_offset_y : 0;
    move(&src, ox, oy);
  }
  const int32_t rw = src.right - src.left, rh = src.bottom - src.top;
  if (rh > scratch.pen_height || rw > scratch.pen_width) {
    if (e.callbacks.show_alert) e.callbacks.show_alert(kAlertSourceRectTooLarge);
    return;
  }
  if (state->behavior_bit4 && rw < sw && rh < sh) {
    const int32_t r1 = random16(), r2 = random16();
    const int32_t left = (r1 * (sw - rw)) >> 16, top = (r2 * (sh - rh)) >> 16;
    move(&src, left - src.left, top - src.top);
  }
  if (e.callbacks.reset_composite_cache) e.callbacks.reset_composite_cache();
  const brush_variant* v = engine_current_variant();
  const int32_t stride = scratch.pen_width;
  const bool copy_rows = depth ? !sampler : (v != nullptr && v->resat == 1.0f);
  if (depth) {
    g_published.depth_base = buffer;
    g_published.depth_stride = stride;
  } else if (copy_rows) {
    g_published.colour_base = buffer;
    g_published.colour_stride = stride;
  }
  if (copy_rows && !sampler) {
    for (int32_t y = src.top; y < src.bottom; ++y) {
      EnginePixel* row = buffer + (y - src.top) * stride;
      const bool in_rows = y >= 0 && y < sh;
      if (!source_is_canvas && (!in_rows || src.left < 0 || src.right > sw))
        read_clipped_picture_row(target, int16_t(rect.top + (y - src.top)), rect.left, int16_t(rw),
                                 row);
      if (in_rows) FetchCanvasSourceRow(int16_t(y), src.left, int16_t(rw), row);
    }
  }
  g_published.clone_rect = rect;
  if (!depth) {
    resolve_dab_target(target, kTargetLayer, rect, state, pen, paint_dab_tile);
    return;
  }
  if (e.callbacks.sample_depth_average) {
    const int32_t radius = v ? int32_t(double(v->radius) * 0.66 * 65536.0 + 0.5) : 0;
    e.dab_centre_depth = int16_t(e.callbacks.sample_depth_average(
        target, int16_t(position >> 16), int16_t(position & 0xFFFF), radius));
  }
  if (e.merge_proc_2 == nullptr || !target->has_plane(TargetPlane::depth)) return;
  resolve_dab_target(target, kTargetDepth, rect, state, pen, paint_depth_dab_tile);
}

}  // namespace

// --- Per-thread records -------------------------------------------------------

bool alloc_dab_thread_state() {
  free_dab_thread_state();
  // One record for every thread the largest team may have: the default
  // team may grow after start-up (a count raised, a num_threads clause), and
  // a thread beyond the arrays would stamp nothing.
  const int32_t n = bw::platform::kMaxTeamThreads;
  try {
    g_threads.drops.assign(size_t(n), drop_record{});
    for (auto& family : g_threads.rows) family.assign(size_t(n), dab_row_record{});
  } catch (const std::bad_alloc&) {
    free_dab_thread_state();
    return false;
  }
  if (!g_threads.scratch.assign_zeroed(size_t(n) * kScratchRowWords)) {
    free_dab_thread_state();
    return false;
  }
  g_threads.count = n;
  engine_state().dab_thread_count = n;
  return true;
}

void free_dab_thread_state() {
  g_threads = ThreadState{};
  engine_state().dab_thread_count = 1;
}

int32_t dab_thread_index() {
  if (g_threads.count <= 1) return g_threads.count == 1 ? 0 : -1;
  const int32_t t = omp_get_thread_num();
  return (t >= 0 && t < g_threads.count) ? t : -1;
}

dab_row_record* dab_row_record_for(DabRecordFamily family, const dab_row_record* tmpl) {
  if (family < 0 || family >= kRecordFamilyCount) return nullptr;
  const int32_t i = dab_thread_index();
  if (i < 0) return nullptr;
  dab_row_record* r = &g_threads.rows[family][size_t(i)];
  if (tmpl != nullptr) *r = *tmpl;
  return r;
}

EnginePixel* dab_scratch_row() {
  const int32_t i = dab_thread_index();
  return i < 0 ? nullptr : g_threads.scratch.data() + size_t(i) * kScratchRowWords;
}

const dab_source_rows& published_source_rows() {
  return g_published;
}

void publish_colour_source_rows(const EnginePixel* base, int32_t stride, const QDRect* rect) {
  g_published.colour_base = base;
  g_published.colour_stride = stride;
  if (rect != nullptr) g_published.clone_rect = *rect;
}

// --- Wet, digital-wet and eraser --------------------------------------------------

void stamp_wet_dab(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                   dab_state* state) {
  if (state != nullptr) state->wet_diffuse_mode = DiffuseMode();
  QDRect rect;
  if (!Opening(pen, position, target, state, 0, &rect)) return;
  if (!IsWaterColour(target)) return;
  // The merges read the layer's density table from the stamping threads:
  // it is built here, before them.
  if (!build_wet_lookup_tables()) return;
  if (state->clone_sample) Marker(position);
  Notify();
  resolve_dab_target(target, kTargetWetLayer, rect, state, pen, wet_dab_tile);
}

void stamp_digital_wet_dab(const pen_image* pen, uint32_t position, const QDRect*,
                           PaintTarget* target, dab_state* state) {
  if (state != nullptr) state->wet_diffuse_mode = DiffuseMode();
  QDRect rect;
  if (!Opening(pen, position, target, state, 0, &rect)) return;
  if (state->clone_sample) Marker(position);
  Notify();
  resolve_dab_target(target, kTargetLayer, rect, state, pen, digital_wet_dab_tile);
}

void stamp_eraser_dab(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                      dab_state* state) {
  const bool wet = target != nullptr && IsWaterColour(target);
  if (wet && state != nullptr) state->wet_diffuse_mode = DiffuseMode();
  QDRect rect;
  if (!Opening(pen, position, target, state, 0, &rect)) return;
  if (state->clone_sample) Marker(position);
  Notify();
  resolve_dab_target(target, wet ? kTargetWetLayer : kTargetAllPlanes, rect, state, pen,
                     eraser_dab_tile);
}

int32_t wet_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  bool fetched = true;
  // Slot 0 colour, slot 2 wet paint, slot 1 depth (WetRemoveDensity) or wet.
  const struct {
    int slot;
    int16_t saved;
  } order[3] = {{0, kPlaneColour},
                {2, kPlaneWetPaint},
                {1, CurrentPenType() == kPenWetRemoveDensity ? kPlaneDepth : kPlaneWetLayer}};
  for (const auto& o : order) {
    if (!FetchAndSave(*view, o.slot, o.saved, &fetched)) return 0;
  }
  if (view->tiles[1] == nullptr || view->tiles[2] == nullptr) return 0;
  CallRow(request, view);
  return 0;
}

int32_t digital_wet_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  if (view->tiles[0] == nullptr || view->tiles[3] == nullptr) return 0;
  const int16_t pen_type = CurrentPenType();
  if (is_marker_pen_type(pen_type)) {
    // The marker writes the wet paint (slot 3) and reads the colour.
    SaveTile(view->planes[3], *view, false, -1);
    if (SaveTile(view->planes[0], *view, engine_stroke_save_flag(), kPlaneColour) != 0) return 0;
  } else if (SaveTile(view->planes[3], *view, engine_stroke_save_flag(), kPlaneWetPaint) != 0) {
    return 0;
  }
  CallRow(request, view);
  return 0;
}

int32_t eraser_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  if (view->tiles[0] == nullptr) return 0;
  const bool wet = request->kind == kTargetWetLayer;
  // The saved plane of each slot for the request's target kind.
  int16_t saved[4] = {kPlaneColour, kPlaneWetLayer, kPlaneDepth, kPlaneWetPaint};
  if (wet) {
    saved[1] = CurrentPenType() == kPenWetRemoveDensity ? kPlaneDepth : kPlaneWetLayer;
    saved[2] = kPlaneWetPaint;
  }
  const bool flag = engine_stroke_save_flag();
  if (SaveTile(view->planes[0], *view, flag, saved[0]) != 0) return 0;
  for (int slot : {2, 1, 3}) {
    if (view->planes[slot] == nullptr) continue;
    if (view->tiles[slot] == nullptr) return 0;
    if (SaveTile(view->planes[slot], *view, flag, saved[slot]) != 0) return 0;
  }
  CallRow(request, view);
  return 0;
}

// --- Drops --------------------------------------------------------------------

void stamp_drop_dab(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                    dab_state* state) {
  StampDrop(pen, position, target, state, false);
}

void stamp_drop_depth_dab(const pen_image* pen, uint32_t position, const QDRect*,
                          PaintTarget* target, dab_state* state) {
  StampDrop(pen, position, target, state, true);
}

// --- Embossed grain -------------------------------------------------------------

const int16_t* build_emboss_kernel(float angle, float amount) {
  if (angle == g_emboss.angle && amount == g_emboss.amount) return g_emboss.kernel;
  const double s = std::sin(double(angle)), c = std::cos(double(angle));
  const double raw[9] = {-(c + s), -s, c - s, -c, 0, c, -(c - s), s, c + s};
  double n = 0;
  for (int i = 0; i < 9; ++i)
    if (i != 4) n += std::fabs(raw[i]);
  for (int i = 0; i < 9; ++i) {
    const double w = i == 4 ? 1.0 - amount : (n > 0 ? raw[i] * amount / n : 0.0);
    g_emboss.kernel[i] = int16_t(std::lround(w * 16384.0));
  }
  g_emboss.angle = angle;
  g_emboss.amount = amount;
  return g_emboss.kernel;
}

void emboss_grain(const uint8_t* grain, int32_t width, int32_t height, const int16_t* k,
                  uint8_t* out) {
  const int32_t stride = width + 2;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i) sum += k[j * 3 + i] * grain[(y + j) * stride + x + i];
      out[y * width + x] = uint8_t(std::clamp(((sum + 2048) >> 14) + 128, 0, 255));
    }
  }
}

void stamp_embossed_grain_dab(const pen_image* pen, uint32_t position, const QDRect*,
                              PaintTarget* target, dab_state* state) {
  engine_painting_state& e = engine_state();
  if (pen == nullptr || target == nullptr || state == nullptr) return;
  const int16_t* kernel = build_emboss_kernel(e.emboss_angle, float(e.emboss_amount / 65536.0));
  QDRect rect = dab_rect_at(pen, position);
  int16_t height = 0, width = 0;
  if (!PictureSize(target, &height, &width)) return;
  QDRect clipped{std::max<int16_t>(rect.top, 0), std::max<int16_t>(rect.left, 0),
                 std::min<int16_t>(rect.bottom, height), std::min<int16_t>(rect.right, width)};
  const int32_t w = clipped.right - clipped.left, h = clipped.bottom - clipped.top;
  const engine_thread_buffers b = get_thread_scratch(0);
  if (b.pen_pixels == nullptr || w <= 0 || h <= 0) return;
  const engine_scratch& scratch = current_engine_scratch();
  if (w > scratch.pen_width || h > scratch.pen_height) return;
  if (state->clone_sample) Marker(position);
  Notify();
  if (e.callbacks.prepare_plane_rect_for_undo)
    e.callbacks.prepare_plane_rect_for_undo(&clipped, target, kPlaneColour);
  // Grain rows one pixel around the rectangle.
  const brush_variant* v = engine_current_variant();
  const bool random_lookup = v != nullptr && (v->behavior_flags & kRandomGrainLookup) != 0;
  g_emboss.grain.assign(size_t(w + 2) * size_t(h + 2), 0);
  g_emboss.embossed.assign(size_t(w) * size_t(h), 0);
  for (int32_t y = 0; y < h + 2; ++y) {
    uint8_t* row = g_emboss.grain.data() + size_t(y) * size_t(w + 2);
    const int16_t gy = int16_t(clipped.top - 1 + y), gx = int16_t(clipped.left - 1);
    if (random_lookup) {
      if (const uint8_t* g = grain_row(gx, gy, int16_t(w + 2))) std::memcpy(row, g, size_t(w + 2));
    } else if (e.callbacks.get_grain_row) {
      e.callbacks.get_grain_row(gy, gx, int16_t(w + 2), row);
    }
  }
  emboss_grain(g_emboss.grain.data(), w, h, kernel, g_emboss.embossed.data());
  EnginePixel* buffer = reinterpret_cast<EnginePixel*>(b.pen_pixels);
  if (!read_picture_rect(target, clipped, buffer)) return;
  const EnginePixel* under = buffer;
  PaintTarget* front = engine_front_canvas();
  if (state->uses_mask_buffer && front != nullptr) {
    g_emboss.under.assign(size_t(w) * size_t(h), 0);
    QDRect moved{int16_t(clipped.top + target->target_facts().origin_v),
                 int16_t(clipped.left + target->target_facts().origin_h),
                 int16_t(clipped.bottom + target->target_facts().origin_v),
                 int16_t(clipped.right + target->target_facts().origin_h)};
    if (read_picture_rect(front, moved, g_emboss.under.data())) under = g_emboss.under.data();
  }
  if (merge_proc_t merge = e.merge_proc) {
    for (int32_t y = 0; y < h; ++y) {
      merge_run run;
      run.mode = uint16_t(state->mask_mode | kRunGrain);
      run.count = int16_t(w);
      run.destination = reinterpret_cast<uint8_t*>(buffer + y * w);
      run.coverage = pen->Coverage() + (clipped.top + y - rect.top) * pen->columns +
                     (clipped.left - rect.left);
      run.grain = g_emboss.embossed.data() + y * w;
      run.mask_pixels = under + y * w;
      run.column = clipped.left;
      run.row = int16_t(clipped.top + y);
      merge(&run, state);
    }
  }
  write_picture_rect(target, clipped, buffer);
}

// --- Clone --------------------------------------------------------------------------

void stamp_clone_dab(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                     dab_state* state) {
  StampClone(pen, position, target, state, false);
}

void clone_depth_stamp(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                       dab_state* state) {
  StampClone(pen, position, target, state, true);
}

void reset_dab_stamp_for_tests() {
  free_dab_thread_state();
  g_published = dab_source_rows{};
  g_emboss = EmbossCache{};
}
