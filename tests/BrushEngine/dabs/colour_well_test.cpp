// The colour well: extending a smaller well to a larger pen, the bleed
// toward the canvas, and the well around each dab (prepared, read, bled).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/ColourWell.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/model/Picture.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

using enginetest::Pos;

namespace {

// A pen image header of rows x columns with the origin at its centre.
std::vector<uint8_t> Pen(int16_t n) {
  std::vector<uint8_t> bytes(sizeof(pen_image) + size_t(n) * n, 255);
  pen_image header{n, n, int16_t(n / 2), int16_t(n / 2)};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}
const pen_image* P(const std::vector<uint8_t>& b) {
  return reinterpret_cast<const pen_image*>(b.data());
}

TEST(ColourWell, LargerPenTakesItsBorderFromTheOldWellEdges) {
  const QDRect bounds{-3, -3, 4, 4};  // 7 x 7
  std::vector<EnginePixel> well(49, 0xABCDEF);
  // The old 3 x 3 well: rows -1..1, columns -1..1, each pixel unique.
  auto at = [&](int r, int c) -> EnginePixel& { return well[(r + 3) * 7 + (c + 3)]; };
  for (int r = -1; r <= 1; ++r)
    for (int c = -1; c <= 1; ++c) at(r, c) = EnginePixel(0x10 * (r + 2) + (c + 2));
  const auto pen = Pen(7);
  ASSERT_TRUE(extend_colour_well(P(pen), well.data(), bounds, QDRect{-1, -1, 2, 2}));
  EXPECT_EQ(at(0, -3), at(0, -1));  // left of the row: its first valid pixel
  EXPECT_EQ(at(0, 3), at(0, 1));    // right: its last
  EXPECT_EQ(at(-3, 0), at(-1, 0));  // above: the first row
  EXPECT_EQ(at(3, 3), at(1, 1));    // below-right corner: the last row's extended end
  EXPECT_EQ(at(-3, -3), at(-1, -1));
  for (EnginePixel p : well) EXPECT_NE(p, 0xABCDEFu);  // nothing from elsewhere

  // The same pen again: nothing to extend.
  EXPECT_FALSE(extend_colour_well(P(pen), well.data(), bounds, QDRect{-3, -3, 4, 4}));
  // No valid part at all: nothing to extend from.
  EXPECT_FALSE(extend_colour_well(P(pen), well.data(), bounds, QDRect{0, 0, 0, 0}));
}

TEST(ColourWell, BleedMixesTowardTheCanvasAndSetsTheValidRectangle) {
  const QDRect bounds{-1, -1, 2, 2};
  std::vector<EnginePixel> well(9, 0x000000), canvas(9, 0xFFFFFF);
  const auto pen = Pen(3);
  QDRect valid{0, 0, 0, 0};
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 0.0f);
  EXPECT_EQ(well[4], 0u);  // bleed 0 leaves the well
  EXPECT_EQ(valid.top, -1);
  EXPECT_EQ(valid.right, 2);
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 1.0f);
  EXPECT_EQ(well[4], 0xFFFFFFu);
  std::fill(well.begin(), well.end(), 0);
  mix_colour_well(P(pen), well.data(), canvas.data(), bounds, &valid, 0.5f);
  EXPECT_NEAR(int(well[0] & 0xFF), 127, 1);
}

// --- The well around a dab -------------------------------------------------

