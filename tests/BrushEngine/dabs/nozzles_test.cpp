// Image-hose nozzles: element choice, placement, stamping into layers and
// channels, undo refusal, and the transformed placement of rotated or scaled
// elements.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "BrushEngine/dabs/ImagePlacement.h"
#include "BrushEngine/dabs/Nozzles.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "app/document/selection/MaskChannels.h"
#include "platform/os/seams.h"
#include "rip/CompositeMethods.h"
#include "rip/MipMap.h"

namespace enginetest {
namespace {

// A sheet of 2 columns x 2 rows of 7 x 5 elements; element k is the opaque
// colour 0x101010 x (k + 1) with a fully transparent border column on the
// right of elements 2 and 3.
constexpr int16_t kW = 7, kH = 5;
EnginePixel ElementColour(int k) {
  return 0x101010u * static_cast<uint32_t>(k + 1);
}

TilePicture* g_channel = nullptr;

class NozzleTest : public PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    reset_nozzles_for_tests();
    sheet_ = new layer();
    sheet_->width = 2 * kW;
    sheet_->height = 2 * kH;
    sheet_->colour_plane.Create(sheet_, 2 * kW, 2 * kH, 0, kPixelARGB, 1, 0, 0);
    for (int k = 0; k < 4; ++k)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          EnginePixel p = ElementColour(k);
          if (k >= 2 && x == kW - 1) p = 0xFF000000u;
          WritePictureRow(sheet_->colour_plane.GetPicture(), (k / 2) * kH + y, (k % 2) * kW + x, 1,
                          &p);
        }
    nozzle_.columns = 2;
    nozzle_.element_width = kW;
    nozzle_.element_height = kH;
    nozzle_.rank_counts[0] = 4;
    nozzle_.rank_count = 1;
    nozzle_.sheet = sheet_;
    host_.variant.opacity_animator = 1;
    host_.variant.grain_animator = 1;
    host_.dab.opacity_16 = 0xFFFF;
    host_.dab.grain_16 = 0xFFFF;
    host_.dab.opacity_x257 = 257;
    host_.globals.stroke_canvas = &stroke_canvas_;
    host_.globals.front_canvas = &stroke_canvas_;
    host_.callbacks.sample_tile_store = [](PaintTarget* p, int32_t x, int32_t y) -> EnginePixel {
      const int32_t px = x >> 16, py = y >> 16;
      const TargetFacts facts = p->target_facts();
      if (px < 0 || py < 0 || px >= facts.width || py >= facts.height) return 0xFF000000u;
      return GetPicturePixel(p->plane_tiles(TargetPlane::colour), int16_t(py), int16_t(px));
    };
    host_.callbacks.notify_canvas_changed = [] { ++notified; };
    notified = 0;
    host_.Install();
    g_channel = nullptr;
  }
  void TearDown() override {
    if (g_channel) FreeTilePicture(g_channel);
    g_channel = nullptr;
    release_picture(sheet_);
    reset_nozzles_for_tests();
    PaintLayerTest::TearDown();
  }
  int16_t Stamp(double x, double y, int32_t rank = kNozzleRankCounter, uint16_t rotation = 0,
                int32_t scale = 0x10000, bool advance = false) {
    return stamp_nozzle_element(layer_, int32_t(x * 65536), int32_t(y * 65536), rank, 0, 0,
                                rotation, scale, &out_, advance, &nozzle_);
  }

  static inline int notified = 0;
  layer* sheet_ = nullptr;
  PaintTarget* stroke_canvas_ = nullptr;
  nozzle_record nozzle_;
  QDRect out_{};
};

