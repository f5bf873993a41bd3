// Undo snapshots of tiles and the plane combiners.
#include "rip/UndoTiles.h"
#include "tile_test_support.h"

using namespace tiletest;

TEST_F(TileStoreTest, CopyPictureTileSavesOnce) {
  PicturePtr live(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  PicturePtr copy(NewTilePicture(480, 240, live));
  FillPattern(live, 480, 240, 1);
  CopyPictureTile(live, copy, 1, 0);
  EXPECT_TRUE(TileSlotHasFlags(&copy->slots[1], kSlotSaved));
  // Every pixel of the saved tile, the first and last words of each row
  // among them (the copy's stores go a vector at a time).
  for (int y = 0; y < 240; ++y)
    for (int x = 240; x < 480; ++x)
      ASSERT_EQ(GetPicturePixel(copy, int16_t(y), int16_t(x)), Pattern(x, y, 1)) << x << "," << y;
  FillPattern(live, 480, 240, 2);
  CopyPictureTile(live, copy, 1, 0);  // already saved: keeps the first state
  EXPECT_EQ(GetPicturePixel(copy, 5, 250), Pattern(250, 5, 1));
  std::vector<uint32_t> row(480);
  ASSERT_TRUE(ReadRowPreferSaved(copy, live, 5, 0, 480, row.data()));
  EXPECT_EQ(row[10], Pattern(10, 5, 2));    // unsaved: the live picture
  EXPECT_EQ(row[250], Pattern(250, 5, 1));  // saved: the copy
  EXPECT_EQ(GetSavedTileBounds(copy), (TileRect{0, 240, 240, 480}));
  PicturePtr none(NewTilePicture(480, 240, live));
  EXPECT_EQ(GetSavedTileBounds(none), (TileRect{32767, 32767, -32767, -32767}));
}

// A cell nothing has written is saved as its value: the copy takes no tile
// and no pixel copy is handed out for it, while the live cell is made ready
// to paint as any saved cell is. The copy keeps that value whatever is
// painted after, and undo's exchange puts it back. A copy cell that holds a
// tile of its own is copied into as before.
TEST_F(TileStoreTest, AnUnwrittenCellIsSavedAsItsValue) {
  constexpr uint32_t kFill = 0x11223344u;
  PicturePtr live(NewPlane(720, 240, kFill));
  PicturePtr copy(NewPlane(720, 240, 0));
  PutPixel(live, 5, 5, 0xABCDEF01u);    // cell 0 written
  PutPixel(copy, 500, 9, 0x0BADF00Du);  // the copy's cell 2 holds a tile
  std::vector<DeferredTileCopy> copies;
  set_deferred_tile_copies(&copies);
  for (int16_t c = 0; c < 3; ++c) CopyPictureTile(live, copy, c, 0);
  set_deferred_tile_copies(nullptr);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].column, 0);
  EXPECT_EQ(copies[1].column, 2);
  for (const DeferredTileCopy& d : copies) finish_deferred_tile_copy(d);
  EXPECT_TRUE(TileSlotHasFlags(&copy->slots[1], kSlotSaved | kSlotConstant));
  EXPECT_EQ(copy->slots[1].tile.load(), nullptr);
  EXPECT_NE(live->slots[1].tile.load(), nullptr);
  FillPattern(live, 720, 240, 3);
  struct Probe {
    int16_t y, x;
    uint32_t saved;
  };
  for (const Probe& p : {Probe{5, 5, 0xABCDEF01u}, Probe{6, 5, kFill}, Probe{0, 240, kFill},
                         Probe{239, 479, kFill}, Probe{9, 500, kFill}, Probe{100, 700, kFill}})
    EXPECT_EQ(GetPicturePixel(copy, p.y, p.x), p.saved) << p.x << "," << p.y;
  TileRect update{32767, 32767, -32767, -32767};
  EXPECT_EQ(ExchangeSavedTiles(live, copy, false, &update), 3);
  for (const Probe& p : {Probe{5, 5, 0xABCDEF01u}, Probe{6, 5, kFill}, Probe{0, 240, kFill},
                         Probe{239, 479, kFill}, Probe{9, 500, kFill}, Probe{100, 700, kFill}})
    EXPECT_EQ(GetPicturePixel(live, p.y, p.x), p.saved) << p.x << "," << p.y;
}

