// The tile manager: budget, recency list, recycling, counts and start-up.
#include "rip/Tiles.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "platform/os/scratch_file.h"
#include "platform/os/sysinfo.h"
#include "rip/RandomData.h"
#include "rip/TileLoadWaits.h"
#include "rip/TileReadNote.h"
#include "rip/TileSections.h"
#include "rip/TilesInternal.h"

using bw::rip::SectionLock;
using bw::rip::TileSection;
using namespace tiles_detail;

namespace {

std::unique_ptr<TileManager>& ManagerHolder() {
  static std::unique_ptr<TileManager> m;
  return m;
}

std::atomic<TileSpaceHandler> g_space_handler{nullptr};
std::atomic<TileFileErrorHandler> g_file_error_handler{nullptr};
thread_local NoTile t_no_tile = NoTile::kNone;
thread_local bool t_in_space_handler = false;

// List operations; the caller holds the list section.
void Unlink(TileManager* m, Tile* t) {
  if (t->prev)
    t->prev->next = t->next;
  else if (m->front == t)
    m->front = t->next;
  if (t->next)
    t->next->prev = t->prev;
  else if (m->back == t)
    m->back = t->prev;
  t->prev = t->next = nullptr;
}
void PushBack(TileManager* m, Tile* t) {
  t->next = nullptr;
  t->prev = m->back;
  if (m->back)
    m->back->next = t;
  else
    m->front = t;
  m->back = t;
}
void PushFront(TileManager* m, Tile* t) {
  t->prev = nullptr;
  t->next = m->front;
  if (m->front)
    m->front->prev = t;
  else
    m->back = t;
  m->front = t;
}
bool InList(TileManager* m, Tile* t) {
  return t->prev || t->next || m->front == t;
}

// Turns the claim into one pin for the caller.
void ClaimToPin(Tile* t) {
  t->pins.fetch_sub(kClaimed - 1, std::memory_order_acq_rel);
}

// Writes a claimed (or otherwise unshared) tile back and, with detach, takes
// it off its cell.
WriteBack FlushClaimed(TileManager* m, Tile* t, bool detach, bool defer_space) {
  TileSlot* slot = t->owner_slot.load(std::memory_order_acquire);
  if (!slot) return WriteBack::kIOError;
  WriteBack r = WriteBack::kDone;
  if (t->flags.load(std::memory_order_acquire) & kTileModified)
    r = WriteTileBack(m, t, slot, defer_space);
  if (r != WriteBack::kDone) return r;
  if (detach) {
    Tile* expected = t;
    slot->tile.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    ResetTile(t);
  }
  return WriteBack::kDone;
}

// Whether painting threads other than this one may be looking at tiles now:
// inside an OpenMP region, or on a worker team's calling thread while its
// helpers paint their share of a point. Neither the space handler (which
// frees pictures) nor a tile delete may run then.
bool OthersMayPaint() {
  return omp_in_parallel() || bw::rip::painting_beside_helpers();
}

}  // namespace

namespace tiles_detail {

Tile* PinAttached(TileSlot* slot) {
  Tile* t = slot->tile.load(std::memory_order_acquire);
  if (!t) return nullptr;
  if (t->pins.fetch_add(1, std::memory_order_acq_rel) < 0) {
    t->pins.fetch_sub(1, std::memory_order_acq_rel);
    return nullptr;
  }
  if (t->owner_slot.load(std::memory_order_acquire) == slot &&
      slot->tile.load(std::memory_order_acquire) == t)
    return t;
  t->pins.fetch_sub(1, std::memory_order_acq_rel);
  return nullptr;
}

bool SpaceHandlerCouldRun() {
  uint32_t others = bw::rip::HeldSections() & ~(1u << int(TileSection::List));
  return g_space_handler.load() && !t_in_space_handler && !OthersMayPaint() &&
         !(others & (1u << int(TileSection::File)));
}

bool RunSpaceHandler() {
  TileSpaceHandler h = g_space_handler.load();
  uint32_t held = bw::rip::HeldSections();
  if (!h || t_in_space_handler || OthersMayPaint() ||
      (held & ((1u << int(TileSection::List)) | (1u << int(TileSection::File)))))
    return false;
  t_in_space_handler = true;
  bool r = h();
  t_in_space_handler = false;
  return r;
}

NoTile LastNoTileReason() {
  return t_no_tile;
}

}  // namespace tiles_detail

