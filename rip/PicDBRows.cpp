// Picture rows, columns, values, rectangles and spans, and tile loading.
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/PictureRowBands.h"
#include "rip/StreamedWords.h"
#include "rip/TileLoadWaits.h"
#include "rip/TileSections.h"
#include "rip/Tiles.h"
#include "rip/TilesInternal.h"

using bw::rip::SectionLock;
using bw::rip::TileSection;
using namespace tiles_detail;

namespace {

// How often a loading thread waits for other threads to unlock a tile
// before it gives up on a request (each wait spins a moment; later ones
// yield the processor).
constexpr int kLockedWaits = 20000;

inline int16_t Narrow(int32_t v) {
  return int16_t(v);
}

thread_local bool t_beside_helpers = false;

}  // namespace

namespace bw::rip {

bool painting_beside_helpers() {
  return t_beside_helpers;
}

PaintingBesideHelpers::PaintingBesideHelpers() : was_(t_beside_helpers) {
  t_beside_helpers = true;
}

PaintingBesideHelpers::~PaintingBesideHelpers() {
  t_beside_helpers = was_;
}

HelpersHoldNoTiles::HelpersHoldNoTiles() : was_(t_beside_helpers) {
  t_beside_helpers = false;
}

HelpersHoldNoTiles::~HelpersHoldNoTiles() {
  t_beside_helpers = was_;
}

bool tile_loads_may_wait() {
  return t_beside_helpers || omp_in_parallel();
}

}  // namespace bw::rip

bool GetTileOPMSafe(Tile** out, TileSlot* slot, int8_t mode, uint32_t value) {
  SectionLock s(TileSection::Slot);
  if (Tile* t = slot->tile.load(std::memory_order_acquire)) {
    *out = t;
    return false;
  }
  Tile* t = get_free_tile(GetTileManager(), mode, value);
  slot->tile.store(t, std::memory_order_release);
  *out = t;
  return true;
}

namespace {

// Waits a moment for another thread: a load in progress takes tens of
// microseconds, so spin for about that long before giving the processor up
// (on a busy machine a yield can cost a whole time slice).
void Backoff(int* spins) {
  if (++*spins < 256) {
    for (int i = 0; i < 64; ++i) bw::platform::spin_pause();
  } else {
    sched_yield();
  }
}

// Gives a tile got for a cell that another thread filled first back to the
// tile manager, unused.
void GiveBack(Tile* t) {
  ResetTile(t);
  UnlockTile(t);
}

}  // namespace

// Concurrency. A cell is loaded by the one thread that attaches a tile to it
// (slot->tile from null to its tile, one atomic exchange): that tile is pinned
// and not published (owner_slot stays null) until its pixels are in, so
// other threads wanting the cell wait for that one load (PinAttached fails
// for them until then), and the tile manager cannot take it. No section is
// held while the pixels are filled or read from the scratch file, so loads of
// different cells run at once. A failed read detaches the tile again and
// answers null; the cell keeps its scratch position and the error is recorded
// (GetTileIOError), as before.
Tile* load_tile(TilePicture* p, int16_t c, int16_t r, bool for_writing, bool no_fill) {
  TileSlot* slot = Cell(p, c, r);
  if (!slot) return nullptr;
  TileManager* m = GetTileManager();
  int waits = 0, spins = 0;
  for (;;) {
    if (slot->tile.load(std::memory_order_acquire)) {
      Tile* t = PinAttached(slot);
      if (!t) {
        // Being loaded, or taken away by the tile manager, on another thread.
        Backoff(&spins);
        continue;
      }
      TouchTile(t);
      if (for_writing) MarkTileModified(slot, t);
      return t;
    }
    uint32_t sflags = slot->flags.load(std::memory_order_acquire);
    bool constant = (sflags & kSlotConstant) != 0;
    uint32_t value = slot->value.load(std::memory_order_acquire);
    Tile* t = nullptr;
    bool reused_constant = false;
    if (constant && !for_writing) {
      t = get_free_tile(m, 3, value);
      reused_constant = t != nullptr;
    }
    if (!t) {
      t = get_free_tile(m, 0, 0);
      if (!t) {
        if (slot->tile.load(std::memory_order_acquire)) continue;  // loaded meanwhile
        // Every tile may be locked for a moment by other painting threads.
        if (LastNoTileReason() == NoTile::kAllLocked && bw::rip::tile_loads_may_wait() &&
            ++waits < kLockedWaits) {
          Backoff(&spins);
          continue;
        }
        return nullptr;
      }
    }
    Tile* expected = nullptr;
    if (!slot->tile.compare_exchange_strong(expected, t, std::memory_order_acq_rel)) {
      GiveBack(t);  // another thread attached first: wait for its load
      continue;
    }
    // The cell may have been written back and given up between the flag
    // read above and the attach: read its state again now that it is ours.
    sflags = slot->flags.load(std::memory_order_acquire);
    if (bool now_constant = (sflags & kSlotConstant) != 0;
        now_constant != constant || slot->value.load(std::memory_order_acquire) != value) {
      slot->tile.store(nullptr, std::memory_order_release);
      GiveBack(t);
      continue;
    }
    if (constant && !reused_constant && !no_fill)
      std::fill(t->pixels, t->pixels + kTileWords, value);
    t->constant_value = value;
    t->flags.store(constant && !for_writing ? kTileConstant : 0, std::memory_order_release);
    t->owner_picture = p;
    t->bounds = TileRect{int16_t(r * kTileSize), int16_t(c * kTileSize),
                         int16_t(r * kTileSize + kTileSize), int16_t(c * kTileSize + kTileSize)};
    TouchTile(t);
    bool ok = true;
    if (!constant && !no_fill) {
      if (sflags & kSlotPaired) {
        TileSlot* ps = Cell(p->paired, c, r);
        if (!ps) {
          ok = false;
        } else if (Tile* pt = PinAttached(ps)) {
          std::memcpy(t->pixels, pt->pixels, size_t(kTileBytes));
          UnlockTile(pt);
        } else {
          ok = read_tile(m, t, ps->file_offset.load());
        }
      } else {
        ok = read_tile(m, t, slot->file_offset.load());
      }
    }
    if (!ok) {
      slot->tile.store(nullptr, std::memory_order_release);
      GiveBack(t);
      return nullptr;
    }
    if (for_writing) MarkTileModified(slot, t);
    // Published last: readers take the tile only once its pixels are in.
    t->owner_slot.store(slot, std::memory_order_release);
    return t;
  }
}

