// Shared between the tile store's sources; not for other callers.
#pragma once

#include <cstdint>

#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace tiles_detail {

// A tile being taken away from its cell by the tile manager has this added
// to its pin count, so that readers who pin it see a negative count and back
// off. Taking succeeds only from a count of exactly 0.
constexpr int32_t kClaimed = -(1 << 30);

// Claims an unpinned tile (pins exactly 0), which holds off every pin and
// every other claim until Unclaim.
inline bool TryClaim(Tile* t) {
  int32_t expected = 0;
  return t->pins.compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel);
}
inline void Unclaim(Tile* t) {
  t->pins.fetch_sub(kClaimed, std::memory_order_acq_rel);
}

// Pins the tile attached to `slot` when there is one and it is set up for
// that slot; null otherwise (no tile, being set up, or being taken away).
Tile* PinAttached(TileSlot* slot);

// Copies a whole tile's pixels into an undo copy with stores that bypass
// the caches, fenced before it returns. The copy is read again only by undo
// or the scratch file: filled through the caches, each of its lines would be
// read in first, and the copy would push out of them the live tile that is
// about to be painted.
void CopyTilePixelsStreamed(uint32_t* to, const uint32_t* from);

// The handler set by SetTileFileErrorHandler, or null.
TileFileErrorHandler CurrentTileFileErrorHandler();

// Outcome of writing a tile back. kNoSpace: the scratch file could not grow;
// the tile keeps its pixels, still modified, and the tile-file alert was
// raised.
enum class WriteBack { kDone, kLost, kIOError, kNeedSpace, kNoSpace };

// write_tile with control over the space handler: with `defer_space` the
// handler is not called; a full scratch file answers kNeedSpace (nothing
// changed) so that the caller can leave its sections and call
// RunSpaceHandler.
WriteBack WriteTileBack(TileManager* m, Tile* tile, TileSlot* slot, bool defer_space);
// Makes the scratch file when there is none yet, without the tile-file
// alert; false when it cannot be made. Takes the file section.
bool OpenScratchFileQuietly(TileManager* m);
// Whether the space handler may run on this thread once the list section
// is left.
bool SpaceHandlerCouldRun();
bool RunSpaceHandler();

// Why the last get_free_tile of this thread answered null.
enum class NoTile { kNone, kAllLocked, kWriteBackFailed };
NoTile LastNoTileReason();

// Splits `count` units from `from` at cell borders, `unit` units to a cell:
// part(k, s, pos, n) for each cell k in turn, with s the first unit within
// the cell, pos the place in the caller's run and n the units in this cell.
// A part that answers false ends the walk.
template <class PartFn>
inline void ForEachCellPart(int from, int count, int unit, PartFn part) {
  const int k0 = from / unit, k1 = (from + count - 1) / unit;
  int pos = 0;
  for (int k = k0; k <= k1; ++k) {
    const int s = k == k0 ? from % unit : 0;
    const int e = k == k1 ? (from + count - 1) % unit : unit - 1;
    const int n = e - s + 1;
    if (!part(k, s, pos, n)) return;
    pos += n;
  }
}

// Cell (c, r) of a picture, or null outside the grid.
inline TileSlot* Cell(TilePicture* p, int c, int r) {
  if (!p || !p->valid || c < 0 || r < 0 || c >= p->tiles_across || r >= p->tiles_down)
    return nullptr;
  return &p->slots[r * p->tiles_across + c];
}

}  // namespace tiles_detail