TileManager::TileManager() : slot_map(size_t(kInitialMapCapacity), 0) {}

TileManager::~TileManager() {
  Tile* t = front;
  while (t) {
    Tile* n = t->next;
    DeleteTile(t);
    t = n;
  }
  front = back = nullptr;
  if (file) file->CloseAndDelete();
}

TileManager* GetTileManager() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ManagerHolder()) ManagerHolder() = std::make_unique<TileManager>();
  });
  if (!ManagerHolder()) ManagerHolder() = std::make_unique<TileManager>();  // after a reset
  return ManagerHolder().get();
}

namespace {
std::atomic<uint32_t> g_tile_store_generation{0};
}  // namespace

uint32_t tile_store_generation() {
  return g_tile_store_generation.load(std::memory_order_relaxed);
}

void reset_tile_store_for_tests() {
  g_tile_store_generation.fetch_add(1, std::memory_order_relaxed);
  ManagerHolder().reset();
  g_space_handler.store(nullptr);
  g_file_error_handler.store(nullptr);
  SetScratchVolume("");
  SetTileFileName(u"");
  ManagerHolder() = std::make_unique<TileManager>();
}

uint32_t ComputeTileBudget(uint64_t physical_bytes, int32_t percent) {
  // The rule was made for a signed 32-bit memory size: clamp first, so that
  // large machines get the cap and not the floor.
  int64_t mem = int64_t(std::min<uint64_t>(physical_bytes, 0x7FFFFFFF));
  int64_t usable = mem - 201326592;
  if (usable <= 16777216) usable = 16777216;
  int64_t tiles = usable / kTileRecordBytes * int64_t(percent) / 100;
  tiles = std::clamp<int64_t>(tiles, kMinTiles, kMaxTiles);
  return uint32_t(tiles);
}

void ComputeTileBudget(TileManager* m) {
  m->max_tiles = ComputeTileBudget(bw::platform::PhysicalMemoryBytes(), m->percent);
}

Tile* NewTile() {
  auto* t = new (std::nothrow) Tile();
  if (!t) return nullptr;
  t->pixels = static_cast<uint32_t*>(
      ::operator new(size_t(kTileBytes), std::align_val_t(64), std::nothrow));
  if (!t->pixels) {
    delete t;
    return nullptr;
  }
  ResetTile(t);
  return t;
}

void DeleteTile(Tile* tile) {
  if (!tile) return;
  forget_tile_read_notes();
  ::operator delete(tile->pixels, std::align_val_t(64));
  delete tile;
}

namespace {

// Walks the list and keeps the oldest unpinned tiles as candidates (ties in
// list order), oldest last. Under the list section.
void FindCandidates(TileManager* m) {
  m->resets_seen = TileResetCount();
  m->fronted.clear();
  struct Entry {
    uint64_t stamp;
    uint32_t place;
    Tile* tile;
  };
  std::vector<Entry> all;
  all.reserve(m->tile_count.load(std::memory_order_relaxed));
  uint32_t place = 0;
  size_t unused = 0;
  for (Tile* t = m->front; t; t = t->next, ++place)
    if (t->pins.load(std::memory_order_acquire) == 0) {
      const uint64_t stamp = t->use_stamp.load(std::memory_order_relaxed);
      unused += stamp == 0 ? 1 : 0;
      all.push_back({stamp, place, t});
    }
  // Every tile given up since its last use (stamp 0) is kept too: with only
  // a sixteenth kept, a freed picture's other tiles stayed unseen while the
  // store could still grow, and each open of a file paged in fresh memory.
  const size_t keep = std::min(all.size(), std::max({size_t{16}, all.size() / 16, unused}));
  auto older = [](const Entry& a, const Entry& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.place < b.place;
  };
  std::partial_sort(all.begin(), all.begin() + ptrdiff_t(keep), all.end(), older);
  m->candidates.clear();
  for (size_t i = keep; i-- > 0;) m->candidates.emplace_back(all[i].tile, all[i].stamp);
}

// When every reset since the last walk was of a tile given up to the front
// of the list, those tiles join the candidates as the oldest (stamp 0,
// front first), where a walk would put them: the others kept are still the
// oldest of the rest, their stamps only grow. False when a walk is needed.
bool TakeFrontedTiles(TileManager* m) {
  const uint64_t resets = TileResetCount();
  if (m->resets_seen == UINT64_MAX || resets - m->resets_seen != m->fronted.size()) return false;
  for (Tile* t : m->fronted) {
    // Kept once, at its latest place: a tile may come up twice.
    std::erase_if(m->candidates, [t](const auto& c) { return c.first == t; });
    m->candidates.emplace_back(t, 0);
  }
  m->fronted.clear();
  m->resets_seen = resets;
  return true;
}

// The oldest candidate that is still unpinned and untouched since the walk
// (the stale ones are dropped), or null.
Tile* PeekCandidate(TileManager* m, uint64_t* stamp) {
  while (!m->candidates.empty()) {
    auto [t, s] = m->candidates.back();
    if (t->pins.load(std::memory_order_acquire) == 0 &&
        t->use_stamp.load(std::memory_order_relaxed) == s) {
      *stamp = s;
      return t;
    }
    m->candidates.pop_back();
  }
  return nullptr;
}

// The mode 3 walk: the least recently used unpinned constant tile of
// `value` (rare: a constant cell read through a tile).
Tile* FindConstantTile(TileManager* m, uint32_t value) {
  Tile* best = nullptr;
  uint64_t best_stamp = UINT64_MAX;
  for (Tile* t = m->front; t; t = t->next) {
    if (t->pins.load(std::memory_order_acquire) != 0) continue;
    uint32_t f = t->flags.load(std::memory_order_acquire);
    if (!(f & kTileConstant) || t->constant_value != value) continue;
    uint64_t s = t->use_stamp.load(std::memory_order_relaxed);
    if (s < best_stamp) {
      best = t;
      best_stamp = s;
      if (s == 0) break;
    }
  }
  return best;
}

}  // namespace