void MarkCellModified(TilePicture* p, int16_t c, int16_t r) {
  TileSlot* slot = Cell(p, c, r);
  if (!slot) return;
  if (Tile* t = slot->tile.load(std::memory_order_acquire)) MarkTileModified(slot, t);
}

Tile* FetchTile(TilePicture* p, int16_t c, int16_t r, bool for_writing, bool no_fill) {
  return load_tile(p, c, r, for_writing, no_fill);
}

Tile* GetPictureTile(TilePicture* p, int16_t r, int16_t c, bool for_writing, Tile* lock_tile) {
  TileSlot* slot = Cell(p, c, r);
  if (!slot) return nullptr;
  if (Tile* t = PinAttached(slot)) {
    TouchTile(t);
    if (for_writing) MarkTileModified(slot, t);
    return t;
  }
  LockTile(lock_tile);
  Tile* t = load_tile(p, c, r, for_writing, false);
  UnlockTile(lock_tile);
  return t;
}

namespace {

// The pinned tile of a cell for one part of a request; null when it cannot
// be had.
Tile* PartTile(TilePicture* p, TileSlot* slot, int c, int r, bool write) {
  if (Tile* t = PinAttached(slot)) {
    TouchTile(t);
    if (write) MarkTileModified(slot, t);
    return t;
  }
  return load_tile(p, int16_t(c), int16_t(r), write, false);
}

inline bool NeedsTile(const TileSlot* s) {
  return !s->tile.load(std::memory_order_relaxed) &&
         !(s->flags.load(std::memory_order_relaxed) & kSlotConstant);
}

// Walks `count` units from `from` along one line of cells: row of cells
// `fixed` when `across`, column of cells `fixed` otherwise, with `unit` units
// to a cell. Reading, a constant cell goes to on_const(value, pos, n);
// otherwise on_tile(tile, s, pos, n) gets the tile, the first unit within the
// cell and the place in the caller's buffer. The caller has checked bounds.
template <class ConstFn, class TileFn>
bool LineParts(TilePicture* p, bool across, int fixed, int from, int count, int unit, bool write,
               bool reserve, ConstFn on_const, TileFn on_tile) {
  const int k0 = from / unit, k1 = (from + count - 1) / unit;
  auto slot_at = [&](int k) {
    return across ? &p->slots[fixed * p->tiles_across + k] : &p->slots[k * p->tiles_across + fixed];
  };
  if (reserve && k0 < k1) {
    // Constant cells are read from their value and need no tile.
    int missing = 0;
    for (int k = k0; k <= k1; ++k)
      if (NeedsTile(slot_at(k))) ++missing;
    if (missing) ReserveFreeTiles(GetTileManager(), int16_t(missing));
  }
  bool ok = true;
  ForEachCellPart(from, count, unit, [&](int k, int s, int pos, int n) {
    TileSlot* slot = slot_at(k);
    if (!write && (slot->flags.load(std::memory_order_acquire) & kSlotConstant)) {
      on_const(slot->value.load(std::memory_order_acquire), pos, n);
    } else if (!write && ReadResidentTile(slot, [&](const uint32_t* px) {
                 on_tile(const_cast<uint32_t*>(px), s, pos, n);  // reads only
               })) {
      // Read from the tile in memory without pinning it.
    } else if (Tile* t = PartTile(p, slot, across ? k : fixed, across ? fixed : k, write)) {
      on_tile(t->pixels, s, pos, n);
      UnlockTile(t);
    } else {
      ok = false;
    }
    return true;
  });
  return ok;
}

// Splits row y from x (count units, `unit` units to a tile row) at tile
// borders; see LineParts.
template <class ConstFn, class TileFn>
bool RowParts(TilePicture* p, int y, int x, int count, int unit, bool write, bool reserve,
              ConstFn on_const, TileFn on_tile) {
  if (!p || !p->valid || count < 0) return false;
  if (count == 0) return true;
  int r = y / kTileSize;
  if (y < 0 || x < 0 || r >= p->tiles_down) return false;
  if ((x + count - 1) / unit >= p->tiles_across) return false;
  return LineParts(p, true, r, x, count, unit, write, reserve, on_const, on_tile);
}

// The same down column x from row y; on_tile gets the first row within the
// tile.
template <class ConstFn, class TileFn>
bool ColumnParts(TilePicture* p, int y, int x, int count, int unit, bool write, bool reserve,
                 ConstFn on_const, TileFn on_tile) {
  if (!p || !p->valid || count < 0) return false;
  if (count == 0) return true;
  int c = x / unit;
  if (y < 0 || x < 0 || c >= p->tiles_across) return false;
  if ((y + count - 1) / kTileSize >= p->tiles_down) return false;
  return LineParts(p, false, c, y, count, kTileSize, write, reserve, on_const, on_tile);
}

inline uint8_t* TileBytes(uint32_t* px) {
  return reinterpret_cast<uint8_t*>(px);
}
inline uint8_t Inv(uint8_t b, bool invert) {
  return invert ? uint8_t(255 - b) : b;
}
inline void SetLane(uint32_t* w, int lane, uint8_t b) {
  reinterpret_cast<uint8_t*>(w)[lane] = b;
}
inline uint8_t GetLane(const uint32_t* w, int lane) {
  return reinterpret_cast<const uint8_t*>(w)[lane];
}

void FillWords(uint32_t* buf, int n, uint32_t v) {
  std::fill(buf, buf + n, v);
}

// Asks the processor for the row's part of cell k (row offset `row`, first
// pixel s, end e) when the cell has a tile in memory. A hint only; a tile
// taken away meanwhile is still readable memory (see ReadResidentTile).
inline void PrefetchPart(const TileSlot* slot, int row, int s, int e) {
  // Acquire: the tile record (its pixels pointer) was filled in before it
  // was attached to the cell.
  const Tile* t = slot->tile.load(std::memory_order_acquire);
  if (!t) return;
  const char* from = reinterpret_cast<const char*>(t->pixels + row + s);
  for (int b = 0; b < (e - s) * 4; b += 64) __builtin_prefetch(from + b);
}

// How many cells ahead of the copy a whole-row read asks for its parts:
// each part is a short run in a page of its own, too short for the hardware
// to see the stream by itself, and asking for all of them at once fills the
// processor's queue of misses before the first copy starts. Asking further
// ahead, or for the next row's parts too (rows are mostly read in order),
// gains nothing: a whole-width row of a picture larger than the caches is
// bound by the misses one core keeps in flight, one short run in each of
// its tiles, where a plain buffer's row is one stream the hardware fetches
// ahead by itself (see bench/tiles_bench.cpp, BM_TilePartsCopy).
constexpr int kPrefetchCells = 3;

// One cell's part of a row (n words from word `from` of the tile) into out:
// a constant cell as its value, a cell with its tile in memory read without
// a pin. False, with nothing decided, when the cell needs the general way.
inline bool ReadPartInPlace(TileSlot* slot, int from, int n, uint32_t* out) {
  if (slot->flags.load(std::memory_order_acquire) & kSlotConstant) {
    FillWords(out, n, slot->value.load(std::memory_order_acquire));
    return true;
  }
  return ReadResidentTile(slot,
                          [&](const uint32_t* px) { std::memcpy(out, px + from, size_t(n) * 4); });
}

// Row y from x into `to` (n pixels) part by part, loading the tiles it needs
// (reserved first with `reserve`); kept out of line so that the in-place
// reads below stay small.
[[gnu::noinline]] bool CopyRowPartsOut(TilePicture* p, int y, int x, int n, bool reserve,
                                       uint32_t* to) {
  const int row = (y % kTileSize) * kTileSize;
  return RowParts(
      p, y, x, n, kTileSize, false, reserve,
      [&](uint32_t v, int pos, int m) { FillWords(to + pos, m, v); },
      [&](uint32_t* px, int s, int pos, int m) {
        std::memcpy(to + pos, px + row + s, size_t(m) * 4);
      });
}

// Row y from x into buf (count pixels), constant cells as their value.
bool CopyRowOut(TilePicture* p, int y, int x, int count, bool reserve, uint32_t* buf) {
  // Requests off the grid, empty or negative take the general way, which
  // answers them.
  if (!p || !p->valid || count <= 0 || y < 0 || x < 0)
    return CopyRowPartsOut(p, y, x, count, reserve, buf);
  const int r = y / kTileSize;
  const int last = x + count - 1;
  const int k0 = x / kTileSize, k1 = last / kTileSize;
  if (r >= p->tiles_down || k1 >= p->tiles_across)
    return CopyRowPartsOut(p, y, x, count, reserve, buf);
  TileSlot* line = &p->slots[ptrdiff_t{r} * p->tiles_across];
  const int row = (y - r * kTileSize) * kTileSize;
  if (k0 == k1)
    return ReadPartInPlace(&line[k0], row + x - k0 * kTileSize, count, buf) ||
           CopyRowPartsOut(p, y, x, count, reserve, buf);
  // A row with cells to load takes the general way, which reserves their
  // tiles first.
  for (int k = k0; k <= k1; ++k)
    if (NeedsTile(&line[k])) return CopyRowPartsOut(p, y, x, count, reserve, buf);
  // The parts of the next cells are asked for ahead of the copy.
  auto part_end = [&](int k) { return std::min(kTileSize, last + 1 - k * kTileSize); };
  for (int k = k0; k <= std::min(k1, k0 + kPrefetchCells - 1); ++k)
    PrefetchPart(&line[k], row, k == k0 ? x - k0 * kTileSize : 0, part_end(k));
  bool ok = true;
  uint32_t* out = buf;
  for (int k = k0; k <= k1; ++k) {
    if (k + kPrefetchCells <= k1)
      PrefetchPart(&line[k + kPrefetchCells], row, 0, part_end(k + kPrefetchCells));
    const int s = k == k0 ? x - k0 * kTileSize : 0;
    const int n = part_end(k) - s;
    // A tile taken away since the check above is loaded again, alone.
    if (!ReadPartInPlace(&line[k], row + s, n, out) &&
        !CopyRowPartsOut(p, y, k * kTileSize + s, n, false, out))
      ok = false;
    out += n;
  }
  return ok;
}

// The same down column x from row y.
bool CopyColumnOut(TilePicture* p, int y, int x, int count, bool reserve, uint32_t* buf) {
  int col = x % kTileSize;
  return ColumnParts(
      p, y, x, count, kTileSize, false, reserve,
      [&](uint32_t v, int pos, int n) { FillWords(buf + pos, n, v); },
      [&](uint32_t* px, int s, int pos, int n) {
        const uint32_t* src = px + s * kTileSize + col;
        for (int i = 0; i < n; ++i) buf[pos + i] = src[i * kTileSize];
      });
}

}  // namespace

