// The stamps of kept reduced copies: given only to a tile nobody else has
// pinned, kept until the pixels may change, never given twice.
#include <gtest/gtest.h>

#include <vector>

#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "tile_test_support.h"

using tiletest::PicturePtr;
using tiletest::TileStoreTest;

namespace {

// Tile (0, 0) of a picture with one written pixel, pinned once.
Tile* written_tile(TilePicture* p) {
  const uint32_t v = 0x00123456;
  PutPictureRow(p, 0, 0, 1, &v);
  return FetchTile(p, 0, 0, false, false);
}

}  // namespace

TEST_F(TileStoreTest, ReducedCopyStampStandsUntilAWriteAccess) {
  PicturePtr p(CreateTilePicture(480, 240, 0, kPixelARGB, 0, 0));
  Tile* t = written_tile(p);
  ASSERT_NE(t, nullptr);
  const uint64_t stamp = StampTileForReducedCopy(t, 1);
  ASSERT_NE(stamp, 0u);
  EXPECT_EQ(StampTileForReducedCopy(t, 1), stamp);  // nothing written since
  EXPECT_TRUE(ReducedCopyStands(t, stamp));
  EXPECT_FALSE(ReducedCopyStands(t, 0));

  // Each write access ends it; the next stamp is a new one.
  std::vector<uint64_t> stamps{stamp};
  const std::vector<void (*)(TilePicture*, Tile*)> writes = {
      [](TilePicture* pic, Tile* tile) { MarkTileModified(GetTileSlot(pic, 0), tile); },
      [](TilePicture* pic, Tile*) { UnlockTile(FetchTile(pic, 0, 0, true, false)); },
      [](TilePicture* pic, Tile*) { UnlockTile(GetPictureTile(pic, 0, 0, true, nullptr)); },
      [](TilePicture* pic, Tile*) {
        const uint32_t v = 7;
        PutPictureRow(pic, 10, 10, 1, &v);
      },
  };
  for (auto write : writes) {
    write(p, t);
    EXPECT_FALSE(ReducedCopyStands(t, stamps.back()));
    const uint64_t next = StampTileForReducedCopy(t, 1);
    EXPECT_NE(next, 0u);
    for (uint64_t earlier : stamps) EXPECT_NE(next, earlier);
    stamps.push_back(next);
  }
  UnlockTile(t);
}

TEST_F(TileStoreTest, ReducedCopyStampOnlyForATileNobodyElseHolds) {
  PicturePtr p(CreateTilePicture(240, 240, 0, kPixelARGB, 0, 0));
  Tile* t = written_tile(p);
  ASSERT_NE(t, nullptr);
  LockTile(t);  // another holder: a stroke in progress
  EXPECT_EQ(StampTileForReducedCopy(t, 1), 0u);
  EXPECT_NE(StampTileForReducedCopy(t, 2), 0u);
  UnlockTile(t);
  const uint64_t stamp = StampTileForReducedCopy(t, 1);
  EXPECT_NE(stamp, 0u);
  UnlockTile(t);

  // A tile that leaves its cell loses its stamp, and so does a tile made
  // anew: neither shows an earlier copy's stamp.
  ClearTilePicture(p);
  EXPECT_FALSE(ReducedCopyStands(t, stamp));
  Tile* scratch = AcquireScratchTile(GetTileManager());
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(StampTileForReducedCopy(scratch, 1), 0u);  // in no cell
  ReleaseScratchTile(GetTileManager(), scratch);
}
