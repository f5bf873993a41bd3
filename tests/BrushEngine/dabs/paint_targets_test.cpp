#include "BrushEngine/dabs/PaintTargets.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/engine_host_fixture.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace {

using enginetest::FakeHost;

struct Visit {
  int16_t column, row, width;
  TilePicture* planes[4];
  bool tiles[4];
};
std::vector<Visit> g_visits;

int32_t Record(PlaneRequest*, PlaneTileView* v) {
  Visit visit{v->column, v->row, v->tile_width, {}, {}};
  for (int i = 0; i < 4; ++i) {
    visit.planes[i] = v->planes[i];
    visit.tiles[i] = v->tiles[i] != nullptr;
  }
  g_visits.push_back(visit);
  return 0;
}

struct RowCall {
  uint32_t offset;
  int16_t column, row;
};
std::vector<RowCall> g_rows;
int g_changed = 0;
int16_t g_save_result = 0;
std::vector<bool> g_save_flags;

void RecordRow(const pen_image*, uint32_t offset, PlaneTileView* v, PaintTarget*, dab_state*) {
  g_rows.push_back({offset, v->column, v->row});
}

class PaintTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    g_visits.clear();
    g_rows.clear();
    g_save_flags.clear();
    g_changed = 0;
    g_save_result = 0;
    layer_ = new layer();
    layer_->width = 500;
    layer_->height = 300;
    layer_->colour_plane.Create(layer_, 500, 300, int32_t(0xFF000000u), kPixelARGB, 1, 0, 0);
    layer_->wet_plane.Create(layer_, 500, 300, 0, kPixelARGB, 1, 0, 0);
    layer_->depth_plane.Create(layer_, 500, 300, 0x080000, kPixelInt32, 1, 0, 0);
    layer_->wet_paint_plane.Create(layer_, 500, 300, 0, kPixelInt32, 1, 0, 0);
    stroke_layer_ = layer_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_channel = &channel_entry_;
    host_.globals.stroke_plane_flag = &plane_flag_;
    host_.callbacks.notify_canvas_changed = [] { ++g_changed; };
    host_.callbacks.save_tile_for_undo = [](TilePicture*, int16_t, int16_t, bool save,
                                            TilePicture*) -> int16_t {
      g_save_flags.push_back(save);
      return g_save_result;
    };
    host_.Install();
    engine_state().row_proc = RecordRow;
  }
  void TearDown() override {
    release_picture(layer_);
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  void Resolve(int16_t kind, QDRect rect) {
    PlaneRequest req;
    InitPlaneRequest(&req);
    req.target = layer_;
    req.kind = kind;
    req.rect = &rect;
    req.dab = &host_.dab;
    resolve_paint_target(&req, Record);
  }
  FakeHost host_;
  layer* layer_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  void* channel_entry_ = nullptr;
  // The document's channel entry a stroke may paint into, and its channel.
  channel_entry entry_;
  mask_channel channel_;
  uint8_t plane_flag_ = 1;
};

TEST_F(PaintTargetsTest, TilesMeetingTheRectangle) {
  struct Case {
    QDRect rect;
    size_t visits;
    int16_t last_column, last_row;
  } cases[] = {
      {{0, 0, 10, 240}, 1, 0, 0},       // right edge exactly 240: column 0 only
      {{0, -30, 10, 5}, 1, 0, 0},       // negative left still reaches column 0
      {{230, 230, 250, 250}, 4, 1, 1},  // a corner of four tiles
      {{0, 470, 10, 900}, 2, 2, 0},     // clamped to the grid
      {{0, -20, 10, 0}, 0, 0, 0},       // wholly left of the plane
      {{480, 0, 500, 10}, 0, 0, 0},     // below the tile grid
  };
  for (const Case& c : cases) {
    g_visits.clear();
    Resolve(kTargetLayer, c.rect);
    ASSERT_EQ(g_visits.size(), c.visits) << c.rect.left << "," << c.rect.top;
    if (c.visits) {
      EXPECT_EQ(g_visits.back().column, c.last_column);
      EXPECT_EQ(g_visits.back().row, c.last_row);
      EXPECT_TRUE(g_visits.back().tiles[0]);
    }
  }
  EXPECT_EQ(host_.dab.plane_stride, 4);
  EXPECT_EQ(host_.dab.plane_channel, 0);
}

TEST_F(PaintTargetsTest, NoneAndUnknownKindsVisitNothing) {
  host_.dab.plane_stride = 77;
  for (int16_t kind : {kTargetNone, int16_t(7), int16_t(-1)}) {
    Resolve(kind, {0, 0, 100, 100});
    EXPECT_TRUE(g_visits.empty());
  }
  EXPECT_EQ(host_.dab.plane_stride, 77);
}

