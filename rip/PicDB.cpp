// Tiles and tile pictures: records, creation, flags and the uniform test.
#include "rip/PicDB.h"

#include <cmath>
#include <new>

#include "rip/TileReadNote.h"
#include "rip/TilesInternal.h"

namespace {

std::atomic<uint64_t> g_use_counter{1};
std::atomic<uint64_t> g_tile_resets{0};
std::atomic<uint64_t> g_reduced_stamps{1};
constexpr uint64_t kStampBatch = 64;
// How far the counter may run past a thread's batch before the thread takes
// a new one. Taking one at once, whenever any other thread took one, made
// threads painting bands of the same tiles take a batch (a locked add on
// the counter's line, which every touch reads) at nearly every touch.
constexpr uint64_t kStampLag = 16 * kStampBatch;

// The calling thread's batch of use stamps and the tile it touched last.
struct ThreadStamps {
  uint64_t next = 0, end = 0;
  const Tile* last = nullptr;
  uint64_t last_stamp = 0;
};
thread_local ThreadStamps t_stamps;

}  // namespace

bool InitTilePicture(TilePicture* p, int16_t width, int16_t height, int32_t fill, int8_t kind,
                     double range_low, double range_high) {
  if (!p) return false;
  p->valid = 0;
  p->paired = nullptr;
  p->source = nullptr;
  p->kind = kind;
  p->fill_value = uint32_t(fill);
  p->tiles_across = 0;
  p->tiles_down = 0;
  p->slots = nullptr;
  if (width < 0 || height < 0) return false;
  int across = (width + kTileSize - 1) / kTileSize;
  int down = (height + kTileSize - 1) / kTileSize;
  bool zero_range = std::fabs(range_low) < 1e-32 && std::fabs(range_high) < 1e-32;
  if (zero_range && kind == kPixelInt32) {
    range_low = -2147483647.0;
    range_high = 2147483647.0;
  } else if (zero_range && kind == kPixelFloat) {
    range_low = -3.4028234663852886e38;
    range_high = 3.4028234663852886e38;
  }
  p->range_low = range_low;
  p->range_high = range_high;
  size_t n = size_t(across) * size_t(down);
  if (n > 0) {
    p->slots = new (std::nothrow) TileSlot[n];
    if (!p->slots) return false;
    for (size_t i = 0; i < n; ++i) {
      p->slots[i].flags.store(kSlotConstant, std::memory_order_relaxed);
      p->slots[i].value.store(uint32_t(fill), std::memory_order_relaxed);
    }
  }
  p->tiles_across = int16_t(across);
  p->tiles_down = int16_t(down);
  p->valid = 1;
  return true;
}

TilePicture* CreateTilePicture(int16_t width, int16_t height, int32_t fill, int8_t kind,
                               double range_low, double range_high) {
  auto* p = new (std::nothrow) TilePicture();
  if (!p) return nullptr;
  InitTilePicture(p, width, height, fill, kind, range_low, range_high);
  return p;
}

TilePicture* NewTilePicture(int16_t width, int16_t height, const TilePicture* model) {
  if (!model) return nullptr;
  return CreateTilePicture(width, height, int32_t(model->fill_value), model->kind, model->range_low,
                           model->range_high);
}

int8_t GetPictureKind(const TilePicture* p) {
  return p->kind;
}
double GetPictureRangeMin(const TilePicture* p) {
  return p != nullptr ? p->range_low : 0.0;
}
double GetPictureRangeMax(const TilePicture* p) {
  return p != nullptr ? p->range_high : 0.0;
}
uint32_t GetPictureFillValue(const TilePicture* p) {
  return p->fill_value;
}
int16_t GetTilesAcross(const TilePicture* p) {
  return p->tiles_across;
}
int16_t GetTilesDown(const TilePicture* p) {
  return p->tiles_down;
}
TileSlot* GetTileSlot(TilePicture* p, int32_t n) {
  return &p->slots[n];
}

bool TileSlotHasFlags(const TileSlot* slot, uint32_t mask) {
  return (slot->flags.load(std::memory_order_acquire) & mask) != 0;
}

uint32_t* GetTilePixels(Tile* tile) {
  return tile ? tile->pixels : nullptr;
}

uint32_t GetTileFlags(const Tile* tile) {
  uint32_t f = tile->flags.load(std::memory_order_acquire);
  if (tile->pins.load(std::memory_order_acquire) != 0) f |= kTileLocked;
  return f;
}

void LockTile(Tile* tile) {
  if (tile) tile->pins.fetch_add(1, std::memory_order_acq_rel);
}

void UnlockTile(Tile* tile) {
  if (tile) tile->pins.fetch_sub(1, std::memory_order_acq_rel);
}

void TouchTile(Tile* tile) {
  ThreadStamps& s = t_stamps;
  // A stamp another thread gave since ours is as recent: writing ours over
  // it would only pull the tile's line back and forth between the threads
  // that paint bands of one tile, each of them restamping at every access.
  if (tile == s.last && tile->use_stamp.load(std::memory_order_relaxed) >= s.last_stamp) return;
  // A new batch when this one is used up or other threads have moved the
  // counter well past it (so that a thread that touches rarely does not make
  // its tiles look old). The counter's line is read here, written once a
  // batch.
  if (s.next == s.end || g_use_counter.load(std::memory_order_relaxed) > s.end + kStampLag) {
    s.next = g_use_counter.fetch_add(kStampBatch, std::memory_order_relaxed);
    s.end = s.next + kStampBatch;
  }
  s.last = tile;
  s.last_stamp = s.next++;
  tile->use_stamp.store(s.last_stamp, std::memory_order_relaxed);
}