Tile* get_free_tile(TileManager* m, int8_t mode, uint32_t value) {
  t_no_tile = NoTile::kNone;
  bool may_defer = true;  // ask the space handler outside the list section
  int lost_races = 0;
  SectionLock list(TileSection::List);
  for (;;) {
    Tile* best = nullptr;
    uint64_t best_stamp = UINT64_MAX;
    const uint32_t count = m->tile_count.load();
    const bool may_grow = (mode == 0 || mode == 2) && count < m->max_tiles;
    // At the resident limit a tile is reused while one can be.
    const bool reuse_first = count >= m->resident_limit && !m->resident_limit_failed;
    if (mode == 3) {
      best = FindConstantTile(m, value);
    } else {
      // A reset elsewhere may have left a tile with stamp 0 that the last
      // walk did not see; at the budget, a fresh walk before giving up.
      bool walked = false;
      if (m->resets_seen != TileResetCount() && !TakeFrontedTiles(m)) {
        FindCandidates(m);
        walked = true;
      }
      best = PeekCandidate(m, &best_stamp);
      if (!best && (!may_grow || reuse_first) && !walked) {
        FindCandidates(m);
        best = PeekCandidate(m, &best_stamp);
      }
    }
    auto grow = [&]() -> Tile* {
      Tile* n = NewTile();
      if (n == nullptr) return nullptr;
      n->pins.store(1, std::memory_order_release);
      PushBack(m, n);
      m->tile_count.fetch_add(1);
      // NewTile's reset is this tile's own: no stamp-0 tile waits for a walk.
      if (m->resets_seen + 1 == TileResetCount()) ++m->resets_seen;
      return n;
    };
    if (may_grow && (!best || (best_stamp != 0 && !reuse_first))) {
      if (Tile* n = grow()) return n;
      if (!best && mode != 3) {
        FindCandidates(m);
        best = PeekCandidate(m, &best_stamp);
      }
    }
    if (!best) {
      t_no_tile = NoTile::kAllLocked;
      return nullptr;
    }
    if (!TryClaim(best)) {
      // Someone locked it since the walk; look again.
      if (mode != 3) m->candidates.pop_back();
      if (++lost_races > 64) {
        t_no_tile = NoTile::kAllLocked;
        return nullptr;
      }
      continue;
    }
    const uint64_t resets_before = TileResetCount();
    uint32_t f = best->flags.load(std::memory_order_acquire);
    if (!(f & kTileFree)) {
      if (f & kTileDiscardable) {
        if (TileSlot* s = best->owner_slot.load()) {
          Tile* expected = best;
          s->tile.compare_exchange_strong(expected, nullptr);
        }
        ResetTile(best);
      } else if (may_grow) {
        // Reused for the resident limit (or a reset tile left modified)
        // while the budget would allow a new one: a tile that cannot be
        // written back quietly keeps its pixels, and the store grows.
        const bool written =
            OpenScratchFileQuietly(m) && FlushClaimed(m, best, true, true) == WriteBack::kDone;
        if (!written) {
          Unclaim(best);
          m->candidates.pop_back();
          m->resident_limit_failed = true;
          if (Tile* n = grow()) return n;
          t_no_tile = NoTile::kWriteBackFailed;
          return nullptr;
        }
      } else {
        bool defer = may_defer && SpaceHandlerCouldRun();
        WriteBack r = FlushClaimed(m, best, true, defer);
        if (r == WriteBack::kNeedSpace) {
          // Free undo history without holding the list section, then retry.
          Unclaim(best);
          list.Unlock();
          if (!RunSpaceHandler()) may_defer = false;
          list.Lock();
          continue;
        }
        if (r != WriteBack::kDone) {
          Unclaim(best);
          if (mode != 3) m->candidates.pop_back();
          t_no_tile = NoTile::kWriteBackFailed;
          return nullptr;
        }
      }
    }
    if (mode != 3) {
      m->candidates.pop_back();
      // The reset just done is of the tile handed out, not a stamp-0 tile
      // left for the next call.
      if (m->resets_seen == resets_before && TileResetCount() == resets_before + 1)
        m->resets_seen = resets_before + 1;
    }
    Unlink(m, best);
    PushBack(m, best);
    ClaimToPin(best);
    return best;
  }
}