// With a list of fresh cells set, an unwritten cell is saved as its value
// and its live tile left unfetched, the cell listed once; a written cell is
// copied as before. Whoever brings the tile in, or the first write, finds
// the value, and the copy keeps it.
TEST_F(TileStoreTest, FreshCellsAreSavedWithoutTheirLiveTiles) {
  constexpr uint32_t kFill = 0x0A0B0C0Du;
  PicturePtr live(NewPlane(720, 240, kFill));
  PicturePtr copy(NewPlane(720, 240, 0));
  PutPixel(live, 250, 3, 0x12345678u);  // cell 1 written
  std::vector<DeferredTileCopy> copies;
  std::vector<FreshTileCell> fresh;
  set_deferred_tile_copies(&copies);
  set_fresh_tile_cells(&fresh);
  for (int pass = 0; pass < 2; ++pass)
    for (int16_t c = 0; c < 3; ++c) CopyPictureTile(live, copy, c, 0);
  set_fresh_tile_cells(nullptr);
  set_deferred_tile_copies(nullptr);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].plane, live.get());
  EXPECT_EQ(fresh[0].column, 0);
  EXPECT_EQ(fresh[1].column, 2);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].column, 1);
  for (const DeferredTileCopy& d : copies) finish_deferred_tile_copy(d);
  for (int16_t c : {int16_t(0), int16_t(2)}) {
    EXPECT_EQ(live->slots[c].tile.load(), nullptr) << c;
    EXPECT_TRUE(TileSlotHasFlags(&copy->slots[c], kSlotSaved | kSlotConstant)) << c;
  }
  // Cell 0 brought in by its holder, cell 2 by its first write.
  Tile* t = FetchTile(live, 0, 0, true, false);
  ASSERT_NE(t, nullptr);
  UnlockTile(t);
  PutPixel(live, 600, 7, 0x55u);
  EXPECT_EQ(GetPicturePixel(live, 100, 10), kFill);
  EXPECT_EQ(GetPicturePixel(live, 8, 600), kFill);
  EXPECT_EQ(GetPicturePixel(live, 7, 600), 0x55u);
  FillPattern(live, 720, 240, 4);
  EXPECT_EQ(GetPicturePixel(copy, 100, 10), kFill);
  EXPECT_EQ(GetPicturePixel(copy, 3, 250), 0x12345678u);
  EXPECT_EQ(GetPicturePixel(copy, 7, 600), kFill);
}