namespace tile_read_note_detail {
std::atomic<uint32_t> g_note_epoch{0};
}  // namespace tile_read_note_detail

void forget_tile_read_notes() {
  tile_read_note_detail::g_note_epoch.fetch_add(1, std::memory_order_acq_rel);
}

bool note_resident_tile(TileReadNote& n, TilePicture* p, int32_t c, int32_t r) {
  n.x0 = n.y0 = TileReadNote::kNoCell;
  // The epoch first: a note made from pointers read after it cannot outlive
  // a later forget_tile_read_notes.
  const uint32_t epoch = tile_read_note_detail::g_note_epoch.load(std::memory_order_acquire);
  TileSlot* slot = &p->slots[r * p->tiles_across + c];
  if (slot->flags.load(std::memory_order_relaxed) & kSlotConstant) return false;
  Tile* t = slot->tile.load(std::memory_order_acquire);
  if (!t) return false;
  const uint32_t g = t->generation.load(std::memory_order_acquire);
  // owner_slot is published after the pixels are in (load_tile).
  if (t->owner_slot.load(std::memory_order_acquire) != slot) return false;
  n.slots = p->slots;
  n.slot = slot;
  n.tile = t;
  n.pixels = t->pixels;
  n.generation = g;
  n.epoch = epoch;
  n.reads_to_touch = kTileNoteTouchEvery;
  n.x0 = c * kTileSize;
  n.y0 = r * kTileSize;
  TouchTile(t);
  return true;
}

uint64_t TileResetCount() {
  return g_tile_resets.load(std::memory_order_acquire);
}

uint64_t CurrentUseCounter() {
  return g_use_counter.load(std::memory_order_relaxed);
}

void MarkTileModified(TileSlot* slot, Tile* tile) {
  // Row writes call this for every part: change the shared words only when
  // they are not already in the modified state.
  if (slot && (slot->flags.load(std::memory_order_acquire) & (kSlotConstant | kSlotPaired)))
    slot->flags.fetch_and(~(kSlotConstant | kSlotPaired), std::memory_order_acq_rel);
  if (tile) {
    uint32_t f = tile->flags.load(std::memory_order_acquire);
    if (f & kTileConstant) tile->flags.fetch_and(~kTileConstant, std::memory_order_acq_rel);
    if (!(f & kTileModified)) tile->flags.fetch_or(kTileModified, std::memory_order_acq_rel);
    // A kept reduced copy no longer stands (a read first: most writes find
    // no copy, and leave the line shared).
    if (tile->reduced_stamp.load(std::memory_order_relaxed) != 0)
      tile->reduced_stamp.store(0, std::memory_order_release);
  }
}

uint64_t StampTileForReducedCopy(Tile* tile, int32_t own_pins) {
  if (!tile || !tile->owner_slot.load(std::memory_order_acquire)) return 0;
  if (tile->flags.load(std::memory_order_acquire) & (kTileFree | kTileDiscardable)) return 0;
  if (tile->pins.load(std::memory_order_acquire) != own_pins) return 0;
  uint64_t s = tile->reduced_stamp.load(std::memory_order_acquire);
  if (s != 0) return s;  // nothing written since the last stamp
  const uint64_t fresh = g_reduced_stamps.fetch_add(1, std::memory_order_relaxed);
  // Two drawing threads may stamp the same tile at once: both keep the one
  // that went in.
  if (tile->reduced_stamp.compare_exchange_strong(s, fresh, std::memory_order_acq_rel))
    return fresh;
  return s;
}

bool ReducedCopyStands(const Tile* tile, uint64_t stamp) {
  return tile && stamp != 0 && tile->reduced_stamp.load(std::memory_order_acquire) == stamp;
}

bool IsTileUniform(const Tile* tile, uint32_t* value) {
  const uint32_t* px = tile->pixels;
  uint32_t v = px[0];
  if (value) *value = v;
  // Probes first: both ends of the first and last rows and the middle row.
  if (px[1] != v || px[239] != v || px[28800] != v || px[57360] != v || px[57599] != v)
    return false;
  for (int i = 0; i < kTileWords; ++i)
    if (px[i] != v) return false;
  return true;
}

void ResetTile(Tile* tile) {
  // The generation moves before anything else: unpinned readers that saw the
  // old cell's tile notice it (see ReadResidentTile).
#if defined(__SANITIZE_THREAD__)
  tile->generation.fetch_add(1, std::memory_order_acq_rel);
#else
  tile->generation.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
#endif
  g_tile_resets.fetch_add(1, std::memory_order_release);
  tile->reduced_stamp.store(0, std::memory_order_release);
  tile->owner_slot.store(nullptr, std::memory_order_release);
  tile->flags.store(kTileFree, std::memory_order_release);
  tile->use_stamp.store(0, std::memory_order_relaxed);
  tile->owner_picture = nullptr;
  tile->bounds = TileRect{};
}

uint32_t LostTileMarker(const TilePicture* p) {
  if (!p) return kLostMarkerARGB;
  switch (p->kind) {
    case kPixelARGB:
      return kLostMarkerARGB;
    case kPixel10Bit:
      return kLostMarker10Bit;
    default:
      return p->fill_value;
  }
}
