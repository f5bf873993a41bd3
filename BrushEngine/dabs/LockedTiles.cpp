#include "BrushEngine/dabs/LockedTiles.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "rip/PicDB.h"

namespace {

struct LockedTile {
  int8_t slot;
  int16_t column, row;
  Tile* tile;
  bool paintable;  // saved for undo (or nothing to save)
};

struct LockSet {
  PaintTarget* target = nullptr;
  int16_t kind = 0;
  QDRect rect{};
  TilePicture* planes[4] = {};
  int16_t tile_width = kTileSize;
  bool write_stride = false;
  int16_t stride = 0, channel = 0;
  std::vector<LockedTile> tiles;
};

struct LockedTileState {
  std::vector<LockSet> sets;
  LockSet* building = nullptr;
  undo_saved_planes saved;
};

LockedTileState& State() {
  static LockedTileState state;
  return state;
}

constexpr int16_t kNoStride = INT16_MIN;

bool SameRect(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

undo_saved_plane NameOf(PaintTarget* p, TilePicture* plane) {
  if (p != nullptr) {
    if (plane == p->plane_tiles(TargetPlane::wet)) return kUndoSavedWet;
    if (plane == p->plane_tiles(TargetPlane::depth)) return kUndoSavedDepth;
    if (plane == p->plane_tiles(TargetPlane::wet_paint)) return kUndoSavedWetPaint;
    if (plane == p->plane_tiles(TargetPlane::marker_paint)) return kUndoSavedMarkerPaint;
  }
  return kUndoSavedColour;
}

// Saves tile (column, row) of `plane` for undo into the saved plane of that
// index of the undo entry's `saved_planes` (the entry's default copy when it
// keeps none); true when the tile may be painted.
bool SaveTileInto(const undo_saved_planes& saved_planes, TilePicture* plane, undo_saved_plane name,
                  Tile* tile, int16_t column, int16_t row) {
  engine_painting_state& e = engine_state();
  bool ok = true;
  if (e.callbacks.save_tile_for_undo) {
    TilePicture* saved = saved_planes.planes[name];
    ok = e.callbacks.save_tile_for_undo(plane, column, row, engine_stroke_save_flag(), saved) == 0;
  }
  // The tile is going to be written: it must reach the scratch file when it
  // is recycled later, like a tile loaded for writing.
  if (ok && tile != nullptr)
    MarkTileModified(GetTileSlot(plane, int32_t(row) * GetTilesAcross(plane) + column), tile);
  return ok;
}

int32_t LockTileProc(PlaneRequest* request, PlaneTileView* view) {
  LockedTileState& s = State();
  LockSet* set = s.building;
  if (set == nullptr) return 0;
  for (int slot = 0; slot < 4; ++slot) {
    set->planes[slot] = view->planes[slot];
    Tile* tile = view->tiles[slot];
    if (tile == nullptr) continue;
    LockTile(tile);  // our own pin, kept until unlock_plane_tiles
    const bool paintable =
        SaveTileInto(s.saved, view->planes[slot], NameOf(request->target, view->planes[slot]), tile,
                     view->column, view->row);
    set->tiles.push_back({int8_t(slot), view->column, view->row, tile, paintable});
  }
  set->tile_width = view->tile_width;
  return 0;
}

LockSet* FindSet(const PlaneRequest& request, bool same_rect) {
  auto& sets = State().sets;
  for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
    if (it->target != request.target || it->kind != request.kind) continue;
    if (same_rect && !SameRect(it->rect, *request.rect)) continue;
    return &*it;
  }
  return nullptr;
}

// A pinned, paintable tile of (slot, column, row) among the live lock sets of
// the request's picture and kind.
Tile* FindLockedTile(const PlaneRequest& request, int slot, int16_t column, int16_t row) {
  for (const LockSet& set : State().sets) {
    if (set.target != request.target || set.kind != request.kind) continue;
    for (const LockedTile& t : set.tiles)
      if (t.slot == slot && t.column == column && t.row == row)
        return t.paintable ? t.tile : nullptr;
  }
  return nullptr;
}

}  // namespace

bool save_plane_tile_for_undo(PaintTarget* target, TilePicture* plane, Tile* tile, int16_t column,
                              int16_t row) {
  if (plane == nullptr) return false;
  const engine_host_callbacks& cb = engine_state().callbacks;
  const undo_saved_planes saved = (cb.save_tile_for_undo && cb.top_undo_entry)
                                      ? cb.top_undo_entry(engine_stroke_canvas())
                                      : undo_saved_planes{};
  return SaveTileInto(saved, plane, NameOf(target, plane), tile, column, row);
}

void lock_plane_tiles(PlaneRequest* request, const undo_saved_planes& saved) {
  if (request == nullptr || request->rect == nullptr || request->target == nullptr) return;
  LockedTileState& s = State();
  LockSet set;
  set.target = request->target;
  set.kind = request->kind;
  set.rect = *request->rect;
  // The plane choice reports the stride and channel through the request's
  // dab state; catch them in a scratch record so the walk can pass them on.
  dab_state scratch{};
  scratch.plane_stride = kNoStride;
  dab_state* caller_dab = request->dab;
  request->dab = &scratch;
  s.building = &set;
  s.saved = saved;
  resolve_paint_target(request, LockTileProc);
  s.building = nullptr;
  s.saved = undo_saved_planes{};
  request->dab = caller_dab;
  if (scratch.plane_stride != kNoStride) {
    set.write_stride = true;
    set.stride = scratch.plane_stride;
    set.channel = scratch.plane_channel;
    if (caller_dab != nullptr) {
      caller_dab->plane_stride = set.stride;
      caller_dab->plane_channel = set.channel;
    }
  }
  if (set.planes[0] == nullptr) return;  // no plane of that kind: nothing locked
  s.sets.push_back(std::move(set));
}