bool GetPictureRow(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf) {
  return CopyRowOut(p, y, x, count, true, buf);
}

namespace {

// Rows y0 .. y0 + rows - 1 of one tile row, all inside the grid, from x
// (count pixels) into buf, `stride` words a row: cell by cell, each cell's
// run of rows at once, so that a tile gives one long run instead of a short
// one per row. As many GetPictureRow calls would answer, and leave the same
// words; a tile row with cells to load is read row by row, as those reserve
// their tiles first.
bool CopyBandOut(TilePicture* p, int y0, int rows, int x, int count, uint32_t* buf,
                 ptrdiff_t stride) {
  const int r = y0 / kTileSize;
  const int last = x + count - 1;
  const int k0 = x / kTileSize, k1 = last / kTileSize;
  TileSlot* line = &p->slots[ptrdiff_t{r} * p->tiles_across];
  bool load = false;
  for (int k = k0; k <= k1 && !load; ++k) load = NeedsTile(&line[k]);
  if (load) {
    bool ok = true;
    for (int i = 0; i < rows; ++i)
      if (!CopyRowOut(p, y0 + i, x, count, true, buf + i * stride)) ok = false;
    return ok;
  }
  const int first = (y0 - r * kTileSize) * kTileSize;
  bool ok = true;
  uint32_t* out = buf;
  for (int k = k0; k <= k1; ++k) {
    const int s = k == k0 ? x - k0 * kTileSize : 0;
    const int n = std::min(kTileSize, last + 1 - k * kTileSize) - s;
    TileSlot* slot = &line[k];
    // The next cell's run of rows is asked for while this one is copied: a
    // run is a few pages of one tile, and the hardware only finds its stream
    // after the first misses of each page.
    if (k < k1) PrefetchPart(&line[k + 1], first, 0, rows * kTileSize);
    if (slot->flags.load(std::memory_order_acquire) & kSlotConstant) {
      const uint32_t v = slot->value.load(std::memory_order_acquire);
      for (int i = 0; i < rows; ++i) FillWords(out + i * stride, n, v);
    } else if (!ReadResidentTile(slot, [&](const uint32_t* px) {
                 const uint32_t* from = px + first + s;
                 for (int i = 0; i < rows; ++i)
                   std::memcpy(out + i * stride, from + ptrdiff_t{i} * kTileSize, size_t(n) * 4);
               })) {
      // Taken away since the check above: its rows are loaded again, alone.
      for (int i = 0; i < rows; ++i)
        if (!CopyRowPartsOut(p, y0 + i, k * kTileSize + s, n, false, out + i * stride)) ok = false;
    }
    out += n;
  }
  return ok;
}

}  // namespace

