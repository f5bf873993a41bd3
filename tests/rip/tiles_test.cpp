// Tile pictures, the tile manager's budget and recycling.
#include <cerrno>
#include <cstdint>

#include "rip/MemoryBlocks.h"
#include "rip/TileLoadWaits.h"
#include "tile_test_support.h"

using namespace tiletest;

TEST(TileBudget, FollowsPhysicalMemoryAndPercent) {
  struct Case {
    uint64_t memory;
    int32_t percent;
    uint32_t tiles;
  } cases[] = {
      {1ull << 30, 75, 2838},    {200ull << 20, 75, 54},     {2147483647ull, 100, 8445},
      {2147483647ull, 75, 6333}, {2147483647ull, 111, 9319}, {200ull << 20, 1, 8},
      {24ull << 30, 75, 6333},   {3ull << 30, 75, 6333},     {0, 75, 54},
  };
  for (const Case& c : cases) {
    bw::platform::SetPhysicalMemoryOverride(c.memory);
    EXPECT_EQ(ComputeTileBudget(bw::platform::PhysicalMemoryBytes(), c.percent), c.tiles)
        << c.memory << " bytes at " << c.percent << "%";
  }
  bw::platform::SetPhysicalMemoryOverride(std::nullopt);
}

TEST(TileBudget, ThisMachineGetsTheCapNotTheFloor) {
  bw::platform::SetPhysicalMemoryOverride(std::nullopt);
  uint64_t mem = bw::platform::PhysicalMemoryBytes();
  ASSERT_GT(mem, 0u);
  if (mem < (3ull << 30)) GTEST_SKIP() << "needs a machine with 3 GiB or more";
  EXPECT_EQ(ComputeTileBudget(mem, 75), 6333u);
}

TEST(TilePictureRecord, NewPictureIsConstantWithoutTiles) {
  TilePicture* p = CreateTilePicture(241, 240, 0x11, kPixelARGB, 0, 0);
  ASSERT_TRUE(p->valid);
  EXPECT_EQ(GetTilesAcross(p), 2);
  EXPECT_EQ(GetTilesDown(p), 1);
  for (int i = 0; i < 2; ++i) {
    TileSlot* s = GetTileSlot(p, i);
    EXPECT_EQ(s->flags.load(), kSlotConstant);
    EXPECT_EQ(s->value.load(), 0x11u);
    EXPECT_EQ(s->tile.load(), nullptr);
    EXPECT_EQ(s->file_offset.load(), 0);
  }
  FreeTilePicture(p);
}