TEST_F(PaintTargetsTest, PlanesByKind) {
  host_.variant.dab_type = 15;  // a liquid-ink dab type
  host_.variant.pen_type = kPenGrainWetSubtractive;
  Resolve(kTargetWetLayer, {0, 0, 10, 10});
  ASSERT_EQ(g_visits.size(), 1u);
  TilePicture* wet = layer_->wet_plane.GetPicture();
  EXPECT_EQ(g_visits[0].planes[1], wet);
  EXPECT_EQ(g_visits[0].planes[2], wet);
  host_.variant.pen_type = kPenWetRemoveDensity;
  host_.variant.dab_type = 0;
  g_visits.clear();
  Resolve(kTargetWetLayer, {0, 0, 10, 10});
  EXPECT_EQ(g_visits[0].planes[1], layer_->depth_plane.GetPicture());
  EXPECT_EQ(g_visits[0].planes[2], layer_->wet_paint_plane.GetPicture());

  g_visits.clear();
  Resolve(kTargetDepth, {0, 0, 10, 10});
  EXPECT_EQ(g_visits[0].planes[2], layer_->depth_plane.GetPicture());
  EXPECT_EQ(g_visits[0].planes[1], nullptr);

  g_visits.clear();
  Resolve(kTargetAllPlanes, {0, 0, 10, 10});
  EXPECT_EQ(g_visits[0].planes[3], layer_->wet_paint_plane.GetPicture());

  g_visits.clear();
  layer_->depth_plane.Free();
  Resolve(kTargetDepth, {0, 0, 10, 10});  // an invalid plane: nothing
  EXPECT_TRUE(g_visits.empty());
}

// The planes a request would be walked with, asked for without a walk: the
// same as the walk hands its tile procedure, for every kind, and none where
// the walk visits nothing.
TEST_F(PaintTargetsTest, PlanesAskedForAreTheWalksPlanes) {
  host_.variant.pen_type = kPenWetRemoveDensity;
  const QDRect rect{0, 0, 10, 10};
  for (int16_t kind : {kTargetLayer, kTargetWetLayer, kTargetChannel, kTargetWetPaint, kTargetDepth,
                       kTargetNone, kTargetAllPlanes}) {
    SCOPED_TRACE(kind);
    g_visits.clear();
    Resolve(kind, rect);
    PlaneRequest req;
    InitPlaneRequest(&req);
    req.target = layer_;
    req.kind = kind;
    req.rect = &rect;
    TilePicture* planes[4] = {layer_->colour_plane.GetPicture(), nullptr, nullptr, nullptr};
    const bool found = paint_target_planes(req, planes);
    EXPECT_EQ(found, !g_visits.empty());
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(planes[s], g_visits.empty() ? nullptr : g_visits[0].planes[s]) << s;
  }
}

TEST_F(PaintTargetsTest, EditingAMaskStopsLayerPainting) {
  channel_entry_ = static_cast<channel_object*>(&entry_);
  entry_.kind = kChannelMask;
  Resolve(kTargetLayer, {0, 0, 10, 10});
  Resolve(kTargetDepth, {0, 0, 10, 10});
  EXPECT_TRUE(g_visits.empty());
}

TEST_F(PaintTargetsTest, ByteChannelTilesAre960Wide) {
  channel_entry_ = static_cast<channel_object*>(&entry_);
  entry_.kind = kChannelMask;
  entry_.mask = &channel_;
  ASSERT_TRUE(channel_.plane.Create(nullptr, 250, 300, 0, kPixelARGB, 0, 0, 0));  // 1,000 bytes
  Resolve(kTargetChannel, {0, 0, 10, 1000});
  ASSERT_EQ(g_visits.size(), 2u);
  EXPECT_EQ(g_visits[1].column, 1);
  EXPECT_EQ(g_visits[1].width, 960);
  EXPECT_EQ(host_.dab.plane_stride, 1);
  EXPECT_EQ(host_.dab.plane_channel, 0);

  g_visits.clear();
  entry_.kind = kChannelCanvas;  // the canvas itself: the colour plane's mask byte
  Resolve(kTargetChannel, {0, 0, 10, 10});
  ASSERT_EQ(g_visits.size(), 1u);
  EXPECT_EQ(g_visits[0].planes[0], layer_->colour_plane.GetPicture());
  EXPECT_EQ(host_.dab.plane_channel, 3);
  channel_.plane.Release();
}

