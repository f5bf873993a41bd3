// Reduced copies of tiles kept between redraws.
//
// A zoomed-out view with high-quality display draws every tile through the
// prefilter (prefilter_source), which reads all the tile's pixels: at 50 %
// a redraw reads four times the view's pixels from memory, every time. So
// the reduction of a whole tile is kept here, with the tile's stamp
// (StampTileForReducedCopy, rip/PicDB.h), and drawn from while the stamp
// stands; the first write to the tile after that clears the stamp, and the
// next redraw reduces the tile again. The bytes are the ones prefilter_source
// gives for any part of the tile: each reduced pixel depends only on its own
// block of the tile.
//
// Kept: copies of 240 x 240 colour tiles drawn straight from their pixels
// (no mask, wet paint or onion skin), by tile, reduction and whether
// transparency is ignored. A tile pinned by anyone but the drawing thread
// (a stroke in progress keeps its tiles pinned) is reduced as before and not
// kept. The copies take at most an eighth of the tile store's memory (at
// least 32 MiB, at most 256 MiB); the least recently drawn go first. A
// copy of a tile that has gone (its picture freed) is never drawn again and
// goes as the budget needs room.
//
// Threads: called by the drawing threads of a redraw at once. The copies
// are in shards, each under its own mutex, held only to look a copy up or
// put it in (never while reducing); a copy in use stays alive while a
// thread draws from it, even when another thread drops it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/document/render/ViewRows.h"

struct Tile;

struct ReducedCopy {
  std::unique_ptr<uint32_t[]> pixels;  // width x height reduced pixels
  int32_t width = 0;
  int32_t height = 0;
};

// The reduced copy of the whole of `tile` (pinned `own_pins` times by the
// caller), kept or made now; null when it cannot be kept (see above) or
// memory for it cannot be had: the caller then reduces the part it needs.
std::shared_ptr<const ReducedCopy> reduced_tile_copy(Tile* tile, int32_t own_pins,
                                                     const ViewReduction& r,
                                                     bool ignore_transparency);
// Drops every kept copy.
void drop_reduced_tile_copies();
// Bytes of the kept copies.
size_t reduced_tile_copy_bytes();
// The most the copies take (the budget above); 0 until the first copy.
size_t reduced_tile_copy_budget();
void reset_reduced_tiles_for_tests();
// Tests: the most the copies take, in place of the share of the tile store.
void set_reduced_tile_budget_for_tests(size_t bytes);
