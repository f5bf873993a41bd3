#include "BrushEngine/dabs/PaintTargets.h"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PenTypes.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"

namespace {

EnginePixel* g_colour_ramp = nullptr;

int32_t TargetPenType() {
  const brush_variant* v = engine_current_variant();
  return v ? v->pen_type : int16_t(kPenNone);
}

const void* StrokeChannel() {
  void** slot = engine_state().globals.stroke_channel;
  return slot ? *slot : nullptr;
}

int8_t ChannelKind(const void* entry) {
  return channel_entry_kind(entry);
}

// A mask or channel is being edited: the stroke's channel entry has a kind
// other than 0.
bool EditingChannel() {
  return ChannelKind(StrokeChannel()) != 0;
}

TilePicture* Valid(TilePictureRef& ref) {
  return ref.IsValid() ? ref.GetPicture() : nullptr;
}

struct Planes {
  TilePicture* slot[4] = {};
  int16_t stride = 0, channel = 0;
  bool write_stride = false;
  int16_t tile_width = kTileSize;
};

bool ChoosePlanes(const PlaneRequest& req, Planes* out) {
  picture* p = req.target;
  if (p == nullptr) return false;
  const int32_t pen_type = TargetPenType();
  switch (req.kind) {
    case kTargetLayer: {
      TilePicture* colour = Valid(p->colour_plane);
      if (colour == nullptr) return false;
      const bool wet_method = is_digital_wet_pen_type(pen_type);
      if (!wet_method && EditingChannel()) return false;
      out->slot[0] = colour;
      if (wet_method && p->wet_paint_state != nullptr) {
        WetPaintRecord* record = p->wet_paint_state;
        if (!is_marker_pen_type(pen_type)) {
          record->pending = 1;
          out->slot[3] = Valid(p->wet_paint_plane);
        } else {
          record->pending = 0;
          out->slot[3] = Valid(p->wet_paint_plane_2);
        }
      }
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetWetLayer: {
      if (EditingChannel()) return false;
      const brush_variant* v = engine_current_variant();
      const bool liquid_ink = v != nullptr && v->dab_type >= 14 && v->dab_type <= 18;
      TilePicture* colour = Valid(p->colour_plane);
      TilePicture* second =
          pen_type == kPenWetRemoveDensity ? Valid(p->depth_plane) : Valid(p->wet_plane);
      TilePicture* third = liquid_ink ? Valid(p->wet_plane) : Valid(p->wet_paint_plane);
      if (colour == nullptr || second == nullptr || third == nullptr) return false;
      out->slot[0] = colour;
      out->slot[1] = second;
      out->slot[2] = third;
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetChannel: {
      const void* entry = StrokeChannel();
      const int8_t kind = ChannelKind(entry);
      if (kind == 0 || kind == 1) {
        picture* target = engine_stroke_layer();
        TilePicture* colour = target ? Valid(target->colour_plane) : nullptr;
        if (colour == nullptr) return false;
        out->slot[0] = colour;
        out->stride = 4;
        out->channel = 3;
      } else if (kind >= 2 && kind <= 4) {
        TilePicture* plane = channel_entry_plane(entry);
        if (plane == nullptr || !plane->valid) return false;
        out->slot[0] = plane;
        out->stride = 1;
        out->channel = 0;
        out->tile_width = kTileByteRow;
      } else {
        return false;
      }
      out->write_stride = true;
      return true;
    }
    case kTargetWetPaint: {
      TilePicture* wet = Valid(p->wet_paint_plane);
      if (!p->colour_plane.IsValid() || wet == nullptr) return false;
      out->slot[0] = wet;
      return true;
    }
    case kTargetDepth: {
      if (EditingChannel()) return false;
      TilePicture* colour = Valid(p->colour_plane);
      TilePicture* depth = Valid(p->depth_plane);
      if (colour == nullptr || depth == nullptr) return false;
      out->slot[0] = colour;
      out->slot[2] = depth;
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetAllPlanes: {
      TilePicture* colour = Valid(p->colour_plane);
      if (colour == nullptr) return false;
      out->slot[0] = colour;
      out->slot[1] = Valid(p->wet_plane);
      out->slot[2] = Valid(p->depth_plane);
      out->slot[3] = Valid(p->wet_paint_plane);
      return true;
    }
    default:
      return false;
  }
}

// Saves the tile (column, row) of `plane` for undo before it changes; true
// when it may be painted.
bool SaveTile(TilePicture* plane, int16_t column, int16_t row, bool save, bool depth) {
  engine_painting_state& e = engine_state();
  TilePicture* saved = stroke_undo_saved_plane(depth ? kPlaneDepth : kPlaneColour);
  if (e.callbacks.save_tile_for_undo) {
    if (e.callbacks.save_tile_for_undo(plane, column, row, save, saved) != 0) return false;
    // The tile the caller holds is written next: it is marked here, whatever
    // the undo service did, so that it is written back before it is reused.
    MarkCellModified(plane, column, row);
    return true;
  }
  // No undo service: the tile is only made writable.
  Tile* t = FetchTile(plane, column, row, true, false);
  if (t == nullptr) return false;
  UnlockTile(t);
  return true;
}

bool WhollyOutside(picture* p, const QDRect& r) {
  int16_t height = p->height, width = p->width;
  if (auto size = engine_state().callbacks.get_picture_size) {
    if (size(p, &height, &width) != 0) return true;
  }
  return r.top >= height || r.bottom <= 0 || r.left >= width || r.right <= 0;
}

// The opening every stamp of a plane request shares: the dab's rectangle,
// false when the dab lies wholly outside the target; then the clone
// source's marker (not for the depth plane), the canvas told, and for the
// depth plane the depth under the dab's centre.
bool OpenStamp(const pen_image* pen, uint32_t position, picture* target, dab_state* state,
               int16_t kind, QDRect* rect) {
  if (pen == nullptr || target == nullptr) return false;
  update_offsets_for_dab(position, 0);
  *rect = dab_rect_at(pen, position);
  if (WhollyOutside(target, *rect)) return false;
  engine_painting_state& e = engine_state();
  if (kind != kTargetDepth && state != nullptr && state->clone_sample &&
      e.callbacks.update_clone_source_marker)
    e.callbacks.update_clone_source_marker(position);
  if (e.callbacks.notify_canvas_changed) e.callbacks.notify_canvas_changed();
  if (kind == kTargetDepth && e.callbacks.sample_depth_average) {
    const brush_variant* v = engine_current_variant();
    const int32_t radius = v ? int32_t(double(v->radius) * 0.66 * 65536.0 + 0.5) : 0;
    e.dab_centre_depth = int16_t(e.callbacks.sample_depth_average(
        target, int16_t(position >> 16), int16_t(position & 0xFFFF), radius));
  }
  return true;
}

PlaneRequest DabRequest(picture* target, int16_t kind, const QDRect& rect, dab_state* state,
                        const void* source) {
  PlaneRequest request;
  InitPlaneRequest(&request);
  request.target = target;
  request.kind = kind;
  request.rect = &rect;
  request.dab = state;
  request.dab_source = source;
  return request;
}

void StampThrough(const pen_image* pen, uint32_t position, picture* target, dab_state* state,
                  int16_t kind, plane_tile_proc_t proc) {
  QDRect rect;
  if (OpenStamp(pen, position, target, state, kind, &rect))
    resolve_dab_target(target, kind, rect, state, pen, proc);
}

// The tiles a parallel stamp paints, saved and held locked on the calling
// thread before the team starts.
struct ParallelTiles {
  std::vector<PlaneTileView> views;
  std::vector<Tile*> held;
};
ParallelTiles* g_collecting = nullptr;  // main thread, while tiles are collected

int32_t CollectTile(PlaneRequest* request, PlaneTileView* view) {
  TilePicture* saved_plane = view->planes[0];
  int slot = 0;
  bool saved = false;
  if (request->kind == kTargetChannel) {
    saved = SaveTile(saved_plane, view->column, view->row, engine_stroke_plane_flag(), false);
  } else {
    const bool depth = request->kind == kTargetDepth;
    if (depth) {
      saved_plane = request->target->depth_plane.GetPicture();
      slot = 2;
    }
    Tile* tile =
        saved_plane ? FetchTile(saved_plane, view->column, view->row, false, false) : nullptr;
    if (tile == nullptr) return 0;
    saved = SaveTile(saved_plane, view->column, view->row, engine_stroke_save_flag(), depth);
    UnlockTile(tile);
  }
  if (!saved || view->tiles[slot] == nullptr || g_collecting == nullptr) return 0;
  // The walk unlocks its tiles as it goes on: the team's tiles take a lock
  // of their own until it has finished.
  PlaneTileView held = *view;
  for (int s = 0; s < 4; ++s) {
    if (held.tiles[s] == nullptr) continue;
    held.tiles[s] = load_tile(held.planes[s], held.column, held.row, false, false);
    if (held.tiles[s] != nullptr) g_collecting->held.push_back(held.tiles[s]);
  }
  if (held.tiles[slot] != nullptr) g_collecting->views.push_back(held);
  return 0;
}

void StampInParallel(const pen_image* pen, uint32_t position, picture* target, dab_state* state,
                     int16_t kind) {
  QDRect rect;
  if (!OpenStamp(pen, position, target, state, kind, &rect)) return;
  const engine_painting_state& e = engine_state();
  const row_proc_t row = kind == kTargetDepth ? e.row_proc_2 : e.row_proc;
  if (row == nullptr) return;
  if (kind == kTargetDepth && !target->depth_plane.IsValid()) return;

  ParallelTiles tiles;
  PlaneRequest request = DabRequest(target, kind, rect, state, pen);
  g_collecting = &tiles;
  resolve_paint_target(&request, &CollectTile);
  g_collecting = nullptr;

  const auto count = int32_t(tiles.views.size());
  // Per-thread records exist for kMaxTeamThreads threads at most.
  const int team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
#pragma omp parallel for schedule(static) num_threads(team) if (count > 1)
  for (int32_t i = 0; i < count; ++i) run_dab_row_proc(row, &request, &tiles.views[size_t(i)]);
  for (Tile* tile : tiles.held) UnlockTile(tile);
}

}  // namespace

int16_t InitPlaneRequest(PlaneRequest* request) {
  *request = PlaneRequest{};
  return 0;
}

PlaneTileRange plane_tile_range(const QDRect& r, int32_t tile_width, const TilePicture* primary) {
  PlaneTileRange range;
  int32_t c0 = floor_div(r.left, tile_width), c1 = floor_div(r.right - 1, tile_width);
  int32_t r0 = floor_div(r.top, kTileSize), r1 = floor_div(r.bottom - 1, kTileSize);
  const int32_t across = GetTilesAcross(primary), down = GetTilesDown(primary);
  if (c0 >= across || c1 < 0 || r0 >= down || r1 < 0 || c1 < c0 || r1 < r0) return range;
  range.c0 = std::max(c0, 0);
  range.r0 = std::max(r0, 0);
  range.c1 = std::min(c1, across - 1);
  range.r1 = std::min(r1, down - 1);
  return range;
}

void resolve_dab_target(picture* target, int16_t kind, const QDRect& rect, dab_state* state,
                        const void* source, plane_tile_proc_t proc) {
  PlaneRequest req = DabRequest(target, kind, rect, state, source);
  resolve_paint_target(&req, proc);
}

void run_dab_row_proc(row_proc_t row, PlaneRequest* request, PlaneTileView* view) {
  if (row == nullptr) return;
  const int32_t dh = request->rect->left - view->x_origin;
  const int32_t dv = request->rect->top - view->y_origin;
  row(static_cast<const pen_image*>(request->dab_source),
      (uint32_t(dh) << 16) | (uint32_t(dv) & 0xFFFFu), view, request->target, request->dab);
}

Tile* get_loaded_tile(TileSlot* slot) {
  return slot ? slot->tile.load(std::memory_order_acquire) : nullptr;
}

void resolve_paint_target(PlaneRequest* request, plane_tile_proc_t proc) {
  if (request == nullptr || request->rect == nullptr) return;
  Planes planes;
  if (!ChoosePlanes(*request, &planes)) return;
  if (planes.write_stride && request->dab != nullptr) {
    request->dab->plane_stride = planes.stride;
    request->dab->plane_channel = planes.channel;
  }
  const int32_t w = planes.tile_width;
  const PlaneTileRange range = plane_tile_range(*request->rect, w, planes.slot[0]);
  for_each_plane_tile(range, request->kind, w, kTileSize, [&](PlaneTileView& view) {
    for (int s = 0; s < 4; ++s) {
      TilePicture* plane = planes.slot[s];
      view.planes[s] = plane;
      // load_tile checks the cell against the plane's own grid, so a
      // smaller extra plane gives a null tile, never a stray cell.
      view.tiles[s] = plane ? load_tile(plane, view.column, view.row, false, false) : nullptr;
    }
    if (proc) proc(request, &view);
    for (int s = 0; s < 4; ++s)
      if (view.tiles[s]) UnlockTile(view.tiles[s]);
  });
}

QDRect dab_rect_at(const pen_image* pen, uint32_t position) {
  const int16_t column = int16_t(position >> 16);
  const int16_t row = int16_t(position & 0xFFFF);
  QDRect r;
  r.top = int16_t(row - pen->origin_row);
  r.left = int16_t(column - pen->origin_column);
  r.bottom = int16_t(r.top + pen->rows);
  r.right = int16_t(r.left + pen->columns);
  return r;
}

int32_t paint_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  TilePicture* plane = view->planes[0];
  Tile* tile = FetchTile(plane, view->column, view->row, false, false);
  if (tile == nullptr) return 0;
  const bool saved = SaveTile(plane, view->column, view->row, engine_stroke_save_flag(), false);
  UnlockTile(tile);
  if (!saved || view->tiles[0] == nullptr) return 0;
  run_dab_row_proc(engine_state().row_proc, request, view);
  return 0;
}

int32_t paint_depth_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  TilePicture* depth = request->target->depth_plane.GetPicture();
  if (depth == nullptr) return 0;
  Tile* tile = FetchTile(depth, view->column, view->row, false, false);
  if (tile == nullptr) return 0;
  const bool saved = SaveTile(depth, view->column, view->row, engine_stroke_save_flag(), true);
  UnlockTile(tile);
  if (!saved || view->tiles[2] == nullptr) return 0;
  run_dab_row_proc(engine_state().row_proc_2, request, view);
  return 0;
}

int32_t paint_channel_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  const bool saved =
      SaveTile(view->planes[0], view->column, view->row, engine_stroke_plane_flag(), false);
  if (!saved || view->tiles[0] == nullptr) return 0;
  run_dab_row_proc(engine_state().row_proc, request, view);
  return 0;
}

