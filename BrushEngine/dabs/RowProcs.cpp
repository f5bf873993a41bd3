#include "BrushEngine/dabs/RowProcs.h"

#include <algorithm>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"

namespace {

enum Member : int {
  kPlain,
  kChannel,
  kGrain,
  kChannelGrain,
  kSource,
  kSourceGrain,
  kSourceDepth,
  kWet,
  kDigitalWet,
};

constexpr DabRecordFamily kFamily[] = {kRecordPlain,        kRecordChannel, kRecordGrain,
                                       kRecordChannelGrain, kRecordSource,  kRecordSourceGrain,
                                       kRecordSourceDepth,  kRecordWet,     kRecordWet};

constexpr bool IsChannel(int m) {
  return m == kChannel || m == kChannelGrain;
}
constexpr bool IsWet(int m) {
  return m == kWet || m == kDigitalWet;
}
constexpr bool HasGrain(int m) {
  return m == kGrain || m == kChannelGrain || m == kSourceGrain || IsWet(m);
}
constexpr bool HasSource(int m) {
  return m == kSource || m == kSourceGrain || m == kSourceDepth;
}

constexpr uint16_t Flags(int m) {
  if (IsWet(m)) return 0xA000;
  return uint16_t((HasGrain(m) ? kRunGrain : 0) | (HasSource(m) ? kRunSource : 0));
}

// Slots of the first and second plane rows.
constexpr int FirstSlot(int m) {
  return m == kWet ? 1 : 0;
}
constexpr int SecondSlot(int m) {
  return m == kWet ? 2 : (m == kDigitalWet ? 3 : 2);
}

uint8_t* TileRow(Tile* tile, int32_t row) {
  if (tile == nullptr || row < 0 || row >= kTileSize) return nullptr;
  return reinterpret_cast<uint8_t*>(GetTilePixels(tile)) + row * kTileByteRow;
}

// The merge procedures of a RowMergeScope on this thread, or null.
thread_local merge_proc_t t_scoped_merge = nullptr;
thread_local merge_proc_t t_scoped_depth_merge = nullptr;

// The picture of a RowPictureScope on this thread (null outside one) and
// its size.
struct ScopedPicture {
  PaintTarget* target = nullptr;
  int16_t width = 0, height = 0;
};
thread_local ScopedPicture t_scoped_picture;

template <int M>
void RowBegin(int16_t pen_row, void* record) {
  auto* r = static_cast<dab_row_record*>(record);
  const int32_t trow = pen_row + r->row_offset;
  r->pen_row = pen_row;
  r->first_row = TileRow(r->tiles[FirstSlot(M)], trow);
  r->second_row = TileRow(r->tiles[SecondSlot(M)], trow);
  r->under_row = reinterpret_cast<const EnginePixel*>(r->first_row);
  dab_state* s = r->state;
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (s != nullptr && s->uses_mask_buffer && cb.get_plane_row) {
    if (EnginePixel* scratch = dab_scratch_row()) {
      const int16_t count = IsChannel(M) ? int16_t(kTileByteRow) : int16_t(kTileSize);
      cb.get_plane_row(r->target, kPlaneCanvasUnder, int16_t(trow + r->y_origin), r->x_origin,
                       count, scratch);
      r->under_row = scratch;
    }
  }
  r->source_row = nullptr;
  if (HasSource(M) && r->source_base != nullptr) {
    r->source_row = r->source_base +
                    int32_t(r->source_stride) * (trow + r->y_origin - r->source_rect.top) -
                    (r->source_rect.left - r->x_origin);
  }
}

template <int M>
void RowCall(const uint8_t* coverage, int16_t count, int16_t first_column, int16_t pen_row,
             void* record) {
  auto* r = static_cast<dab_row_record*>(record);
  dab_state* s = r->state;
  if (count <= 0 || s == nullptr || r->first_row == nullptr) return;
  engine_painting_state& e = engine_state();
  const int32_t tile_col = first_column + r->column_offset;
  merge_run run;
  run.mode = uint16_t((s->mask_mode & 0xF) | Flags(M));
  run.count = count;
  run.coverage = coverage;
  run.column = int16_t(tile_col + r->x_origin);
  run.row = int16_t(pen_row + r->row_offset + r->y_origin);
  run.mask_pixels = r->under_row ? r->under_row + tile_col : nullptr;
  if (HasGrain(M)) {
    run.grain = grain_row(run.column, run.row, count);
    if (run.grain == nullptr) return;
  }
  if (HasSource(M)) {
    if (r->source_row == nullptr) return;
    run.source_words = r->source_row + tile_col;
  }
  auto pixel = [&](uint8_t* row) { return row ? row + 4 * tile_col : nullptr; };
  // A scoped row reads nothing of the engine's installed procedures: the
  // main thread rewrites them while helpers paint, and a load of their line
  // at every row would pass it between the processors.
  merge_proc_t merge = t_scoped_merge;
  if (__builtin_expect(merge == nullptr, 0)) merge = e.merge_proc;
  if (IsChannel(M)) {
    run.destination =
        r->first_row + tile_col * std::max<int32_t>(s->plane_stride, 1) + s->plane_channel;
  } else if (M == kWet) {
    // A watercolour layer keeps its pigment densities in slot 1 (the wet
    // plane) and its water in slot 2: the merge writes densities into its
    // destination and adds water to its second row.
    if (r->second_row == nullptr) return;
    run.destination = pixel(r->first_row);
    run.second_row = reinterpret_cast<uint32_t*>(pixel(r->second_row));
  } else if (IsWet(M)) {
    if (r->second_row == nullptr) return;
    run.destination = pixel(r->second_row);
    run.second_row = reinterpret_cast<uint32_t*>(pixel(r->first_row));
  } else if (M == kSourceDepth) {
    if (r->second_row == nullptr) return;
    run.destination = pixel(r->first_row);
    run.destination_words = reinterpret_cast<uint32_t*>(pixel(r->second_row));
    merge = t_scoped_depth_merge != nullptr ? t_scoped_depth_merge : e.merge_proc_2;
  } else {
    run.destination = pixel(r->first_row);
    if (r->layout == 4) {
      if (r->second_row == nullptr) return;
      run.destination_words = reinterpret_cast<uint32_t*>(pixel(r->second_row));
      merge = t_scoped_depth_merge != nullptr ? t_scoped_depth_merge : e.merge_proc_2;
    } else if (r->layout != 0) {
      return;
    }
  }
  const bool sample = (M == kSource || M == kSourceGrain) && r->layout == 0;
  if (sample && e.clone_sample_proc != nullptr) {
    clone_row_request req;
    req.count = count;
    req.current = reinterpret_cast<const EnginePixel*>(run.destination);
    req.output = const_cast<EnginePixel*>(run.source_words);
    req.x = run.column;
    req.y = run.row;
    e.clone_sample_proc(&req);
  }
  if (merge) merge(&run, s);
}

int16_t PictureHeight(PaintTarget* p, int16_t* width) {
  if (const ScopedPicture& scoped = t_scoped_picture; scoped.target == p && p != nullptr) {
    *width = scoped.width;
    return scoped.height;
  }
  const TargetFacts facts = p->target_facts();
  int16_t h = facts.height;
  *width = facts.width;
  if (auto size = engine_state().callbacks.get_picture_size) size(p, &h, width);
  return h;
}

// The plain opacity merge on a layer's own rows takes all of a dab's rows in
// a tile in one call (paint_opacity_rows): at small radii the calls of the
// walk, the row records and each row's span cost as much as its pixels.
// False when the rows must go the general way: another merge, a second
// plane, or a mask buffer for the selection.
bool PaintOpacityRows(const pen_image* pen, uint32_t position, const QDRect& clip,
                      const dab_row_record& r, int32_t clip_row_origin) {
  if (r.layout != 0) return false;
  merge_proc_t merge = t_scoped_merge;
  if (merge == nullptr) merge = engine_state().merge_proc;
  if (merge != paint_opacity) return false;
  dab_state* s = r.state;
  if (s != nullptr && s->uses_mask_buffer && engine_state().callbacks.get_plane_row) return false;
  dab_walk_rows w;
  if (!dab_walk_rows_at(pen, position, &clip, clip_row_origin, &w)) return true;
  uint8_t* first_row = TileRow(r.tiles[FirstSlot(kPlain)], w.first + r.row_offset);
  if (s == nullptr || first_row == nullptr) return true;
  const int32_t tile_col = w.left + r.column_offset;
  opacity_dab_rows rows;
  rows.coverage = pen->Coverage() + ptrdiff_t{w.first} * pen->columns + w.left;
  rows.coverage_stride = pen->columns * w.step;
  rows.destination = reinterpret_cast<uint32_t*>(first_row) + tile_col;
  rows.destination_stride = kTileSize * w.step;
  rows.count = int16_t(w.right - w.left);
  rows.rows = (w.end - w.first + w.step - 1) / w.step;
  rows.column = int16_t(tile_col + r.x_origin);
  rows.row = int16_t(w.first + r.row_offset + r.y_origin);
  rows.row_step = int16_t(w.step);
  rows.mode = uint16_t((s->mask_mode & 0xF) | Flags(kPlain));
  paint_opacity_rows(rows, s);
  return true;
}

template <int M>
void Skeleton(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view, PaintTarget* target,
              dab_state* state) {
  if (pen == nullptr || view == nullptr || target == nullptr) return;
  const int32_t co = int16_t(dab_offset >> 16), ro = int16_t(dab_offset & 0xFFFF);
  const int32_t tw = IsWet(M) ? kTileSize : view->tile_width;
  const int32_t th = IsWet(M) ? kTileSize : view->tile_height;
  if (co >= tw || co + pen->columns <= 0 || ro >= th || ro + pen->rows <= 0) return;
  int16_t width = 0;
  const int16_t height = PictureHeight(target, &width);
  const int32_t limit_w = IsChannel(M) ? view->tile_width : kTileSize;
  const int32_t limit_h = IsChannel(M) ? view->tile_height : kTileSize;
  QDRect clip{0, 0, int16_t(std::min<int32_t>(limit_h, height - view->y_origin)),
              int16_t(std::min<int32_t>(limit_w, width - view->x_origin))};
  // The calling thread's record, filled here field by field: the walk's
  // template and its copy (a cleared record and a copy of it for every dab
  // and tile) cost more than a small dab's rows on a thread of a team.
  dab_row_record* record = dab_row_record_for(kFamily[M], nullptr);
  if (record == nullptr) return;
  dab_row_record& r = *record;
  for (int i = 0; i < 4; ++i) r.tiles[i] = view->tiles[i];
  r.mask_mode = state ? state->mask_mode : kMaskNone;
  r.layout = view->kind;
  r.column_offset = int16_t(co);
  r.row_offset = int16_t(ro);
  r.x_origin = view->x_origin;
  r.y_origin = view->y_origin;
  r.target = target;
  r.state = state;
  r.source_rect = QDRect{};
  r.source_base = nullptr;
  r.source_stride = 0;
  if (HasSource(M)) {
    const dab_source_rows& src = published_source_rows();
    const QDRect& rec = src.clone_rect;
    r.source_rect = rec;
    r.source_base = M == kSourceDepth ? src.depth_base : src.colour_base;
    r.source_stride = M == kSourceDepth ? src.depth_stride : src.colour_stride;
    auto clampv = [](int32_t v, int32_t hi) { return int16_t(std::clamp(v, 0, hi)); };
    clip.top = std::max(clip.top, clampv(rec.top - view->y_origin, clip.bottom));
    clip.left = std::max(clip.left, clampv(rec.left - view->x_origin, clip.right));
    clip.bottom = std::min(clip.bottom, clampv(rec.bottom - view->y_origin, clip.bottom));
    clip.right = std::min(clip.right, clampv(rec.right - view->x_origin, clip.right));
  }
  if (clip.bottom <= clip.top || clip.right <= clip.left) return;
  const uint32_t position = (uint32_t(uint16_t(co + pen->origin_column)) << 16) |
                            uint32_t(uint16_t(ro + pen->origin_row));
  if constexpr (M == kPlain) {
    if (PaintOpacityRows(pen, position, clip, r, view->y_origin)) return;
  }
  walk_dab_rows_at(pen, position, &clip, record, nullptr, RowBegin<M>, RowCall<M>, nullptr,
                   view->y_origin);
}

}  // namespace