TEST(TilePictureRecord, DefaultRangesByKind) {
  struct Case {
    int8_t kind;
    double lo, hi, want_lo, want_hi;
  } cases[] = {
      {kPixelInt32, 0, 0, -2147483647.0, 2147483647.0},
      {kPixelInt32, -5, 5, -5, 5},
      {kPixelFloat, 0, 0, -3.4028234663852886e38, 3.4028234663852886e38},
      {kPixelARGB, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TilePicture* p = CreateTilePicture(10, 10, 0, c.kind, c.lo, c.hi);
    EXPECT_EQ(p->range_low, c.want_lo);
    EXPECT_EQ(p->range_high, c.want_hi);
    FreeTilePicture(p);
  }
}

TEST(TilePictureRecord, FailedSetUpIsInvalidAndStillFreed) {
  TilePicture* p = CreateTilePicture(-5, 10, 0, kPixelARGB, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->valid, 0);
  FreeTilePicture(p);  // no leak under the address sanitizer
  TilePicture* empty = CreateTilePicture(0, 0, 0, kPixelARGB, 0, 0);
  EXPECT_EQ(empty->valid, 1);
  EXPECT_EQ(GetTilesAcross(empty), 0);
  FreeTilePicture(empty);
}

TEST_F(TileStoreTest, UniformTestProbesAndScans) {
  Tile* t = NewTile();
  std::fill(t->pixels, t->pixels + kTileWords, 0x12345678u);
  uint32_t v = 0;
  EXPECT_TRUE(IsTileUniform(t, &v));
  EXPECT_EQ(v, 0x12345678u);
  for (int word : {57599, 1000}) {
    t->pixels[word] ^= 1;
    EXPECT_FALSE(IsTileUniform(t, &v)) << word;
    t->pixels[word] ^= 1;
  }
  DeleteTile(t);
}

TEST_F(TileStoreTest, UseStampsIncreaseAndLocksCount) {
  Tile* a = NewTile();
  Tile* b = NewTile();
  TouchTile(a);
  TouchTile(b);
  EXPECT_GT(b->use_stamp.load(), a->use_stamp.load());
  // Two users lock the same tile: the first unlock must not free it.
  LockTile(a);
  LockTile(a);
  UnlockTile(a);
  EXPECT_TRUE(GetTileFlags(a) & kTileLocked);
  UnlockTile(a);
  EXPECT_FALSE(GetTileFlags(a) & kTileLocked);
  DeleteTile(a);
  DeleteTile(b);
}

TEST_F(TileStoreTest, FreeTileOrderNewThenLeastRecentlyUsed) {
  SetBudget(3);
  Tile* t[3];
  for (auto& x : t) {
    x = get_free_tile(m_, 0, 0);
    ASSERT_NE(x, nullptr);
    TouchTile(x);
    x->flags.store(0);  // in use, unmodified, attached to nothing
  }
  EXPECT_EQ(m_->tile_count.load(), 3u);
  TouchTile(t[0]);  // t[1] is now the oldest
  for (auto* x : t) UnlockTile(x);
  // Budget reached: the least recently used one comes back. Its owner slot is
  // null, so it is taken as discardable would be; give it one.
  TileSlot slot;
  t[1]->owner_slot.store(&slot);
  slot.tile.store(t[1]);
  slot.flags.store(kSlotConstant);
  t[1]->flags.store(kTileConstant);
  Tile* got = get_free_tile(m_, 1, 0);
  EXPECT_EQ(got, t[1]);
  EXPECT_EQ(slot.tile.load(), nullptr);
  EXPECT_EQ(GetTileFlags(got) & ~kTileLocked, kTileFree);
  UnlockTile(got);
}

TEST_F(TileStoreTest, AllLockedAtBudgetGivesNull) {
  SetBudget(2);
  Tile* a = get_free_tile(m_, 0, 0);
  Tile* b = get_free_tile(m_, 0, 0);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(get_free_tile(m_, 0, 0), nullptr);
  UnlockTile(a);
  UnlockTile(b);
  Tile* c = get_free_tile(m_, 0, 0);
  EXPECT_TRUE(c == a || c == b);
  UnlockTile(c);
}

TEST_F(TileStoreTest, ReserveFreeTilesCounts) {
  struct Case {
    int existing;
    int16_t n;
    int budget;
    int want_count_after;
  } cases[] = {
      {10, 5, 10, 10},  // reserves 2, all reused
      {3, 5, 20, 8},    // unsigned difference is large: 5 new tiles
  };
  for (const Case& c : cases) {
    reset_tile_store_for_tests();
    m_ = GetTileManager();
    SetBudget(uint32_t(c.budget));
    std::vector<Tile*> made;
    for (int i = 0; i < c.existing; ++i) made.push_back(get_free_tile(m_, 0, 0));
    for (Tile* t : made) {
      TouchTile(t);
      UnlockTile(t);
    }
    ReserveFreeTiles(m_, c.n);
    EXPECT_EQ(int(m_->tile_count.load()), c.want_count_after) << c.existing << "/" << c.n;
    EXPECT_EQ(locked_tiles(m_), 0);
  }
}

TEST_F(TileStoreTest, FreeMemKeepsTheLastTile) {
  SetBudget(4);
  Tile* made[3];
  for (auto& t : made) t = get_free_tile(m_, 0, 0);
  for (auto* t : made) UnlockTile(t);
  ASSERT_EQ(m_->tile_count.load(), 3u);
  EXPECT_EQ(free_mem(m_, 1), kTileRecordBytes);
  EXPECT_EQ(m_->tile_count.load(), 2u);
  EXPECT_EQ(free_mem(m_, 100 * kTileRecordBytes), kTileRecordBytes);
  EXPECT_EQ(m_->tile_count.load(), 1u);
  EXPECT_EQ(free_mem(m_, -7), -7);
}

// A failed allocation is retried only when giving tiles back freed some.
TEST_F(TileStoreTest, ReleasingSpareMemoryGivesBackUnusedTiles) {
  SetBudget(4);
  Tile* made[3];
  for (auto& t : made) t = get_free_tile(m_, 0, 0);
  for (auto* t : made) UnlockTile(t);
  EXPECT_TRUE(release_spare_memory());
  EXPECT_LT(m_->tile_count.load(), 3u);
  while (m_->tile_count.load() > 1) ASSERT_TRUE(release_spare_memory());
  EXPECT_FALSE(release_spare_memory());
}

TEST_F(TileStoreTest, ScratchTilesAreHeldOutOfReuse) {
  SetBudget(2);
  Tile* s = AcquireScratchTile(m_);
  ASSERT_NE(s, nullptr);
  int32_t stats[3];
  GetTileStats(stats);
  EXPECT_EQ(stats[0], 1);
  EXPECT_EQ(stats[1], 1);
  EXPECT_EQ(stats[2], 0);
  EXPECT_EQ(memory_free_tiles(m_), 1);
  Tile* other = get_free_tile(m_, 0, 0);
  EXPECT_NE(other, s);
  UnlockTile(other);
  ReleaseScratchTile(m_, s);
  EXPECT_EQ(m_->front, s);
  EXPECT_EQ(free_tiles(m_), 2);
}

TEST_F(TileStoreTest, PercentChangeShrinksToTheNewBudget) {
  bw::platform::SetPhysicalMemoryOverride(200ull << 20);  // 72 tiles at 100 %
  SetTileMemoryPercent(100);
  EXPECT_EQ(m_->max_tiles, 72u);
  EXPECT_EQ(GetTileMemoryLimit(), 72 * int64_t(kTileRecordBytes));
  std::vector<Tile*> made;
  for (int i = 0; i < 20; ++i) made.push_back(get_free_tile(m_, 0, 0));
  for (Tile* t : made) UnlockTile(t);
  SetTileMemoryPercent(15);  // 10 tiles
  EXPECT_EQ(m_->max_tiles, 10u);
  EXPECT_EQ(m_->tile_count.load(), 10u);
  // 10 tiles exist and the budget is 10: making room for 3 deletes 3.
  EXPECT_TRUE(EnsureTileMemory(m_, 3 * int64_t(kTileRecordBytes)));
  EXPECT_EQ(m_->tile_count.load(), 7u);
  EXPECT_TRUE(EnsureTileMemory(m_, 2 * int64_t(kTileRecordBytes)));  // already free
  EXPECT_EQ(m_->tile_count.load(), 7u);
  EXPECT_TRUE(EnsureTileMemory(nullptr, 2 * int64_t(kTileRecordBytes)));  // no store, no tiles
  {
    // A worker team's calling thread, while its helpers may hold tiles it
    // cannot see, deletes none: the room is refused, as inside a region.
    const bw::rip::PaintingBesideHelpers beside;
    EXPECT_FALSE(EnsureTileMemory(m_, 5 * int64_t(kTileRecordBytes)));
    EXPECT_EQ(m_->tile_count.load(), 7u);
    {
      // Its helpers waiting for it hold none: it makes room as alone.
      const bw::rip::HelpersHoldNoTiles waiting;
      EXPECT_FALSE(bw::rip::tile_loads_may_wait());
      EXPECT_TRUE(EnsureTileMemory(m_, 4 * int64_t(kTileRecordBytes)));
      EXPECT_EQ(m_->tile_count.load(), 6u);
    }
    EXPECT_TRUE(bw::rip::painting_beside_helpers());
  }
  EXPECT_TRUE(EnsureTileMemory(m_, 5 * int64_t(kTileRecordBytes)));
  EXPECT_EQ(m_->tile_count.load(), 5u);
  bw::platform::SetPhysicalMemoryOverride(std::nullopt);
}

TEST_F(TileStoreTest, IdleWriteBackTakesTheOldestModifiedTile) {
  SetBudget(8);
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 480, 240);
  EXPECT_FALSE(write_dirty_buffer(m_));  // no file yet
  TileSlot dummy;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &dummy));
  Tile* t0 = p->slots[0].tile.load();
  Tile* t1 = p->slots[1].tile.load();
  TouchTile(t1);  // t0 is the older one
  ASSERT_TRUE(write_dirty_buffer(m_));
  EXPECT_FALSE(GetTileFlags(t0) & kTileModified);
  EXPECT_TRUE(GetTileFlags(t1) & kTileModified);
  EXPECT_EQ(m_->back, t0);
  EXPECT_EQ(p->slots[0].tile.load(), t0);  // written, still attached
  ASSERT_TRUE(write_dirty_buffer(m_));
  EXPECT_FALSE(write_dirty_buffer(m_));
}

