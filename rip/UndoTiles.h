// The tile-store side of undo as the document model uses it: saving the
// tiles of a range into an undo copy (by copy, or deferred by handing the
// copy the scratch positions of the live tiles), ending deferred saving, and
// exchanging every saved tile of a copy with the live tile at its place.
//
// Main thread only, while no parallel region uses the two pictures (but
// see set_undo_saves_beside_helpers).
#pragma once

#include <cstdint>
#include <vector>

#include "rip/PicDB.h"

// Whether saved planes share tiles with the live planes until the entry is
// closed: true while the scratch file is open (exchanging positions needs
// it).
bool TileStoreDeferredSaving();

// Saves every tile of rows r0..r1, columns c0..c1 not yet in `saved`:
// deferred, by exchanging scratch positions (a tile whose positions cannot
// be exchanged is copied instead); otherwise by copying its 230,400 bytes.
// A tile already saved is left as it is. False when a tile could not be had
// (the others are still saved).
bool CopyTilesForUndo(TilePicture* live, bool deferred, TilePicture* saved, int16_t r0, int16_t c0,
                      int16_t r1, int16_t c1);

// While set, deferred saves on the calling thread (only) may run beside
// helpers of a posted team point that read and write other cells of the
// live picture (tiles already saved), and load and give up tiles meanwhile:
// a live tile is claimed while it is written, so that no helper takes it to
// reuse. A save that does not go through at once is left to the calling
// thread alone: one that would need more of the scratch file (which only
// the space handler could free, and not here), a copy's tile of its own to
// write, or a failed write (flagged as ever: GetTileIOError; the tile keeps
// its pixels, still modified). Its cell is not saved, undo_save_left_alone
// then answers true, CopyTilesForUndo returns false at once, and the
// caller makes that save and the rest after the point with the switch off,
// as one thread makes them (a saved cell is passed over; a write that fails
// again has the tile copied). Setting or clearing the switch clears that
// answer.
void set_undo_saves_beside_helpers(bool beside);
bool undo_save_left_alone();

// Ends deferred saving for `saved`: positions of live tiles not written
// since go back to their own cells (the copy needs no tile for them). Returns
// the number of saved tiles the copy failed to keep (lost tiles).
int32_t FinishDeferredUndoPicture(TilePicture* saved);

// Swaps every tile present in `saved` with the live tile at the same place
// (the cells trade their tiles, positions and values; no pixel is copied
// unless a tile is pinned by someone) and grows `update` by each swapped
// tile: 240 x 240 pixels, or 240 rows x 960 columns with `quarter_width` (a
// mask picture storing four mask bytes per word). Start `update` at
// {32767, 32767, -32767, -32767}. Returns the number of tiles swapped.
int32_t ExchangeSavedTiles(TilePicture* live, TilePicture* saved, bool quarter_width,
                           TileRect* update);

// A live cell whose undo save left its tile to be brought in later.
struct FreshTileCell {
  TilePicture* plane = nullptr;
  int16_t column = 0, row = 0;
};
// While a list is set, CopyPictureTile on the calling thread (only) saves a
// cell nothing has written yet as its value without fetching its live tile
// (a quarter of a megabyte to fill), and appends the cell to the list: the
// holder brings the tile in where that pays (on a team, beside other work),
// or the cell's first write does. A cell already saved is then not fetched
// again: the holder's writes bring its tile in. Null stops it.
void set_fresh_tile_cells(std::vector<FreshTileCell>* list);
