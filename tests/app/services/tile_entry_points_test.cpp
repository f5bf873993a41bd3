// The event loop's entry points into the tile store.
#include "app/services/TileEntryPoints.h"

#include <gtest/gtest.h>

#include "rip/Tiles.h"

namespace {

TEST(TileEntryPoints, FlagsRoundTripAndNoScratchFileWritesNothing) {
  reset_tile_store_for_tests();
  ASSERT_FALSE(IsTileFileOpen(GetTileManager()));
  EXPECT_FALSE(write_one_dirty_tile());
  EXPECT_FALSE(scratch_error_flag());
  set_scratch_error_flag(true);
  EXPECT_TRUE(scratch_error_flag());
  set_scratch_error_flag(false);
  EXPECT_FALSE(scratch_error_flag());
  set_tiles_lost_flag(true);
  EXPECT_EQ(GetTilesLost(GetTileManager()), 1);
  set_tiles_lost_flag(false);
  EXPECT_EQ(GetTilesLost(GetTileManager()), 0);
  reset_tile_store_for_tests();
}

}  // namespace