uint32_t WellCode(int row, int col) {
  return uint32_t(row) << 8 | uint32_t(col);
}
class ColourWellDabTest : public ::testing::Test {
 protected:
  static inline int16_t mode = 0;
  void SetUp() override {
    enginetest::ResetEngine();
    reset_texture_fetch_for_tests();
    reset_colour_well_for_tests();
    reset_dab_stamp_for_tests();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    mode = 0;
    // A 100 x 80 layer whose pixel (row, col) holds WellCode(row, col).
    layer_ = new layer();
    layer_->width = 100;
    layer_->height = 80;
    layer_->colour_plane.Create(layer_, 100, 80, 0, kPixelARGB, 1, 0, 0);
    std::vector<uint32_t> row(100);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) row[size_t(x)] = WellCode(y, x);
      WritePictureRow(layer_->colour_plane.GetPicture(), y, 0, 100, row.data());
    }
    stroke_layer_ = layer_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.clone_source = &clone_source_;
    host_.callbacks.current_brush_mode_code = [] { return mode; };
    host_.variant.behavior_flags = 0x40;  // two-dimensional well
    host_.variant.resat = 0.0f;
    host_.variant.bleed = 1.0f;
    host_.dab.dab_colour = 0x00FFFFFF;
    host_.pen_bounds = {-4, -4, 5, 5};
    host_.pen_width = host_.pen_height = 9;
    host_.Install();
    alloc_engine_scratch();
    ASSERT_TRUE(needs_source_rows());
  }
  void TearDown() override {
    release_picture(layer_);
    reset_colour_well_for_tests();
    reset_dab_stamp_for_tests();
    reset_texture_fetch_for_tests();
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  // The well pixel at (row, column) relative to the pen origin.
  EnginePixel& Well(int r, int c) {
    return current_under_dab_buffers().under_dab_pixels[(r + 4) * 9 + (c + 4)];
  }
  // One dab: the well prepared before it and bled after it.
  void Dab(const std::vector<uint8_t>& pen, int h, int v) {
    prepare_colour_well(Pos(h, v), P(pen));
    bleed_colour_well(Pos(h, v), P(pen));
  }
  enginetest::FakeHost host_;
  layer* layer_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  PaintTarget* clone_source_ = nullptr;
};

TEST_F(ColourWellDabTest, WellIsTheSourceRowsAlignedOnThePenOrigin) {
  const auto pen = Pen(3);
  prepare_colour_well(Pos(20, 30), P(pen));
  const dab_source_rows& rows = published_source_rows();
  EXPECT_EQ(rows.colour_stride, 9);
  EXPECT_EQ(rows.clone_rect.top, 29);
  EXPECT_EQ(rows.clone_rect.left, 19);
  EXPECT_EQ(rows.clone_rect.bottom, 32);
  EXPECT_EQ(rows.clone_rect.right, 22);
  EXPECT_EQ(rows.colour_base, &Well(-1, -1));
}

TEST_F(ColourWellDabTest, BleedPicksUpThePaintUnderTheDabWithEdgesRepeated) {
  const auto pen = Pen(3);
  Dab(pen, 20, 30);
  for (int r = -1; r <= 1; ++r)
    for (int c = -1; c <= 1; ++c) EXPECT_EQ(Well(r, c), WellCode(30 + r, 20 + c)) << r << "," << c;
  EXPECT_EQ(current_plow_state().depth_rect.top, -1);
  EXPECT_EQ(current_plow_state().depth_rect.right, 2);
  // At the top-left corner the rows and columns outside repeat the edge.
  Dab(pen, 0, 0);
  EXPECT_EQ(Well(-1, -1), WellCode(0, 0));
  EXPECT_EQ(Well(-1, 1), WellCode(0, 1));
  EXPECT_EQ(Well(1, -1), WellCode(1, 0));
}

TEST_F(ColourWellDabTest, BleedZeroKeepsTheWellAndResaturationMixesTowardTheDabColour) {
  const auto pen = Pen(3);
  Dab(pen, 20, 30);
  host_.variant.bleed = 0.0f;
  Dab(pen, 60, 60);
  EXPECT_EQ(Well(0, 0), WellCode(30, 20));  // not the paint at (60, 60)
  host_.variant.resat = 0.5f;               // mixes by a quarter
  prepare_colour_well(Pos(60, 60), P(pen));
  EXPECT_EQ(Well(0, 0), lerp_rgb_float(WellCode(30, 20), 0x00FFFFFF, 0.25f));
  host_.variant.resat = 1.0f;  // no well at all
  EXPECT_FALSE(needs_source_rows());
}

