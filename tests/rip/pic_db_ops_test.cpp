// Picture handles and whole-picture operations.
#include "rip/TilePictureRef.h"
#include "tile_test_support.h"

using namespace tiletest;

TEST_F(TileStoreTest, HandlesShareOnePicture) {
  SetBudget(8);
  int owner = 0;
  TilePictureRef a;
  ASSERT_TRUE(a.Create(&owner, 480, 240, 0, kPixelARGB, 7, 0, 0));
  ASSERT_TRUE(a.IsValid());
  FillPattern(a.GetPicture(), 480, 240);
  ASSERT_TRUE(FlushTile(m_, a.GetPicture()->slots[0].tile.load(), true));
  EXPECT_EQ(PositionsInUse(m_), 1);
  {
    TilePictureRef b(a);
    EXPECT_EQ(b.Flag(), 7);
    EXPECT_EQ(b.Owner(), &owner);
    EXPECT_EQ(a.ShareCount(), 2);
    a.Release();
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(RowMatches(b.GetPicture(), 100, 480));
  }  // the last handle frees tiles and positions
  EXPECT_EQ(PositionsInUse(m_), 0);
  EXPECT_EQ(memory_free_tiles(m_), int32_t(m_->tile_count.load()));
}

TEST_F(TileStoreTest, HandleFreeEmptiesEverySharer) {
  TilePictureRef a, b, empty;
  a.Create(nullptr, 100, 100, 0, kPixelARGB, 0, 0, 0);
  b = a;
  b.Free();
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(a.GetPicture(), nullptr);
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.ShareCount(), 1);
  a.Release();  // deletes the cell (the address sanitizer checks)
  TilePictureRef c;
  c.Create(nullptr, 10, 10, 0, kPixelARGB, 0, 0, 0);
  c = empty;
  EXPECT_EQ(c.GetPicture(), nullptr);
  TilePictureRef bad;
  EXPECT_TRUE(bad.Create(nullptr, -1, 10, 0, kPixelARGB, 0, 0, 0));
  EXPECT_FALSE(bad.IsValid());
  TilePictureRef like;
  TilePictureRef model;
  model.Create(nullptr, 10, 10, 0x42, kPixelInt32, 3, 0, 0);
  like.CreateLike(nullptr, 500, 20, model);
  EXPECT_EQ(GetPictureFillValue(like.GetPicture()), 0x42u);
  EXPECT_EQ(GetPictureKind(like.GetPicture()), kPixelInt32);
  EXPECT_EQ(like.Flag(), 3);
  EXPECT_EQ(GetTilesAcross(like.GetPicture()), 3);
}

TEST_F(TileStoreTest, ResizeGridMovesCellsAndTheirTiles) {
  PicturePtr p(CreateTilePicture(480, 240, 0x9, kPixelARGB, 0, 0));
  FillPattern(p, 480, 240);
  Tile* t0 = p->slots[0].tile.load();
  EXPECT_FALSE(ResizeTileGrid(p, 0, 0, 0, -3));
  EXPECT_EQ(GetTilesAcross(p), 2);
  ASSERT_TRUE(ResizeTileGrid(p, 1, 0, 0, 0));
  EXPECT_EQ(GetTilesDown(p), 2);
  EXPECT_TRUE(TileSlotHasFlags(&p->slots[0], kSlotConstant));
  EXPECT_EQ(p->slots[0].value.load(), 0x9u);
  EXPECT_EQ(p->slots[2].tile.load(), t0);
  EXPECT_EQ(t0->owner_slot.load(), &p->slots[2]);
  EXPECT_EQ(t0->bounds, (TileRect{240, 0, 480, 240}));
  std::vector<uint32_t> row(480);
  ASSERT_TRUE(GetPictureRow(p, 240 + 17, 0, 480, row.data()));
  EXPECT_EQ(row[3], Pattern(3, 17));
  // Drop the first column: its tile goes back, the second column moves left.
  ASSERT_TRUE(FlushTile(m_, t0, true));  // give it a scratch position
  ASSERT_TRUE(ResizeTileGrid(p, 0, -1, 0, 0));
  EXPECT_EQ(GetTilesAcross(p), 1);
  EXPECT_EQ(m_->slot_count > 0 ? m_->slot_map[1] : 0, 0);
  ASSERT_TRUE(GetPictureRow(p, 240 + 17, 0, 240, row.data()));
  EXPECT_EQ(row[3], Pattern(243, 17));
}