bool FlushTile(TileManager* m, Tile* tile, bool detach) {
  if (!tile || !tile->owner_slot.load()) return false;
  return FlushClaimed(m, tile, detach, false) == WriteBack::kDone;
}

void MoveTileToFront(TileManager* m, Tile* tile) {
  SectionLock list(TileSection::List);
  if (InList(m, tile)) Unlink(m, tile);
  PushFront(m, tile);
}

void ResetTileToFront(TileManager* m, Tile* tile) {
  // Under the section, so that a walk sees both the reset and the tile's
  // note, or neither.
  SectionLock list(TileSection::List);
  ResetTile(tile);
  if (InList(m, tile)) Unlink(m, tile);
  PushFront(m, tile);
  if (m->fronted.size() < TileManager::kMostFronted) m->fronted.push_back(tile);
}

void MoveTileToBack(TileManager* m, Tile* tile) {
  SectionLock list(TileSection::List);
  if (InList(m, tile)) Unlink(m, tile);
  PushBack(m, tile);
}

void ReserveFreeTiles(TileManager* m, int16_t n) {
  uint32_t count = m->tile_count.load();
  int32_t want = n;
  if (uint32_t(count - uint32_t(int32_t(n))) < 8) want = int16_t(count - 8);
  if (want > 136) want = 136;
  if (want < 2) return;
  Tile* got[136];
  int k = 0;
  for (int i = 0; i < want; ++i)
    if (Tile* t = get_free_tile(m, 0, 0)) got[k++] = t;  // pinned: not taken twice
  for (int i = 0; i < k; ++i) UnlockTile(got[i]);
  // They go back untouched (stamp 0): the next call walks the list and takes
  // them first.
  SectionLock list(TileSection::List);
  m->resets_seen = UINT64_MAX;
}

int32_t free_mem(TileManager* m, int32_t bytes) {
  if (bytes < 0) return bytes;
  // Deleting tiles is safe only while no painting thread may still be
  // looking at one through a cell it read a moment ago.
  if (OthersMayPaint()) return 0;
  int16_t n = int16_t((int64_t(bytes) + kTileRecordBytes - 1) / kTileRecordBytes);
  int32_t freed = 0;
  while (n != 0 && m->tile_count.load() > 1) {
    Tile* t = get_free_tile(m, 1, 0);
    if (!t) break;
    {
      SectionLock list(TileSection::List);
      Unlink(m, t);
      m->tile_count.fetch_sub(1);
    }
    DeleteTile(t);
    freed += kTileRecordBytes;
    --n;
  }
  return freed;
}

