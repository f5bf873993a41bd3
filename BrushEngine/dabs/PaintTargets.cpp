#include "BrushEngine/dabs/PaintTargets.h"

#include <omp.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/RunPace.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "platform/os/memory.h"
#include "platform/os/threads.h"
#include "rip/FixedMath.h"
#include "rip/GeometryTypes.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"
#include "rip/StreamedWords.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

namespace {

// What a brush model keeps to paint later (set_kept_model_work).
void (*g_kept_model_work)() = nullptr;

void PaintKeptModelWork() {
  void (*paint)() = g_kept_model_work;
  g_kept_model_work = nullptr;
  if (paint != nullptr) paint();
}

EnginePixel* g_colour_ramp = nullptr;

int32_t TargetPenType() {
  const brush_variant* v = engine_current_variant();
  return v ? v->pen_type : int16_t(kPenNone);
}

// A mask or channel is being edited: the stroke's channel entry is not the
// composite.
bool EditingChannel() {
  return engine_stroke_channel().kind != kChannelCanvas;
}

struct Planes {
  TilePicture* slot[4] = {};
  int16_t stride = 0, channel = 0;
  bool write_stride = false;
  int16_t tile_width = kTileSize;
};

bool ChoosePlanes(const PlaneRequest& req, Planes* out) {
  PaintTarget* p = req.target;
  if (p == nullptr) return false;
  const int32_t pen_type = TargetPenType();
  switch (req.kind) {
    case kTargetLayer: {
      TilePicture* colour = p->plane_tiles(TargetPlane::colour);
      if (colour == nullptr) return false;
      const bool wet_method = is_digital_wet_pen_type(pen_type);
      if (!wet_method && EditingChannel()) return false;
      out->slot[0] = colour;
      if (wet_method && p->wet_paint_record() != nullptr) {
        WetPaintRecord* record = p->wet_paint_record();
        if (!is_marker_pen_type(pen_type)) {
          record->pending = 1;
          out->slot[3] = p->plane_tiles(TargetPlane::wet_paint);
        } else {
          record->pending = 0;
          out->slot[3] = p->plane_tiles(TargetPlane::marker_paint);
        }
      }
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetWetLayer: {
      if (EditingChannel()) return false;
      const brush_variant* v = engine_current_variant();
      const bool liquid_ink = v != nullptr && is_liquid_ink_dab_type(v->dab_type);
      TilePicture* colour = p->plane_tiles(TargetPlane::colour);
      TilePicture* second = pen_type == kPenWetRemoveDensity ? p->plane_tiles(TargetPlane::depth)
                                                             : p->plane_tiles(TargetPlane::wet);
      TilePicture* third =
          liquid_ink ? p->plane_tiles(TargetPlane::wet) : p->plane_tiles(TargetPlane::wet_paint);
      if (colour == nullptr || second == nullptr || third == nullptr) return false;
      out->slot[0] = colour;
      out->slot[1] = second;
      out->slot[2] = third;
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetChannel: {
      const stroke_channel_info channel = engine_stroke_channel();
      const int8_t kind = channel.kind;
      if (kind == kChannelCanvas || kind == kChannelLayerBound) {
        PaintTarget* target = engine_stroke_layer();
        TilePicture* colour = target ? target->plane_tiles(TargetPlane::colour) : nullptr;
        if (colour == nullptr) return false;
        out->slot[0] = colour;
        out->stride = 4;
        out->channel = 3;
      } else if (kind >= 2 && kind <= 4) {
        TilePicture* plane = channel.plane;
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
      TilePicture* wet = p->plane_tiles(TargetPlane::wet_paint);
      if (!p->has_plane(TargetPlane::colour) || wet == nullptr) return false;
      out->slot[0] = wet;
      return true;
    }
    case kTargetDepth: {
      if (EditingChannel()) return false;
      TilePicture* colour = p->plane_tiles(TargetPlane::colour);
      TilePicture* depth = p->plane_tiles(TargetPlane::depth);
      if (colour == nullptr || depth == nullptr) return false;
      out->slot[0] = colour;
      out->slot[2] = depth;
      out->stride = 4;
      out->write_stride = true;
      return true;
    }
    case kTargetAllPlanes: {
      TilePicture* colour = p->plane_tiles(TargetPlane::colour);
      if (colour == nullptr) return false;
      out->slot[0] = colour;
      out->slot[1] = p->plane_tiles(TargetPlane::wet);
      out->slot[2] = p->plane_tiles(TargetPlane::depth);
      out->slot[3] = p->plane_tiles(TargetPlane::wet_paint);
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

bool WhollyOutside(PaintTarget* p, const QDRect& r) {
  const TargetFacts facts = p->target_facts();
  int16_t height = facts.height, width = facts.width;
  if (auto size = engine_state().callbacks.get_picture_size) {
    if (size(p, &height, &width) != 0) return true;
  }
  return r.top >= height || r.bottom <= 0 || r.left >= width || r.right <= 0;
}

// The opening every stamp of a plane request shares: the dab's rectangle,
// false when the dab lies wholly outside the target; then the clone
// source's marker (not for the depth plane), the canvas told, and for the
// depth plane the depth under the dab's centre.
bool OpenStamp(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
               int16_t kind, QDRect* rect, bool sample_depth = true) {
  if (pen == nullptr || target == nullptr) return false;
  update_offsets_for_dab(position, 0);
  *rect = dab_rect_at(pen, position);
  if (WhollyOutside(target, *rect)) return false;
  engine_painting_state& e = engine_state();
  if (kind != kTargetDepth && state != nullptr && state->clone_sample &&
      e.callbacks.update_clone_source_marker)
    e.callbacks.update_clone_source_marker(position);
  if (e.callbacks.notify_canvas_changed) e.callbacks.notify_canvas_changed();
  if (kind == kTargetDepth && sample_depth && e.callbacks.sample_depth_average) {
    const brush_variant* v = engine_current_variant();
    const int32_t radius = v ? int32_t(double(v->radius) * 0.66 * 65536.0 + 0.5) : 0;
    e.dab_centre_depth = int16_t(e.callbacks.sample_depth_average(
        target, int16_t(position >> 16), int16_t(position & 0xFFFF), radius));
  }
  return true;
}

PlaneRequest DabRequest(PaintTarget* target, int16_t kind, const QDRect& rect, dab_state* state,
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

void StampThrough(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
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
      saved_plane = request->target->plane_tiles(TargetPlane::depth);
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

void StampInParallel(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
                     int16_t kind) {
  QDRect rect;
  if (!OpenStamp(pen, position, target, state, kind, &rect)) return;
  const engine_painting_state& e = engine_state();
  const row_proc_t row = kind == kTargetDepth ? e.row_proc_2 : e.row_proc;
  if (row == nullptr) return;
  if (kind == kTargetDepth && !target->has_plane(TargetPlane::depth)) return;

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

// A depth dab shared out among the engine's standing team: its tiles,
// saved and held on the calling thread (CollectTile), then its rows, every
// band-th picture row to each band.
struct StripedDepthDab {
  row_proc_t row = nullptr;
  PlaneRequest* request = nullptr;
  const std::vector<PlaneTileView>* views = nullptr;
  PaintTarget* target = nullptr;
  int16_t width = 0, height = 0;  // the target's size, read once for the bands
  int32_t bands = 1;
};

// Band `job` of a striped depth dab (bristle_team::run_judged_jobs); the
// second half of the jobs has nothing to apply.
void StripedDepthJob(void* user, int32_t job, int32_t) {
  const auto& dab = *static_cast<const StripedDepthDab*>(user);
  if (job < 0 || job >= dab.bands) return;
  const DabWalkStripes stripes(job, dab.bands);
  const RowPictureScope picture(dab.target, dab.width, dab.height);
  // No row procedure writes its view or the request: the bands read both
  // in place.
  for (const PlaneTileView& view : *dab.views)
    run_dab_row_proc(dab.row, dab.request, const_cast<PlaneTileView*>(&view));
}

// Below this many pixels under its pen a depth dab is painted on the
// calling thread: waking the team costs more than it saves.
constexpr int64_t kDepthTeamPixels = 4096;

// The bands to share a depth dab of `pen` among, 1 for the calling thread
// alone. Only depth merges that write each word from that word, the dab
// state, the coverage and the grain or selection byte under it are shared
// (the depth under the dab's centre, which smoothing pulls towards, is
// sampled before any band begins): the order of the pixels does not matter
// to them.
int32_t DepthTeamBands(const pen_image* pen, const dab_state* state) {
  const engine_painting_state& e = engine_state();
  const int32_t team = bristle_team::sharing_team();
  if (team < 2 || state == nullptr || state->uses_mask_buffer || pen->rows < 2) return 1;
  if (int64_t(pen->rows) * pen->columns < kDepthTeamPixels) return 1;
  if (e.row_proc_2 != row_proc_plain && e.row_proc_2 != row_proc_grain) return 1;
  if (e.merge_proc_2 != depth_merge_pen && e.merge_proc_2 != depth_merge_pen_limit &&
      e.merge_proc_2 != depth_merge_pen_grain)
    return 1;
  // Per-thread records exist for the team's threads only.
  if (dab_thread_index() < 0) return 1;
  return std::min<int32_t>(team, pen->rows);
}

// Paints a depth dab (its rectangle `rect`, opened) with `bands` bands of
// the team.
void StripeDepthDab(const pen_image* pen, PaintTarget* target, dab_state* state, const QDRect& rect,
                    int32_t bands) {
  ParallelTiles tiles;
  PlaneRequest request = DabRequest(target, kTargetDepth, rect, state, pen);
  g_collecting = &tiles;
  resolve_paint_target(&request, &CollectTile);
  g_collecting = nullptr;
  if (!tiles.views.empty()) {
    StripedDepthDab dab;
    dab.row = engine_state().row_proc_2;
    dab.request = &request;
    dab.views = &tiles.views;
    dab.target = target;
    dab.height = row_picture_size(target, &dab.width);
    dab.bands = bands;
    bristle_team::run_judged_jobs(bands, &StripedDepthJob, &dab);
  }
  for (Tile* tile : tiles.held) UnlockTile(tile);
}

// What a dab does to a tile before it paints it: the tile saved for undo
// (the stroke's first touch copies it); false when the tile cannot be had or
// saved, and the dab then leaves it alone.
bool save_dab_tile(PlaneTileView* view) {
  TilePicture* plane = view->planes[0];
  Tile* tile = FetchTile(plane, view->column, view->row, false, false);
  if (tile == nullptr) return false;
  const bool saved = SaveTile(plane, view->column, view->row, engine_stroke_save_flag(), false);
  UnlockTile(tile);
  return saved && view->tiles[0] != nullptr;
}

// The same for a depth dab: the depth plane's tile saved.
bool save_depth_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  TilePicture* depth = request->target->plane_tiles(TargetPlane::depth);
  if (depth == nullptr) return false;
  Tile* tile = FetchTile(depth, view->column, view->row, false, false);
  if (tile == nullptr) return false;
  const bool saved = SaveTile(depth, view->column, view->row, engine_stroke_save_flag(), true);
  UnlockTile(tile);
  return saved && view->tiles[2] != nullptr;
}

}  // namespace

// --- Dab runs ---------------------------------------------------------------

namespace paint_targets_runs {

// A kept dab: the stamp's request as it was made, the dab state it was made
// with and its views among the run's. Made in its slot of the run's list
// (emplace_back with the members in order): a record cleared on the stack
// and copied in cost the placing thread a clear and a stalled copy a dab.
// The constructor spells the members out for compilers that do not make
// aggregates from parentheses.
struct KeptDab {
  KeptDab() = default;
  KeptDab(const pen_image* p, const QDRect& r, const dab_state& s, uint32_t first, uint32_t end,
          bool is_depth, int32_t row_work)
      : pen(p),
        rect(r),
        state(s),
        first_view(first),
        end_view(end),
        depth(is_depth),
        work(row_work) {}

  const pen_image* pen = nullptr;
  QDRect rect{};
  dab_state state{};
  uint32_t first_view = 0, end_view = 0;
  bool depth = false;  // a depth dab (the run's depth procedures, depth views)
  int32_t work = 0;    // the run's work of all its rows (RunWork)
};

// A cell of the run's tile grid whose tiles are held and saved: the view
// the walk gave for it (its tiles locked by the run), and the undo save it
// had, which holds for another dab only as long as the save would be made
// the same way.
struct HeldCell {
  PlaneTileView view;
  bool save = false;
  TilePicture* saved = nullptr;
};

// A tile a kept dab's walk brought in unfilled for a cell of one value
// that nothing had written (saved for undo as that value, with no copy):
// its pixels are the value's, written by whoever paints the tile's rows
// first, before they are painted (a quarter of a megabyte the placing
// thread filled alone before). Locked once for the fill.
struct TileFill {
  TileFill() = default;
  TileFill(Tile* t, uint32_t v, int16_t r) : tile(t), value(v), row(r) {}
  Tile* tile = nullptr;
  uint32_t value = 0;
  int16_t row = 0;  // the cell's row of the grid
};

// A band of a run's rows: [top, bottom), or with `of` > 1 the rows y of
// [top, bottom) with y % of == owner. Threads sharing a run's rows a row at
// a time do the same work each, however the dabs are shaped, and keep the
// same rows, whose pixels stay in their caches, from run to run.
struct Band {
  int32_t top = 0, bottom = 0;
  int32_t owner = 0, of = 1;
};

struct PenWidthCache {
  static constexpr size_t kMostPens = 4096;
  struct Entry {
    pen_image header{};
    std::vector<int16_t> widths;
    // work[y]: the work of rows 0 .. y - 1 (RunWork), one entry more than
    // the rows, so that a dab's rows are weighed in two reads.
    std::vector<int64_t> work;
  };
  uint32_t made = 0;  // pen_images_made() when the entries were made
  std::unordered_map<const pen_image*, Entry> pens;
  // The entry looked up last (a stroke's dabs mostly share their pen).
  const pen_image* last_pen = nullptr;
  Entry* last = nullptr;
  // The entries looked up lately, by the image's address: a stroke whose
  // pressure picks its pen from a few sizes goes back and forth among
  // them (an entry stays where it is in the map until the map is cleared).
  // A pencil's stroke goes through 32 images (its sizes and their phases),
  // another at almost every dab. Their addresses step by the sizes of heap
  // blocks, and slots taken from a few of their bits put many on the same
  // slots, which they took from each other (with the top bits of one
  // multiply into 64 slots nine looks in ten still went to the map); fully
  // mixed into 512 slots, an image misses on its first look alone.
  static constexpr size_t kRecent = 512;
  struct Recent {
    const pen_image* pen = nullptr;
    Entry* entry = nullptr;
  };
  std::array<Recent, kRecent> recent{};
  static size_t RecentSlot(const pen_image* pen) {
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(pen));
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return size_t(x % kRecent);
  }
};

// A run handed to the helpers and left painting while the main thread
// places the next (begin_painting_behind): what its rows read, its tiles,
// held locked until it is done, and its damage, reported when the stream
// of such runs closes. What the painters read comes first, and what the
// main thread alone writes while they paint (the damage of the dabs placed
// after the run was handed on, its tiles) on lines of its own: a write
// there would otherwise take the line of the lists every painter reads.
struct alignas(64) BehindRun {
  PaintTarget* target = nullptr;
  row_proc_t row = nullptr;
  merge_proc_t merge = nullptr;
  row_proc_t depth_row = nullptr;
  merge_proc_t depth_merge = nullptr;
  int16_t grain_x = 0, grain_y = 0;  // the grain offset its grain rows read
  GrainTexture grain;                // and the texture, as the main thread read it
  int32_t top = 0, bottom = 0;       // its rows
  int16_t width = 0, height = 0;     // its target's size, as the rows clip to it
  std::vector<KeptDab> dabs;
  std::vector<PlaneTileView> views;
  std::vector<DeferredTileCopy> copies;  // its undo copies, each owner's rows made first
  std::vector<TileFill> fills;           // its tiles brought in unfilled, likewise
  alignas(64) std::vector<Tile*> held;
  std::vector<QDRect> damage;
};

// What the bands of one run read: the run's dabs and views, on its target,
// with its procedures.
struct BandWork {
  PaintTarget* target = nullptr;
  row_proc_t row = nullptr;
  merge_proc_t merge = nullptr;
  row_proc_t depth_row = nullptr;  // the depth dabs' procedures, null without any
  merge_proc_t depth_merge = nullptr;
  const std::vector<KeptDab>* dabs = nullptr;
  const std::vector<PlaneTileView>* views = nullptr;
  const std::vector<Band>* bands = nullptr;
  int16_t width = 0, height = 0;  // the target's size (RowPictureScope)
  // The undo copies each band makes of its own rows before it paints
  // them, when a team paints the run at once; null when they are made.
  const std::vector<DeferredTileCopy>* copies = nullptr;
  const std::vector<TileFill>* fills = nullptr;  // likewise the tiles to fill
  int16_t grain_x = 0, grain_y = 0;              // the grain offset the grain rows read
  // The texture they read it from, as the main thread read it when the run
  // was painted or handed on (the bands read nothing of the host's).
  GrainTexture grain{};
};

struct DabRun {
  int32_t depth = 0;
  int32_t behind_depth = 0;  // begin_painting_behind less end_painting_behind
  // The stretch the outer begin_painting_behind opened: when, the work its
  // runs painted so far, and whether any was painted behind. The main
  // thread's share of its processor is sampled from the moment the stretch
  // has painted half the work a stretch must have to be judged (the clock
  // of a thread's processor time is a system call, one or two a stroke
  // otherwise, which short strokes of small dabs felt): the clock and the
  // thread's time then, or -1 before.
  int64_t stretch_start_ns = 0;
  int64_t sample_start_ns = -1, sample_start_cpu_ns = -1;
  int64_t stretch_work = 0;
  bool stretch_behind = false;
  DabRunMode mode = kDabRunsOn;
  bool collecting = false;  // the run's own tile walk: no painting of kept dabs
  bool painting = false;
  PaintTarget* target = nullptr;
  row_proc_t row = nullptr;
  merge_proc_t merge = nullptr;
  // The depth dabs' procedures (the installed second ones), null until the
  // run keeps one.
  row_proc_t depth_row = nullptr;
  merge_proc_t depth_merge = nullptr;
  int16_t grain_x = 0, grain_y = 0;
  std::vector<KeptDab> dabs;
  std::vector<PlaneTileView> views;
  std::vector<Tile*> held;  // each tile once, locked until the run is painted
  // The cells whose tiles the run holds, saved for undo with `save` into
  // `saved`: a later dab of the run over them needs no walk, load or save.
  std::vector<HeldCell> cells;
  // What KeepOnHeldTiles found for the last dab of each kind (layer,
  // depth) whose cells were all held: the planes and how their tiles are
  // saved. Only dabs are placed while a run is kept (anything else that
  // addresses a picture paints it first), and the stroke's planes, channel,
  // undo entry and save flag are settled when it starts: they hold for the
  // run's next dabs of that kind until a walk (which may add the undo
  // entry's planes) or the run's end.
  struct HeldPlanes {
    bool known = false;
    PaintTarget* target = nullptr;
    Planes planes;
    bool save = false;
    TilePicture* saved = nullptr;
  };
  std::array<HeldPlanes, 2> held_planes;
  // The picture of the cells a run ended by its segment or a limit handed
  // on (CarryLastCells), null without any.
  PaintTarget* cells_target = nullptr;
  int64_t kept_work = 0;  // of the kept dabs: RunWork over all their rows
  std::vector<QDRect> damage;
  // The undo copies of the tiles the run's walk saved, whose pixels are
  // copied before the run paints: by each owner for its own rows when the
  // run paints behind, so that the main thread only places.
  std::vector<DeferredTileCopy> copies;
  // The tiles the walk brought in unfilled, filled the same way.
  std::vector<TileFill> fills;
  std::vector<FreshTileCell> fresh;  // (LoadKeptTile's, kept for its room)
  // Per-thread copies of the pen rows a band paints (8-byte words: the
  // pen image header is 8 bytes and its coverage follows).
  struct alignas(64) BandPen {
    std::vector<uint64_t> words;
  };
  std::vector<BandPen> band_pens;
  TeamPace pace;
  int64_t team_runs = 0;
  // Kept from run to run for their room: a run's bands; and the covered
  // widths of the pens seen lately.
  std::vector<Band> bands;
  PenWidthCache widths;
};
DabRun g_run;

// The runs painting behind the main thread: a stream of runs that one
// posted team point paints in order. The picture's rows are dealt out
// every owners-th row to each of kOwnersPerPainter owners a helper; an
// owner's rows of a run are claimed before they are painted, one run at a
// time and in order, by whoever finds them waiting: the helper they are
// dealt to, another helper with nothing of its own to do, or the main
// thread, which paints when the stream is full or closing. So no painter
// waits for another between runs. The main thread owns no rows: it places
// while the helpers paint, and rows of its own were painted by a helper
// after that helper's own, so that every run took two owners' time. One
// owner a helper: every owner applies every dab of a run that meets its
// rows, and a dab meets the rows of every owner once it is as tall as they
// are many (at radius 40 always; a pencil's dab of ten rows at eight
// threads), so each owner more costs a walk of every dab, which for small
// dabs is most of what painting them costs (at 15 threads two owners a
// painter painted with a sixth more processor time than one).
// An owner left behind (its painter taken off its processor) holds up the
// others only once they are kStreamRuns runs ahead of it: the stream holds
// that many so that a short stall is made up rather than waited for.
// Run k lives in runs[k % kStreamRuns] until all its rows are painted and
// the main thread has let it go (its tiles unlocked, its damage kept for
// the close). The main thread closes the stream before anything else
// addresses a picture.
constexpr int32_t kStreamRuns = 6;
constexpr int32_t kOwnersPerPainter = 1;
constexpr int64_t kStreamClosed = int64_t(1) << 62;  // in `published`
// A run's dab and view lists. The lists of a run let go are given to a
// later run only once many more runs have come: the main thread writes the
// new run's dabs into them as it places, and while the helpers' caches
// still hold their lines each of those writes must first take the line
// back from every helper that read it, which at eight threads cost a good
// part of the placing. With kSpareRuns runs between, those lines have long
// left the helpers' caches. The lists stay kept (about 5 MB at most).
struct RunLists {
  std::vector<KeptDab> dabs;
  std::vector<PlaneTileView> views;
};
constexpr size_t kSpareRuns = 384;
struct alignas(64) OwnerRows {
  std::atomic<int64_t> claimed{0};  // runs whose rows of the owner were begun
  std::atomic<int64_t> done{0};     // runs whose rows of the owner are painted
};
struct Stream {
  bool open = false;
  int32_t owners = 0;
  int32_t jobs = 0;  // the painters: the main thread and jobs - 1 helpers
  // Runs published, with kStreamClosed once no more come; jobs wait on it.
  std::atomic<int64_t> published{0};
  // The main thread's own counts, apart from what the painters read at
  // every look.
  alignas(64) int64_t count = 0;  // runs published (main thread)
  int64_t released = 0;           // runs let go (main thread)
  std::array<BehindRun, kStreamRuns> runs;
  std::array<OwnerRows, bw::platform::kMaxTeamThreads> rows;  // by owner
  std::vector<QDRect> damage;  // of the runs let go, reported at the close
  std::deque<RunLists> spare;  // the lists of runs let go, oldest first
};
Stream g_stream;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The calling thread's processor time.
int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// More tiles than this held at once paints the run: the store must keep
// room for everything else.
constexpr size_t kHeldTileLimit = 192;
constexpr size_t kLeastHeldTiles = 4;
// Below this many covered pixels a run is painted on the calling thread:
// starting a team costs more than it saves.
constexpr int64_t kTeamWork = 24000;
// The cost of a pen row besides its pixels, in pixels, in a run's work.
constexpr int64_t kRowCost = 24;
// Bands per thread of the team.
constexpr int32_t kBandsPerThread = 1;

// Colour merges that write each pixel from that pixel, the dab state, the
// coverage and the grain byte under it alone (ColourMerges.h): the order in
// which pixels are merged does not matter to them, only the order of the
// dabs on each pixel. The colourize merges read a ramp the dabs share, the
// clone merges a source row, the wet ones other planes: they stay serial.
bool MergesOwnPixel(merge_proc_t m) {
  static constexpr merge_proc_t kLocal[] = {
      paint_flat_overwrite,
      paint_opacity,
      paint_subtractive,
      paint_bandpass_subtractive,
      paint_eraser,
      paint_remove_density,
      paint_increase_density,
      paint_grain_flat_opacity,
      paint_grain_opacity,
      paint_grain_pen_subtractive,
      paint_grain_threshold_overwrite,
      paint_grain_bandpass_opacity,
      paint_grain_bandpass_subtractive,
      paint_grain_threshold_subtractive,
  };
  return m != nullptr && std::find(std::begin(kLocal), std::end(kLocal), m) != std::end(kLocal);
}

int16_t GrainOffset(int16_t* slot) {
  return slot != nullptr ? *slot : int16_t{0};
}

// The held tiles stay a small part of the tile store's budget.
size_t HeldTileLimit() {
  const TileManager* store = GetTileManager();
  return std::clamp<size_t>(store != nullptr ? store->max_tiles / 8 : 0, kLeastHeldTiles,
                            kHeldTileLimit);
}

// Whether a dab of `pen` at `position` meets no more cells of the colour
// plane's grid than a run may hold. A pen no larger than a tile meets at
// most 2 x 2 cells, never more than the least limit: only larger ones are
// walked over the grid (a small-dab stroke asked this at every dab).
bool WithinHeldLimit(const pen_image* pen, uint32_t position, const TilePicture* colour) {
  static_assert(kLeastHeldTiles >= 4);
  if (pen->rows <= kTileSize && pen->columns <= kTileSize) return true;
  const PlaneTileRange tiles = plane_tile_range(dab_rect_at(pen, position), kTileSize, colour);
  return tiles.empty() ||
         size_t(tiles.c1 - tiles.c0 + 1) * size_t(tiles.r1 - tiles.r0 + 1) <= HeldTileLimit();
}

bool MayKeep(const pen_image* pen, uint32_t position, PaintTarget* target, const dab_state* state) {
  const engine_painting_state& e = engine_state();
  if (g_run.depth <= 0 || g_run.mode == kDabRunsOff || g_run.collecting || g_run.painting)
    return false;
  if (pen == nullptr || target == nullptr || state == nullptr || state->uses_mask_buffer)
    return false;
  if (e.row_proc != row_proc_plain && e.row_proc != row_proc_grain) return false;
  if (!MergesOwnPixel(e.merge_proc) || is_digital_wet_pen_type(TargetPenType())) return false;
  // Per-thread records exist for the team: a stamp without them paints
  // nothing, as on one thread.
  if (dab_thread_index() < 0 || omp_in_parallel()) return false;
  // A dab over more tiles than a run may hold is painted at once, a tile at
  // a time.
  TilePicture* colour = target->plane_tiles(TargetPlane::colour);
  if (colour == nullptr) return false;
  return WithinHeldLimit(pen, position, colour);
}

// The covered width of each row of a pen image: from its first to its last
// covered byte.
void CoveredWidths(const pen_image* pen, std::vector<int16_t>* widths) {
  widths->assign(size_t(std::max<int16_t>(pen->rows, 0)), 0);
  const uint8_t* c = pen->Coverage();
  for (int32_t y = 0; y < pen->rows; ++y) {
    const uint8_t* row = c + ptrdiff_t(y) * pen->columns;
    int32_t l = 0, r = pen->columns;
    while (l < r && row[l] == 0) ++l;
    while (r > l && row[r - 1] == 0) --r;
    (*widths)[size_t(y)] = int16_t(r - l);
  }
}

// The covered widths of a pen image, worked out once for the pens that
// come back run after run. Kept by the image's address (and header, as a
// check) until a pen image is made anywhere, when a new image may stand
// where a freed one stood. The widths only weigh a run's work: whether a
// team paints it never changes its bytes.
const PenWidthCache::Entry& PenEntry(const pen_image* pen) {
  PenWidthCache& cache = g_run.widths;
  const uint32_t made = pen_images_made();
  if (cache.made != made || cache.pens.size() >= PenWidthCache::kMostPens) {
    cache.pens.clear();
    cache.made = made;
    cache.last_pen = nullptr;
    cache.last = nullptr;
    cache.recent = {};
  }
  if (pen == cache.last_pen && !cache.last->widths.empty() &&
      std::memcmp(&cache.last->header, pen, sizeof cache.last->header) == 0)
    return *cache.last;
  PenWidthCache::Recent& recent = cache.recent[PenWidthCache::RecentSlot(pen)];
  if (recent.pen != pen) recent = {pen, &cache.pens[pen]};
  PenWidthCache::Entry& entry = *recent.entry;
  cache.last_pen = pen;
  cache.last = &entry;
  if (entry.widths.empty() || std::memcmp(&entry.header, pen, sizeof entry.header) != 0) {
    std::memcpy(&entry.header, pen, sizeof entry.header);
    CoveredWidths(pen, &entry.widths);
    entry.work.assign(entry.widths.size() + 1, 0);
    for (size_t y = 0; y < entry.widths.size(); ++y)
      entry.work[y + 1] = entry.work[y] + entry.widths[y] + kRowCost;
  }
  return entry;
}

const std::vector<int16_t>& PenWidths(const pen_image* pen) {
  return PenEntry(pen).widths;
}

// The work of the run's rows [top, bottom): the covered pixels of every
// dab's rows in it, and a cost for each row besides.
int64_t RunWork(int32_t top, int32_t bottom) {
  int64_t sum = 0;
  const pen_image* last = nullptr;
  const std::vector<int64_t>* work = nullptr;
  for (const KeptDab& d : g_run.dabs) {
    if (d.rect.top >= top && d.rect.bottom <= bottom) {
      sum += d.work;
      continue;
    }
    if (d.pen != last) {
      work = &PenEntry(d.pen).work;
      last = d.pen;
    }
    const int32_t r0 = std::max<int32_t>(d.rect.top, top);
    const int32_t r1 = std::min<int32_t>(d.rect.bottom, bottom);
    if (r1 > r0) sum += (*work)[size_t(r1 - d.rect.top)] - (*work)[size_t(r0 - d.rect.top)];
  }
  return sum;
}

// The run's rows [top, bottom) shared out a row at a time among `count`
// bands, into `bands` after what is there.
void StripeRows(int32_t top, int32_t bottom, int32_t count, std::vector<Band>* bands) {
  count = std::clamp(count, 1, bw::platform::kMaxTeamThreads - int32_t(bands->size()));
  for (int32_t m = 0; m < count; ++m) bands->push_back(Band{top, bottom, m, count});
}

// Applies one dab to its rows [r0, r1), as a pen of their own at the same
// point: each row meets the same coverage, column and position as in the
// whole dab.
void PaintDabRows(const BandWork& work, const PlaneTileView* views, const KeptDab& d, int32_t r0,
                  int32_t r1, std::vector<uint64_t>* buffer) {
  const pen_image* pen = d.pen;
  QDRect rect = d.rect;
  if (r0 > d.rect.top || r1 < d.rect.bottom) {
    const size_t bytes = size_t(r1 - r0) * size_t(d.pen->columns);
    buffer->resize(1 + (bytes + 7) / 8);
    auto* part = reinterpret_cast<pen_image*>(buffer->data());
    part->rows = int16_t(r1 - r0);
    part->columns = d.pen->columns;
    part->origin_row = int16_t(d.pen->origin_row - (r0 - d.rect.top));
    part->origin_column = d.pen->origin_column;
    std::memcpy(part->Coverage(),
                d.pen->Coverage() + size_t(r0 - d.rect.top) * size_t(d.pen->columns), bytes);
    pen = part;
    rect.top = int16_t(r0);
    rect.bottom = int16_t(r1);
  }
  PlaneRequest request;
  request.target = work.target;
  request.kind = kTargetLayer;
  request.rect = &rect;
  // The row procedures take a writable state; nothing of the plain and
  // grain ones writes it.
  request.dab = const_cast<dab_state*>(&d.state);
  request.dab_source = pen;
  // Nor does any row procedure write its view: the run's views are read in
  // place by every band.
  for (uint32_t i = d.first_view; i < d.end_view; ++i) {
    const PlaneTileView& view = views[i];
    if (view.y_origin >= r1 || view.y_origin + view.tile_height <= r0) continue;
    run_dab_row_proc(d.depth ? work.depth_row : work.row, &request,
                     const_cast<PlaneTileView*>(&view));
  }
}

// Lets go the tiles of undo copies whose pixels are made.
void ReleaseCopies(std::vector<DeferredTileCopy>* copies) {
  for (const DeferredTileCopy& c : *copies) {
    UnlockTile(c.to);
    UnlockTile(c.from);
  }
  copies->clear();
}

// Lets go the tiles of fills that are made.
void ReleaseFills(std::vector<TileFill>* fills) {
  for (const TileFill& f : *fills) UnlockTile(f.tile);
  fills->clear();
}

// Makes the undo copies and fills the kept run's walk left, on the calling
// thread.
void MakeKeptCopies() {
  for (const DeferredTileCopy& c : g_run.copies) finish_deferred_tile_copy(c);
  g_run.copies.clear();
  for (const TileFill& f : g_run.fills) std::fill_n(f.tile->pixels, kTileWords, f.value);
  ReleaseFills(&g_run.fills);
}

// The first of a tile's rows (of grid row `row`) that belong to `owner`
// (picture rows y with y % owners == owner).
int32_t FirstOwnerRow(int16_t row, int32_t owner, int32_t owners) {
  int32_t r = (owner - int32_t(row) * kTileSize) % owners;
  return r < 0 ? r + owners : r;
}

// Copies the rows of `owner` of each undo copy, and fills them in each
// tile brought in unfilled: the rows the owner paints next, and no one
// else.
void CopyOwnerRows(const std::vector<DeferredTileCopy>& copies, const std::vector<TileFill>& fills,
                   int32_t owner, int32_t owners) {
  // Streamed past the caches: the undo copies are not read again soon, and
  // the owner paints a few of its rows of a new tile, each line of which
  // was read in before it was written.
  for (const DeferredTileCopy& c : copies) {
    if (c.from == nullptr || c.to == nullptr) continue;
    const int32_t first = FirstOwnerRow(c.row, owner, owners);
    const ptrdiff_t at = ptrdiff_t(first) * kTileSize;
    bw::rip::stream_word_rows(c.to->pixels + at, int64_t(owners) * kTileSize, c.from->pixels + at,
                              int64_t(owners) * kTileSize, kTileSize,
                              (kTileSize - first + owners - 1) / owners);
  }
  static constexpr uint32_t kNoWords[kTileSize] = {};  // (a fill keeps none of its source)
  for (const TileFill& f : fills)
    for (int32_t r = FirstOwnerRow(f.row, owner, owners); r < kTileSize; r += owners)
      bw::rip::stream_words(f.tile->pixels + ptrdiff_t(r) * kTileSize, kNoWords, kTileSize, 0u,
                            f.value);
  if (!copies.empty() || !fills.empty()) bw::rip::end_streamed_stores();
}

// Applies every dab of the run, in order, to the rows of `band`.
void PaintBand(const BandWork& work, const Band& band) {
  const int slot = bw::platform::team_slot();
  if (slot < 0) return;
  std::vector<uint64_t>& buffer = g_run.band_pens[size_t(slot)].words;
  const RowMergeScope merge(work.merge, work.depth_merge);
  const RowPictureScope picture(work.target, work.width, work.height);
  const GrainOffsetScope grain(work.grain, work.grain_x, work.grain_y);
  const MergeSpanScope spans;
  const DabWalkStripes stripes(band.owner, band.of);
  // The views are read where they are: the row procedures' calls are
  // opaque, and would otherwise have each dab read the list's start again.
  const PlaneTileView* const views = work.views->data();
  for (const KeptDab& d : *work.dabs) {
    const int32_t r0 = std::max<int32_t>(d.rect.top, band.top);
    const int32_t r1 = std::min<int32_t>(d.rect.bottom, band.bottom);
    if (r1 <= r0) continue;
    // A striped band walks the whole dab, its own rows alone; a dab shorter
    // than the band's stride may have none of them (rows outside the band
    // lie in no view of the run), and is not walked at all: for small dabs
    // the walk is most of what a band pays.
    if (band.of > 1) {
      int32_t skip = (band.owner - r0) % band.of;
      if (skip < 0) skip += band.of;
      if (r0 + skip >= r1) continue;
      PaintDabRows(work, views, d, d.rect.top, d.rect.bottom, &buffer);
    } else {
      PaintDabRows(work, views, d, r0, r1, &buffer);
    }
  }
}

// A job of the standing team (bristle_team::run_point): jobs below the
// band count paint their band; the second half of the jobs, which the team
// runs after every band is painted, has nothing left to do.
void PaintBandJob(void* user, int32_t job, int32_t) {
  const auto& work = *static_cast<const BandWork*>(user);
  if (job < 0 || size_t(job) >= work.bands->size()) return;
  const Band& band = (*work.bands)[size_t(job)];
  if (work.copies != nullptr) CopyOwnerRows(*work.copies, *work.fills, band.owner, band.of);
  PaintBand(work, band);
}

// Paints owner `owner`'s rows of run `k` when nobody is painting that
// owner's rows and run k is the next of them: the owner's rows of the runs
// are painted one run at a time, in order, by whoever claims them first.
bool PaintClaimed(Stream& s, int32_t owner, int64_t k) {
  OwnerRows& j = s.rows[size_t(owner)];
  int64_t expected = k;
  if (j.done.load(std::memory_order_acquire) != k ||
      !j.claimed.compare_exchange_strong(expected, k + 1, std::memory_order_acq_rel))
    return false;
  const BehindRun& r = s.runs[size_t(k % kStreamRuns)];
  CopyOwnerRows(r.copies, r.fills, owner, s.owners);
  const BandWork work{r.target, r.row,    r.merge,   r.depth_row, r.depth_merge,
                      &r.dabs,  &r.views, nullptr,   r.width,     r.height,
                      nullptr,  nullptr,  r.grain_x, r.grain_y,   r.grain};
  PaintBand(work, Band{r.top, r.bottom, owner, s.owners});
  j.done.store(k + 1, std::memory_order_release);
  return true;
}

// Whether some owner's rows of a run published (of `count`) wait for a
// painter.
bool ClaimableRows(const Stream& s, int64_t count) {
  for (int32_t owner = 0; owner < s.owners; ++owner) {
    const OwnerRows& j = s.rows[size_t(owner)];
    const int64_t k = j.done.load(std::memory_order_acquire);
    if (k < count && j.claimed.load(std::memory_order_acquire) == k) return true;
  }
  return false;
}

// A helper's job of the stream (jobs 1 .. jobs - 1; job n prefers the rows
// of owners from (n - 1) x owners / (jobs - 1) on): paints the rows of every run published that
// nobody is painting, its own first, until the stream is closed and none are left to begin.
void StreamJobProc(void* user, int32_t job, int32_t) {
  Stream& s = *static_cast<Stream*>(user);
  if (job < 1 || job >= s.jobs) return;
  const int32_t first = int32_t(int64_t(job - 1) * s.owners / (s.jobs - 1));
  for (;;) {
    const int64_t published = s.published.load(std::memory_order_acquire);
    const int64_t count = published & ~kStreamClosed;
    bool painted = false;
    for (int32_t i = 0; i < s.owners && !painted; ++i) {
      const int32_t owner = (first + i) % s.owners;
      const int64_t k = s.rows[size_t(owner)].done.load(std::memory_order_acquire);
      painted = k < count && PaintClaimed(s, owner, k);
    }
    if (painted) continue;
    if ((published & kStreamClosed) != 0) return;
    // Watch a while for the next run, or for rows another painter has let
    // come up, then sleep until a run comes.
    bool more = false;
    for (int spins = 1; spins <= 4096 && !more; ++spins) {
      bw::platform::spin_pause();
      more = s.published.load(std::memory_order_acquire) != published ||
             (spins % 64 == 0 && ClaimableRows(s, count));
    }
    if (!more) s.published.wait(published, std::memory_order_acquire);
  }
}

// The main thread's turn at painting the stream: the oldest rows nobody is
// painting. False when every owner's next rows are being painted or none
// are left.
bool HelpStream(Stream& s) {
  bool painted = false;
  for (int32_t owner = 0; owner < s.owners; ++owner) {
    const int64_t k = s.rows[size_t(owner)].done.load(std::memory_order_acquire);
    if (k < s.count && PaintClaimed(s, owner, k)) painted = true;
  }
  return painted;
}

// Whether every owner's rows of run k are painted.
bool StreamRunDone(const Stream& s, int64_t k) {
  for (int32_t j = 0; j < s.owners; ++j)
    if (s.rows[size_t(j)].done.load(std::memory_order_acquire) <= k) return false;
  return true;
}

// Lets the oldest run go: its tiles unlocked, its damage kept until the
// stream is closed (the display reads the picture, which later runs may be
// painting).
void ReleaseOldest() {
  Stream& s = g_stream;
  BehindRun& r = s.runs[size_t(s.released % kStreamRuns)];
  ++s.released;
  for (Tile* t : r.held) UnlockTile(t);
  r.held.clear();
  ReleaseCopies(&r.copies);
  ReleaseFills(&r.fills);
  r.dabs.clear();
  r.views.clear();
  s.spare.push_back(RunLists{std::move(r.dabs), std::move(r.views)});
  r.target = nullptr;
  ++g_run.team_runs;
  s.damage.insert(s.damage.end(), r.damage.begin(), r.damage.end());
  r.damage.clear();
}

// Lets go the runs whose rows are all painted, oldest first.
void ReleasePainted() {
  Stream& s = g_stream;
  while (s.released < s.count && StreamRunDone(s, s.released)) ReleaseOldest();
}

// Closes the stream: paints with the helpers until every run is painted,
// lets them all go and reports their damage.
void FinishBehind() {
  Stream& s = g_stream;
  if (!s.open) return;
  while (s.released < s.count) {
    if (!HelpStream(s)) bw::platform::spin_pause();
    ReleasePainted();
  }
  s.published.store(s.count | kStreamClosed, std::memory_order_release);
  s.published.notify_all();
  bristle_team::finish_posted_jobs();
  s.open = false;
  std::vector<QDRect> damage;
  damage.swap(s.damage);
  if (auto accumulate = engine_state().callbacks.accumulate_stroke_rect)
    for (const QDRect& rect : damage) accumulate(&rect, true, false);
  if (s.damage.empty()) {
    damage.clear();
    s.damage.swap(damage);
  }
}

// Whether the stream has room for another run now (after letting the
// painted ones go).
bool StreamHasRoom() {
  ReleasePainted();
  return g_stream.count - g_stream.released < kStreamRuns;
}

// The cells of the run's last dabs (a layer dab and the depth dab beside
// it), which the next run of the stroke holds again: a stroke's next dabs
// mostly lie in the tiles of its last, and need no walk then. Each carried
// tile has taken a pin of its own for the next run (`tiles`) before the
// run that held it lets it go, so it stays in memory throughout; its undo
// save was made in this stroke. None are carried when they would fill too
// much of what a run may hold.
struct CarriedCells {
  static constexpr size_t kMost = 8;
  std::array<HeldCell, kMost> cells{};
  size_t count = 0;
  std::vector<Tile*> tiles;
  PaintTarget* target = nullptr;
  std::array<DabRun::HeldPlanes, 2> held_planes{};
};
CarriedCells g_carried;  // room for them between the runs

size_t RunHeldLimit() {
  return g_run.behind_depth > 0 ? std::max<size_t>(HeldTileLimit() / kStreamRuns, 4)
                                : HeldTileLimit();
}

void CarryLastCells(CarriedCells* out) {
  out->count = 0;
  out->tiles.clear();
  const size_t dabs = g_run.dabs.size();
  if (dabs == 0 || g_run.cells.empty()) return;
  for (size_t k = dabs - std::min<size_t>(dabs, 2); k < dabs; ++k) {
    const KeptDab& d = g_run.dabs[k];
    for (uint32_t i = d.first_view; i < d.end_view; ++i) {
      const PlaneTileView& v = g_run.views[i];
      const auto same = [&](const HeldCell& c) {
        return c.view.column == v.column && c.view.row == v.row && c.view.kind == v.kind;
      };
      if (std::any_of(out->cells.begin(), out->cells.begin() + ptrdiff_t(out->count), same))
        continue;
      auto it = std::find_if(g_run.cells.begin(), g_run.cells.end(), same);
      if (it == g_run.cells.end()) continue;
      if (out->count == CarriedCells::kMost) {
        out->count = 0;
        return;
      }
      out->cells[out->count++] = *it;
    }
  }
  for (size_t i = 0; i < out->count; ++i)
    for (Tile* t : out->cells[i].view.tiles)
      if (t != nullptr && std::find(out->tiles.begin(), out->tiles.end(), t) == out->tiles.end())
        out->tiles.push_back(t);
  if (out->tiles.size() * 2 > RunHeldLimit()) {
    out->count = 0;
    out->tiles.clear();
    return;
  }
  for (Tile* t : out->tiles) LockTile(t);
  out->target = g_run.target;
  out->held_planes = g_run.held_planes;
}

// The carried cells become the (empty) run's: its held tiles and cells,
// and what it knew of their planes.
void HoldCarriedCells(CarriedCells* carried) {
  if (carried->count == 0) return;
  g_run.cells.assign(carried->cells.begin(), carried->cells.begin() + ptrdiff_t(carried->count));
  g_run.held.insert(g_run.held.end(), carried->tiles.begin(), carried->tiles.end());
  g_run.cells_target = carried->target;
  g_run.held_planes = carried->held_planes;
  carried->count = 0;
  carried->tiles.clear();
}

// Hands the kept run (rows [top, bottom)) to the helpers and leaves it
// painting, opening the stream when it is closed; paints with the helpers
// while the stream is full. False, with nothing moved, when the helpers
// cannot take it.
bool PaintBehind(int32_t top, int32_t bottom, int32_t team, int16_t width, int16_t height,
                 const GrainTexture& grain) {
  Stream& s = g_stream;
  if (!s.open) {
    s.jobs = std::min(team, bw::platform::kMaxTeamThreads);
    s.owners = std::clamp(kOwnersPerPainter * (s.jobs - 1), 1, bw::platform::kMaxTeamThreads);
    s.count = s.released = 0;
    for (OwnerRows& j : s.rows) {
      j.claimed.store(0, std::memory_order_relaxed);
      j.done.store(0, std::memory_order_relaxed);
    }
    s.published.store(0, std::memory_order_relaxed);
    // Only the painting half: the stream has nothing to apply, and once it
    // closes no helper need wait for the others' jobs to take an empty one.
    if (!bristle_team::post_judged_jobs(s.jobs, &StreamJobProc, &s, true)) return false;
    s.open = true;
  }
  // A full stream: the main thread paints with the helpers until the
  // oldest run is done.
  while (!StreamHasRoom())
    if (!HelpStream(s)) bw::platform::spin_pause();
  CarriedCells& carried = g_carried;
  CarryLastCells(&carried);
  BehindRun& r = s.runs[size_t(s.count % kStreamRuns)];
  r.target = g_run.target;
  r.row = g_run.row;
  r.merge = g_run.merge;
  r.depth_row = g_run.depth_row;
  r.depth_merge = g_run.depth_merge;
  r.grain_x = g_run.grain_x;
  r.grain_y = g_run.grain_y;
  r.grain = grain;
  r.top = top;
  r.bottom = bottom;
  r.width = width;
  r.height = height;
  r.dabs.swap(g_run.dabs);
  r.views.swap(g_run.views);
  r.held.swap(g_run.held);
  r.damage.swap(g_run.damage);
  r.copies.swap(g_run.copies);
  r.fills.swap(g_run.fills);
  // The next run's lists: the oldest let go, once enough runs have come
  // since; new ones before that.
  if (s.spare.size() > kSpareRuns) {
    g_run.dabs = std::move(s.spare.front().dabs);
    g_run.views = std::move(s.spare.front().views);
    s.spare.pop_front();
  } else {
    g_run.dabs = {};
    g_run.views = {};
    g_run.dabs.reserve(size_t(kDabRunLimit));
  }
  g_run.cells.clear();
  g_run.held_planes = {};
  g_run.kept_work = 0;
  g_run.target = nullptr;
  g_run.depth_row = nullptr;
  g_run.depth_merge = nullptr;
  HoldCarriedCells(&carried);
  ++s.count;
  s.published.store(s.count, std::memory_order_release);
  s.published.notify_all();
  return true;
}

void Forget() {
  MakeKeptCopies();
  for (Tile* t : g_run.held) UnlockTile(t);
  g_run.held.clear();
  g_run.cells.clear();
  g_run.held_planes = {};
  g_run.dabs.clear();
  g_run.kept_work = 0;
  g_run.views.clear();
  g_run.damage.clear();
  g_run.target = nullptr;
  g_run.cells_target = nullptr;
  g_run.depth_row = nullptr;
  g_run.depth_merge = nullptr;
}

// Why a run is painted: its segment ended (it may wait while the stream
// painting behind is full, and take the next segment's dabs too), it
// must be painted or handed on (a limit, another method), or every dab
// must be on the picture when the call returns.
enum class RunEnd : uint8_t { kSegment, kHandOn, kNow };

void PaintRun(RunEnd end = RunEnd::kNow) {
  if (g_run.painting) return;
  // Painting behind with a team, a segment's run too small to pay for the
  // team grows with the next segments' dabs (a stroke of small or sparse
  // dabs places a few a segment): it is painted once it pays, at a limit,
  // or when anything else addresses a picture or the stroke ends
  // (finish_painting_behind).
  const bool growing = end == RunEnd::kSegment && g_run.behind_depth > 0 &&
                       g_run.dabs.size() < size_t(kDabRunLimit) / 2 &&
                       g_run.held.size() < HeldTileLimit() / 2;
  if (growing && g_run.mode == kDabRunsOn && g_run.kept_work < kTeamWork &&
      omp_get_max_threads() > 1)
    return;
  // While the stream painting behind is full, the next run grows too: it is
  // handed on when there is room, in fewer and larger pieces. Asked only
  // when the check above keeps nothing back: whether there is room reads
  // every helper's count of painted runs, lines the helpers keep writing,
  // and those reads were most of what a segment's end cost the placing
  // thread.
  if (growing && g_stream.open && !StreamHasRoom()) return;
  // A run painted here comes after those painting behind; one handed on
  // joins them. One that must be on the picture now joins an open stream
  // too, whose painters are at work and take their rows of it with the
  // rest while the main thread waits for them all.
  const bool joins_open_stream =
      end == RunEnd::kNow && g_run.behind_depth > 0 && g_stream.open && !g_run.dabs.empty();
  const bool may_stream = g_run.behind_depth > 0 && (end != RunEnd::kNow || joins_open_stream);
  if (!may_stream) FinishBehind();
  if (g_run.dabs.empty()) {
    Forget();
    return;
  }
  g_run.painting = true;
  engine_painting_state& e = engine_state();
  engine_host_globals& g = e.globals;
  // The run's procedures and grain offset in force while it paints; the
  // dab that made it paint may have chosen others.
  const row_proc_t row = e.row_proc;
  const merge_proc_t merge = e.merge_proc;
  const int16_t gx = GrainOffset(g.grain_offset_x), gy = GrainOffset(g.grain_offset_y);
  e.row_proc = g_run.row;
  e.merge_proc = g_run.merge;
  if (g.grain_offset_x) *g.grain_offset_x = g_run.grain_x;
  if (g.grain_offset_y) *g.grain_offset_y = g_run.grain_y;

  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (const KeptDab& d : g_run.dabs) {
    top = std::min<int32_t>(top, d.rect.top);
    bottom = std::max<int32_t>(bottom, d.rect.bottom);
  }
  // Rows outside every held tile are painted by nobody.
  int32_t tiles_top = INT32_MAX, tiles_bottom = INT32_MIN;
  for (const PlaneTileView& v : g_run.views) {
    tiles_top = std::min<int32_t>(tiles_top, v.y_origin);
    tiles_bottom = std::max<int32_t>(tiles_bottom, v.y_origin + v.tile_height);
  }
  top = std::max(top, tiles_top);
  bottom = std::min(bottom, tiles_bottom);
  if (bottom > top) {
    const int team = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
    const int64_t work = RunWork(top, bottom);
    std::vector<Band>& bands = g_run.bands;
    bands.clear();
    TeamPace& pace = g_run.pace;
    pace.ForTeam(team);
    // Painted behind, a run costs the placing thread its hand-over, not a
    // team's start and wait: one too small for a team of its own still goes
    // to the stream. Only plain and grain rows (each band reads the grain
    // offset the run was kept with).
    const bool behind_rows = g_run.row == row_proc_plain || g_run.row == row_proc_grain;
    const bool may_go_behind = may_stream && behind_rows && team > 3;
    const bool serial =
        team == 1 || (g_run.mode != kDabRunsTeam &&
                      ((work < kTeamWork && !may_go_behind) || pace.serial_ns_per_work <= 0.0 ||
                       pace.serial_runs_left > 0));
    if (pace.serial_runs_left > 0) --pace.serial_runs_left;
    if (g_run.behind_depth > 0) {
      g_run.stretch_work += work;
      if (g_run.sample_start_ns < 0 && g_run.stretch_work >= TeamPace::kStretchWork / 2) {
        g_run.sample_start_ns = SteadyNs();
        g_run.sample_start_cpu_ns = ThreadCpuNs();
      }
    }
    if (serial)
      bands.push_back(Band{top, bottom});
    else
      StripeRows(top, bottom, team * kBandsPerThread, &bands);
    if (g_run.band_pens.size() < size_t(bw::platform::kMaxTeamThreads))
      g_run.band_pens.resize(size_t(bw::platform::kMaxTeamThreads));
    // The target's size and the grain texture, read here once for every
    // band of the run.
    int16_t width = 0;
    const int16_t height = row_picture_size(g_run.target, &width);
    const GrainTexture grain = host_grain_texture();
    // Painted behind the placing of the next dabs: handed to the stream,
    // whose helpers each paint their rows of it after their rows of the
    // runs before; the stream closes when a run is painted at once or
    // anything else addresses a picture.
    if (!serial && may_go_behind) {
      if (PaintBehind(top, bottom, team, width, height, grain)) {
        if (end == RunEnd::kNow) FinishBehind();
        g_run.stretch_behind = true;
        e.row_proc = row;
        e.merge_proc = merge;
        if (g.grain_offset_x) *g.grain_offset_x = gx;
        if (g.grain_offset_y) *g.grain_offset_y = gy;
        g_run.painting = false;
        return;
      }
      // The helpers could not take it: one too small for a team is
      // painted here.
      if (work < kTeamWork && g_run.mode != kDabRunsTeam) {
        bands.clear();
        bands.push_back(Band{top, bottom});
      }
    }
    FinishBehind();
    const auto count = int32_t(bands.size());
    const int threads = std::min(team, count);
    // A team's bands make the undo copies of their own rows, as the runs
    // painted behind do: on the calling thread they were a good part of
    // what it did alone while the team painted.
    const bool team_copies = threads > 1 && bands.front().of == count;
    if (!team_copies) MakeKeptCopies();
    const auto start = std::chrono::steady_clock::now();
    // The bands go to the calling thread and the engine's standing helpers,
    // each free thread taking the next band; which thread paints a band does
    // not change its bytes. The caller waits only for bands a helper has
    // begun, and no team is started or ended per run: a run's set-up is a
    // few atomic operations, where a parallel region's start and join cost
    // more than a band of a small run.
    const BandWork band_work{g_run.target,
                             g_run.row,
                             g_run.merge,
                             g_run.depth_row,
                             g_run.depth_merge,
                             &g_run.dabs,
                             &g_run.views,
                             &bands,
                             width,
                             height,
                             team_copies ? &g_run.copies : nullptr,
                             team_copies ? &g_run.fills : nullptr,
                             g_run.grain_x,
                             g_run.grain_y,
                             grain};
    if (threads > 1) {
      bristle_team::run_judged_jobs(count, &PaintBandJob, const_cast<BandWork*>(&band_work));
      if (team_copies) {
        ReleaseCopies(&g_run.copies);
        ReleaseFills(&g_run.fills);
      }
    } else {
      for (const Band& band : bands) PaintBand(band_work, band);
    }
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
    pace.Note(threads > 1, ns, work);
    if (threads > 1) ++g_run.team_runs;
  }
  e.row_proc = row;
  e.merge_proc = merge;
  if (g.grain_offset_x) *g.grain_offset_x = gx;
  if (g.grain_offset_y) *g.grain_offset_y = gy;
  FinishBehind();
  std::vector<QDRect> damage;
  damage.swap(g_run.damage);
  // A segment's run hands its last dabs' cells on to the next segment's;
  // one painted because anything else comes next keeps none.
  CarriedCells& carried = g_carried;
  if (end != RunEnd::kNow) CarryLastCells(&carried);
  Forget();
  HoldCarriedCells(&carried);
  g_run.painting = false;
  if (e.callbacks.accumulate_stroke_rect != nullptr)
    for (const QDRect& r : damage) e.callbacks.accumulate_stroke_rect(&r, true, false);
  // Its room serves the next run's damage.
  if (g_run.damage.empty()) {
    damage.clear();
    g_run.damage.swap(damage);
  }
}

// The undo plane a kept dab of `kind` saves its tiles into.
TilePicture* KeptSavedPlane(int16_t kind) {
  return stroke_undo_saved_plane(kind == kTargetDepth ? kPlaneDepth : kPlaneColour);
}

// The tile of a view saved for a kept dab, held for the run.
void HoldKeptView(PlaneTileView* view) {
  for (Tile* t : view->tiles) {
    if (t == nullptr || std::find(g_run.held.begin(), g_run.held.end(), t) != g_run.held.end())
      continue;
    LockTile(t);
    g_run.held.push_back(t);
  }
  g_run.views.push_back(*view);
  const HeldCell cell{*view, engine_stroke_save_flag(), KeptSavedPlane(view->kind)};
  auto known = std::find_if(g_run.cells.begin(), g_run.cells.end(), [&](const HeldCell& c) {
    return c.view.column == view->column && c.view.row == view->row && c.view.kind == view->kind;
  });
  // A held cell walked again was saved again, maybe another way (the
  // stroke stopped saving, or started again): the next dabs over it are
  // judged by its last save.
  if (known == g_run.cells.end())
    g_run.cells.push_back(cell);
  else
    *known = cell;
}

// The run's tile walk for one dab: what paint_dab_tile does before it
// paints, and the tile held for the run.
int32_t KeepTile(PlaneRequest*, PlaneTileView* view) {
  if (save_dab_tile(view)) HoldKeptView(view);
  return 0;
}

// The colour tile a kept layer dab's walk paints, brought in for writing.
// A cell of one value that nothing has written, with no tile in memory, is
// first saved for undo as that value (no tile to take and copy into) and
// its tile brought in unfilled, the value left to the run's painters
// (TileFill). Only the colour plane: a depth dab not kept samples the
// depth plane between kept dabs.
Tile* LoadKeptTile(TilePicture* plane, int16_t column, int16_t row) {
  if (engine_stroke_save_flag() && engine_state().callbacks.save_tile_for_undo != nullptr &&
      column >= 0 && row >= 0 && column < GetTilesAcross(plane) && row < GetTilesDown(plane)) {
    TileSlot* slot = GetTileSlot(plane, int32_t(row) * GetTilesAcross(plane) + column);
    if (TileSlotHasFlags(slot, kSlotConstant) && get_loaded_tile(slot) == nullptr) {
      const uint32_t value = slot->value.load(std::memory_order_acquire);
      std::vector<FreshTileCell>& fresh = g_run.fresh;
      fresh.clear();
      set_fresh_tile_cells(&fresh);
      SaveTile(plane, column, row, true, false);
      set_fresh_tile_cells(nullptr);
      if (!fresh.empty()) {
        Tile* tile = load_tile(plane, column, row, true, true);
        if (tile != nullptr) {
          LockTile(tile);
          g_run.fills.emplace_back(tile, value, row);
        }
        return tile;
      }
    }
  }
  return load_tile(plane, column, row, true, false);
}

// The same for a depth dab, as paint_depth_dab_tile.
int32_t KeepDepthTile(PlaneRequest* request, PlaneTileView* view) {
  if (save_depth_dab_tile(request, view)) HoldKeptView(view);
  return 0;
}

bool SamePlanes(const PlaneTileView& a, const Planes& b) {
  // Four compares in line (std::equal of pointers is a library memcmp).
  return a.planes[0] == b.slot[0] && a.planes[1] == b.slot[1] && a.planes[2] == b.slot[2] &&
         a.planes[3] == b.slot[3];
}

// The run's views of a dab whose every cell the run already holds, added
// as the walk would add them (row by row) without loading, locking or
// saving a tile again: a held tile stays in memory and pinned, and its
// save has been made. False, with nothing added, when a cell is not held
// or would be saved another way now; the walk then does it all.
bool KeepOnHeldTiles(const PlaneRequest& request) {
  constexpr int32_t kMostCells = 16;
  if (g_run.cells.empty()) return false;
  DabRun::HeldPlanes& known = g_run.held_planes[request.kind == kTargetDepth ? 1 : 0];
  if (!known.known || known.target != request.target) {
    known = {};
    if (!ChoosePlanes(request, &known.planes)) return false;
    known.save = engine_stroke_save_flag();
    known.saved = KeptSavedPlane(request.kind);
    known.target = request.target;
    known.known = true;
  }
  const Planes& planes = known.planes;
  const int32_t w = planes.tile_width;
  const PlaneTileRange range = plane_tile_range(*request.rect, w, planes.slot[0]);
  if (range.empty() || (range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMostCells)
    return false;
  const bool save = known.save;
  TilePicture* saved = known.saved;
  uint16_t found[kMostCells];
  int32_t n = 0;
  for (int32_t row = range.r0; row <= range.r1; ++row) {
    for (int32_t col = range.c0; col <= range.c1; ++col) {
      // (a depth dab's cell, not the layer dab's beside it on the same tile)
      auto it = std::find_if(g_run.cells.begin(), g_run.cells.end(), [&](const HeldCell& c) {
        return c.view.column == col && c.view.row == row && c.view.kind == request.kind;
      });
      if (it == g_run.cells.end() || it->save != save || it->saved != saved ||
          !SamePlanes(it->view, planes))
        return false;
      found[n++] = uint16_t(it - g_run.cells.begin());
    }
  }
  if (planes.write_stride && request.dab != nullptr) {
    request.dab->plane_stride = planes.stride;
    request.dab->plane_channel = planes.channel;
  }
  for (int32_t i = 0; i < n; ++i) g_run.views.push_back(g_run.cells[found[i]].view);
  return true;
}

// Asks for the lines of a list's next `ahead` slots (within its room) to be
// written. A run's lists were last read by the painters many runs ago (see
// kSpareRuns) and are long out of the placing thread's cache: without this
// each dab waited for its slots' lines one after another, a good part of
// what the placing costs with a team.
template <class T>
void ClaimNextSlots(const std::vector<T>& list, size_t ahead) {
  const size_t from = list.size(), to = std::min(list.capacity(), from + ahead);
  if (to <= from) return;
  const auto* p = reinterpret_cast<const char*>(list.data() + from);
  const auto* end = reinterpret_cast<const char*>(list.data() + to);
  for (; p < end; p += 64) bw::platform::prefetch_for_writing(p);
}

// A depth dab may be kept when a layer dab could be, its procedures are
// the plain rows with a merge that writes each depth word from that word,
// the dab state, the coverage and the selection byte under it alone, and
// it is not smoothed: smoothing pulls towards the depth sampled under the
// dab's centre, which the dabs before it must have painted. Kept, a depth
// dab is applied to each pixel in its place among the run's dabs.
bool MayKeepDepth(const pen_image* pen, uint32_t position, PaintTarget* target,
                  const dab_state* state) {
  const engine_painting_state& e = engine_state();
  if (g_run.depth <= 0 || g_run.mode == kDabRunsOff || g_run.collecting || g_run.painting)
    return false;
  if (pen == nullptr || target == nullptr || state == nullptr || state->uses_mask_buffer ||
      state->smoothing > 0)
    return false;
  if (e.row_proc_2 != row_proc_plain ||
      (e.merge_proc_2 != depth_merge_pen && e.merge_proc_2 != depth_merge_pen_limit))
    return false;
  if (EditingChannel() || is_digital_wet_pen_type(TargetPenType())) return false;
  if (dab_thread_index() < 0 || omp_in_parallel()) return false;
  TilePicture* colour = target->plane_tiles(TargetPlane::colour);
  if (colour == nullptr || !target->has_plane(TargetPlane::depth)) return false;
  return WithinHeldLimit(pen, position, colour);
}

void Keep(const pen_image* pen, uint32_t position, PaintTarget* target, dab_state* state,
          bool depth = false) {
  ClaimNextSlots(g_run.dabs, 3);
  ClaimNextSlots(g_run.views, 8);
  const int16_t kind = depth ? kTargetDepth : kTargetLayer;
  QDRect rect;
  // A kept depth dab is not smoothed (MayKeepDepth): the depth under its
  // centre is not sampled.
  if (!OpenStamp(pen, position, target, state, kind, &rect, false)) return;
  engine_painting_state& e = engine_state();
  const int16_t gx = GrainOffset(e.globals.grain_offset_x);
  const int16_t gy = GrainOffset(e.globals.grain_offset_y);
  const bool grain = e.row_proc == row_proc_grain;
  const bool other_depth = g_run.depth_row != nullptr &&
                           (g_run.depth_row != e.row_proc_2 || g_run.depth_merge != e.merge_proc_2);
  const bool other_layer = g_run.row != e.row_proc || g_run.merge != e.merge_proc ||
                           (grain && (g_run.grain_x != gx || g_run.grain_y != gy));
  if (!g_run.dabs.empty() && (g_run.target != target || (depth ? other_depth : other_layer)))
    PaintRun(RunEnd::kHandOn);
  if (g_run.dabs.empty()) {
    // Cells carried from the last run of another picture are let go.
    if (!g_run.held.empty() && g_run.cells_target != target) Forget();
    g_run.target = target;
    g_run.cells_target = target;
    g_run.row = e.row_proc;
    g_run.merge = e.merge_proc;
    g_run.grain_x = gx;
    g_run.grain_y = gy;
    g_run.depth_row = nullptr;
    g_run.depth_merge = nullptr;
  }
  if (depth && g_run.depth_row == nullptr) {
    g_run.depth_row = e.row_proc_2;
    g_run.depth_merge = e.merge_proc_2;
  }
  const auto first_view = uint32_t(g_run.views.size());
  PlaneRequest request = DabRequest(target, kind, rect, state, pen);
  if (!KeepOnHeldTiles(request)) {
    g_run.held_planes = {};
    g_run.collecting = true;
    set_deferred_tile_copies(&g_run.copies);
    resolve_paint_target(&request, depth ? &KeepDepthTile : &KeepTile);
    set_deferred_tile_copies(nullptr);
    g_run.collecting = false;
  }
  const auto end_view = uint32_t(g_run.views.size());
  if (end_view == first_view) return;  // nothing of it can be painted
  // The state as the walk left it (it sets the plane's stride and channel).
  const std::vector<int64_t>& work = PenEntry(pen).work;
  const int64_t whole = work.back() - work.front();
  // (a rectangle wrapped past the 16-bit range has no rows RunWork counts)
  g_run.dabs.emplace_back(pen, rect, *state, first_view, end_view, depth,
                          rect.bottom > rect.top ? int32_t(whole) : 0);
  g_run.kept_work += whole;
  // Runs painting behind hold their tiles too: each holds fewer.
  if (g_run.dabs.size() >= size_t(kDabRunLimit) || g_run.held.size() >= RunHeldLimit())
    PaintRun(RunEnd::kHandOn);
}

}  // namespace paint_targets_runs

void set_kept_model_work(void (*paint)()) {
  g_kept_model_work = paint;
}

void begin_dab_run() {
  ++paint_targets_runs::g_run.depth;
}

void end_dab_run() {
  using paint_targets_runs::g_run;
  if (g_run.depth <= 0) return;
  if (--g_run.depth == 0) paint_targets_runs::PaintRun(paint_targets_runs::RunEnd::kSegment);
}

void paint_kept_dabs() {
  paint_targets_runs::PaintRun();
}

void begin_painting_behind() {
  using paint_targets_runs::g_run;
  if (g_run.behind_depth++ > 0) return;
  g_run.stretch_start_ns = paint_targets_runs::SteadyNs();
  g_run.sample_start_ns = g_run.sample_start_cpu_ns = -1;
  g_run.stretch_work = 0;
  g_run.stretch_behind = false;
}

void end_painting_behind() {
  using paint_targets_runs::g_run;
  if (g_run.behind_depth <= 0) return;
  if (--g_run.behind_depth > 0) return;
  finish_painting_behind();
  const int64_t now = paint_targets_runs::SteadyNs();
  const int64_t ns = now - g_run.stretch_start_ns;
  // The processor time of the whole stretch, in the share the sample had;
  // a stretch too small to be judged is not sampled and does not need it.
  int64_t cpu_ns = ns;
  if (g_run.sample_start_ns >= 0 &&
      g_run.stretch_work >= paint_targets_runs::TeamPace::kStretchWork) {
    const int64_t sampled = now - g_run.sample_start_ns;
    const int64_t ran = paint_targets_runs::ThreadCpuNs() - g_run.sample_start_cpu_ns;
    if (sampled > 0) cpu_ns = int64_t(double(ns) * double(ran) / double(sampled));
  }
  g_run.pace.NoteStretch(g_run.stretch_behind, ns, g_run.stretch_work, cpu_ns);
}

void finish_painting_behind() {
  using paint_targets_runs::g_run;
  if (omp_in_parallel()) return;
  PaintKeptModelWork();
  if (g_run.painting || g_run.collecting) return;
  // Dabs kept across segments are painted too, unless a segment's run is
  // still open: its end paints them.
  if (g_run.depth == 0)
    paint_targets_runs::PaintRun();
  else
    paint_targets_runs::FinishBehind();
}

bool run_painting_behind() {
  return paint_targets_runs::g_stream.open;
}

int32_t kept_dab_count() {
  return int32_t(paint_targets_runs::g_run.dabs.size());
}

int64_t dab_runs_painted_by_teams() {
  return paint_targets_runs::g_run.team_runs;
}

std::vector<int16_t> dab_run_pen_widths(const pen_image* pen) {
  return pen != nullptr ? paint_targets_runs::PenWidths(pen) : std::vector<int16_t>{};
}

bool hold_stroke_damage(const QDRect& rect) {
  using paint_targets_runs::g_run;
  if (!g_run.dabs.empty()) {
    g_run.damage.push_back(rect);
    return true;
  }
  // The dab just kept ended its run, which went on to paint behind, or the
  // dab kept nothing: its damage comes after that of the runs before it.
  // Those already painted and let go hold theirs in the stream until it
  // closes, so this one waits there too, whatever the helpers' pace.
  paint_targets_runs::Stream& s = paint_targets_runs::g_stream;
  if (!s.open) return false;
  if (s.count == s.released)
    s.damage.push_back(rect);
  else
    s.runs[size_t((s.count - 1) % paint_targets_runs::kStreamRuns)].damage.push_back(rect);
  return true;
}

void set_dab_run_mode(DabRunMode mode) {
  paint_targets_runs::PaintRun();
  paint_targets_runs::g_run.mode = mode;
}

int16_t InitPlaneRequest(PlaneRequest* request) {
  *request = PlaneRequest{};
  return 0;
}

bool paint_target_planes(const PlaneRequest& request, TilePicture* planes[4]) {
  Planes chosen;
  const bool found = ChoosePlanes(request, &chosen);
  for (int s = 0; s < 4; ++s) planes[s] = found ? chosen.slot[s] : nullptr;
  return found;
}

PlaneTileRange plane_tile_range(const QDRect& r, int32_t tile_width, const TilePicture* primary) {
  PlaneTileRange range;
  // Pixel planes' tiles (every dab's look-up) are divided by a constant.
  int32_t c0 = 0, c1 = 0;
  if (tile_width == kTileSize) {
    c0 = floor_div(r.left, kTileSize);
    c1 = floor_div(r.right - 1, kTileSize);
  } else {
    c0 = floor_div(r.left, tile_width);
    c1 = floor_div(r.right - 1, tile_width);
  }
  int32_t r0 = floor_div(r.top, kTileSize), r1 = floor_div(r.bottom - 1, kTileSize);
  const int32_t across = GetTilesAcross(primary), down = GetTilesDown(primary);
  if (c0 >= across || c1 < 0 || r0 >= down || r1 < 0 || c1 < c0 || r1 < r0) return range;
  range.c0 = std::max(c0, 0);
  range.r0 = std::max(r0, 0);
  range.c1 = std::min(c1, across - 1);
  range.r1 = std::min(r1, down - 1);
  return range;
}

void resolve_dab_target(PaintTarget* target, int16_t kind, const QDRect& rect, dab_state* state,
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
  if (g_kept_model_work != nullptr && !omp_in_parallel()) PaintKeptModelWork();
  // Any other writer comes after the dabs the run keeps and the run
  // painting behind.
  if (const auto& run = paint_targets_runs::g_run;
      (!run.dabs.empty() || !run.copies.empty() || !run.fills.empty() || !run.held.empty() ||
       paint_targets_runs::g_stream.open) &&
      !run.collecting && !run.painting && !omp_in_parallel())
    paint_targets_runs::PaintRun();
  Planes planes;
  if (!ChoosePlanes(*request, &planes)) return;
  if (planes.write_stride && request->dab != nullptr) {
    request->dab->plane_stride = planes.stride;
    request->dab->plane_channel = planes.channel;
  }
  const int32_t w = planes.tile_width;
  const PlaneTileRange range = plane_tile_range(*request->rect, w, planes.slot[0]);
  // A kept dab's walk loads the tile it paints for writing, as its undo
  // save does next: a cell of one value is then not looked for among the
  // store's tiles of that value, a walk of the whole store (and a layer
  // dab's new cell is saved as its value and left unfilled: LoadKeptTile).
  const int written =
      paint_targets_runs::g_run.collecting ? (request->kind == kTargetDepth ? 2 : 0) : -1;
  for_each_plane_tile(range, request->kind, w, kTileSize, [&](PlaneTileView& view) {
    for (int s = 0; s < 4; ++s) {
      TilePicture* plane = planes.slot[s];
      view.planes[s] = plane;
      // load_tile checks the cell against the plane's own grid, so a
      // smaller extra plane gives a null tile, never a stray cell.
      if (plane == nullptr)
        view.tiles[s] = nullptr;
      else if (s == written && request->kind == kTargetLayer)
        view.tiles[s] = paint_targets_runs::LoadKeptTile(plane, view.column, view.row);
      else
        view.tiles[s] = load_tile(plane, view.column, view.row, s == written, false);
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
  if (!save_dab_tile(view)) return 0;
  run_dab_row_proc(engine_state().row_proc, request, view);
  return 0;
}

int32_t paint_depth_dab_tile(PlaneRequest* request, PlaneTileView* view) {
  if (!save_depth_dab_tile(request, view)) return 0;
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

void stamp_dab_on_layer(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                        dab_state* state) {
  if (paint_targets_runs::MayKeep(pen, position, target, state)) {
    paint_targets_runs::Keep(pen, position, target, state);
    return;
  }
  StampThrough(pen, position, target, state, kTargetLayer, paint_dab_tile);
}

void channel_stamp(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                   dab_state* state) {
  StampThrough(pen, position, target, state, kTargetChannel, paint_channel_dab_tile);
}

void depth_stamp(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                 dab_state* state) {
  if (engine_state().merge_proc_2 != nullptr &&
      paint_targets_runs::MayKeepDepth(pen, position, target, state)) {
    paint_targets_runs::Keep(pen, position, target, state, true);
    return;
  }
  QDRect rect;
  if (!OpenStamp(pen, position, target, state, kTargetDepth, &rect)) return;
  if (engine_state().merge_proc_2 == nullptr || !target->has_plane(TargetPlane::depth)) return;
  if (const int32_t bands = DepthTeamBands(pen, state); bands >= 2) {
    StripeDepthDab(pen, target, state, rect, bands);
    return;
  }
  resolve_dab_target(target, kTargetDepth, rect, state, pen, paint_depth_dab_tile);
}

void parallel_stamp_a(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                      dab_state* state) {
  StampInParallel(pen, position, target, state, kTargetLayer);
}

void parallel_stamp_b(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
                      dab_state* state) {
  StampInParallel(pen, position, target, state, kTargetChannel);
}

void parallel_stamp_c(const pen_image* pen, uint32_t position, const QDRect*, PaintTarget* target,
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
  paint_targets_runs::FinishBehind();
  paint_targets_runs::Forget();
  paint_targets_runs::g_run = paint_targets_runs::DabRun{};
  paint_targets_runs::g_stream.spare.clear();
}