TEST_F(TileStoreTest, EmptyScratchSettingUsesTheDefaultFolder) {
  SetScratchVolume("");
  TileSlot s;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &s));
  EXPECT_EQ(GetTileFilePath(m_).rfind(bw::platform::PrivateScratchFolder("") + "/Temp-", 0), 0u);
  std::string long_name(400, 'v');
  SetScratchVolume(long_name.c_str());
  EXPECT_EQ(GetScratchVolume().size(), 255u);
}

// The candidates kept from one walk of the list still come out least
// recently used first; a tile touched after the walk is not taken as old, and
// a tile reset elsewhere (stamp 0) goes before all of them.
namespace {

// `n` free tiles made, the one made (stride i) mod n-th used i-th, then
// left discardable and unlocked: the tiles in the order of their use, the
// oldest first.
std::vector<Tile*> TilesUsedInTurn(TileManager* m, int n, int stride) {
  std::vector<Tile*> made, by_age;
  for (int i = 0; i < n; ++i) made.push_back(get_free_tile(m, 0, 0));
  for (int i = 0; i < n; ++i) by_age.push_back(made[size_t((stride * i) % n)]);
  for (Tile* x : by_age) {
    TouchTile(x);
    x->flags.store(kTileDiscardable);
  }
  for (Tile* x : made) UnlockTile(x);
  return by_age;
}

// Takes free tiles and keeps them, to be unlocked together.
struct TileTaker {
  TileManager* m;
  std::vector<Tile*> got;
  Tile* operator()() {
    Tile* x = get_free_tile(m, 0, 0);
    EXPECT_NE(x, nullptr);
    got.push_back(x);
    return x;
  }
  void UnlockAll() {
    for (Tile* x : got) UnlockTile(x);
  }
};

}  // namespace