TEST_F(TileStoreTest, WindowTilesAtAnyOrigin) {
  PicturePtr p(CreateTilePicture(480, 480, 0x5, kPixelARGB, 0, 0));
  FillPattern(p, 480, 480);
  Tile* own = GetWindowTile(p, 0, 0, false);
  EXPECT_EQ(own, p->slots[0].tile.load());
  UnlockTile(own);
  Tile* w = GetWindowTile(p, -10, -10, false);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(GetTileFlags(w) & kTileLocked);  // the caller's until unlocked
  EXPECT_TRUE(GetTileFlags(w) & kTileDiscardable);
  EXPECT_EQ(w->pixels[9 * 240 + 100], 0x5u);
  EXPECT_EQ(w->pixels[100 * 240 + 9], 0x5u);
  EXPECT_EQ(w->pixels[10 * 240 + 10], Pattern(0, 0));
  EXPECT_EQ(w->pixels[239 * 240 + 239], Pattern(229, 229));
  UnlockTile(w);
  Tile* across = GetWindowTile(p, 100, 200, false);  // four source cells
  ASSERT_NE(across, nullptr);
  EXPECT_EQ(across->pixels[150 * 240 + 50], Pattern(250, 250));
  UnlockTile(across);
  PicturePtr flat(CreateTilePicture(480, 480, 0x33, kPixelARGB, 0, 0));
  Tile* c = GetWindowTile(flat, 7, 7, false);
  EXPECT_TRUE(GetTileFlags(c) & kTileConstant);
  EXPECT_EQ(c->constant_value, 0x33u);
  UnlockTile(c);
}

TEST_F(TileStoreTest, ContentBoundsClearAndMargins) {
  PicturePtr p(CreateTilePicture(960, 720, 0, kPixelARGB, 0, 0));
  int16_t t, l, b, r;
  EXPECT_FALSE(FindContentTileBounds(p, &t, &l, &b, &r, 0xFFFFFFFF));
  uint32_t v = 1;
  PutPictureRow(p, 300, 500, 1, &v);
  ASSERT_TRUE(FindContentTileBounds(p, &t, &l, &b, &r, 0xFFFFFFFF));
  EXPECT_EQ(t, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(l, 2);
  EXPECT_EQ(r, 2);
  ASSERT_TRUE(FlushTile(m_, p->slots[6].tile.load(), true));
  ASSERT_EQ(PositionsInUse(m_), 1);
  ClearTilePicture(p);
  EXPECT_EQ(PositionsInUse(m_), 0);
  EXPECT_FALSE(FindContentTileBounds(p, &t, &l, &b, &r, 0xFFFFFFFF));
  // Margin beyond a 900 x 700 image.
  FillPictureMargin(p, 900, 700, 0xAB);
  EXPECT_EQ(GetPicturePixel(p, 10, 899), 0u);
  EXPECT_EQ(GetPicturePixel(p, 10, 900), 0xABu);
  EXPECT_EQ(GetPicturePixel(p, 700, 0), 0xABu);
  EXPECT_EQ(GetPicturePixel(p, 699, 899), 0u);
}

TEST_F(TileStoreTest, InvertBytesAndDumps) {
  PicturePtr p(CreateTilePicture(250, 240, 0, kPixelARGB, 0, 0));  // 1000 samples
  InvertBytePicture(p, 2, 1000);
  EXPECT_EQ(GetPictureByte(p, 1, 999), 0xFF000000u);
  EXPECT_EQ(GetPictureByte(p, 2, 0), 0u);
  Tile* t = FetchTile(p, 0, 0, false, false);
  EXPECT_NE(DumpTile(t, 2, 1, false).find("ff "), std::string::npos);
  UnlockTile(t);
  PicturePtr flat(CreateTilePicture(300, 100, 0x2A, kPixelARGB, 0, 0));
  std::string dump = DumpPictureTiles(flat, 300, 100, true);
  EXPECT_NE(dump.find("Tile: 1,0"), std::string::npos);
  EXPECT_NE(dump.find("Const tile, const value = 2a"), std::string::npos);
  // A dump changes nothing: the cells stay constant.
  EXPECT_TRUE(TileSlotHasFlags(&flat->slots[0], kSlotConstant));
  EXPECT_TRUE(TileSlotHasFlags(&flat->slots[1], kSlotConstant));
}

TEST_F(TileStoreTest, RebindAfterTheRecordMoved) {
  PicturePtr p(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  uint32_t v = 3;
  PutPictureRow(p, 0, 0, 1, &v);
  TilePicture moved = *p.get();
  RebindPictureTiles(&moved);
  EXPECT_EQ(moved.slots[0].tile.load()->owner_picture, &moved);
  RebindPictureTiles(p);
}
