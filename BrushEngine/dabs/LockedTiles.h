// Locked plane tiles for parallel painting.
//
// resolve_paint_target loads and locks the tiles of a rectangle around each
// call of its tile procedure on the calling thread. Painting threads cannot
// load tiles or save them for undo, so the bristle renderers split the same
// protocol in three:
//
//   lock_plane_tiles        main thread, before the parallel region: loads
//                           every tile of the request's planes under its
//                           rectangle, locks it and saves it for undo;
//   walk_locked_plane_tiles any thread, inside the region: hands the locked
//                           tiles of a (smaller) rectangle to a tile
//                           procedure; loads and locks nothing;
//   unlock_plane_tiles      main thread, after the region: unlocks them.
//
// The planes are chosen by target kind exactly as resolve_paint_target
// chooses them. Each lock call is remembered (picture, kind, rectangle) until
// the matching unlock call, so that a walk hands only tiles that are pinned:
// a tile of the range that was not locked by a live lock call, or whose undo
// save failed, reaches the tile procedure as a null tile and is not painted.
// Nothing is therefore painted that Undo could not take back; the failure is
// counted by the undo code and reported at stroke end.
//
// Threads: lock and unlock change the record of lock calls and must not run
// while a walk is in progress on another thread.
#pragma once

#include <cstdint>
#include <vector>

#include "BrushEngine/dabs/PaintTargets.h"

// Saves tile (column, row) of `plane`, one of the planes of `target`, for
// undo before it changes: into the matching saved plane of the stroke
// canvas's top undo entry, with the save flag on when the stroke saves
// tiles and the canvas is not already saved. True when the tile may be
// painted (saved, or nothing to save); the tile, when given, is marked
// modified then. Any thread that owns the tile; the undo code serialises.
bool save_plane_tile_for_undo(PaintTarget* target, TilePicture* plane, Tile* tile, int16_t column,
                              int16_t row);

// `saved`: the planes of the stroke's undo entry that take the saved tiles.
void lock_plane_tiles(PlaneRequest* request, const undo_saved_planes& saved);
void walk_locked_plane_tiles(PlaneRequest* request, plane_tile_proc_t proc);
void unlock_plane_tiles(PlaneRequest* request);
// Whether the live lock call of `request` (its picture, kind and
// rectangle) holds a tile of each of its planes in every cell under
// `rect`: a caller that locked the cells of part of its work early keeps
// that lock when the whole lies in the same cells, rather than lock again.
bool locked_plane_tiles_cover(const PlaneRequest& request, const QDRect& rect);

// Number of lock calls not yet matched by an unlock (diagnostics, tests).
int32_t locked_plane_sets();
// Unlocks whatever is still locked and forgets the services (tests).
void reset_locked_tiles_for_tests();

// The cells a batch of kept work holds until it is painted, on the team or
// on the calling thread (an airbrush's sprays, a ribbon's triangles). A cell
// is saved for undo once, by the walk of the first piece that reaches it,
// and its tiles stay locked for the batch; each piece lists the views of
// the cells it covers, in the order the paint walk hands them. Main thread
// only.
class HeldCells {
 public:
  // Every piece's views, piece after piece.
  std::vector<PlaneTileView> views;
  // The rows the pieces' boxes cover, and their pixels (by which a team is
  // judged).
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  int64_t area = 0;

  // A cell of the walk: true, with its view added again, when it is held.
  bool AddHeldView(const PlaneTileView& view);
  // A cell the walk saved for undo: its tiles locked for the batch (the
  // walk lets its own go as it moves on) and its view added.
  void Hold(const PlaneTileView& view);
  // The views of a piece (box `q`, layer or depth pixels) whose every cell
  // is held, added as the walk would add them (row by row) without loading
  // a tile again: a held tile stays pinned, and its save was made. False,
  // with nothing added, when a cell is not held (its save may have failed:
  // the walk tries again) or other work is kept beside the batch, whose
  // painting the walk comes after.
  bool AddHeldViews(PaintTarget* target, int16_t kind, const QDRect& q);
  // A piece of box `q` was kept: its rows and pixels are counted.
  void Cover(const QDRect& q);
  size_t held_tiles() const { return held_.size(); }
  // The bands the batch is painted in: one a member of the sharing team
  // (at most one a row) when its pieces cover at least `team_pixels`,
  // else 1 (waking the team would cost more than it saves).
  int32_t Bands(int64_t team_pixels) const;
  // Unlocks the held tiles and forgets the cells, views, rows and area.
  void Release();

 private:
  struct Cell {
    int16_t kind = 0, column = 0, row = 0;
    uint32_t view = 0;  // in `views`
  };
  std::vector<Cell> cells_;
  std::vector<Tile*> held_;
};
