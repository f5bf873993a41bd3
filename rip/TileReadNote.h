// A thread's note of the tile it last read in place, so that a run of small
// reads inside one tile (the samplers' 2 x 2 and 4 x 4 neighbourhoods, in
// scanline order) costs a range check, the read and the generation re-check,
// instead of finding the cell, loading its tile and owner and stamping the
// tile for every read.
//
// A note is made from a cell whose tile ReadResidentTile would read: the
// tile serves the cell (owner_slot) at the generation noted. A read through
// the note counts only when afterwards the tile's generation is still the
// noted one (it has not left its cell since; the fence pairing is the one of
// ReadResidentTile) and the cell still holds the tile (undo exchanges move
// tiles between cells without resetting them). Otherwise the note is dropped
// and the caller takes its usual way.
//
// Notes keep raw pointers between calls. Tile records and slot arrays are
// freed, and tiles moved to a new grid, only on the main thread outside
// parallel regions, and each of those first calls forget_tile_read_notes(),
// which makes every thread's note stale before any pointer in it can dangle.
//
// Recency. A run of reads through one note stamps the tile (TouchTile) when
// the note is made and again every kTileNoteTouchEvery reads through it,
// not at every read (see "Recency" in rip/Tiles.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "rip/PicDB.h"

// Makes every thread's note stale. Main thread, outside parallel regions,
// before tile records or slot arrays are freed or tiles change grids.
void forget_tile_read_notes();

namespace tile_read_note_detail {
// Bumped by forget_tile_read_notes; a note holds the value it was made at.
extern std::atomic<uint32_t> g_note_epoch;
}  // namespace tile_read_note_detail

constexpr int32_t kTileNoteTouchEvery = 256;

struct TileReadNote {
  // First pixel of the noted cell; kNoCell (far outside any picture) while
  // the note is empty or stale, so that no read matches it.
  static constexpr int32_t kNoCell = INT32_MIN;
  int32_t x0 = kNoCell, y0 = kNoCell;
  const TileSlot* slots = nullptr;  // the picture's slot array
  TileSlot* slot = nullptr;
  Tile* tile = nullptr;
  const uint32_t* pixels = nullptr;
  uint32_t generation = 0;
  uint32_t epoch = 0;
  int32_t reads_to_touch = 0;
};

// Reads through the note the `extent` x `extent` pixels from (X, Y) of `p`:
// read(first) gets the tile word of (X, Y), with rows kTileSize words apart,
// and may run more than once. False, with nothing counted, when the note
// does not cover those pixels or is stale.
template <int extent, class ReadFn>
inline bool read_through_tile_note(TileReadNote& n, const TilePicture* p, int32_t X, int32_t Y,
                                   ReadFn read) {
  const uint32_t dx = uint32_t(X) - uint32_t(n.x0), dy = uint32_t(Y) - uint32_t(n.y0);
  if (n.slots != p->slots || dx > uint32_t(kTileSize - extent) || dy > uint32_t(kTileSize - extent))
    return false;
  if (n.epoch != tile_read_note_detail::g_note_epoch.load(std::memory_order_acquire)) {
    n.x0 = n.y0 = TileReadNote::kNoCell;
    return false;
  }
  read(n.pixels + dy * kTileSize + dx);
  // As in ReadResidentTile: a pixel written for another cell implies the new
  // generation is seen here.
#if defined(__SANITIZE_THREAD__)
  const uint32_t now = n.tile->generation.fetch_add(0, std::memory_order_acq_rel);
#else
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint32_t now = n.tile->generation.load(std::memory_order_relaxed);
#endif
  if (now != n.generation || n.slot->tile.load(std::memory_order_relaxed) != n.tile) {
    n.x0 = n.y0 = TileReadNote::kNoCell;
    return false;
  }
  if (--n.reads_to_touch <= 0) {
    TouchTile(n.tile);
    n.reads_to_touch = kTileNoteTouchEvery;
  }
  return true;
}

// Notes the tile of cell (c, r) of `p` when it is in memory and serves the
// cell (the conditions of ReadResidentTile), and stamps it. False, with the
// note emptied, otherwise. The caller checks that the cell is in the grid.
bool note_resident_tile(TileReadNote& n, TilePicture* p, int32_t c, int32_t r);