TEST_F(NozzleTest, ElementIndexFromRanksAndCounters) {
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i)
    seen.push_back(nozzle_element_index(&nozzle_, kNozzleRankCounter, 0, 0, true));
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 0, 1}));
  EXPECT_EQ(nozzle_element_index(&nozzle_, kNozzleRankCounter, 0, 0, false), 1);
  EXPECT_EQ(nozzle_element_index(&nozzle_, 65470, 0, 0, false), 3);
  EXPECT_EQ(nozzle_element_index(&nozzle_, 0, 0, 0, false), 0);
  EXPECT_EQ(nozzle_element_index(&nozzle_, 0x20000, 0, 0, false), 3);  // held to the end
  EXPECT_EQ(nozzle_element_index(&nozzle_, -5, 0, 0, false), 0);

  nozzle_.rank_count = 2;
  nozzle_.rank_counts[0] = 2;
  nozzle_.rank_counts[1] = 3;
  EXPECT_EQ(nozzle_element_index(&nozzle_, 0x8000, 0xFFFF, 0, false), 1 + 2 * 2);
  nozzle_.rank_count = 3;
  nozzle_.rank_counts[2] = 2;
  EXPECT_EQ(nozzle_element_index(&nozzle_, 0x8000, 0x8000, 0x8000, false), 1 + 2 * (1 + 1 * 3));
  nozzle_.rank_count = 4;
  EXPECT_EQ(nozzle_element_index(&nozzle_, 0x8000, 0x8000, 0x8000, false), 0);
}

TEST_F(NozzleTest, FullOpacityStampsTheElementExactly) {
  ASSERT_EQ(Stamp(10.5, 20.0, 0x8000), 1);  // element 2
  EXPECT_EQ(out_.left, 8);                  // round 10.5 = 11, minus 3
  EXPECT_EQ(out_.top, 18);
  EXPECT_EQ(out_.right, 15);
  EXPECT_EQ(out_.bottom, 23);
  for (int x = 8; x < 14; ++x) EXPECT_EQ(Pixel(int16_t(x), 18), ElementColour(2)) << x;
  EXPECT_EQ(Pixel(14, 18), 0x00FFFFFFu);  // transparent element column
  EXPECT_EQ(Pixel(7, 18), 0x00FFFFFFu);
  EXPECT_EQ(notified, 1);
}

TEST_F(NozzleTest, GridAlignSnapsToTheElementGrid) {
  nozzle_.element_width = 16;
  nozzle_.element_height = 5;
  nozzle_.columns = 1;
  sheet_->width = 16;  // one 16-pixel element wide (the plane is wider than that)
  nozzle_.rank_counts[0] = 1;
  nozzle_.grid_align = 1;
  sheet_->colour_plane.Free();
  sheet_->colour_plane.Create(sheet_, 16, 10, 0, kPixelARGB, 1, 0, 0);
  ASSERT_EQ(Stamp(30.0, 40.0, 0), 1);
  EXPECT_EQ(out_.left, 16);
  EXPECT_EQ(out_.top, 40);
}

TEST_F(NozzleTest, ElementOutsideTheSheetRaisesAlert388) {
  nozzle_.rank_counts[0] = 6;  // elements 4 and 5 are not on the sheet
  EXPECT_EQ(Stamp(50, 50, 0xFFFF), 0);
  ASSERT_EQ(FakeHost::alerts.size(), 1u);
  EXPECT_EQ(FakeHost::alerts[0], kAlertNozzleElementOutsideSheet);
  FakeHost::alerts.clear();
  nozzle_.columns = 0;  // a malformed grid: no division by zero
  EXPECT_EQ(Stamp(50, 50, 0), 0);
  EXPECT_EQ(FakeHost::alerts, (std::vector<int16_t>{kAlertNozzleElementOutsideSheet}));
  EXPECT_EQ(Pixel(50, 50), 0x00FFFFFFu);
  nozzle_.sheet = nullptr;
  EXPECT_EQ(Stamp(50, 50, 0), 0);
}

TEST_F(NozzleTest, OutsideTheTargetPaintsNothing) {
  EXPECT_EQ(Stamp(-20, -20, 0), 0);
  EXPECT_EQ(Stamp(900, 20, 0, 0x2000), 0);
  ASSERT_EQ(Stamp(1.0, 1.0, 0), 1);  // clipped at the top-left
  EXPECT_EQ(out_.left, 0);
  EXPECT_EQ(out_.top, 0);
  EXPECT_EQ(out_.right, 5);
  EXPECT_EQ(Pixel(0, 0), ElementColour(0));
}