bool GetPictureRows(TilePicture* p, int32_t top, int32_t rows, int16_t x, int16_t count,
                    uint32_t* buf, ptrdiff_t stride) {
  if (rows <= 0) return true;
  const int32_t end = top + rows;
  // What the band way cannot serve as a whole is answered row by row.
  if (!p || !p->valid || count <= 0 || top < 0 || x < 0 ||
      (x + count - 1) / kTileSize >= p->tiles_across) {
    bool ok = true;
    for (int32_t y = top; y < end; ++y)
      if (!GetPictureRow(p, Narrow(y), x, count, buf + (y - top) * stride)) ok = false;
    return ok;
  }
  const int32_t height = int32_t{p->tiles_down} * kTileSize;
  bool ok = true;
  for (int32_t y = top; y < end;) {
    if (y >= height) {
      ok = false;  // rows below the grid: nothing read
      break;
    }
    const int32_t n = std::min(end, (y / kTileSize + 1) * kTileSize) - y;
    if (!CopyBandOut(p, y, n, x, count, buf + (y - top) * stride, stride)) ok = false;
    y += n;
  }
  return ok;
}

bool ReadPictureRow(TilePicture* p, int32_t y, int32_t x, int32_t count, uint32_t* buf) {
  return GetPictureRow(p, Narrow(y), Narrow(x), Narrow(count), buf);
}

