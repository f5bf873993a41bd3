// The scratch file: spilling, positions, growth, uniform tiles, failures.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "rip/TileLoadWaits.h"
#include "tile_test_support.h"

using namespace tiletest;

TEST_F(TileStoreTest, SpilledTilesReadBackBitIdentical) {
  SetBudget(8);
  // 5 x 4 tiles of distinct, non-uniform pixels through an 8-tile budget.
  PicturePtr p(CreateTilePicture(1200, 960, 0, kPixelARGB, 0, 0));
  FillPattern(p, 1200, 960, 7);
  EXPECT_LE(m_->tile_count.load(), 8u);
  EXPECT_TRUE(IsTileFileOpen(m_));
  for (int y = 0; y < 960; ++y) ASSERT_TRUE(RowMatches(p, y, 1200, 7)) << "row " << y;
  EXPECT_EQ(GetTileIOError(m_), 0);
  EXPECT_EQ(GetTilesLost(m_), 0);
}

TEST_F(TileStoreTest, FirstWriteBackCreatesFileAtPositionOne) {
  SetBudget(8);
  PicturePtr p(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);
  Tile* t = p->slots[0].tile.load();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(IsTileFileOpen(m_));
  ASSERT_TRUE(FlushTile(m_, t, true));
  EXPECT_TRUE(IsTileFileOpen(m_));
  EXPECT_EQ(m_->slot_count, 251);
  EXPECT_EQ(p->slots[0].file_offset.load(), 230400);
  EXPECT_TRUE(TileSlotHasFlags(&p->slots[0], kSlotStored));
  EXPECT_TRUE(RowMatches(p, 100, 240));
}

TEST_F(TileStoreTest, PositionsGrowBy251AndReuseLowestFirst) {
  std::vector<TileSlot> slots(252);
  for (int i = 1; i <= 250; ++i) {
    ASSERT_TRUE(allocate_tile_in_temp_file(m_, &slots[size_t(i)]));
    ASSERT_EQ(slots[size_t(i)].file_offset.load(), int64_t(i) * kTileBytes);
  }
  EXPECT_EQ(m_->slot_count, 251);
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &slots[251]));
  EXPECT_EQ(m_->slot_count, 502);
  EXPECT_EQ(slots[251].file_offset.load(), 251 * kTileBytes);
  free_tile_in_temp_file(m_, &slots[7]);
  free_tile_in_temp_file(m_, &slots[3]);
  EXPECT_FALSE(TileSlotHasFlags(&slots[3], kSlotStored));
  EXPECT_EQ(slots[3].file_offset.load(), 0);
  TileSlot a, b;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &a));
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &b));
  EXPECT_EQ(a.file_offset.load(), 3 * kTileBytes);
  EXPECT_EQ(b.file_offset.load(), 7 * kTileBytes);
}

TEST_F(TileStoreTest, PositionMapGrowsPastItsFirstCapacity) {
  std::vector<TileSlot> slots(2100);
  for (auto& s : slots) ASSERT_TRUE(allocate_tile_in_temp_file(m_, &s));
  EXPECT_GE(m_->map_capacity, 2101);
  EXPECT_EQ(slots.back().file_offset.load(), 2100 * int64_t(kTileBytes));
}

