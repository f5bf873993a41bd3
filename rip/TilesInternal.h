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

// Pins the tile attached to `slot` when there is one and it is set up for
// that slot; null otherwise (no tile, being set up, or being taken away).
Tile* PinAttached(TileSlot* slot);

// Outcome of writing a tile back.
enum class WriteBack { kDone, kLost, kIOError, kNeedSpace };

// write_tile with control over the space handler: with `defer_space` the
// handler is not called; a full scratch file answers kNeedSpace (nothing
// changed) so that the caller can leave its sections and call
// RunSpaceHandler.
WriteBack WriteTileBack(TileManager* m, Tile* tile, TileSlot* slot, bool defer_space);
// Whether the space handler may run on this thread once the list section
// is left.
bool SpaceHandlerCouldRun();
bool RunSpaceHandler();

// Why the last get_free_tile of this thread answered null.
enum class NoTile { kNone, kAllLocked, kWriteBackFailed };
NoTile LastNoTileReason();

// Cell (c, r) of a picture, or null outside the grid.
inline TileSlot* Cell(TilePicture* p, int c, int r) {
  if (!p || !p->valid || c < 0 || r < 0 || c >= p->tiles_across || r >= p->tiles_down)
    return nullptr;
  return &p->slots[r * p->tiles_across + c];
}

}  // namespace tiles_detail