bool ReadPictureRowClipped(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf) {
  if (!p || !p->valid || count <= 0) return count == 0;
  int cnt = count, xx = x;
  uint32_t fill = p->fill_value;
  if (xx < 0) {
    int k = std::min(-xx, cnt);
    FillWords(buf, k, fill);
    buf += k;
    cnt -= k;
    xx = 0;
  }
  if (cnt <= 0) return true;
  int width = p->tiles_across * kTileSize;
  if (y < 0 || y >= p->tiles_down * kTileSize || xx >= width) {
    FillWords(buf, cnt, fill);
    return true;
  }
  int inner = std::min(cnt, width - xx);
  bool ok = CopyRowOut(p, y, xx, inner, false, buf);
  FillWords(buf + inner, cnt - inner, fill);
  return ok;
}

bool PutPictureRow(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf) {
  if (!p || !buf) return false;
  if (y < 0 || y >= p->tiles_down * kTileSize || x < 0 || count < 0 ||
      x + count > p->tiles_across * kTileSize)
    return false;
  int row = (y % kTileSize) * kTileSize;
  if (count <= kTileSize || !p->valid)
    return RowParts(
        p, y, x, count, kTileSize, true, false, [](uint32_t, int, int) {},
        [&](uint32_t* px, int s, int pos, int n) {
          std::memcpy(px + row + s, buf + pos, size_t(n) * 4);
        });
  // Longer rows ask for the parts of the next cells ahead of the copy, as
  // reads do: each line written is read in first.
  const int r = y / kTileSize;
  TileSlot* line = &p->slots[ptrdiff_t{r} * p->tiles_across];
  const int k0 = x / kTileSize, k1 = (x + count - 1) / kTileSize;
  auto part_end = [&](int k) { return std::min(kTileSize, x + count - k * kTileSize); };
  for (int k = k0; k <= std::min(k1, k0 + kPrefetchCells - 1); ++k)
    PrefetchPart(&line[k], row, k == k0 ? x - k0 * kTileSize : 0, part_end(k));
  bool ok = true;
  ForEachCellPart(x, count, kTileSize, [&](int k, int s, int pos, int n) {
    if (k + kPrefetchCells <= k1)
      PrefetchPart(&line[k + kPrefetchCells], row, 0, part_end(k + kPrefetchCells));
    if (Tile* t = PartTile(p, &line[k], k, r, true)) {
      std::memcpy(t->pixels + row + s, buf + pos, size_t(n) * 4);
      UnlockTile(t);
    } else {
      ok = false;
    }
    return true;
  });
  return ok;
}

bool WritePictureRow(TilePicture* p, int32_t y, int32_t x, int32_t count, const uint32_t* buf) {
  return PutPictureRow(p, Narrow(y), Narrow(x), Narrow(count), buf);
}

namespace pic_db_rows_detail {

// d[i] = (from[i] & keep) | set for n words. Streamed, the stores bypass the
// caches: a tile row about to be overwritten is not read in first, which
// halves the memory traffic of filling a picture larger than the caches. The
// caller ends the streamed stores before the tiles go to anyone else.
void StoreWords(uint32_t* d, const uint32_t* from, int n, uint32_t keep, uint32_t set,
                bool streamed) {
  if (streamed) {
    bw::rip::stream_words(d, from, n, keep, set);
  } else if (keep == ~0u && set == 0u) {
    std::memcpy(d, from, size_t(n) * 4);
  } else {
    for (int i = 0; i < n; ++i) d[i] = (from[i] & keep) | set;
  }
}

}  // namespace pic_db_rows_detail

void tiles_detail::CopyTilePixelsStreamed(uint32_t* to, const uint32_t* from) {
  bw::rip::stream_words(to, from, kTileWords);
  bw::rip::end_streamed_stores();
}

void TileRowWriter::FillUnwrittenRows(int32_t from_col) {
  whole_band_ = false;
  if (unfilled_ == nullptr) return;
  for (int32_t c = 0; c < across_; ++c) {
    if (unfilled_[c] == 0) continue;
    unfilled_[c] = 0;
    const int32_t first = in_row_ && c >= from_col ? next_row_ - 1 : next_row_;
    if (Tile* t = tiles_[c])
      std::fill(t->pixels + ptrdiff_t{first} * kTileSize, t->pixels + kTileWords,
                t->constant_value);
  }
}

void TileRowWriter::Finish() {
  FillUnwrittenRows();
  for (int32_t c = 0; c < across_; ++c)
    if (tiles_[c] != nullptr) UnlockTile(tiles_[c]);
  delete[] tiles_;
  delete[] unfilled_;
  tiles_ = nullptr;
  unfilled_ = nullptr;
  across_ = 0;
  band_ = -1;
}

Tile* TileRowWriter::BandTile(int32_t c) {
  if (Tile* t = tiles_[c]) return t;
  bool skip_fill = false;
  if (whole_band_ && in_row_ && next_row_ == 1 && c * kTileSize >= whole_x_ &&
      (c + 1) * kTileSize <= whole_x_ + whole_count_) {
    const TileSlot* slot = Cell(p_, c, band_);
    skip_fill = slot != nullptr && slot->tile.load(std::memory_order_acquire) == nullptr &&
                (slot->flags.load(std::memory_order_acquire) & kSlotConstant) != 0;
  }
  Tile* t = load_tile(p_, int16_t(c), int16_t(band_), true, skip_fill);
  if (t != nullptr && skip_fill) unfilled_[c] = 1;
  if (!t) {
    // The band's own pins may hold every tile the budget allows; the tiles
    // taken unfilled are filled before they may be written back.
    FillUnwrittenRows(c);
    for (int32_t k = 0; k < across_; ++k)
      if (tiles_[k] != nullptr) {
        UnlockTile(tiles_[k]);
        tiles_[k] = nullptr;
      }
    t = load_tile(p_, int16_t(c), int16_t(band_), true, false);
  }
  tiles_[c] = t;
  return t;
}