TEST_F(TileStoreTest, RecyclingFollowsUseOrderAcrossCalls) {
  constexpr int kTiles = 40;
  SetBudget(kTiles);
  // Used in a scrambled order: tile (7 i) mod 40 is the i-th oldest.
  const std::vector<Tile*> by_age = TilesUsedInTurn(m_, kTiles, 7);
  TileTaker take{m_, {}};
  EXPECT_EQ(take(), by_age[0]);
  EXPECT_EQ(take(), by_age[1]);
  TouchTile(by_age[2]);  // used again: now the newest
  EXPECT_EQ(take(), by_age[3]);
  ResetTile(by_age[30]);  // given up elsewhere: stamp 0, taken first
  EXPECT_EQ(take(), by_age[30]);
  EXPECT_EQ(take(), by_age[4]);
  take.UnlockAll();
  EXPECT_EQ(m_->tile_count.load(), uint32_t(kTiles));
}

// Tiles given up to the front of the list come back before the oldest kept
// ones, the last given up first and each once, as a walk would hand them
// out; a tile reset any other way still sends the next call through a walk.
TEST_F(TileStoreTest, TilesGivenUpToTheFrontAreTakenFirst) {
  constexpr int kTiles = 40;
  SetBudget(kTiles);
  const std::vector<Tile*> t = TilesUsedInTurn(m_, kTiles, 1);  // t[0] is the oldest
  TileTaker take{m_, {}};
  EXPECT_EQ(take(), t[0]);
  ResetTileToFront(m_, t[5]);
  ResetTileToFront(m_, t[9]);
  ResetTileToFront(m_, t[12]);
  ResetTileToFront(m_, t[5]);
  EXPECT_EQ(take(), t[5]);
  EXPECT_EQ(take(), t[12]);
  EXPECT_EQ(take(), t[9]);
  EXPECT_EQ(take(), t[1]);
  ResetTileToFront(m_, t[20]);
  ResetTile(t[30]);  // reset elsewhere: only a walk finds it
  EXPECT_EQ(take(), t[20]);
  EXPECT_EQ(take(), t[30]);
  EXPECT_EQ(take(), t[2]);
  // A tile that came up twice and is then deleted leaves nothing behind
  // (the sanitizer build reads no freed tile).
  ResetTileToFront(m_, t[3]);
  ResetTileToFront(m_, t[3]);
  EXPECT_EQ(free_mem(m_, int32_t(kTileRecordBytes)), int32_t(kTileRecordBytes));
  SetBudget(kTiles - 1);
  EXPECT_EQ(take(), t[4]);
  EXPECT_EQ(take(), t[6]);
  take.UnlockAll();
  EXPECT_EQ(m_->tile_count.load(), uint32_t(kTiles - 1));
}