RowMergeScope::RowMergeScope(merge_proc_t merge, merge_proc_t depth_merge) {
  t_scoped_merge = merge;
  t_scoped_depth_merge = depth_merge;
}

RowMergeScope::~RowMergeScope() {
  t_scoped_merge = nullptr;
  t_scoped_depth_merge = nullptr;
}

RowPictureScope::RowPictureScope(PaintTarget* target, int16_t width, int16_t height) {
  t_scoped_picture = {target, width, height};
}

RowPictureScope::~RowPictureScope() {
  t_scoped_picture = {};
}

int16_t row_picture_size(PaintTarget* target, int16_t* width) {
  int16_t w = 0;
  const int16_t h = target != nullptr ? PictureHeight(target, &w) : int16_t{0};
  if (width != nullptr) *width = w;
  return h;
}

void row_proc_plain(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                    dab_state* s) {
  Skeleton<kPlain>(p, o, v, t, s);
}
void channel_span(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t, dab_state* s) {
  Skeleton<kChannel>(p, o, v, t, s);
}
void row_proc_grain(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                    dab_state* s) {
  Skeleton<kGrain>(p, o, v, t, s);
}
void grain_channel_span(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                        dab_state* s) {
  Skeleton<kChannelGrain>(p, o, v, t, s);
}
void row_proc_source(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                     dab_state* s) {
  Skeleton<kSource>(p, o, v, t, s);
}
void row_proc_source_grain(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                           dab_state* s) {
  Skeleton<kSourceGrain>(p, o, v, t, s);
}
void depth_span(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t, dab_state* s) {
  Skeleton<kSourceDepth>(p, o, v, t, s);
}
void row_proc_wet(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t, dab_state* s) {
  Skeleton<kWet>(p, o, v, t, s);
}
void row_proc_digital_wet(const pen_image* p, uint32_t o, PlaneTileView* v, PaintTarget* t,
                          dab_state* s) {
  Skeleton<kDigitalWet>(p, o, v, t, s);
}
void row_proc_none(const pen_image*, uint32_t, PlaneTileView*, PaintTarget*, dab_state*) {}