bool TileRowWriter::Write(int32_t y, int32_t x, int32_t count, const uint32_t* buf, uint32_t keep,
                          uint32_t set) {
  TilePicture* p = p_;
  if (!p || !buf || !p->valid || count < 0) return false;
  if (count == 0) return true;
  if (y < 0 || x < 0 || y >= p->tiles_down * kTileSize ||
      int64_t{x} + count > int64_t{p->tiles_across} * kTileSize)
    return false;
  if (y / kTileSize != band_) {
    Finish();
    tiles_ = new (std::nothrow) Tile*[size_t(p->tiles_across)]();
    unfilled_ = new (std::nothrow) uint8_t[size_t(p->tiles_across)]();
    if (!tiles_ || !unfilled_) {
      delete[] tiles_;
      delete[] unfilled_;
      tiles_ = nullptr;
      unfilled_ = nullptr;
      return false;
    }
    across_ = p->tiles_across;
    band_ = y / kTileSize;
    streamed_ = int64_t{p->tiles_across} * p->tiles_down * kTileBytes >= kStreamedRowWriterBytes;
    whole_band_ = whole_count_ > 0;
    next_row_ = 0;
  }
  if (whole_band_) {
    if (y % kTileSize == next_row_ && x <= whole_x_ &&
        int64_t{x} + count >= int64_t{whole_x_} + whole_count_) {
      ++next_row_;
      in_row_ = true;
    } else {
      FillUnwrittenRows();
    }
  }
  const int row = (y % kTileSize) * kTileSize;
  bool ok = true;
  ForEachCellPart(x, count, kTileSize, [&](int k, int s, int pos, int n) {
    Tile* t = BandTile(k);
    if (!t) {
      ok = false;
      return true;
    }
    pic_db_rows_detail::StoreWords(t->pixels + row + s, buf + pos, n, keep, set, streamed_);
    return true;
  });
  in_row_ = false;
  // Streamed stores are ordered for other threads only after a fence.
  if (streamed_) bw::rip::end_streamed_stores();
  return ok;
}

namespace {
bool PutRowMasked(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf,
                  uint32_t keep) {
  int row = (y % kTileSize) * kTileSize;
  return RowParts(
      p, y, x, count, kTileSize, true, false, [](uint32_t, int, int) {},
      [&](uint32_t* px, int s, int pos, int n) {
        uint32_t* d = px + row + s;
        for (int i = 0; i < n; ++i) d[i] = (d[i] & keep) | (buf[pos + i] & ~keep);
      });
}
}  // namespace

bool PutPictureRowTopByte(TilePicture* p, int16_t y, int16_t x, int16_t count,
                          const uint32_t* buf) {
  return PutRowMasked(p, y, x, count, buf, 0x00FFFFFFu);
}

bool PutPictureRowColor(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf) {
  return PutRowMasked(p, y, x, count, buf, 0xFF000000u);
}

bool ReadPictureColumn(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf) {
  return CopyColumnOut(p, y, x, count, true, buf);
}

bool ReadPictureColumnClipped(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf) {
  if (!p || !p->valid || count <= 0) return count == 0;
  int cnt = count, yy = y;
  uint32_t fill = p->fill_value;
  if (x < 0 || x >= p->tiles_across * kTileSize) {
    FillWords(buf, cnt, fill);
    return true;
  }
  if (yy < 0) {
    int k = std::min(-yy, cnt);
    FillWords(buf, k, fill);
    buf += k;
    cnt -= k;
    yy = 0;
  }
  if (cnt <= 0) return true;
  int height = p->tiles_down * kTileSize;
  if (yy >= height) {
    FillWords(buf, cnt, fill);
    return true;
  }
  int inner = std::min(cnt, height - yy);
  bool ok = CopyColumnOut(p, yy, x, inner, false, buf);
  FillWords(buf + inner, cnt - inner, fill);
  return ok;
}

bool WritePictureColumn(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf) {
  if (!buf) return false;
  int col = x % kTileSize;
  return ColumnParts(
      p, y, x, count, kTileSize, true, false, [](uint32_t, int, int) {},
      [&](uint32_t* px, int s, int pos, int n) {
        uint32_t* d = px + s * kTileSize + col;
        for (int i = 0; i < n; ++i) d[i * kTileSize] = buf[pos + i];
      });
}

bool GetPictureRowBytes(TilePicture* p, int16_t y, int16_t x, int16_t count, uint8_t* buf,
                        bool invert) {
  int row = (y % kTileSize) * kTileByteRow;
  return RowParts(
      p, y, x, count, kTileByteRow, false, true,
      [&](uint32_t v, int pos, int n) {
        std::memset(buf + pos, Inv(uint8_t(v), invert), size_t(n));
      },
      [&](uint32_t* px, int s, int pos, int n) {
        const uint8_t* src = TileBytes(px) + row + s;
        if (!invert) {
          std::memcpy(buf + pos, src, size_t(n));
        } else {
          for (int i = 0; i < n; ++i) buf[pos + i] = uint8_t(255 - src[i]);
        }
      });
}

bool PutPictureRowBytes(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint8_t* buf) {
  if (!buf) return false;
  int row = (y % kTileSize) * kTileByteRow;
  return RowParts(
      p, y, x, count, kTileByteRow, true, false, [](uint32_t, int, int) {},
      [&](uint32_t* px, int s, int pos, int n) {
        std::memcpy(TileBytes(px) + row + s, buf + pos, size_t(n));
      });
}