TEST_F(NozzleTest, TintAndOpacityMixTowardTheSecondColour) {
  host_.dab.dab_second_colour = 0x000000;
  host_.dab.grain_16 = 0x8000;          // half tint
  ASSERT_EQ(Stamp(20, 20, 0xC000), 1);  // element 3: 0x404040
  EXPECT_EQ(Pixel(20, 20), 0x00202020u);
  host_.dab.grain_16 = 0xFFFF;
  host_.dab.opacity_16 = 0x8000;   // half opacity over white
  ASSERT_EQ(Stamp(60, 20, 0), 1);  // element 0: 0x101010
  const uint32_t p = Pixel(60, 20) & 0xFF;
  EXPECT_NEAR(int(p), (0x10 + 0xFF) / 2, 1);
}

TEST_F(NozzleTest, RefusedUndoSaveLeavesTheTileUnpainted) {
  refused.insert({Colour(), 1, 0});
  ASSERT_EQ(Stamp(240.0, 20.0, 0), 1);  // across the tile edge at column 240
  EXPECT_EQ(Pixel(238, 20), ElementColour(0));
  EXPECT_EQ(Pixel(240, 20), 0x00FFFFFFu);
  ASSERT_GE(saves.size(), 2u);
  EXPECT_TRUE(saves[0].save);
}

TEST_F(NozzleTest, ChannelTargetTakesTheLuminanceOnly) {
  // The front canvas's current entry is a mask channel.
  canvas* front = new canvas();
  auto* channel = new mask_channel();
  ASSERT_TRUE(channel->plane.Create(nullptr, (500 + 3) / 4, 300, 0, kPixelARGB, 0, 0, 0));
  list_insert_after(&front->channels, channel);
  select_channel(front, new_channel_entry(front, nullptr, kChannelMask, TVXStringUTF8(), channel));
  g_channel = channel->plane.GetPicture();
  stroke_canvas_ = front;
  host_.globals.front_canvas = &stroke_canvas_;
  host_.globals.stroke_canvas = nullptr;
  host_.Install();
  ASSERT_EQ(Stamp(30, 30, 0xC000), 1);  // element 3, grey 0x40, border transparent
  std::vector<uint8_t> bytes(10);
  ASSERT_TRUE(GetPictureRowBytes(g_channel, 30, 27, 10, bytes.data(), false));
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_EQ(bytes[5], 0x40);
  EXPECT_EQ(bytes[6], 0);                 // transparent column leaves the byte
  EXPECT_EQ(Pixel(30, 30), 0x00FFFFFFu);  // the layer is not touched

  // Rotated: still only the channel changes.
  ASSERT_EQ(Stamp(100, 100, 0, 0x2000), 1);
  ASSERT_TRUE(GetPictureRowBytes(g_channel, 100, 100, 1, bytes.data(), false));
  EXPECT_EQ(bytes[0], 0x10);
  for (int y = 90; y < 110; ++y)
    for (int x = 90; x < 110; ++x) EXPECT_EQ(Pixel(int16_t(x), int16_t(y)), 0x00FFFFFFu);
  stroke_canvas_ = nullptr;
  g_channel = nullptr;  // the canvas's channel, freed with it
  release_picture(front);
}

TEST_F(NozzleTest, RotatedElementIsPlacedAboutItsHotSpot) {
  ASSERT_EQ(Stamp(100.5, 100.5, 0, 0x4000), 1);  // a quarter turn of element 0
  // 7 wide x 5 high becomes 5 wide x 7 high around the position.
  EXPECT_EQ(out_.bottom - out_.top, 7);
  EXPECT_EQ(out_.right - out_.left, 5);
  EXPECT_EQ(Pixel(100, 100), ElementColour(0));
  EXPECT_EQ(Pixel(100, 97), ElementColour(0));
  EXPECT_EQ(Pixel(100, 103), ElementColour(0));
  EXPECT_EQ(Pixel(95, 100), 0x00FFFFFFu);
  EXPECT_EQ(Pixel(105, 100), 0x00FFFFFFu);
}

// ---- Placement ---------------------------------------------------------