TEST_F(PaintTargetsTest, WetMethodsMarkTheRecordPending) {
  WetPaintRecord* record = new WetPaintRecord;
  layer_->wet_paint_state = record;
  host_.variant.pen_type = kPenGrainDigitalWetSubtractive;
  Resolve(kTargetLayer, {0, 0, 10, 10});
  EXPECT_EQ(record->pending, 1);
  EXPECT_EQ(g_visits[0].planes[3], layer_->wet_paint_plane.GetPicture());
  host_.variant.pen_type = kPenGrainMarkerSubtractive;
  Resolve(kTargetLayer, {0, 0, 10, 10});
  EXPECT_EQ(record->pending, 0);
  layer_->wet_paint_state = nullptr;
  delete record;
}

TEST_F(PaintTargetsTest, LayerDabSavesEachTileBeforePainting) {
  pen_image pen{20, 20, 10, 10};
  const uint32_t at = (uint32_t(235) << 16) | 100;  // column 235, row 100: spans two columns
  stamp_dab_on_layer(&pen, at, nullptr, layer_, &host_.dab);
  EXPECT_EQ(g_changed, 1);
  ASSERT_EQ(g_rows.size(), 2u);
  EXPECT_EQ(g_rows[0].offset, (uint32_t(225) << 16) | 90u);
  EXPECT_EQ(g_rows[1].column, 1);
  EXPECT_EQ(g_rows[1].offset, (uint32_t(uint16_t(-15)) << 16) | 90u);
  EXPECT_EQ(g_save_flags, (std::vector<bool>{true, true}));
  // Both tiles are marked written though the undo service marked neither,
  // so that they are written back before their memory is reused.
  for (int16_t column : {0, 1}) {
    Tile* t = FetchTile(layer_->colour_plane.GetPicture(), column, 0, false, false);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(GetTileFlags(t) & kTileModified) << column;
    UnlockTile(t);
  }

  g_rows.clear();
  g_save_result = 1;  // not saved: the tile keeps its pixels
  stamp_dab_on_layer(&pen, at, nullptr, layer_, &host_.dab);
  EXPECT_TRUE(g_rows.empty());
}

TEST_F(PaintTargetsTest, DabOutsideThePictureTouchesNothing) {
  pen_image pen{20, 20, 10, 10};
  stamp_dab_on_layer(&pen, (uint32_t(700) << 16) | 50, nullptr, layer_, &host_.dab);
  channel_stamp(&pen, (uint32_t(700) << 16) | 50, nullptr, layer_, &host_.dab);
  EXPECT_EQ(g_changed, 0);
  EXPECT_TRUE(g_rows.empty());
  EXPECT_TRUE(g_save_flags.empty());
}

TEST_F(PaintTargetsTest, DepthDabNeedsADepthMerge) {
  pen_image pen{8, 8, 4, 4};
  static int16_t sampled = 0;
  host_.callbacks.sample_depth_average = [](PaintTarget*, int16_t, int16_t, int32_t radius) {
    sampled = int16_t(radius >> 16);
    return uint16_t(1234);
  };
  host_.variant.radius = 10.0f;
  host_.Install();
  engine_state().row_proc_2 = RecordRow;
  depth_stamp(&pen, (uint32_t(50) << 16) | 50, nullptr, layer_, &host_.dab);
  EXPECT_EQ(engine_state().dab_centre_depth, 1234);
  EXPECT_EQ(sampled, 6);        // 0.66 x the radius
  EXPECT_TRUE(g_rows.empty());  // no depth merge installed
  engine_state().merge_proc_2 = [](merge_run*, dab_state*) {};
  depth_stamp(&pen, (uint32_t(50) << 16) | 50, nullptr, layer_, &host_.dab);
  EXPECT_EQ(g_rows.size(), 1u);
}

TEST_F(PaintTargetsTest, ColourRampRunsFromTheSecondColour) {
  host_.dab.dab_second_colour = 0xFF000000u;  // black, top byte dropped
  host_.dab.dab_colour = 0x00FFFFFFu;
  build_colour_ramp();
  ASSERT_NE(host_.dab.colour_ramp, nullptr);
  EXPECT_EQ(host_.dab.colour_ramp[0], 0u);
  EXPECT_EQ(host_.dab.colour_ramp[255], 0xFFFFFFu);
  const uint32_t mid = host_.dab.colour_ramp[128] & 0xFF;
  EXPECT_NEAR(int(mid), 128, 1);
}

}  // namespace