bool ReadByteRowIntoChannel(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                            int lane, bool invert) {
  if (lane < 0 || lane > 3) return false;
  int row = (y % kTileSize) * kTileByteRow;
  return RowParts(
      p, y, x, count, kTileByteRow, false, true,
      [&](uint32_t v, int pos, int n) {
        uint8_t b = Inv(uint8_t(v), invert);
        for (int i = 0; i < n; ++i) SetLane(buf + pos + i, lane, b);
      },
      [&](uint32_t* px, int s, int pos, int n) {
        const uint8_t* src = TileBytes(px) + row + s;
        for (int i = 0; i < n; ++i) SetLane(buf + pos + i, lane, Inv(src[i], invert));
      });
}

bool WriteByteRowFromChannel(TilePicture* p, int16_t y, int16_t x, int16_t count,
                             const uint32_t* buf, int lane, bool invert) {
  if (!buf || lane < 0 || lane > 3) return false;
  int row = (y % kTileSize) * kTileByteRow;
  return RowParts(
      p, y, x, count, kTileByteRow, true, false, [](uint32_t, int, int) {},
      [&](uint32_t* px, int s, int pos, int n) {
        uint8_t* d = TileBytes(px) + row + s;
        for (int i = 0; i < n; ++i) d[i] = Inv(GetLane(buf + pos + i, lane), invert);
      });
}

bool ReadByteColumnIntoChannel(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                               int lane) {
  if (lane < 0 || lane > 3) return false;
  int col = x % kTileByteRow;
  return ColumnParts(
      p, y, x, count, kTileByteRow, false, true,
      [&](uint32_t v, int pos, int n) {
        for (int i = 0; i < n; ++i) SetLane(buf + pos + i, lane, uint8_t(v));
      },
      [&](uint32_t* px, int s, int pos, int n) {
        const uint8_t* src = TileBytes(px) + s * kTileByteRow + col;
        for (int i = 0; i < n; ++i) SetLane(buf + pos + i, lane, src[i * kTileByteRow]);
      });
}

bool WriteByteColumnFromChannel(TilePicture* p, int16_t y, int16_t x, int16_t count,
                                const uint32_t* buf, int lane) {
  if (!buf || lane < 0 || lane > 3) return false;
  int col = x % kTileByteRow;
  return ColumnParts(
      p, y, x, count, kTileByteRow, true, false, [](uint32_t, int, int) {},
      [&](uint32_t* px, int s, int pos, int n) {
        uint8_t* d = TileBytes(px) + s * kTileByteRow + col;
        for (int i = 0; i < n; ++i) d[i * kTileByteRow] = GetLane(buf + pos + i, lane);
      });
}

uint32_t GetPicturePixel(TilePicture* p, int16_t y, int16_t x, bool* ok) {
  uint32_t v = 0;
  bool served = RowParts(
      p, y, x, 1, kTileSize, false, false, [&](uint32_t cv, int, int) { v = cv; },
      [&](uint32_t* px, int s, int, int) { v = px[(y % kTileSize) * kTileSize + s]; });
  if (ok) *ok = served;
  return served ? v : 0;
}

uint32_t GetPictureByte(TilePicture* p, int16_t y, int16_t x, bool* ok) {
  uint32_t v = 0;
  bool served = RowParts(
      p, y, x, 1, kTileByteRow, false, false,
      [&](uint32_t cv, int, int) { v = ((cv >> (8 * (x % 4))) & 0xFF) << 24; },
      [&](uint32_t* px, int s, int, int) {
        v = uint32_t(TileBytes(px)[(y % kTileSize) * kTileByteRow + s]) << 24;
      });
  if (ok) *ok = served;
  return served ? v : 0;
}

namespace {
// Visits the tiles under a rectangle; on_part(tile or null with value, tile
// row range, column range). Stops at the first tile that cannot be had.
template <class Fn>
bool RectParts(TilePicture* p, const TileRect& rc, bool write, Fn on_part) {
  if (!p || !p->valid) return false;
  int top = rc.top, left = rc.left, bottom = rc.bottom, right = rc.right;
  if (right <= left || bottom <= top) return true;
  if (!(left / kTileSize < p->tiles_across && (right - 1) / kTileSize >= 0 &&
        top / kTileSize < p->tiles_down && (bottom - 1) / kTileSize >= 0))
    return true;
  int r0 = std::max(top / kTileSize, 0), r1 = std::min(p->tiles_down - 1, (bottom - 1) / kTileSize);
  int c0 = std::max(left / kTileSize, 0),
      c1 = std::min(p->tiles_across - 1, (right - 1) / kTileSize);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      int y0 = std::max(top, r * kTileSize), y1 = std::min(bottom, r * kTileSize + kTileSize);
      int x0 = std::max(left, c * kTileSize), x1 = std::min(right, c * kTileSize + kTileSize);
      if (y0 >= y1 || x0 >= x1) continue;
      Tile* t = load_tile(p, int16_t(c), int16_t(r), write, false);
      if (!t) return false;
      on_part(t, y0, y1, x0, x1);
      UnlockTile(t);
    }
  }
  return true;
}
}  // namespace

