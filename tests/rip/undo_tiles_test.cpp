// Saving tiles for undo, ending deferred saving and exchanging saved tiles.
#include "rip/UndoTiles.h"

#include "tile_test_support.h"

using namespace tiletest;

TEST_F(TileStoreTest, ExchangeSwapsTilesWithoutCopyingPixels) {
  PicturePtr live(CreateTilePicture(480, 480, 0, kPixelARGB, 0, 0));
  PicturePtr saved(NewTilePicture(480, 480, live));
  FillPattern(live, 480, 480, 1);
  ASSERT_TRUE(CopyTilesForUndo(live, false, saved, 0, 1, 0, 1));  // tile (c1, r0)
  EXPECT_EQ(saved->source, nullptr);  // a plain copy keeps no link to the live picture
  FillPattern(live, 480, 480, 2);
  Tile* live_tile = live->slots[1].tile.load();
  Tile* saved_tile = saved->slots[1].tile.load();
  ASSERT_NE(live_tile, nullptr);
  ASSERT_NE(saved_tile, nullptr);

  TileRect update{32767, 32767, -32767, -32767};
  EXPECT_EQ(ExchangeSavedTiles(live, saved, false, &update), 1);
  EXPECT_EQ(update, (TileRect{0, 240, 240, 480}));
  EXPECT_EQ(live->slots[1].tile.load(), saved_tile);  // the tiles changed cells
  EXPECT_EQ(saved->slots[1].tile.load(), live_tile);
  EXPECT_TRUE(TileSlotHasFlags(&saved->slots[1], kSlotSaved));
  EXPECT_FALSE(TileSlotHasFlags(&live->slots[1], kSlotSaved));
  EXPECT_EQ(GetPicturePixel(live, 10, 250), Pattern(250, 10, 1));
  EXPECT_EQ(GetPicturePixel(live, 10, 10), Pattern(10, 10, 2));  // unsaved: untouched
  EXPECT_EQ(GetPicturePixel(saved, 10, 250), Pattern(250, 10, 2));

  // After eviction each cell reloads its own data.
  SetBudget(8);
  ASSERT_TRUE(FlushTile(m_, live->slots[1].tile.load(), true));
  ASSERT_TRUE(FlushTile(m_, saved->slots[1].tile.load(), true));
  EXPECT_EQ(GetPicturePixel(live, 10, 250), Pattern(250, 10, 1));
  EXPECT_EQ(GetPicturePixel(saved, 10, 250), Pattern(250, 10, 2));

  // A mask picture's columns are 960 pixels wide.
  TileRect quarter{32767, 32767, -32767, -32767};
  EXPECT_EQ(ExchangeSavedTiles(live, saved, true, &quarter), 1);
  EXPECT_EQ(quarter, (TileRect{0, 960, 240, 1920}));
}