TEST_F(TileStoreTest, SwapNeedsAnOpenFile) {
  PicturePtr live(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  PicturePtr copy(NewTilePicture(240, 240, live));
  EXPECT_FALSE(SwapTileSlots(&live->slots[0], &copy->slots[0]));
  EXPECT_FALSE(SavePictureTiles(live, true, copy, 0, 0, 0, 0));
}

TEST_F(TileStoreTest, ExchangeSavesWithoutCopyingAndRestores) {
  SetBudget(8);
  PicturePtr live(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  PicturePtr copy(NewTilePicture(480, 240, live));
  FillPattern(live, 480, 240, 1);
  ASSERT_TRUE(FlushTile(m_, live->slots[1].tile.load(), true));  // the file is open now
  ASSERT_TRUE(SavePictureTiles(live, true, copy, 0, 0, 0, 1));
  EXPECT_EQ(live->paired, copy.get());
  EXPECT_EQ(copy->source, live.get());
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(TileSlotHasFlags(&live->slots[c], kSlotPaired));
    EXPECT_TRUE(TileSlotHasFlags(&copy->slots[c], kSlotSaved | kSlotStored));
    EXPECT_FALSE(TileSlotHasFlags(&live->slots[c], kSlotStored));
  }
  // The live cell reads as before, also after its tile is evicted unmodified.
  EXPECT_TRUE(RowMatches(live, 9, 480, 1));
  Tile* t = live->slots[0].tile.load();
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(GetTileFlags(t) & kTileModified);
  ASSERT_TRUE(FlushTile(m_, t, true));
  EXPECT_EQ(live->slots[0].tile.load(), nullptr);
  EXPECT_TRUE(RowMatches(live, 9, 480, 1));
  // Writing to cell 1 ends its pairing; the copy keeps the saved state.
  std::vector<uint32_t> row(240, 0x77);
  row[0] = 1;
  ASSERT_TRUE(PutPictureRow(live, 3, 240, 240, row.data()));
  EXPECT_FALSE(TileSlotHasFlags(&live->slots[1], kSlotPaired));
  EXPECT_EQ(GetPicturePixel(copy, 3, 241), Pattern(241, 3, 1));
  int in_use = PositionsInUse(m_);
  ASSERT_TRUE(RestorePairedTiles(copy));
  EXPECT_EQ(live->paired, nullptr);
  EXPECT_TRUE(TileSlotHasFlags(&live->slots[0], kSlotStored));
  EXPECT_FALSE(TileSlotHasFlags(&live->slots[0], kSlotPaired));
  EXPECT_FALSE(TileSlotHasFlags(&copy->slots[0], kSlotSaved));
  EXPECT_TRUE(TileSlotHasFlags(&copy->slots[1], kSlotSaved));  // left alone
  EXPECT_EQ(PositionsInUse(m_), in_use);
  EXPECT_TRUE(RowMatches(live, 9, 240, 1));
  EXPECT_EQ(GetPicturePixel(copy, 3, 241), Pattern(241, 3, 1));
}

// A painter holds a cell's tile pinned while the undo exchange writes it
// back, and writes on without marking it again: the write survives the
// tile's eviction, the copy keeps the state at the save, and undo swaps the
// two.
TEST_F(TileStoreTest, AWriteIntoAHeldTileSurvivesTheExchangeAndEviction) {
  SetBudget(8);
  PicturePtr live(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  PicturePtr copy(NewTilePicture(480, 240, live));
  FillPattern(live, 480, 240, 1);
  ASSERT_TRUE(FlushTile(m_, live->slots[1].tile.load(), true));  // the file is open now
  Tile* held = FetchTile(live, 0, 0, true, false);               // marked once, for writing
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(SavePictureTiles(live, true, copy, 0, 0, 0, 1));
  EXPECT_TRUE(GetTileFlags(held) & kTileModified);
  held->pixels[5 * kTileSize + 7] = 0x12345678u;
  UnlockTile(held);
  ASSERT_TRUE(FlushTile(m_, live->slots[0].tile.load(), true));  // evicted
  ASSERT_EQ(live->slots[0].tile.load(), nullptr);
  EXPECT_EQ(GetPicturePixel(live, 5, 7), 0x12345678u);
  EXPECT_EQ(GetPicturePixel(live, 5, 8), Pattern(8, 5, 1));
  EXPECT_EQ(GetPicturePixel(copy, 5, 7), Pattern(7, 5, 1));
  // Cell 1, untouched, is still paired: the exchange ends its pairing and
  // swaps cell 0 alone.
  EXPECT_TRUE(TileSlotHasFlags(&live->slots[1], kSlotPaired));
  EXPECT_FALSE(TileSlotHasFlags(&live->slots[0], kSlotPaired));
  TileRect update;
  EXPECT_EQ(ExchangeSavedTiles(live, copy, false, &update), 1);
  EXPECT_EQ(live->paired, nullptr);
  EXPECT_EQ(GetPicturePixel(live, 5, 7), Pattern(7, 5, 1));
  EXPECT_EQ(GetPicturePixel(copy, 5, 7), 0x12345678u);
  EXPECT_TRUE(RowMatches(live, 9, 480, 1));
}

TEST_F(TileStoreTest, RestoreWithoutWritesGivesEveryPositionBack) {
  SetBudget(8);
  PicturePtr live(CreateTilePicture(720, 240, 0, kPixelARGB, 0, 0));
  PicturePtr copy(NewTilePicture(720, 240, live));
  FillPattern(live, 720, 240, 4);
  for (int c = 0; c < 3; ++c) ASSERT_TRUE(FlushTile(m_, live->slots[c].tile.load(), true));
  int64_t before[3];
  for (int c = 0; c < 3; ++c) before[c] = live->slots[c].file_offset.load();
  ASSERT_TRUE(SavePictureTiles(live, true, copy, 0, 0, 0, 2));
  ASSERT_TRUE(RestorePairedTiles(copy));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(live->slots[c].file_offset.load(), before[c]);
    EXPECT_TRUE(TileSlotHasFlags(&live->slots[c], kSlotStored));
    EXPECT_FALSE(TileSlotHasFlags(&copy->slots[c], kSlotSaved | kSlotStored));
  }
  for (int y = 0; y < 240; y += 17) ASSERT_TRUE(RowMatches(live, y, 720, 4));
  EXPECT_FALSE(RestorePairedTiles(copy));  // nothing paired any more
}

TEST_F(TileStoreTest, CopySaveAndFreeingAPairedCopy) {
  SetBudget(8);
  PicturePtr live(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  FillPattern(live, 480, 240, 5);
  {
    PicturePtr copy(NewTilePicture(480, 240, live));
    ASSERT_TRUE(SavePictureTiles(live, false, copy, 0, 0, 0, 1));
    for (int y = 0; y < 240; ++y) ASSERT_TRUE(RowMatches(copy, y, 480, 5)) << y;
    EXPECT_FALSE(SavePictureTiles(live, false, copy, 0, 0, 0, 2));  // outside the grid
  }
  ASSERT_TRUE(FlushTile(m_, live->slots[0].tile.load(), true));
  {
    PicturePtr copy(NewTilePicture(480, 240, live));
    ASSERT_TRUE(SavePictureTiles(live, true, copy, 0, 0, 0, 1));
  }  // freeing the copy ends the pairing first
  EXPECT_EQ(live->paired, nullptr);
  EXPECT_FALSE(TileSlotHasFlags(&live->slots[0], kSlotPaired));
  ASSERT_EQ(live->slots[0].tile.load(), nullptr);  // read back from its own position
  EXPECT_TRUE(RowMatches(live, 7, 480, 5));
}

TEST_F(TileStoreTest, FlushInFileOrderWritesEveryModifiedTile) {
  SetBudget(16);
  PicturePtr p(CreateTilePicture(960, 240, 0, kPixelARGB, 0, 0));
  FillPattern(p, 960, 240);
  TileSlot dummy;
  ASSERT_TRUE(allocate_tile_in_temp_file(m_, &dummy));  // opens the file
  FlushPictureInFileOrder(p);
  for (int c = 0; c < 4; ++c) {
    EXPECT_FALSE(GetTileFlags(p->slots[c].tile.load()) & kTileModified);
    EXPECT_EQ(p->slots[c].file_offset.load(), int64_t(c + 2) * kTileBytes);
  }
}

TEST(TileCombiners, TwoToFivePlanes) {
  Tile* t[5];
  uint32_t fills[5] = {0x80808080, 0x40404040, 0x01010101, 0x02020202, 0x03030303};
  for (int i = 0; i < 5; ++i) {
    t[i] = NewTile();
    std::fill(t[i]->pixels, t[i]->pixels + kTileWords, fills[i]);
  }
  std::vector<uint32_t> out(kTileWords, 0);
  TileRect all{0, 0, 240, 240};
  GetTileCombineProc(2)(t[0], t[1], nullptr, nullptr, nullptr, out.data(), 240, 240, 1, all);
  for (uint32_t v : out) ASSERT_EQ(v, 0x60606060u);
  GetTileCombineProc(3)(t[0], t[2], t[3], nullptr, nullptr, out.data(), 240, 240, 1, all);
  EXPECT_EQ(out[0], 0x40404040u + 0x01010101u + 0x02020202u);
  GetTileCombineProc(4)(t[0], t[2], t[3], t[4], nullptr, out.data(), 240, 240, 1, all);
  EXPECT_EQ(out[0], 0x46464646u);
  GetTileCombineProc(5)(t[0], t[1], t[2], t[3], t[4], out.data(), 240, 240, 1, all);
  EXPECT_EQ(out[0], 0x40404040u + 0x40404040u + 0x06060606u);
  EXPECT_EQ(GetTileCombineProc(1), nullptr);
  EXPECT_EQ(GetTileCombineProc(6), nullptr);
  // Step 2 over {10, 20, 30, 60}: 10 rows of 20 words from word 10 + 5 x 100.
  std::vector<uint32_t> small(100 * 20, 0);
  GetTileCombineProc(2)(t[0], t[1], nullptr, nullptr, nullptr, small.data(), 480, 100, 2,
                        TileRect{10, 20, 30, 60});
  EXPECT_EQ(small[5 * 100 + 10 - 1], 0u);
  EXPECT_EQ(small[5 * 100 + 10], 0x60606060u);
  EXPECT_EQ(small[5 * 100 + 29], 0x60606060u);
  EXPECT_EQ(small[5 * 100 + 30], 0u);
  EXPECT_EQ(small[14 * 100 + 10], 0x60606060u);
  EXPECT_EQ(small[15 * 100 + 10], 0u);
  // Height below the step: nothing.
  std::vector<uint32_t> none(10, 0);
  GetTileCombineProc(2)(t[0], t[1], nullptr, nullptr, nullptr, none.data(), 480, 10, 2,
                        TileRect{0, 0, 1, 4});
  EXPECT_EQ(none[0], 0u);
  for (Tile* x : t) DeleteTile(x);
}