bool ReadPictureRect(TilePicture* p, const TileRect& rc, uint32_t* buf) {
  int w = rc.right - rc.left;
  return RectParts(p, rc, false, [&](Tile* t, int y0, int y1, int x0, int x1) {
    for (int y = y0; y < y1; ++y)
      std::memcpy(buf + (y - rc.top) * w + (x0 - rc.left),
                  t->pixels + (y % kTileSize) * kTileSize + (x0 % kTileSize), size_t(x1 - x0) * 4);
  });
}

bool WritePictureRect(TilePicture* p, const TileRect& rc, const uint32_t* buf) {
  int w = rc.right - rc.left;
  return RectParts(p, rc, true, [&](Tile* t, int y0, int y1, int x0, int x1) {
    for (int y = y0; y < y1; ++y)
      std::memcpy(t->pixels + (y % kTileSize) * kTileSize + (x0 % kTileSize),
                  buf + (y - rc.top) * w + (x0 - rc.left), size_t(x1 - x0) * 4);
  });
}

// ---- Span lists -----------------------------------------------------------

TileLockList::~TileLockList() {
  UnlockAll();
  FreeHeap();
}

void TileLockList::FreeHeap() {
  delete[] heap_;
  heap_ = nullptr;
  on_heap_ = false;
  starts_ = ends_ = nullptr;
  locked_ = nullptr;
  capacity_ = 0;
}

bool TileLockList::Reserve(int32_t n) {
  UnlockAll();
  if (n < 1) n = 1;
  if (uint32_t(n) > capacity_) {
    FreeHeap();
    unsigned char* store;
    if (3 * n <= 60) {
      store = inline_;
    } else {
      heap_ = new (std::nothrow) unsigned char[size_t(3) * size_t(n) * sizeof(void*)];
      if (!heap_) return false;
      store = heap_;
      on_heap_ = true;
    }
    // Three arrays of n pointers: starts, ends, locked tiles.
    size_t w = sizeof(void*);
    starts_ = reinterpret_cast<uint32_t**>(store);
    ends_ = reinterpret_cast<uint32_t**>(store + size_t(n) * w);
    locked_ = reinterpret_cast<Tile**>(store + 2 * size_t(n) * w);
    capacity_ = uint32_t(n);
  }
  locked_[0] = nullptr;
  span_count_ = 0;
  current_span_ = 0;
  current_ = current_end_ = nullptr;
  return true;
}

void TileLockList::UnlockAll() {
  if (!locked_) return;
  for (uint32_t i = 0; i < capacity_ && locked_[i]; ++i) {
    UnlockTile(locked_[i]);
    locked_[i] = nullptr;
  }
  span_count_ = 0;
  current_span_ = 0;
  current_ = current_end_ = nullptr;
}

bool TileLockList::Advance() {
  if (!current_) return false;
  if (++current_ < current_end_) return true;
  if (current_span_ + 1 < span_count_) {
    ++current_span_;
    current_ = starts_[current_span_];
    current_end_ = ends_[current_span_];
    return true;
  }
  return false;
}

bool GetPictureRowSpans(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                        TileLockList* list) {
  if (!p || !p->valid || !list || count <= 0) return false;
  // Room for a span per tile column, the parts outside and the end mark.
  if (!list->Reserve(count / kTileSize + 3)) return false;
  uint32_t fill = p->fill_value;
  int cnt = count, xx = x;
  int32_t spans = 0, locked = 0;
  uint32_t* outside = buf;  // where the next fill words go
  bool ok = true;
  auto add_span = [&](uint32_t* s, uint32_t* e) {
    list->starts_[spans] = s;
    list->ends_[spans] = e;
    ++spans;
  };
  uint32_t* left_start = outside;
  int left = 0;
  if (xx < 0) {
    left = std::min(-xx, cnt);
    FillWords(outside, left, fill);
    outside += left;
    cnt -= left;
    xx = 0;
  }
  bool inside =
      cnt > 0 && y >= 0 && y / kTileSize < p->tiles_down && xx / kTileSize < p->tiles_across;
  if (!inside) {
    // Everything (left part and the rest) is fill: one span.
    FillWords(outside, cnt, fill);
    outside += cnt;
    if (outside > left_start) add_span(left_start, outside);
  } else {
    if (left) add_span(left_start, left_start + left);
    int width = p->tiles_across * kTileSize;
    int last = xx + cnt - 1;
    uint32_t* right_start = nullptr;
    int right = 0;
    if (last >= width) {
      right = last - width + 1;
      right_start = outside;
      FillWords(right_start, right, fill);
      last = width - 1;
    }
    int r = y / kTileSize, row = (y % kTileSize) * kTileSize;
    ForEachCellPart(xx, last - xx + 1, kTileSize, [&](int c, int s, int, int n) {
      TileSlot* slot = &p->slots[r * p->tiles_across + c];
      Tile* t = PinAttached(slot);
      if (t) {
        TouchTile(t);
      } else {
        bool constant = slot->flags.load(std::memory_order_acquire) & kSlotConstant;
        t = load_tile(p, int16_t(c), int16_t(r), constant, false);
      }
      if (!t) {
        ok = false;
        return false;
      }
      list->locked_[locked++] = t;
      list->locked_[locked] = nullptr;
      add_span(t->pixels + row + s, t->pixels + row + s + n);
      return true;
    });
    if (right) add_span(right_start, right_start + right);
  }
  list->span_count_ = spans;
  list->current_span_ = 0;
  if (spans > 0) {
    list->current_ = list->starts_[0];
    list->current_end_ = list->ends_[0];
  }
  return ok;
}
