// Make Tessellation: the random actions repeat after reopening, points
// along a drag (single or in pairs), the clone-driven actions without a
// clone source, and OK turning the points into tiles (none: an all-grout
// canvas and an empty lay_tiles record) that stay inside the canvas.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/dialogs/MakeTessellation.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace make_tessellation_test {
namespace {

using namespace bw::effectsdialogs;
namespace fx = bw::effectsclassic;
namespace bp = bw::platform;

class MakeTessellationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsclassic_services();
    install_effectsdialogs_services();
    reset_effectsdialogs_for_tests();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(100, 120, "/docs/art/tess.rif", 3);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 100, 120};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    reset_effectsdialogs_for_tests();
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  static std::vector<std::pair<double, double>> Sites() {
    std::vector<std::pair<double, double>> out;
    for (fx::DelaunaySite* s = tessellation_state().subdivision->sites; s != nullptr; s = s->next)
      out.emplace_back(s->p.x, s->p.y);
    return out;
  }
  // The types of the records written, in order.
  std::vector<int16_t> RecordTypes() const {
    std::vector<int16_t> types;
    size_t at = 0;
    while (at + 8 <= size_t(stream_->write_position)) {
      types.push_back(int16_t(bp::LoadBE16(&stream_->block[at])));
      at += bp::LoadBE32(&stream_->block[at + 4]);
    }
    return types;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(MakeTessellationTest, RandomPointsRepeatAfterReopening) {
  ASSERT_TRUE(tessellation_begin(120, 100));
  const int32_t added = run_tessellation_action(TessellationAction::kRandom);
  EXPECT_GT(added, 400);  // candidates off the triangle or repeated are not counted
  EXPECT_EQ(tessellation_state().point_count, added);
  const auto first = Sites();
  tessellation_end();
  ASSERT_TRUE(tessellation_begin(120, 100));
  run_tessellation_action(TessellationAction::kRandom);
  EXPECT_EQ(Sites(), first);
  // Evenly spaced points keep their distance; clearing starts again.
  run_tessellation_action(TessellationAction::kClear);
  EXPECT_EQ(tessellation_state().point_count, 0);
  const int32_t even = run_tessellation_action(TessellationAction::kEven);
  EXPECT_GT(even, 20);
  EXPECT_LT(even, added);
  // No clone source: the clone-driven actions add nothing.
  EXPECT_EQ(run_tessellation_action(TessellationAction::kDarkDense), 0);
  EXPECT_EQ(run_tessellation_action(TessellationAction::kBrightDense), 0);
}

TEST_F(MakeTessellationTest, ADragPlacesAPointEverySpacingOrPairsWithCommand) {
  std::vector<VoronoiSample> drag;
  for (int x = 20; x <= 70; ++x) drag.push_back({TilePoint{x << 16, 50 << 16}, 3});
  for (bool pairs : {false, true}) {
    ASSERT_TRUE(tessellation_begin(120, 100));
    voronoi_track_points(drag, pairs);
    const int32_t expected = pairs ? 20 : 11;  // every 5 pixels along 50
    EXPECT_NEAR(tessellation_state().point_count, expected, 2) << pairs;
    tessellation_end();
  }
  ASSERT_TRUE(tessellation_begin(120, 100));
  EXPECT_FALSE(voronoi_add_site(-1, 10 << 16));
  EXPECT_FALSE(voronoi_add_site(120 << 16, 10 << 16));
  EXPECT_TRUE(voronoi_add_site(119 << 16, 99 << 16));
}

TEST_F(MakeTessellationTest, NoPointsGiveAGroutCanvasAndAnEmptyLayTilesRecord) {
  ASSERT_TRUE(tessellation_begin(120, 100));
  ASSERT_TRUE(finish_tessellation(doc_).ok());
  EXPECT_EQ(count_tiles(doc_), 0);
  const uint32_t grout = doc_->paper_colour & 0x00FFFFFFu;
  for (int y = 0; y < 100; y += 9)
    for (int x = 0; x < 120; x += 11)
      ASSERT_EQ(GetPicturePixel(colour_plane_of(doc_), int16_t(y), int16_t(x)) & 0x00FFFFFFu,
                grout);
  const std::vector<int16_t> types = RecordTypes();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.back(), bw::scriptcore::kRecordLayTiles);
}

TEST_F(MakeTessellationTest, CellsAndTrianglesBecomeTilesInsideTheCanvas) {
  for (fx::DelaunayMode mode : {fx::DelaunayMode::kTriangles, fx::DelaunayMode::kVoronoiCells,
                                fx::DelaunayMode::kCentroidCells}) {
    SCOPED_TRACE(int(mode));
    ASSERT_TRUE(tessellation_begin(120, 100));
    run_tessellation_action(TessellationAction::kEven);
    tessellation_state().display_mode = mode;
    const int32_t points = tessellation_state().point_count;
    ASSERT_TRUE(finish_tessellation(doc_).ok());
    const int32_t tiles = count_tiles(doc_);
    EXPECT_GT(tiles, points / 2);
    for (ListLinks* l = doc_->mosaic_lists[kMosaicTileRing].next;
         l != &doc_->mosaic_lists[kMosaicTileRing]; l = l->next) {
      const int32_t* b = tile_of(l)->shape->bounds;
      ASSERT_LT(b[0] >> 16, 120);
      ASSERT_LT(b[1] >> 16, 100);
      ASSERT_GT(b[2], 0);
      ASSERT_GT(b[3], 0);
    }
    EXPECT_EQ(RecordTypes().back(), bw::scriptcore::kRecordLayTiles);
  }
}

}  // namespace
}  // namespace make_tessellation_test