void stamp_dab_on_layer(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                        dab_state* state) {
  StampThrough(pen, position, target, state, kTargetLayer, paint_dab_tile);
}

void channel_stamp(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                   dab_state* state) {
  StampThrough(pen, position, target, state, kTargetChannel, paint_channel_dab_tile);
}

void depth_stamp(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                 dab_state* state) {
  QDRect rect;
  if (!OpenStamp(pen, position, target, state, kTargetDepth, &rect)) return;
  if (engine_state().merge_proc_2 == nullptr || !target->depth_plane.IsValid()) return;
  resolve_dab_target(target, kTargetDepth, rect, state, pen, paint_depth_dab_tile);
}

void parallel_stamp_a(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                      dab_state* state) {
  StampInParallel(pen, position, target, state, kTargetLayer);
}

void parallel_stamp_b(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                      dab_state* state) {
  StampInParallel(pen, position, target, state, kTargetChannel);
}

void parallel_stamp_c(const pen_image* pen, uint32_t position, const QDRect*, picture* target,
                      dab_state* state) {
  StampInParallel(pen, position, target, state, kTargetDepth);
}

void build_colour_ramp() {
  dab_state* d = engine_state().dab;
  if (d == nullptr) return;
  if (g_colour_ramp == nullptr) {
    g_colour_ramp = reinterpret_cast<EnginePixel*>(bw::platform::NewPtr(256 * sizeof(EnginePixel)));
    if (g_colour_ramp == nullptr) return;
  }
  const EnginePixel a = d->dab_second_colour, b = d->dab_colour;
  for (int i = 0; i < 255; ++i)
    g_colour_ramp[i] = lerp_rgb(a, b, uint16_t((i * 65536) / 255)) & 0x00FFFFFFu;
  g_colour_ramp[255] = lerp_rgb(a, b, 0xFFFF) & 0x00FFFFFFu;
  d->colour_ramp = g_colour_ramp;
}

void reset_colour_ramp_for_tests() {
  if (g_colour_ramp) bw::platform::DisposePtr(reinterpret_cast<bw::platform::Ptr>(g_colour_ramp));
  g_colour_ramp = nullptr;
}