TEST_F(TileStoreTest, UniformTileBecomesConstantAndIsNotWritten) {
  SetBudget(8);
  PicturePtr p(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  std::vector<uint32_t> row(240, 0x12345678u);
  for (int y = 0; y < 240; ++y) PutPictureRow(p, int16_t(y), 0, 240, row.data());
  TileSlot* s = &p->slots[0];
  ASSERT_FALSE(TileSlotHasFlags(s, kSlotConstant));
  ASSERT_TRUE(FlushTile(m_, s->tile.load(), true));
  EXPECT_TRUE(TileSlotHasFlags(s, kSlotConstant));
  EXPECT_EQ(s->value.load(), 0x12345678u);
  EXPECT_EQ(s->file_offset.load(), 0);
  EXPECT_FALSE(IsTileFileOpen(m_));  // nothing needed the file
}

TEST_F(TileStoreTest, UnwritableScratchFolderLosesTheTileWithAlert603) {
  SetBudget(8);
  bw::platform::ScratchFaults f;
  f.create_errno = EACCES;
  bw::platform::SetScratchFaults(f);
  PicturePtr p(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);
  EXPECT_FALSE(FlushTile(m_, p->slots[0].tile.load(), true));
  ASSERT_EQ(FileErrors().size(), 1u);
  EXPECT_EQ(FileErrors()[0], 603);
  EXPECT_EQ(PurgeCalls(), 0);  // freeing undo cannot make a folder writable
  EXPECT_EQ(GetTilesLost(m_), 1);
  EXPECT_TRUE(TileSlotHasFlags(&p->slots[0], kSlotLost | kSlotConstant));
  EXPECT_EQ(GetPicturePixel(p, 10, 10), kLostMarkerARGB);
  // A 10-bit picture has its own marker.
  PicturePtr q(CreateTilePicture(240, 240, 0, kPixel10Bit, 0, 0));
  FillPattern(q, 240, 240);
  EXPECT_FALSE(FlushTile(m_, q->slots[0].tile.load(), true));
  EXPECT_EQ(GetPicturePixel(q, 0, 0), kLostMarker10Bit);
  EXPECT_EQ(FileErrors().size(), 2u);  // every attempt reports
}

// The space handler frees pictures: a worker team's calling thread never runs
// it while its helpers may be painting, as a thread inside a region does not.
TEST_F(TileStoreTest, TheSpaceHandlerWaitsWhileHelpersPaint) {
  SetBudget(1);
  bw::platform::ScratchFaults f;
  f.reserve_limit = 0;
  bw::platform::SetScratchFaults(f);
  PurgesLeft() = 2;
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);
  std::vector<uint32_t> row(240, 5);
  {
    const bw::rip::PaintingBesideHelpers beside;
    EXPECT_FALSE(PutPictureRow(p, 0, 240, 240, row.data()));
    EXPECT_EQ(PurgeCalls(), 0);
  }
  for (int y = 0; y < 240; ++y) ASSERT_TRUE(RowMatches(p, y, 240)) << y;
  EXPECT_FALSE(PutPictureRow(p, 0, 240, 240, row.data()));
  EXPECT_EQ(PurgeCalls(), 3);
}

TEST_F(TileStoreTest, FullDiskAsksTheSpaceHandlerThenKeepsTheTileAndAlerts) {
  SetBudget(1);
  bw::platform::ScratchFaults f;
  f.reserve_limit = 0;  // the file can be made but never grow
  bw::platform::SetScratchFaults(f);
  PurgesLeft() = 2;
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);  // tile 0 only
  std::vector<uint32_t> row(240, 5);
  row[3] = 6;
  // Writing tile 1 would evict tile 0, which finds no space: the write
  // fails, said so with the tile-file alert, and tile 0 keeps its pixels.
  EXPECT_FALSE(PutPictureRow(p, 0, 240, 240, row.data()));
  EXPECT_EQ(PurgeCalls(), 3);  // two purges that freed something, one that did not
  EXPECT_EQ(FileErrors(), std::vector<int16_t>{603});
  EXPECT_EQ(GetTilesLost(m_), 0);
  Tile* t = p->slots[0].tile.load();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(GetTileFlags(t) & kTileModified);
  for (int y = 0; y < 240; ++y) ASSERT_TRUE(RowMatches(p, y, 240)) << y;
  // Once the disk has room again the same write succeeds and nothing is lost.
  bw::platform::ClearScratchFaults();
  EXPECT_TRUE(PutPictureRow(p, 0, 240, 240, row.data()));
  for (int y = 0; y < 240; y += 7) ASSERT_TRUE(RowMatches(p, y, 240)) << y;
  EXPECT_EQ(GetPicturePixel(p, 0, 243), 6u);
}

TEST_F(TileStoreTest, FailedWriteKeepsThePixelsInMemory) {
  SetBudget(1);
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);
  bw::platform::ScratchFaults f;
  f.write_errno = EIO;
  bw::platform::SetScratchFaults(f);
  std::vector<uint32_t> row(240, 9);
  EXPECT_FALSE(PutPictureRow(p, 0, 240, 240, row.data()));  // no tile can be freed
  EXPECT_EQ(GetTileIOError(m_), 1);
  Tile* t = p->slots[0].tile.load();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(GetTileFlags(t) & kTileModified);
  bw::platform::ClearScratchFaults();
  // The error flag is a report; the next write succeeds on its own merit.
  EXPECT_TRUE(PutPictureRow(p, 0, 240, 240, row.data()));
  for (int y = 0; y < 240; ++y) ASSERT_TRUE(RowMatches(p, y, 240)) << y;
}