// Stamps are per-thread batches of the use counter: one thread's order is
// exact, and a run of accesses to one tile stamps it once.
TEST_F(TileStoreTest, UseStampsAreWrittenOncePerRun) {
  Tile* a = NewTile();
  Tile* b = NewTile();
  TouchTile(a);
  uint64_t first = a->use_stamp.load();
  TouchTile(a);
  EXPECT_EQ(a->use_stamp.load(), first);
  TouchTile(b);
  TouchTile(a);
  EXPECT_GT(a->use_stamp.load(), b->use_stamp.load());
  ResetTile(a);
  TouchTile(a);  // a reset tile is stamped again even right after a touch
  EXPECT_GT(a->use_stamp.load(), b->use_stamp.load());
  DeleteTile(a);
  DeleteTile(b);
}

// A picture given up leaves its tiles free in the list: the next picture of
// the same size takes every one of them back before the store grows, so
// opening a file again reuses memory that is already paged in.
TEST_F(TileStoreTest, FreedTilesAreReusedBeforeNewOnesAreMade) {
  SetBudget(200);
  constexpr int kAcross = 8, kDown = 5;  // 40 tiles, more than one walk keeps
  {
    PicturePtr p(NewPlane(kAcross * kTileSize, kDown * kTileSize));
    FillPattern(p, kAcross * kTileSize, kDown * kTileSize);
  }
  const uint32_t after_first = m_->tile_count.load();
  EXPECT_EQ(after_first, uint32_t(kAcross * kDown));
  for (int round = 0; round < 3; ++round) {
    PicturePtr p(NewPlane(kAcross * kTileSize, kDown * kTileSize));
    FillPattern(p, kAcross * kTileSize, kDown * kTileSize, uint32_t(round + 1));
    EXPECT_TRUE(RowMatches(p, kDown * kTileSize - 1, kAcross * kTileSize, uint32_t(round + 1)));
    EXPECT_EQ(m_->tile_count.load(), after_first) << "round " << round;
  }
}