void row_proc_eraser(const pen_image* pen, uint32_t offset, PlaneTileView* view,
                     PaintTarget* target, dab_state* state) {
  if (pen == nullptr || view == nullptr || target == nullptr || state == nullptr) return;
  engine_painting_state& e = engine_state();
  const merge_proc_t saved = e.merge_proc;
  if (target->target_facts().kind == TargetKind::watercolour_layer) {
    e.merge_proc = paint_wet_remove_density;
    row_proc_wet(pen, offset, view, target, state);
    e.merge_proc = saved;
    return;
  }
  PlaneTileView pass = *view;
  pass.kind = 0;
  PaintTarget* stroke_canvas = engine_stroke_canvas();
  const bool keep_mask = e.globals.keep_mask_byte && *e.globals.keep_mask_byte;
  if (target == stroke_canvas || keep_mask) {
    e.merge_proc = paint_eraser;
    row_proc_plain(pen, offset, &pass, target, state);
  } else {
    state->plane_stride = 4;
    state->plane_channel = 3;
    e.merge_proc = channel_merge_eraser;
    channel_span(pen, offset, &pass, target, state);
  }
  if (view->tiles[2] != nullptr) {
    state->depth = state->opacity;
    state->depth_8_8 = int16_t(state->opacity >> 8);
    state->smoothing = 0;
    state->smoothing_8_8 = 0;
    pass.kind = 4;
    e.merge_proc_2 = depth_merge_pen_limit;
    row_proc_plain(pen, offset, &pass, target, state);
    e.merge_proc_2 = nullptr;
  }
  const brush_variant* v = engine_current_variant();
  const int16_t pen_type = v ? v->pen_type : int16_t(kPenNone);
  if (target->wet_paint_record() != nullptr && target->has_plane(TargetPlane::wet_paint) &&
      !is_marker_pen_type(pen_type)) {
    pass.kind = 0;
    e.merge_proc = paint_digital_wet_remove_density;
    row_proc_digital_wet(pen, offset, &pass, target, state);
  }
  e.merge_proc = saved;
}

bool needs_source_rows() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || v->resat == 1.0f) return false;
  const auto mode = engine_state().callbacks.current_brush_mode_code;
  return (mode != nullptr && MethodCategory(mode()) == MethodCategory::kClone) ||
         (v->behavior_flags & 64) != 0;
}
