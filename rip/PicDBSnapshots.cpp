// Tile snapshots for undo: saving tiles into an undo copy by copying pixels
// or by exchanging scratch positions, and ending that pairing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/TilesInternal.h"
#include "rip/UndoTiles.h"

using namespace tiles_detail;

namespace {
thread_local std::vector<DeferredTileCopy>* t_deferred_copies = nullptr;
thread_local std::vector<FreshTileCell>* t_fresh_cells = nullptr;
thread_local bool t_saving_beside_helpers = false;
thread_local bool t_save_left_alone = false;
}  // namespace

void set_undo_saves_beside_helpers(bool beside) {
  t_saving_beside_helpers = beside;
  t_save_left_alone = false;
}

bool undo_save_left_alone() {
  return t_save_left_alone;
}

void set_fresh_tile_cells(std::vector<FreshTileCell>* list) {
  t_fresh_cells = list;
}

void set_deferred_tile_copies(std::vector<DeferredTileCopy>* list) {
  t_deferred_copies = list;
}

void finish_deferred_tile_copy(const DeferredTileCopy& copy) {
  if (copy.from != nullptr && copy.to != nullptr)
    CopyTilePixelsStreamed(copy.to->pixels, copy.from->pixels);
  UnlockTile(copy.to);
  UnlockTile(copy.from);
}

namespace {

// Whether a live cell holds one value that nothing has written yet, and the
// copy's cell none of its own: the copy is then that value, with no tile to
// take, fill and copy into. (No one writes a live cell before its save, so
// the value read before the live tile is fetched is the tile's.)
bool CopiesAsConstant(const TileSlot* live, const TileSlot* copy) {
  const uint32_t lf = live->flags.load(std::memory_order_acquire);
  const uint32_t cf = copy->flags.load(std::memory_order_acquire);
  return (lf & kSlotConstant) != 0 && (lf & (kSlotPaired | kSlotLost)) == 0 &&
         (cf & kSlotConstant) != 0 &&
         (cf & (kSlotSaved | kSlotStored | kSlotPaired | kSlotLost)) == 0 &&
         copy->tile.load(std::memory_order_acquire) == nullptr;
}

}  // namespace

// A cell nothing has written yet is saved as its value (CopiesAsConstant):
// the copy's cell keeps no tile, and no pixel copy is handed out for it.
void CopyPictureTile(TilePicture* live, TilePicture* copy, int16_t c, int16_t r) {
  TileSlot* const ls = Cell(live, c, r);
  TileSlot* cs = Cell(copy, c, r);
  const bool constant = ls != nullptr && cs != nullptr && CopiesAsConstant(ls, cs);
  const uint32_t value = constant ? ls->value.load(std::memory_order_acquire) : 0;
  // (the live tile left to the holder of the fresh cells, which writes a
  // saved cell's tile itself: set_fresh_tile_cells)
  if (t_fresh_cells != nullptr && ls != nullptr && cs != nullptr) {
    if ((cs->flags.load(std::memory_order_acquire) & kSlotSaved) != 0) return;
    if (constant && ls->tile.load(std::memory_order_acquire) == nullptr) {
      cs->value.store(value, std::memory_order_release);
      cs->flags.fetch_or(kSlotSaved);
      t_fresh_cells->push_back({live, c, r});
      return;
    }
  }
  Tile* lt = FetchTile(live, c, r, true, false);  // the caller is about to change it
  if (!lt) return;
  if (constant) {
    cs->value.store(value, std::memory_order_release);
    cs->flags.fetch_or(kSlotSaved);
    UnlockTile(lt);
    return;
  }
  if (!cs || (cs->flags.load() & kSlotSaved)) {
    UnlockTile(lt);
    return;
  }
  Tile* ct = FetchTile(copy, c, r, true, true);  // lt stays locked meanwhile
  if (ct && !(ct->flags.load() & kTileLost)) {
    cs->flags.fetch_or(kSlotSaved);
    if (t_deferred_copies != nullptr) {
      t_deferred_copies->push_back({lt, ct, c, r});  // both stay locked until copied
      return;
    }
    CopyTilePixelsStreamed(ct->pixels, lt->pixels);
  }
  UnlockTile(ct);
  UnlockTile(lt);
}