TEST(ImagePlacement, AngleZeroCoversTheElementRectangle) {
  image_placement p;
  const QDRect element{0, 0, 5, 7};
  const QDRect box =
      place_transformed_image(&p, element, 10 << 16, 20 << 16, 3 << 16, 2 << 16, 0x10000, 0);
  EXPECT_EQ(box.left, 7);
  EXPECT_EQ(box.top, 18);
  EXPECT_EQ(box.right, 14);
  EXPECT_EQ(box.bottom, 23);
  // Top-left first, the corners where they were.
  EXPECT_EQ(p.corners[0].x, 7 << 16);
  EXPECT_EQ(p.corners[0].y, 18 << 16);
  LongPoint hot;
  apply_affine(p.to_image, LongPoint{10 << 16, 20 << 16}, &hot);
  EXPECT_EQ(hot.x, 3 << 16);
  EXPECT_EQ(hot.y, 2 << 16);
}

TEST(ImagePlacement, QuarterTurnStartsWithTheTopRightCorner) {
  image_placement p;
  const QDRect box = place_transformed_image(&p, {0, 0, 4, 8}, 50 << 16, 50 << 16, 4 << 16, 2 << 16,
                                             0x10000, 0x4000);
  // The top-right corner (offset +4, -2) goes to the box's top-left.
  EXPECT_EQ(p.corners[0].x, 48 << 16);
  EXPECT_EQ(p.corners[0].y, 46 << 16);
  EXPECT_EQ(box.left, 48);
  EXPECT_EQ(box.top, 46);
  EXPECT_EQ(box.right, 52);
  EXPECT_EQ(box.bottom, 54);
}

TEST(ImagePlacement, ScaleFloorAndMipLevel) {
  image_placement p;
  place_transformed_image(&p, {0, 0, 4, 4}, 0, 0, 0, 0, 10, 0);
  EXPECT_EQ(p.scale_x, 256);
  EXPECT_EQ(p.scale_y, 256);
  EXPECT_EQ(mip_level_for_scale(0x8000), 0x10000);
  EXPECT_EQ(mip_level_for_scale(0x10000), 0);
}

struct RowLog {
  std::map<std::pair<int, int>, EnginePixel> pixels;
  std::map<int, int> row_counts;  // every row handed on, with its count
};
RowLog* g_log = nullptr;
void LogRow(PaintTarget*, const EnginePixel* row, int16_t x, int16_t y, int16_t count, uint8_t,
            uint8_t, uint8_t) {
  g_log->row_counts[y] = count;
  for (int i = 0; i < count; ++i)
    if ((row[i] >> 24) != 0xFF) g_log->pixels[{x + i, y}] = row[i];
}

class FakeMip : public IMip {
 public:
  uint32_t sample(int32_t, int32_t, int32_t level, int32_t cell) override {
    last_level = level;
    last_cell = cell;
    return 0x00123456;
  }
  int32_t last_level = -1, last_cell = -1;
};

TEST(ImagePlacement, RenderCoversTheRotatedElementAndItsTip) {
  RowLog log;
  g_log = &log;
  FakeMip mip;
  image_placement p;
  QDRect element{0, 0, 9, 9};
  // 45 degrees: a diamond whose top tip is a single-pixel row.
  place_transformed_image(&p, element, 50 << 16, 50 << 16, (4 << 16) + 0x8000, (4 << 16) + 0x8000,
                          0x10000, 0x2000);
  ASSERT_TRUE(render_transformed_image(&p, nullptr, element_image{nullptr, &mip, true}, &element,
                                       0x8000, 3, 0, 0, 0, nozzle_element_grid{2, 9, 9}, LogRow));
  EXPECT_EQ(mip.last_level, 0x10000);
  EXPECT_EQ(mip.last_cell, 3);
  const int top = (int)std::lround((p.corners[0].y) / 65536.0);
  ASSERT_FALSE(log.row_counts.empty());
  EXPECT_EQ(log.row_counts.begin()->first, top);  // the single-pixel tip row is handed on
  EXPECT_EQ(log.row_counts.begin()->second, 1);
  // Area close to the element's 81 pixels.
  EXPECT_NEAR(double(log.pixels.size()), 81.0, 14.0);
  g_log = nullptr;
}