TEST_F(TileStoreTest, DeferredSavingSharesUntilFinished) {
  PicturePtr live(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  PicturePtr saved(NewTilePicture(480, 240, live));
  FillPattern(live, 480, 240, 1);
  EXPECT_FALSE(TileStoreDeferredSaving());
  ASSERT_TRUE(FlushTile(m_, live->slots[0].tile.load(), false));  // opens the file
  EXPECT_TRUE(TileStoreDeferredSaving());
  ASSERT_TRUE(CopyTilesForUndo(live, true, saved, 0, 0, 0, 1));
  EXPECT_EQ(live->paired, saved.get());
  // Tile 0 changes, tile 1 does not.
  std::vector<uint32_t> row(240, 5);
  ASSERT_TRUE(PutPictureRow(live, 3, 0, 240, row.data()));
  EXPECT_EQ(FinishDeferredUndoPicture(saved), 0);
  EXPECT_EQ(live->paired, nullptr);
  EXPECT_EQ(saved->source, nullptr);
  EXPECT_TRUE(TileSlotHasFlags(&saved->slots[0], kSlotSaved));
  EXPECT_FALSE(TileSlotHasFlags(&saved->slots[1], kSlotSaved));  // unchanged: not needed

  TileRect update{32767, 32767, -32767, -32767};
  EXPECT_EQ(ExchangeSavedTiles(live, saved, false, &update), 1);
  EXPECT_TRUE(RowMatches(live, 3, 480, 1));
  EXPECT_EQ(GetPicturePixel(saved, 3, 0), 5u);
}

TEST_F(TileStoreTest, SavingKeepsTheFirstCopy) {
  PicturePtr live(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  PicturePtr saved(NewTilePicture(240, 240, live));
  FillPattern(live, 240, 240, 1);
  ASSERT_TRUE(CopyTilesForUndo(live, false, saved, 0, 0, 0, 0));
  FillPattern(live, 240, 240, 2);
  ASSERT_TRUE(CopyTilesForUndo(live, false, saved, 0, 0, 0, 0));
  EXPECT_EQ(GetPicturePixel(saved, 7, 7), Pattern(7, 7, 1));
  EXPECT_FALSE(CopyTilesForUndo(live, false, saved, 0, 0, 0, 5));  // outside the grid
}

// Beside helpers a save that goes through is the save alone; one that
// cannot (no room in the scratch file, which only the space handler could
// make and not beside helpers; a failed write) changes nothing but the error
// flag and is left to the calling thread alone, which then makes it as ever.
TEST_F(TileStoreTest, ASaveBesideHelpersThatCannotGoThroughIsLeftToTheThreadAlone) {
  const struct {
    const char* name;
    int64_t reserve_limit;  // -1: no limit
    int write_errno;
  } cases[] = {{"no room", 0, 0}, {"failed write", -1, EIO}, {"written", -1, 0}};
  ReserveFreeTiles(m_, 16);  // a store of more tiles than three saves' worth
  uint32_t salt = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const bool through = k.reserve_limit < 0 && k.write_errno == 0;
    ++salt;
    PicturePtr live(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
    PicturePtr saved(NewTilePicture(240, 240, live));
    FillPattern(live, 240, 240, salt);  // modified, never written
    bw::platform::ScratchFaults f;
    f.reserve_limit = k.reserve_limit;
    f.write_errno = k.write_errno;
    bw::platform::SetScratchFaults(f);
    ASSERT_TRUE(CreateTileTempFile(m_));
    SetTileIOError(m_, 0);
    PurgeCalls() = 0;
    FileErrors().clear();
    Tile* t = live->slots[0].tile.load();
    ASSERT_NE(t, nullptr);

    set_undo_saves_beside_helpers(true);
    EXPECT_EQ(CopyTilesForUndo(live, true, saved, 0, 0, 0, 0), through);
    EXPECT_EQ(undo_save_left_alone(), !through);
    EXPECT_EQ(TileSlotHasFlags(&saved->slots[0], kSlotSaved), through);
    EXPECT_EQ(saved->slots[0].tile.load(), nullptr);  // no copy in memory
    EXPECT_EQ(bool(GetTileFlags(t) & kTileModified), !through);
    EXPECT_EQ(t->pins.load(), 0);  // the claim given back
    EXPECT_EQ(GetTileIOError(m_) != 0, k.write_errno != 0);
    EXPECT_EQ(PurgeCalls(), 0);
    EXPECT_TRUE(FileErrors().empty());
    set_undo_saves_beside_helpers(false);
    EXPECT_FALSE(undo_save_left_alone());

    // Alone, the save left is made as one thread makes it: asking the space
    // handler, or copying the tile whose write fails again.
    EXPECT_TRUE(CopyTilesForUndo(live, true, saved, 0, 0, 0, 0));
    EXPECT_TRUE(TileSlotHasFlags(&saved->slots[0], kSlotSaved));
    EXPECT_EQ(PurgeCalls() > 0, k.reserve_limit == 0);
    bw::platform::ClearScratchFaults();
    FillPattern(live, 240, 240, 99);
    for (int y = 0; y < 240; y += 13) EXPECT_TRUE(RowMatches(saved, y, 240, salt)) << y;
    FinishDeferredUndoPicture(saved);
  }
}