namespace {

// The live tile of `live`, claimed so that no helper takes it off its cell
// to reuse it while it is saved here (a claim holds off every eviction);
// null when the cell has no tile. A tile someone holds pinned, which a
// claim cannot wait for, is answered unclaimed (and written as one
// thread's save writes it). `*claimed` says which.
Tile* ClaimLiveTile(TileSlot* live, bool* claimed) {
  *claimed = false;
  for (;;) {
    Tile* t = live->tile.load(std::memory_order_acquire);
    if (t == nullptr) return nullptr;
    if (TryClaim(t)) {
      // Claimed: still this cell's, or taken away and reused meanwhile.
      if (live->tile.load(std::memory_order_acquire) == t &&
          t->owner_slot.load(std::memory_order_acquire) == live) {
        *claimed = true;
        return t;
      }
      Unclaim(t);
      continue;
    }
    if (t->pins.load(std::memory_order_acquire) > 0) return t;
    bw::platform::spin_pause();  // another's claim: it leaves the cell or gives the tile back
  }
}

// A claim given back as the save returns, once the cell's position and
// flags are exchanged too.
struct HeldClaim {
  Tile* tile = nullptr;
  HeldClaim() = default;
  HeldClaim(const HeldClaim&) = delete;
  HeldClaim& operator=(const HeldClaim&) = delete;
  ~HeldClaim() {
    if (tile != nullptr) Unclaim(tile);
  }
};

}  // namespace

bool SwapTileSlots(TileSlot* live, TileSlot* copy) {
  TileManager* m = GetTileManager();
  if (!live || !copy || !IsTileFileOpen(m)) return false;
  if ((live->flags.load() | copy->flags.load()) & kSlotLost) return false;
  if (Tile* ct = copy->tile.load()) {
    // (a copy's tile of its own is a case for the calling thread alone)
    if (t_saving_beside_helpers) {
      t_save_left_alone = true;
      return false;
    }
    if (!FlushTile(m, ct, true)) return false;
  }
  HeldClaim claim;
  if (t_saving_beside_helpers) {
    bool claimed = false;
    if (Tile* lt = ClaimLiveTile(live, &claimed)) {
      if (claimed) claim.tile = lt;
      WriteBack r = WriteBack::kDone;
      TileSlot* owner = lt->owner_slot.load(std::memory_order_acquire);
      if (owner == nullptr)
        r = WriteBack::kIOError;
      else if (lt->flags.load() & kTileModified)
        r = WriteTileBack(m, lt, owner, true);
      // A full scratch file (nothing changed) or a failed write (the pixels
      // kept, still modified, the error flagged) is left to the calling
      // thread alone: there the space handler may free room, and a write
      // that fails again has the tile copied in memory before any merge, as
      // one thread's save copies it.
      if (r != WriteBack::kDone) {
        t_save_left_alone = true;
        return false;
      }
    }
  } else if (Tile* lt = live->tile.load()) {
    if ((lt->flags.load() & kTileModified) && !FlushTile(m, lt, false)) return false;
  }
  if ((live->flags.load() | copy->flags.load()) & kSlotLost) return false;
  uint32_t lf = live->flags.load(), cf = copy->flags.load();
  int64_t lo = live->file_offset.load(), co = copy->file_offset.load();
  live->file_offset.store(co);
  copy->file_offset.store(lo);
  live->flags.store((lf & ~kSlotStored) | (cf & kSlotStored) | kSlotPaired);
  cf = (cf & ~(kSlotStored | kSlotConstant)) | (lf & (kSlotStored | kSlotConstant));
  copy->flags.store(cf);
  copy->value.store(live->value.load());
  return true;
}

bool UnswapTileSlots(TileSlot* live, TileSlot* copy) {
  TileManager* m = GetTileManager();
  if (!live || !copy || !IsTileFileOpen(m) || !(live->flags.load() & kSlotPaired)) return false;
  if (Tile* ct = copy->tile.load())
    if (!FlushTile(m, ct, true)) return false;
  uint32_t lf = live->flags.load(), cf = copy->flags.load();
  int64_t lo = live->file_offset.load(), co = copy->file_offset.load();
  live->file_offset.store(co);
  copy->file_offset.store(lo);
  live->flags.store(((lf & ~kSlotStored) | (cf & kSlotStored)) & ~kSlotPaired);
  copy->flags.store((cf & ~kSlotStored) | (lf & kSlotStored));
  return true;
}

void FlushPictureInFileOrder(TilePicture* p) {
  TileManager* m = GetTileManager();
  if (!p || !p->valid || !IsTileFileOpen(m)) return;
  int n = p->tiles_across * p->tiles_down;
  if (uint32_t(n) < m->tile_count.load()) return;
  std::vector<TileSlot*> cells;
  for (int i = 0; i < n; ++i) {
    TileSlot* s = &p->slots[i];
    Tile* t = s->tile.load();
    if (!t || !(t->flags.load() & kTileModified)) continue;
    if (t->owner_slot.load() != s) return;
    cells.push_back(s);
  }
  std::stable_sort(cells.begin(), cells.end(), [](TileSlot* a, TileSlot* b) {
    return a->file_offset.load() < b->file_offset.load();
  });
  for (TileSlot* s : cells) write_tile(m, s->tile.load(), s);
}