void walk_locked_plane_tiles(PlaneRequest* request, plane_tile_proc_t proc) {
  if (request == nullptr || request->rect == nullptr || request->target == nullptr) return;
  const LockSet* set = FindSet(*request, false);
  if (set == nullptr) return;
  if (set->write_stride && request->dab != nullptr) {
    request->dab->plane_stride = set->stride;
    request->dab->plane_channel = set->channel;
  }
  const int32_t w = set->tile_width;
  const PlaneTileRange range = plane_tile_range(*request->rect, w, set->planes[0]);
  for_each_plane_tile(range, request->kind, w, kTileSize, [&](PlaneTileView& view) {
    for (int s = 0; s < 4; ++s) {
      view.planes[s] = set->planes[s];
      view.tiles[s] = set->planes[s] ? FindLockedTile(*request, s, view.column, view.row) : nullptr;
    }
    if (proc) proc(request, &view);
  });
}

bool locked_plane_tiles_cover(const PlaneRequest& request, const QDRect& rect) {
  if (request.rect == nullptr || request.target == nullptr) return false;
  const LockSet* set = FindSet(request, true);
  if (set == nullptr) return false;
  const PlaneTileRange range = plane_tile_range(rect, set->tile_width, set->planes[0]);
  for (int32_t row = range.r0; row <= range.r1; ++row)
    for (int32_t column = range.c0; column <= range.c1; ++column)
      for (int slot = 0; slot < 4; ++slot) {
        if (set->planes[slot] == nullptr) continue;
        const bool held =
            std::any_of(set->tiles.begin(), set->tiles.end(), [&](const LockedTile& t) {
              return t.slot == slot && t.column == column && t.row == row;
            });
        if (!held) return false;
      }
  return true;
}

void unlock_plane_tiles(PlaneRequest* request) {
  if (request == nullptr || request->rect == nullptr || request->target == nullptr) return;
  LockSet* set = FindSet(*request, true);
  if (set == nullptr) return;
  for (const LockedTile& t : set->tiles) UnlockTile(t.tile);
  auto& sets = State().sets;
  sets.erase(sets.begin() + (set - sets.data()));
}

int32_t locked_plane_sets() {
  return int32_t(State().sets.size());
}

void reset_locked_tiles_for_tests() {
  LockedTileState& s = State();
  for (LockSet& set : s.sets)
    for (const LockedTile& t : set.tiles) UnlockTile(t.tile);
  s.sets.clear();
  s.building = nullptr;
  s.saved = undo_saved_planes{};
}

bool HeldCells::AddHeldView(const PlaneTileView& view) {
  for (const Cell& cell : cells_) {
    if (cell.kind == view.kind && cell.column == view.column && cell.row == view.row) {
      views.push_back(views[cell.view]);
      return true;
    }
  }
  return false;
}

void HeldCells::Hold(const PlaneTileView& view) {
  for (Tile* t : view.tiles) {
    if (t == nullptr) continue;
    LockTile(t);
    held_.push_back(t);
  }
  cells_.push_back({view.kind, view.column, view.row, uint32_t(views.size())});
  views.push_back(view);
}

bool HeldCells::AddHeldViews(PaintTarget* target, int16_t kind, const QDRect& q) {
  if (cells_.empty() || (kind != kTargetLayer && kind != kTargetDepth)) return false;
  if (kept_dab_count() != 0 || run_painting_behind()) return false;
  const TilePicture* colour = target->plane_tiles(TargetPlane::colour);
  if (colour == nullptr) return false;
  const PlaneTileRange range = plane_tile_range(q, kTileSize, colour);
  if (range.empty()) return false;
  const size_t first = views.size();
  for (int32_t row = range.r0; row <= range.r1; ++row) {
    for (int32_t col = range.c0; col <= range.c1; ++col) {
      const auto it = std::find_if(cells_.begin(), cells_.end(), [&](const Cell& c) {
        return c.kind == kind && c.column == col && c.row == row;
      });
      if (it == cells_.end()) {
        views.resize(first);
        return false;
      }
      views.push_back(views[it->view]);
    }
  }
  return true;
}

void HeldCells::Cover(const QDRect& q) {
  top = std::min<int32_t>(top, q.top);
  bottom = std::max<int32_t>(bottom, q.bottom);
  area += (int64_t(q.bottom) - q.top) * (int64_t(q.right) - q.left);
}

int32_t HeldCells::Bands(int64_t team_pixels) const {
  const int32_t team = bristle_team::sharing_team();
  const int64_t rows = int64_t(bottom) - top;
  const bool teamed = team >= 2 && rows >= 2 && area >= team_pixels;
  return teamed ? int32_t(std::min<int64_t>(team, rows)) : 1;
}

void HeldCells::Release() {
  for (Tile* t : held_) UnlockTile(t);
  held_.clear();
  cells_.clear();
  views.clear();
  top = INT32_MAX;
  bottom = INT32_MIN;
  area = 0;
}
