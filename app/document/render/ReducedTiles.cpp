#include "app/document/render/ReducedTiles.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

constexpr int kShards = 16;
constexpr size_t kMinBudget = size_t(32) << 20;
constexpr size_t kMaxBudget = size_t(256) << 20;

struct CopyKey {
  const Tile* tile = nullptr;
  int16_t num = 1;
  int16_t den = 1;
  bool ignore_transparency = false;
  friend bool operator==(const CopyKey&, const CopyKey&) = default;
};

struct CopyKeyHash {
  size_t operator()(const CopyKey& k) const {
    const size_t p = reinterpret_cast<uintptr_t>(k.tile);
    return (p >> 6) ^ (size_t(k.num) << 1) ^ (size_t(k.den) << 7) ^ size_t(k.ignore_transparency);
  }
};

struct KeptCopy {
  CopyKey key;
  uint64_t stamp = 0;
  std::shared_ptr<ReducedCopy> copy;
  size_t bytes = 0;
};

// One shard: the copies most recently drawn first.
struct Shard {
  std::mutex mutex;
  std::list<KeptCopy> recent;
  std::unordered_map<CopyKey, std::list<KeptCopy>::iterator, CopyKeyHash> index;
  size_t bytes = 0;

  void erase(std::list<KeptCopy>::iterator it);
  void clear();
};

struct ReducedTiles {
  Shard shards[kShards];
  std::atomic<size_t> budget{0};  // bytes for all shards; 0 until first used
  std::atomic<size_t> bytes{0};   // bytes the shards hold
};

ReducedTiles& kept() {
  static ReducedTiles* k = new ReducedTiles();
  return *k;
}

void Shard::erase(std::list<KeptCopy>::iterator it) {
  bytes -= it->bytes;
  kept().bytes.fetch_sub(it->bytes, std::memory_order_relaxed);
  index.erase(it->key);
  recent.erase(it);
}

void Shard::clear() {
  kept().bytes.fetch_sub(bytes, std::memory_order_relaxed);
  recent.clear();
  index.clear();
  bytes = 0;
}

// Tiles are spread over the shards by their address's bits mixed (their
// records are allocated at a fixed stride, which low bits alone follow).
Shard& shard_of(const CopyKey& key) {
  const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key.tile)) * 0x9E3779B97F4A7C15ull;
  return kept().shards[h >> 60];
}

size_t budget() {
  ReducedTiles& k = kept();
  size_t b = k.budget.load(std::memory_order_relaxed);
  if (b == 0) {
    b = std::clamp(size_t(std::max<int64_t>(GetTileMemoryLimit(), 0)) / 8, kMinBudget, kMaxBudget);
    k.budget.store(b, std::memory_order_relaxed);
  }
  return b;
}

// The copy of `key` when it is kept and its tile's stamp still stands. A
// copy that no longer stands is dropped; when no thread draws from it any
// more its memory is handed back in *spare, to reduce the tile into again
// (fresh memory would cost a page fault every 4 KiB).
std::shared_ptr<const ReducedCopy> find(Shard& s, const CopyKey& key,
                                        std::shared_ptr<ReducedCopy>* spare) {
  std::lock_guard<std::mutex> lock(s.mutex);
  auto found = s.index.find(key);
  if (found == s.index.end()) return nullptr;
  auto it = found->second;
  if (!ReducedCopyStands(key.tile, it->stamp)) {
    // Only the shard holds a copy whose count is 1, and it is locked.
    if (it->copy.use_count() == 1) *spare = std::move(it->copy);
    s.erase(it);
    return nullptr;
  }
  s.recent.splice(s.recent.begin(), s.recent, it);
  return it->copy;
}

void put(Shard& s, const CopyKey& key, uint64_t stamp, std::shared_ptr<ReducedCopy> copy) {
  const size_t bytes = size_t(copy->width) * size_t(copy->height) * 4 + sizeof(KeptCopy);
  const size_t limit = budget();
  std::atomic<size_t>& total = kept().bytes;
  std::lock_guard<std::mutex> lock(s.mutex);
  // Another thread may have put the same tile's copy in meanwhile: the
  // newer one replaces it.
  if (auto found = s.index.find(key); found != s.index.end()) s.erase(found->second);
  // Room is made in this shard, least recently drawn first: over all the
  // shards that is close to dropping the least recently drawn copies.
  while (!s.recent.empty() && total.load(std::memory_order_relaxed) + bytes > limit)
    s.erase(std::prev(s.recent.end()));
  if (total.load(std::memory_order_relaxed) + bytes > limit) return;
  s.recent.push_front(KeptCopy{key, stamp, std::move(copy), bytes});
  s.index.emplace(key, s.recent.begin());
  s.bytes += bytes;
  total.fetch_add(bytes, std::memory_order_relaxed);
}

// The size of a whole tile's reduction per axis.
int32_t reduced_tile_side(const ViewReduction& r) {
  return (kTileSize * r.den + r.num - 1) / r.num;
}

}  // namespace

std::shared_ptr<const ReducedCopy> reduced_tile_copy(Tile* tile, int32_t own_pins,
                                                     const ViewReduction& r,
                                                     bool ignore_transparency) {
  if (!tile || r.none()) return nullptr;
  const CopyKey key{tile, r.num, r.den, ignore_transparency};
  Shard& s = shard_of(key);
  std::shared_ptr<ReducedCopy> copy;
  if (auto kept_copy = find(s, key, &copy)) return kept_copy;
  // Stamped before the pixels are read: a write meanwhile would clear it.
  const uint64_t stamp = StampTileForReducedCopy(tile, own_pins);
  if (stamp == 0) return nullptr;
  const int32_t side = reduced_tile_side(r);
  if (!copy) {
    copy = std::make_shared<ReducedCopy>();
    copy->pixels.reset(new (std::nothrow) uint32_t[size_t(side) * size_t(side)]);
    if (!copy->pixels) return nullptr;
    copy->width = side;
    copy->height = side;
  }
  prefilter_source(tile->pixels, kTileSize, kTileSize, r, 0, 0, side, side, ignore_transparency,
                   copy->pixels.get(), nullptr, 0, nullptr);
  put(s, key, stamp, copy);
  return copy;
}

void drop_reduced_tile_copies() {
  for (Shard& s : kept().shards) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clear();
  }
}

size_t reduced_tile_copy_bytes() {
  return kept().bytes.load(std::memory_order_relaxed);
}

size_t reduced_tile_copy_budget() {
  return kept().budget.load(std::memory_order_relaxed);
}

void set_reduced_tile_budget_for_tests(size_t bytes) {
  kept().budget.store(bytes, std::memory_order_relaxed);
}

void reset_reduced_tiles_for_tests() {
  drop_reduced_tile_copies();
  kept().budget.store(0, std::memory_order_relaxed);
}
