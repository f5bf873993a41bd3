#include "rip/UndoTiles.h"

#include <algorithm>
#include <utility>

#include "rip/TileSections.h"
#include "rip/Tiles.h"
#include "rip/TilesInternal.h"

using bw::rip::SectionLock;
using bw::rip::TileSection;

using namespace tiles_detail;

bool TileStoreDeferredSaving() {
  return IsTileFileOpen(GetTileManager());
}

bool CopyTilesForUndo(TilePicture* live, bool deferred, TilePicture* saved, int16_t r0, int16_t c0,
                      int16_t r1, int16_t c1) {
  if (!live || !saved || !live->valid || !saved->valid) return false;
  bool ok = true;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      TileSlot* cs = Cell(saved, c, r);
      if (!cs || !Cell(live, c, r)) {
        ok = false;
        continue;
      }
      if (cs->flags.load() & kSlotSaved) continue;  // the first copy stays
      if (deferred &&
          SavePictureTiles(live, true, saved, int16_t(r), int16_t(c), int16_t(r), int16_t(c)))
        continue;
      // (this cell and the rest left to the calling thread alone)
      if (undo_save_left_alone()) return false;
      if (!SavePictureTiles(live, false, saved, int16_t(r), int16_t(c), int16_t(r), int16_t(c)))
        ok = false;
    }
  }
  // A copy made by copying pixels keeps no link to the live picture: the
  // live one may be freed first, and the copy must not reach it then.
  if (live->paired != saved) saved->source = nullptr;
  return ok;
}

int32_t FinishDeferredUndoPicture(TilePicture* saved) {
  if (!saved || !saved->valid) return 0;
  if (saved->source && saved->source->paired == saved) RestorePairedTiles(saved);
  saved->source = nullptr;
  int32_t lost = 0;
  int n = saved->tiles_across * saved->tiles_down;
  for (int i = 0; i < n; ++i) {
    uint32_t f = saved->slots[i].flags.load();
    if ((f & kSlotSaved) && (f & kSlotLost)) ++lost;
  }
  return lost;
}

namespace {

bool Unpinned(Tile* t) {
  return t == nullptr || t->pins.load() == 0;
}

// Swaps the contents of two cells at the same grid place: tile, value,
// scratch position and stored/constant/lost flags. The copy keeps its saved
// flag; neither cell is paired afterwards.
void SwapCells(TilePicture* live, TileSlot* ls, TilePicture* saved, TileSlot* cs) {
  SectionLock attach(TileSection::Attach);
  Tile* lt = ls->tile.load();
  Tile* ct = cs->tile.load();
  uint32_t lf = ls->flags.load() & ~(kSlotPaired | kSlotSaved);
  uint32_t cf = cs->flags.load() & ~(kSlotPaired | kSlotSaved);
  uint32_t lv = ls->value.load(), cv = cs->value.load();
  int64_t lo = ls->file_offset.load(), co = cs->file_offset.load();
  ls->tile.store(ct);
  cs->tile.store(lt);
  ls->flags.store(cf);
  cs->flags.store(lf | kSlotSaved);
  ls->value.store(cv);
  cs->value.store(lv);
  ls->file_offset.store(co);
  cs->file_offset.store(lo);
  if (ct) {
    ct->owner_slot.store(ls);
    ct->owner_picture = live;
  }
  if (lt) {
    lt->owner_slot.store(cs);
    lt->owner_picture = saved;
  }
}

// The slow way, for a tile someone holds pinned: swap the pixels.
bool SwapPixels(TilePicture* live, TilePicture* saved, int16_t c, int16_t r) {
  Tile* lt = FetchTile(live, c, r, true, false);
  if (!lt) return false;
  Tile* ct = FetchTile(saved, c, r, true, false);
  if (!ct) {
    UnlockTile(lt);
    return false;
  }
  std::swap_ranges(lt->pixels, lt->pixels + kTileWords, ct->pixels);
  UnlockTile(ct);
  UnlockTile(lt);
  return true;
}

}  // namespace

int32_t ExchangeSavedTiles(TilePicture* live, TilePicture* saved, bool quarter_width,
                           TileRect* update) {
  if (!live || !saved || !live->valid || !saved->valid) return 0;
  if (saved->source && saved->source->paired == saved) RestorePairedTiles(saved);
  saved->source = nullptr;
  int across = std::min(live->tiles_across, saved->tiles_across);
  int down = std::min(live->tiles_down, saved->tiles_down);
  int col_width = quarter_width ? kTileByteRow : kTileSize;
  int32_t swapped = 0;
  for (int r = 0; r < down; ++r) {
    for (int c = 0; c < across; ++c) {
      TileSlot* cs = Cell(saved, c, r);
      if (!(cs->flags.load() & kSlotSaved)) continue;
      TileSlot* ls = Cell(live, c, r);
      if (live->paired == saved) ls->flags.fetch_and(~kSlotPaired);
      bool done;
      if (Unpinned(ls->tile.load()) && Unpinned(cs->tile.load())) {
        SwapCells(live, ls, saved, cs);
        done = true;
      } else {
        done = SwapPixels(live, saved, int16_t(c), int16_t(r));
      }
      if (!done) continue;
      ++swapped;
      if (update) {
        int top = r * kTileSize, left = c * col_width;
        update->top = int16_t(std::min<int>(update->top, top));
        update->left = int16_t(std::min<int>(update->left, left));
        update->bottom = int16_t(std::max<int>(update->bottom, std::min(top + kTileSize, 32767)));
        update->right = int16_t(std::max<int>(update->right, std::min(left + col_width, 32767)));
      }
    }
  }
  return swapped;
}