// A resident limit below the budget: a picture larger than the limit is
// written and read back whole through the scratch file while the store
// stays at the limit; and a request with every tile pinned still grows the
// store (up to the budget) instead of failing.
TEST_F(TileStoreTest, ResidentLimitSpillsAndStillGrowsWhenAllPinned) {
  SetBudget(200);
  SetTileResidentLimit(10);
  constexpr int kAcross = 8, kDown = 5;  // 40 tiles
  {
    PicturePtr p(NewPlane(kAcross * kTileSize, kDown * kTileSize));
    FillPattern(p, kAcross * kTileSize, kDown * kTileSize);
    for (int y = 0; y < kDown * kTileSize; y += 97)
      EXPECT_TRUE(RowMatches(p, y, kAcross * kTileSize)) << "row " << y;
    EXPECT_LE(m_->tile_count.load(), 10u + kAcross);  // a band in flight beside the limit
    EXPECT_GT(PositionsInUse(m_), 0);
  }
  std::vector<Tile*> pinned;
  for (int i = 0; i < 12; ++i) {
    Tile* t = get_free_tile(m_, 0, 0);
    ASSERT_NE(t, nullptr) << "tile " << i;
    pinned.push_back(t);
  }
  EXPECT_GE(m_->tile_count.load(), 12u);
  for (Tile* t : pinned) UnlockTile(t);
  SetTileResidentLimit(UINT32_MAX);
}

// A tile the limit alone would send to a scratch file that cannot take it
// (none can be made, the disk is full, every write fails) stays in memory:
// the store grows as without the limit, nothing is lost, no undo is freed
// and no alert is raised; setting the limit again tries the file again.
TEST_F(TileStoreTest, ResidentLimitNeverLosesATileTheFileCannotTake) {
  struct Case {
    const char* name;
    bw::platform::ScratchFaults faults;
  } cases[] = {
      {"no file", {.create_errno = EACCES}},
      {"disk full", {.reserve_limit = 0}},
      {"write error", {.write_errno = EIO}},
  };
  constexpr int kAcross = 8, kDown = 5;  // 40 tiles
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBudget(200);
    SetTileResidentLimit(10);
    PurgesLeft() = 5;
    bw::platform::SetScratchFaults(c.faults);
    {
      PicturePtr p(NewPlane(kAcross * kTileSize, kDown * kTileSize));
      FillPattern(p, kAcross * kTileSize, kDown * kTileSize, 3);
      for (int y = 0; y < kDown * kTileSize; y += 61)
        EXPECT_TRUE(RowMatches(p, y, kAcross * kTileSize, 3)) << "row " << y;
      EXPECT_GE(m_->tile_count.load(), uint32_t(kAcross * kDown));
      EXPECT_EQ(GetTilesLost(m_), 0);
      EXPECT_EQ(PurgeCalls(), 0);
      EXPECT_TRUE(FileErrors().empty());
    }
    bw::platform::ClearScratchFaults();
    SetTileResidentLimit(10);
    {
      // With a file that works again the limit holds again: twice the
      // tiles the store has made spill rather than grow it.
      const uint32_t before = m_->tile_count.load();
      PicturePtr q(NewPlane(kAcross * kTileSize, 2 * kDown * kTileSize));
      FillPattern(q, kAcross * kTileSize, 2 * kDown * kTileSize, 4);
      EXPECT_TRUE(RowMatches(q, 0, kAcross * kTileSize, 4));
      EXPECT_LE(m_->tile_count.load(), before + kAcross);
      EXPECT_GT(PositionsInUse(m_), 0);
    }
    SetTileResidentLimit(UINT32_MAX);
    reset_tile_store_for_tests();
    SetScratchVolume(bwtest::FreshDir("scratch").c_str());
    ASSERT_TRUE(StartRasterLibrary());
    m_ = GetTileManager();
  }
}