bool SavePictureTiles(TilePicture* live, bool exchange, TilePicture* copy, int16_t r0, int16_t c0,
                      int16_t r1, int16_t c1) {
  if (!live || !copy || !live->valid || !copy->valid) return false;
  if (r0 > r1 || c0 > c1 || !Cell(live, c0, r0) || !Cell(live, c1, r1) || !Cell(copy, c0, r0) ||
      !Cell(copy, c1, r1))
    return false;
  TileManager* m = GetTileManager();
  if (exchange) {
    // (written only when it changes: helpers loading the cells saved
    // before read it meanwhile, set_undo_saves_beside_helpers)
    if (live->paired != copy) live->paired = copy;
    if (3u * uint32_t(r1 - r0 + 1) * uint32_t(c1 - c0 + 1) > m->tile_count.load()) {
      // (a walk over the whole live picture: not beside helpers)
      if (t_saving_beside_helpers) {
        t_save_left_alone = true;
        return false;
      }
      FlushPictureInFileOrder(live);
    }
  }
  if (copy->source != live) copy->source = live;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      TileSlot* ls = Cell(live, c, r);
      TileSlot* cs = Cell(copy, c, r);
      if (exchange) {
        if (!SwapTileSlots(ls, cs)) return false;
      } else {
        Tile* lt = FetchTile(live, int16_t(c), int16_t(r), false, false);
        if (!lt) return false;
        Tile* ct = FetchTile(copy, int16_t(c), int16_t(r), true, true);
        if (!ct || (ct->flags.load() & kTileLost)) {
          UnlockTile(ct);
          UnlockTile(lt);
          return false;
        }
        CopyTilePixelsStreamed(ct->pixels, lt->pixels);
        UnlockTile(ct);
        UnlockTile(lt);
      }
      cs->flags.fetch_or(kSlotSaved);
    }
  }
  return true;
}

bool RestorePairedTiles(TilePicture* copy) {
  if (!copy || !copy->source || !copy->source->paired) return false;
  TilePicture* live = copy->source;
  live->paired = nullptr;
  int across = std::min(live->tiles_across, copy->tiles_across);
  int down = std::min(live->tiles_down, copy->tiles_down);
  uint32_t unpaired = 0;
  for (int r = 0; r < down; ++r) {
    for (int c = 0; c < across; ++c) {
      TileSlot* ls = Cell(live, c, r);
      TileSlot* cs = Cell(copy, c, r);
      if (ls->flags.load() & kSlotPaired) {
        cs->flags.fetch_and(~kSlotSaved);
        UnswapTileSlots(ls, cs);
      } else {
        ++unpaired;
      }
    }
  }
  if (2 * unpaired > GetTileManager()->tile_count.load()) FlushPictureInFileOrder(live);
  return true;
}

TileRect GetSavedTileBounds(TilePicture* copy) {
  TileRect b{32767, 32767, -32767, -32767};
  if (!copy || !copy->valid) return b;
  for (int r = 0; r < copy->tiles_down; ++r) {
    for (int c = 0; c < copy->tiles_across; ++c) {
      if (!(Cell(copy, c, r)->flags.load() & kSlotSaved)) continue;
      Tile* t = FetchTile(copy, int16_t(c), int16_t(r), false, false);
      if (!t) continue;
      UnlockTile(t);
      b.top = std::min<int16_t>(b.top, int16_t(r * kTileSize));
      b.left = std::min<int16_t>(b.left, int16_t(c * kTileSize));
      b.bottom = std::max<int16_t>(b.bottom, int16_t(r * kTileSize + kTileSize));
      b.right = std::max<int16_t>(b.right, int16_t(c * kTileSize + kTileSize));
    }
  }
  return b;
}

bool ReadRowPreferSaved(TilePicture* copy, TilePicture* live, int16_t y, int16_t x, int16_t count,
                        uint32_t* buf) {
  if (!copy || !live || !copy->valid || !live->valid || count < 0) return false;
  if (count == 0) return true;
  int r = y / kTileSize;
  int c1 = (x + count - 1) / kTileSize;
  if (y < 0 || x < 0 || !Cell(live, c1, r) || !Cell(copy, c1, r)) return false;
  int row = (y % kTileSize) * kTileSize;
  bool ok = true;
  ForEachCellPart(x, count, kTileSize, [&](int c, int s, int pos, int n) {
    TileSlot* cs = Cell(copy, c, r);
    TilePicture* p = (cs->flags.load() & kSlotSaved) ? copy : live;
    TileSlot* slot = Cell(p, c, r);
    if (slot->flags.load() & kSlotConstant) {
      std::fill(buf + pos, buf + pos + n, slot->value.load());
    } else if (Tile* t = GetPictureTile(p, int16_t(r), int16_t(c), false, nullptr)) {
      std::memcpy(buf + pos, t->pixels + row + s, size_t(n) * 4);
      UnlockTile(t);
    } else {
      ok = false;
    }
    return true;
  });
  return ok;
}