TEST_F(ColourWellDabTest, LargerPenTakesItsBorderFromTheOldWellNotTheCanvas) {
  Dab(Pen(3), 20, 30);
  set_saved_dab_position(Pos(1, 1));
  host_.variant.bleed = 0.0f;
  prepare_colour_well(Pos(50, 50), P(Pen(5)));
  EXPECT_FALSE(current_plow_state().saved_set);
  EXPECT_EQ(Well(-2, -2), WellCode(29, 19));
  EXPECT_EQ(Well(-2, 0), WellCode(29, 20));
  EXPECT_EQ(Well(2, 2), WellCode(31, 21));
}

TEST_F(ColourWellDabTest, RefusalsLeaveTheWellAlone) {
  const auto pen = Pen(3);
  Dab(pen, 20, 30);
  // A pen beyond the buffers' bounds: alert 24.
  prepare_colour_well(Pos(50, 50), P(Pen(11)));
  EXPECT_EQ(enginetest::FakeHost::alerts, std::vector<int16_t>{kAlertSourceRectTooLarge});
  // Wholly outside the layer, and the clone mode without a clone source.
  prepare_colour_well(Pos(300, 300), P(pen));
  mode = 5;
  prepare_colour_well(Pos(50, 50), P(pen));
  EXPECT_EQ(Well(0, 0), WellCode(30, 20));
  EXPECT_EQ(published_source_rows().clone_rect.top, 29);
}

TEST_F(ColourWellDabTest, CloneModeRefillsTheWellFromTheSourceUnderTheOffset) {
  // The source is 50 x 40; its rows come through the clone row fetch, which
  // leaves pixels outside the source alone.
  layer* source = new layer();
  source->width = 50;
  source->height = 40;
  source->colour_plane.Create(source, 50, 40, 0, kPixelARGB, 1, 0, 0);
  std::vector<uint32_t> source_row(50);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) source_row[size_t(x)] = 0x00010000u * uint32_t(y) + uint32_t(x);
    WritePictureRow(source->colour_plane.GetPicture(), y, 0, 50, source_row.data());
  }
  clone_source_ = source;
  int16_t offset_x = 5, offset_y = 0;
  host_.globals.clone_offset_x = &offset_x;
  host_.globals.clone_offset_y = &offset_y;
  host_.variant.bleed = 0.0f;
  host_.variant.resat = 0.999f;  // mixes almost all the way
  host_.Install();
  mode = 5;
  const auto pen = Pen(3);
  prepare_colour_well(Pos(20, 30), P(pen));
  // Dab columns 19..21 read source columns 24..26.
  EXPECT_EQ(Well(0, 0), lerp_rgb_float(0, 0x00010000u * 30 + 25, 0.999f * 0.999f));
  // At the source's right edge the last column repeats; below it the last row.
  prepare_colour_well(Pos(45, 39), P(pen));  // source columns 49..51, rows 38..40
  const EnginePixel edge = Well(1, 1);
  EXPECT_EQ(edge & 0xFF, 49u);
  EXPECT_EQ((edge >> 16) & 0xFF, 39u);
  release_picture(source);
  clone_source_ = nullptr;
}