// The image hose through the classic dab placer: the element goes to the
// dab's own 16.16 point (rounded once, by the element stamp) and a
// "Sequential" rank steps through the elements from dab to dab.
TEST_F(NozzleTest, PlaceDabStampsTheSequentialElementAtTheDabPoint) {
  brush_variant& v = host_.variant;
  v.stroke_type = 3;  // "ImageHose"
  v.radius = 3.0f;    // a scale of 1.0 for 7 x 5 elements
  v.min_radius_fraction = 1.0f;
  v.opacity = v.grain = v.max_grain = 1.0f;
  v.angle_animator = 1;
  v.rank1_animator = 11;  // "Sequential"
  host_.Install();
  stroke_point p;
  p.x = int32_t(10.5 * 65536);
  p.y = 20 << 16;
  const stroke_segment s{&p, 0x10000, 0x10000, 0};
  paint_context paint = engine_paint_context();
  place_dab(paint, &s, nullptr, &nozzle_);
  EXPECT_EQ(Pixel(8, 18), ElementColour(1));  // round 10.5 = 11, minus 3
  EXPECT_EQ(Pixel(7, 18), 0x00FFFFFFu);
  std::vector<EnginePixel> seen;
  for (int i = 0; i < 4; ++i) {
    p.x = (40 + 20 * i) << 16;
    place_dab(paint, &s, nullptr, &nozzle_);
    seen.push_back(Pixel(int16_t(37 + 20 * i), 18));
  }
  EXPECT_EQ(seen, (std::vector<EnginePixel>{ElementColour(2), ElementColour(3), ElementColour(0),
                                            ElementColour(1)}));
}

// An effect's own hose dab: its size value is the scale, the painted
// rectangle comes back and nothing is reported as stroke damage.
TEST_F(NozzleTest, PlotDabPlacesAnElementAndReturnsItsRectangle) {
  brush_variant& v = host_.variant;
  v.stroke_type = 3;      // "ImageHose"
  v.rank1_animator = 11;  // "Sequential"
  static int reported = 0;
  reported = 0;
  host_.callbacks.accumulate_stroke_rect = [](const QDRect*, bool, bool) { ++reported; };
  host_.Install();
  QDRect painted{};
  plot_dab_values values;
  values.opacity = values.grain = 0x10000;
  v.opacity = v.grain = v.max_grain = 1.0f;
  plot_dab(engine_paint_context(), int32_t(10.5 * 65536), 20 << 16, &painted, values, &nozzle_);
  EXPECT_EQ(painted.left, 8);
  EXPECT_EQ(painted.top, 18);
  EXPECT_EQ(painted.right, 15);
  EXPECT_EQ(painted.bottom, 23);
  EXPECT_EQ(Pixel(8, 18), ElementColour(1));
  EXPECT_EQ(reported, 0);
}

// Over the canvas the plain row compositing follows its drawing mode; the
// canvas's top byte is its selection mask, 0 where selected.
TEST(NozzleRow, CanvasRowFollowsTheDrawingMode) {
  canvas* c = new canvas();
  const EnginePixel element[3] = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
  struct Case {
    uint8_t mode, inside;
    int selected, half, unselected;  // 0 untouched, 1 half painted, 2 painted
  };
  const Case cases[] = {{0, 0, 2, 2, 2}, {1, 0, 0, 1, 2}, {2, 1, 2, 1, 0}};
  // The masked weights reach 255 x 255, a shade below the full weight.
  auto painted = [](EnginePixel p) {
    const uint32_t v = p & 0xFF;
    return v == 0 ? 0 : v >= 0xFC ? 2 : (v > 0x60 && v < 0xA0) ? 1 : -1;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.mode));
    c->selection_draw_mode = k.mode;
    c->draw_inside = k.inside;
    EnginePixel row[3] = {0x00000000u, 0x80000000u, 0xFF000000u};
    merge_nozzle_row(c, row, element, 3, 0);
    EXPECT_EQ(painted(row[0]), k.selected);
    EXPECT_EQ(painted(row[1]), k.half);
    EXPECT_EQ(painted(row[2]), k.unselected);
  }
  release_picture(c);
}

}  // namespace
}  // namespace enginetest
