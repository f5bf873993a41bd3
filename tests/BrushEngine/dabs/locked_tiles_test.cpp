#include "BrushEngine/dabs/LockedTiles.h"

#include <vector>

#include "BrushEngine/paint_layer_fixture.h"

namespace {

struct Walked {
  int16_t column, row;
  bool colour_tile;
};
std::vector<Walked> g_walked;

int32_t RecordWalk(PlaneRequest*, PlaneTileView* v) {
  g_walked.push_back({v->column, v->row, v->tiles[0] != nullptr});
  return 0;
}

class LockedTilesTest : public enginetest::PaintLayerTest {
 protected:
  PlaneRequest Request(int16_t kind, const QDRect* rect) {
    PlaneRequest req;
    InitPlaneRequest(&req);
    req.target = layer_;
    req.kind = kind;
    req.rect = rect;
    return req;
  }
  int32_t Locked() {
    int32_t stats[3];
    GetTileStats(stats);
    return stats[1];
  }
};

TEST_F(LockedTilesTest, LockWalkUnlockOverTheTilesOfTheRectangle) {
  g_walked.clear();
  const QDRect rect{200, 230, 250, 250};  // four tiles
  PlaneRequest req = Request(kTargetDepth, &rect);
  lock_plane_tiles(&req, undo_saved_planes{});
  EXPECT_EQ(locked_plane_sets(), 1);
  EXPECT_EQ(Locked(), 8);  // colour and depth tiles of four cells
  EXPECT_EQ(saves.size(), 8u);
  for (const auto& s : saves) EXPECT_TRUE(s.save);

  const QDRect inner{235, 235, 245, 245};
  PlaneRequest walk = Request(kTargetDepth, &inner);
  walk_locked_plane_tiles(&walk, RecordWalk);
  ASSERT_EQ(g_walked.size(), 4u);
  for (const auto& w : g_walked) EXPECT_TRUE(w.colour_tile);

  // A rectangle outside the locked one: its tiles are not pinned, so none is
  // handed out.
  g_walked.clear();
  const QDRect outside{0, 480, 10, 490};
  PlaneRequest far = Request(kTargetDepth, &outside);
  walk_locked_plane_tiles(&far, RecordWalk);
  ASSERT_EQ(g_walked.size(), 1u);
  EXPECT_FALSE(g_walked[0].colour_tile);

  unlock_plane_tiles(&req);
  EXPECT_EQ(locked_plane_sets(), 0);
  EXPECT_EQ(Locked(), 0);
}

TEST_F(LockedTilesTest, NothingForAnEmptyRangeOrKindFive) {
  g_walked.clear();
  const QDRect outside{500, 0, 510, 10};  // below the grid
  const QDRect inside{0, 0, 10, 10};
  for (auto [kind, rect] : {std::pair{kTargetLayer, &outside}, std::pair{kTargetNone, &inside}}) {
    PlaneRequest req = Request(kind, rect);
    lock_plane_tiles(&req, undo_saved_planes{});
    walk_locked_plane_tiles(&req, RecordWalk);
    unlock_plane_tiles(&req);
  }
  EXPECT_TRUE(g_walked.empty());
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Locked(), 0);
  EXPECT_EQ(locked_plane_sets(), 0);
}

// A tile whose undo save fails stays locked but is never handed to the
// painter, so nothing is painted that Undo could not restore.
TEST_F(LockedTilesTest, ATileThatCouldNotBeSavedIsNotHandedOut) {
  g_walked.clear();
  refused.insert({Colour(), 1, 0});
  const QDRect rect{10, 200, 20, 300};
  PlaneRequest req = Request(kTargetLayer, &rect);
  lock_plane_tiles(&req, undo_saved_planes{});
  walk_locked_plane_tiles(&req, RecordWalk);
  ASSERT_EQ(g_walked.size(), 2u);
  EXPECT_TRUE(g_walked[0].colour_tile);
  EXPECT_FALSE(g_walked[1].colour_tile);
  unlock_plane_tiles(&req);
  EXPECT_EQ(Locked(), 0);
}

TEST_F(LockedTilesTest, SaveFlagFollowsTheStrokeAndTheCanvas) {
  plane_flag_ = 0;
  const QDRect rect{0, 0, 10, 10};
  PlaneRequest req = Request(kTargetLayer, &rect);
  lock_plane_tiles(&req, undo_saved_planes{});
  unlock_plane_tiles(&req);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_FALSE(saves[0].save);
}

}  // namespace