// A transformed clone painting through the well: brush mode 5, resat 0.5,
// the clone flat-overwrite method with a two-point (rotate and scale) clone.
// The clone sampler writes the mapped source pixels into the well rows the
// merge paints from.
class ColourWellCloneTest : public ColourWellDabTest {
 protected:
  // The source pixel at (x, y) as the fake sampler reads it.
  static EnginePixel Code(int x, int y) { return 0x00800000u | uint32_t(x) << 8 | uint32_t(y); }
  void SetUp() override {
    ColourWellDabTest::SetUp();
    source_ = new layer();
    source_->width = 100;
    source_->height = 100;
    clone_source_ = source_;
    engine_host_globals& g = host_.globals;
    g.clone_mode = &clone_mode_;
    g.clone_alignment = &clone_mode_;
    g.clone_active = &clone_active_;
    g.clone_offset_x = &offset_;
    g.clone_offset_y = &offset_;
    g.clone_source_points_h = src_h_;
    g.clone_source_points_v = src_v_;
    g.clone_dest_points_h = dst_h_;
    g.clone_dest_points_v = dst_v_;
    host_.callbacks.fetch_sample_quad = [](PaintTarget*, int32_t, int32_t x, int32_t y,
                                           EnginePixel* top, EnginePixel* bottom, uint16_t* fx,
                                           uint16_t* fy, int32_t, int32_t) {
      top[0] = top[1] = bottom[0] = bottom[1] = Code(x >> 16, y >> 16);
      *fx = *fy = 0;
    };
    host_.callbacks.blend_sample_quad = [](const EnginePixel* top, const EnginePixel*, uint16_t,
                                           uint16_t) { return top[0]; };
    host_.variant.pen_type = kPenCloneFlatOverwrite;
    host_.variant.clone_type = kCloneRotateScale;
    host_.variant.resat = 0.5f;
    host_.variant.bleed = 0.0f;
    host_.Install();
    mode = 5;
    update_clone_transform();
  }
  void TearDown() override {
    release_picture(source_);
    clone_source_ = nullptr;
    reset_clone_source_for_tests();
    ColourWellDabTest::TearDown();
  }
  // A row of dabs along y = 30 with `threads` threads; the layer's bytes.
  std::vector<uint32_t> Paint(int threads) {
    const int kept = omp_get_max_threads();
    omp_set_num_threads(threads);
    alloc_engine_scratch();
    EXPECT_TRUE(alloc_dab_thread_state());
    SelectDabMethod();
    EXPECT_EQ(engine_state().clone_sample_proc, clone_row_affine);
    // Covered pixels take the source words.
    engine_state().merge_proc = [](merge_run* run, dab_state*) {
      auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
      for (int i = 0; i < run->count; ++i)
        if (run->coverage[i] != 0) pixels[i] = run->source_words[i];
    };
    const auto pen = Pen(5);
    for (int h = 20; h <= 60; h += 3) {
      prepare_colour_well(Pos(h, 30), P(pen));
      plot_dab_at(P(pen), Pos(h, 30));
      bleed_colour_well(Pos(h, 30), P(pen));
    }
    std::vector<uint32_t> bytes(100 * 80);
    for (int y = 0; y < 80; ++y)
      ReadPictureRow(layer_->colour_plane.GetPicture(), y, 0, 100, bytes.data() + y * 100);
    free_dab_thread_state();
    omp_set_num_threads(kept);
    return bytes;
  }
  void Repaint() {
    std::vector<uint32_t> row(100);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 100; ++x) row[size_t(x)] = WellCode(y, x);
      WritePictureRow(layer_->colour_plane.GetPicture(), y, 0, 100, row.data());
    }
  }
  layer* source_ = nullptr;
  int16_t clone_mode_ = 2, clone_active_ = 0, offset_ = 0;
  // Destination (20, 20) and (30, 20) on source (60, 40) and (60, 50): a
  // quarter turn, destination (x, y) reading source (80 - y, 20 + x).
  int16_t src_h_[4] = {60, 60}, src_v_[4] = {40, 50}, dst_h_[4] = {20, 30}, dst_v_[4] = {20, 20};
};

TEST_F(ColourWellCloneTest, SamplerPaintsTheMappedSourceThroughTheWellOnAnyThreadCount) {
  const std::vector<uint32_t> one = Paint(1);
  // Every covered pixel holds the source pixel its centre maps to, not the
  // unmapped colour the well was resaturated toward.
  for (int y = 28; y <= 32; ++y)
    for (int x = 18; x <= 61; ++x)
      EXPECT_EQ(one[size_t(y * 100 + x)], Code(79 - y, 20 + x)) << x << "," << y;
  EXPECT_EQ(one[size_t(27 * 100 + 40)], WellCode(27, 40));  // above the dabs: untouched
  // The well keeps what the sampler wrote under the last dab.
  EXPECT_EQ(Well(0, 0), Code(79 - 30, 20 + 59));
  Repaint();
  EXPECT_EQ(Paint(4), one);
}

}  // namespace