TEST_F(TileStoreTest, FailedReadLeavesTheCellAsItWas) {
  SetBudget(1);
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 480, 240);  // tile 0 goes to the file while tile 1 is written
  ASSERT_TRUE(TileSlotHasFlags(&p->slots[0], kSlotStored));
  ASSERT_EQ(p->slots[0].tile.load(), nullptr);
  bw::platform::ScratchFaults f;
  f.short_read = true;
  bw::platform::SetScratchFaults(f);
  std::vector<uint32_t> row(480, 0xABABABAB);
  EXPECT_FALSE(GetPictureRow(p, 3, 0, 480, row.data()));
  EXPECT_EQ(row[0], 0xABABABABu);  // that part left unchanged
  bool ok = true;
  EXPECT_EQ(GetPicturePixel(p, 3, 3, &ok), 0u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetTileIOError(m_), 1);
  bw::platform::ClearScratchFaults();
  EXPECT_TRUE(RowMatches(p, 3, 480));
}

TEST_F(TileStoreTest, ReadTileAtOffsetZeroFailsAtOnce) {
  Tile* t = NewTile();
  EXPECT_FALSE(read_tile(m_, t, 0));
  EXPECT_EQ(GetTileIOError(m_), 0);
  EXPECT_FALSE(IsTileFileOpen(m_));
  DeleteTile(t);
}

TEST_F(TileStoreTest, ScratchFileIsPrivateAndDeletedAtClose) {
  TileSlot s;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &s));
  std::string path = GetTileFilePath(m_);
  ASSERT_FALSE(path.empty());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string folder = std::filesystem::path(path).parent_path();
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(path.find("Temp-"), std::string::npos);
  EXPECT_TRUE(close_temp_file(m_));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(IsTileFileOpen(m_));
  EXPECT_EQ(m_->slot_count, 0);
  EXPECT_TRUE(close_temp_file(m_));  // closing again is harmless
}

TEST_F(TileStoreTest, SecondFileNeverClobbersAnExistingOne) {
  SetTileFileName(u"Scratch/../x");
  TileSlot s;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &s));
  std::string first = GetTileFilePath(m_);
  EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("Scratch_.._x-", 0), 0u);
  // A second manager (as a second instance would) gets its own file.
  auto other = std::make_unique<TileManager>();
  other->file_name = m_->file_name;
  ASSERT_TRUE(CreateTileTempFile(other.get()));
  EXPECT_NE(GetTileFilePath(other.get()), first);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(close_temp_file(other.get()));
  EXPECT_TRUE(std::filesystem::exists(first));
}

namespace {
TilePicture* g_undo_copy = nullptr;
void FreeUndoCopy() {
  FreeTilePicture(g_undo_copy);
  g_undo_copy = nullptr;
}
}  // namespace

// The undo purge runs from an eviction deep inside a load: it frees a picture
// (tiles and scratch positions) and the write-back then finds room.
TEST_F(TileStoreTest, SpaceHandlerMayFreePicturesDuringEviction) {
  SetBudget(1);
  bw::platform::ScratchFaults f;
  f.reserve_limit = 250 * int64_t(kTileBytes);  // the first 251 positions only
  bw::platform::SetScratchFaults(f);
  g_undo_copy = CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0);
  FillPattern(g_undo_copy, 240, 240, 9);
  ASSERT_TRUE(FlushTile(m_, g_undo_copy->slots[0].tile.load(), true));
  ASSERT_EQ(g_undo_copy->slots[0].file_offset.load(), kTileBytes);
  std::vector<TileSlot> others(249);
  for (auto& s : others) ASSERT_TRUE(allocate_tile_in_temp_file(m_, &s));
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 240, 240);
  PurgesLeft() = 1;
  PurgeAction() = &FreeUndoCopy;
  std::vector<uint32_t> row(240, 4);
  row[1] = 5;
  EXPECT_TRUE(PutPictureRow(p, 0, 240, 240, row.data()));
  EXPECT_EQ(PurgeCalls(), 1);
  EXPECT_EQ(g_undo_copy, nullptr);
  EXPECT_EQ(GetTilesLost(m_), 0);
  EXPECT_EQ(p->slots[0].file_offset.load(), kTileBytes);  // the position the purge freed
  SetBudget(2);  // room to read tile 0 back without another write-back
  for (int y = 0; y < 240; y += 7) ASSERT_TRUE(RowMatches(p, y, 240)) << y;
}