bool EnsureTileMemory(TileManager* m, int64_t bytes) {
  // No tile store holds no tiles: nothing takes the room asked for.
  if (m == nullptr) return true;
  int64_t count = m->tile_count.load();
  if (count == 0) return true;
  int64_t free_budget = (int64_t(m->max_tiles) - count) * kTileRecordBytes;
  if (free_budget >= bytes) return true;
  int64_t need = std::min<int64_t>(bytes - free_budget, INT32_MAX);
  return free_mem(m, int32_t(need)) >= int32_t(need);
}

void SetTileMemoryPercent(int32_t percent) {
  TileManager* m = GetTileManager();
  m->percent = percent;
  ComputeTileBudget(m);
  uint32_t count = m->tile_count.load();
  if (count > m->max_tiles) {
    int64_t surplus = int64_t(count - m->max_tiles) * kTileRecordBytes;
    free_mem(m, int32_t(std::min<int64_t>(surplus, INT32_MAX)));
  }
}

void SetTileResidentLimit(uint32_t tiles) {
  TileManager* m = GetTileManager();
  SectionLock list(TileSection::List);
  m->resident_limit = tiles;
  m->resident_limit_failed = false;
}

int64_t GetTileMemoryLimit() {
  return int64_t(GetTileManager()->max_tiles) * kTileRecordBytes;
}
int32_t GetTileReserve(TileManager* m) {
  return m->reserve;
}
uint8_t GetTilesLost(TileManager* m) {
  return m->tiles_lost.load();
}
void SetTilesLost(TileManager* m, uint8_t lost) {
  m->tiles_lost.store(lost);
}

int32_t memory_free_tiles(TileManager* m) {
  SectionLock list(TileSection::List);
  int32_t n = 0;
  for (Tile* t = m->front; t; t = t->next)
    if (t->flags.load() & kTileFree) ++n;
  return n;
}

int32_t locked_tiles(TileManager* m) {
  SectionLock list(TileSection::List);
  int32_t n = 0;
  for (Tile* t = m->front; t; t = t->next)
    if (GetTileFlags(t) & (kTileLocked | kTileHeld)) ++n;
  return n;
}

int32_t free_tiles(TileManager* m) {
  SectionLock list(TileSection::List);
  int32_t n = 0;
  for (Tile* t = m->front; t; t = t->next) {
    uint32_t f = GetTileFlags(t);
    if ((f & kTileFree) && !(f & (kTileLocked | kTileHeld))) ++n;
  }
  return n;
}

void GetTileStats(int32_t out[3]) {
  TileManager* m = GetTileManager();
  out[0] = int32_t(m->tile_count.load());
  out[1] = locked_tiles(m);
  out[2] = free_tiles(m);
}

bool write_dirty_buffer(TileManager* m) {
  if (!m->file_open.load()) return false;
  SectionLock list(TileSection::List);
  Tile* best = nullptr;
  uint64_t best_stamp = UINT64_MAX;
  for (Tile* t = m->front; t; t = t->next) {
    if (!(t->flags.load() & kTileModified) || t->pins.load() != 0) continue;
    uint64_t s = t->use_stamp.load();
    if (!best || s < best_stamp) {
      best = t;
      best_stamp = s;
    }
  }
  if (!best || !TryClaim(best)) return false;
  WriteBack r = FlushClaimed(m, best, false, false);
  if (r == WriteBack::kDone) {
    Unlink(m, best);
    PushBack(m, best);
  }
  Unclaim(best);
  return true;
}

Tile* AcquireScratchTile(TileManager* m) {
  Tile* t = get_free_tile(m, 0, 0);
  if (t) t->flags.fetch_or(kTileHeld);  // stays pinned until released
  return t;
}

void ReleaseScratchTile(TileManager* m, Tile* tile) {
  if (!tile) return;
  ResetTileToFront(m, tile);
  UnlockTile(tile);
}

void SetTileSpaceHandler(TileSpaceHandler handler) {
  g_space_handler.store(handler);
}
void SetTileFileErrorHandler(TileFileErrorHandler handler) {
  g_file_error_handler.store(handler);
}

TileFileErrorHandler tiles_detail::CurrentTileFileErrorHandler() {
  return g_file_error_handler.load();
}

bool StartRasterLibrary() {
  GetRandomData();
  TileManager* m = GetTileManager();
  ComputeTileBudget(m);
  SectionLock file(TileSection::File);
  m->map_capacity = kInitialMapCapacity;
  try {
    m->slot_map.assign(size_t(m->map_capacity), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
