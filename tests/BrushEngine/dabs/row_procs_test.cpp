#include "BrushEngine/dabs/RowProcs.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "BrushEngine/dabs/DabRowWalk.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/RandomData.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace {

using enginetest::FakeHost;
using enginetest::Pen;
using enginetest::Pos;
using enginetest::RoundPen;

uint8_t ByteAt(TilePicture* p, int x, int y) {
  Tile* t = FetchTile(p, int16_t(x / kTileByteRow), int16_t(y / kTileSize), false, false);
  const uint8_t v = reinterpret_cast<uint8_t*>(
      GetTilePixels(t))[(y % kTileSize) * kTileByteRow + x % kTileByteRow];
  UnlockTile(t);
  return v;
}

class RowProcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (omp_get_max_threads() < 4) omp_set_num_threads(4);
    enginetest::ResetEngine();
    reset_dab_stamp_for_tests();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_plane_flag = &plane_flag_;
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
    store_dab_opacity(&host_.dab, 65536);
    store_dab_grain(&host_.dab, 65536);
    host_.dab.mask_mode = kMaskNone;
  }
  void TearDown() override {
    for (picture* p : pictures_) release_picture(p);
    reset_dab_stamp_for_tests();
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  layer* NewLayer(int w, int h, uint32_t fill) {
    layer* l = new layer();
    l->width = int16_t(w);
    l->height = int16_t(h);
    l->colour_plane.Create(l, w, h, int32_t(fill), kPixelARGB, 1, 0, 0);
    pictures_.push_back(l);
    return l;
  }
  FakeHost host_;
  PaintTarget* stroke_layer_ = nullptr;
  // The document's channel entry the stroke paints into, and its channel.
  channel_entry channel_entry_;
  mask_channel channel_;
  void* channel_ptr_ = static_cast<channel_object*>(&channel_entry_);
  uint8_t plane_flag_ = 1;
  std::vector<picture*> pictures_;
};

TEST_F(RowProcsTest, FlatFrisketOnAByteChannelSetsExactlyTheCoveredBytes) {
  layer* l = NewLayer(500, 300, 0xFF000000u);
  stroke_layer_ = l;
  channel_entry_.kind = kChannelMask;
  channel_entry_.mask = &channel_;
  host_.globals.stroke_channel = &channel_ptr_;
  host_.Install();
  ASSERT_TRUE(channel_.plane.Create(nullptr, 125, 300, 0x10101010, kPixelARGB, 0, 0, 0));
  TilePicture* mask = channel_.plane.GetPicture();
  engine_state().row_proc = channel_span;
  engine_state().merge_proc = channel_merge_flat;
  host_.dab.dab_colour = 0xC8;
  auto bytes = RoundPen(10, 250);
  // One dab inside, one across the picture's right edge.
  for (uint32_t pos : {Pos(100, 100), Pos(495, 200)})
    channel_stamp(Pen(bytes), pos, nullptr, l, &host_.dab);
  const pen_image* pen = Pen(bytes);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 500; ++x) {
      bool covered = false;
      for (auto [cx, cy] : {std::pair{100, 100}, std::pair{495, 200}}) {
        const int px = x - cx + 10, py = y - cy + 10;
        if (px >= 0 && py >= 0 && px < pen->columns && py < pen->rows)
          covered |= pen->Coverage()[py * pen->columns + px] > 0;
      }
      ASSERT_EQ(ByteAt(mask, x, y), covered ? 0xC8 : 0x10) << x << "," << y;
    }
  }
  channel_.plane.Release();
}

TEST_F(RowProcsTest, TilesTheDabDoesNotReachAreNotWalked) {
  static int merges = 0;
  merges = 0;
  engine_state().merge_proc = [](merge_run*, dab_state*) { ++merges; };
  layer* l = NewLayer(480, 480, 0);
  auto bytes = RoundPen(2, 250);  // 5 x 5
  PlaneTileView view;
  view.kind = 0;
  view.tile_width = view.tile_height = 240;
  view.tiles[0] = FetchTile(l->colour_plane.GetPicture(), 0, 0, false, false);
  // Pen rectangle ending exactly at the tile's left or top edge (sum 0).
  row_proc_plain(Pen(bytes), (uint32_t(uint16_t(-5)) << 16) | 10, &view, l, &host_.dab);
  row_proc_plain(Pen(bytes), (uint32_t(10) << 16) | uint16_t(-5), &view, l, &host_.dab);
  row_proc_plain(Pen(bytes), (uint32_t(240) << 16) | 10, &view, l, &host_.dab);
  EXPECT_EQ(merges, 0);
  row_proc_plain(Pen(bytes), (uint32_t(uint16_t(-4)) << 16) | 10, &view, l, &host_.dab);
  EXPECT_EQ(merges, 5);  // one column reaches the tile: five rows
  view.kind = 2;         // not a layout the plain member serves
  row_proc_plain(Pen(bytes), (uint32_t(10) << 16) | 10, &view, l, &host_.dab);
  EXPECT_EQ(merges, 5);
  row_proc_none(Pen(bytes), 0, &view, l, &host_.dab);
  EXPECT_EQ(merges, 5);
  UnlockTile(view.tiles[0]);
}

TEST_F(RowProcsTest, EraserOnALayerChangesOnlyTheTransparencyByte) {
  layer* l = NewLayer(300, 300, 0x00336699);
  stroke_layer_ = l;
  engine_state().row_proc = row_proc_eraser;
  auto bytes = RoundPen(4, 250);
  stamp_eraser_dab(Pen(bytes), Pos(120, 120), nullptr, l, &host_.dab);
  uint32_t row[9];
  ReadPictureRow(l->colour_plane.GetPicture(), 120, 116, 9, row);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(row[i] & 0x00FFFFFFu, 0x00336699u);
    EXPECT_GT(row[i] >> 24, 0u);
  }
  EXPECT_EQ(row[4] >> 24, 255u);  // full coverage erases fully
  ReadPictureRow(l->colour_plane.GetPicture(), 110, 116, 1, row);
  EXPECT_EQ(row[0], 0x00336699u);

  // On the canvas itself the colour eraser merge is used: each of the pen's
  // nine rows moves toward the paper colour and keeps its top byte.
  canvas* c = new canvas();
  c->width = c->height = 300;
  c->colour_plane.Create(c, 300, 300, int32_t(0x00336699), kPixelARGB, 1, 0, 0);
  pictures_.push_back(c);
  PaintTarget* stroke_canvas = c;
  host_.globals.stroke_canvas = &stroke_canvas;
  host_.Install();
  host_.dab.paper_colour = 0x00FFFFFF;
  stroke_layer_ = c;
  stamp_eraser_dab(Pen(bytes), Pos(50, 50), nullptr, c, &host_.dab);
  int canvas_eraser = 0;
  for (int y = 44; y <= 56; ++y) {
    ReadPictureRow(c->colour_plane.GetPicture(), y, 46, 9, row);
    bool erased = false;
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(row[i] >> 24, 0u) << y;
      erased |= row[i] != 0x00336699u;
    }
    canvas_eraser += erased ? 1 : 0;
  }
  EXPECT_EQ(canvas_eraser, 9);
}

// The same sequence of dabs gives the same bytes stamped on one thread and on
// each of four threads at once (each with its own layer and dab state).
TEST_F(RowProcsTest, StampedSequenceIsIdenticalAtOneAndFourThreads) {
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = channel_merge_opacity;
  auto bytes = RoundPen(12, 250);
  auto stroke = [&](layer* l, dab_state* s) {
    for (int i = 0; i < 40; ++i)
      stamp_dab_on_layer(Pen(bytes), Pos(20 + i * 11, 200 + (i % 7) * 9), nullptr, l, s);
  };
  host_.dab.dab_colour = 0x80;
  store_dab_opacity(&host_.dab, 20000);
  layer* serial = NewLayer(500, 480, 0xFF102030u);
  dab_state serial_state = host_.dab;
  stroke(serial, &serial_state);
  std::vector<layer*> layers;
  for (int i = 0; i < 4; ++i) layers.push_back(NewLayer(500, 480, 0xFF102030u));
  std::vector<dab_state> states(4, host_.dab);
#pragma omp parallel for num_threads(4) schedule(static, 1)
  for (int i = 0; i < 4; ++i) stroke(layers[size_t(i)], &states[size_t(i)]);
  std::vector<uint32_t> a(500), b(500);
  for (layer* l : layers) {
    for (int y = 0; y < 480; ++y) {
      ReadPictureRow(serial->colour_plane.GetPicture(), y, 0, 500, a.data());
      ReadPictureRow(l->colour_plane.GetPicture(), y, 0, 500, b.data());
      ASSERT_EQ(a, b) << y;
    }
  }
  ReadPictureRow(serial->colour_plane.GetPicture(), 200, 20, 1, a.data());
  EXPECT_NE(a[0], 0xFF102030u);  // the stroke painted
}

// The dithered opacity merge of large round dabs on a layer whose
// transparency changes gives the same words with a team of one, two and
// eight threads, over tile edges and overlapping dabs.
TEST_F(RowProcsTest, RoundDabRowsAreIdenticalAtOneTwoAndEightThreads) {
  engine_state().row_proc = row_proc_plain;
  engine_state().merge_proc = paint_opacity;
  auto bytes = RoundPen(40, 200);
  const int kept = omp_get_max_threads();
  auto paint = [&](int threads) {
    omp_set_num_threads(threads);
    // The dither table comes from the process's generator.
    GetRandomData()->Reseed(0x5EED);
    layer* l = NewLayer(500, 480, 0xFF000000u);
    std::vector<uint32_t> row(500);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 500; ++x)
        row[size_t(x)] = uint32_t((x * 3 + y) & 0xFF) << 24 | 0x00C08040u;
      WritePictureRow(l->colour_plane.GetPicture(), y, 0, 500, row.data());
    }
    dab_state s = host_.dab;
    s.dab_colour = 0x3C78B4;
    s.write_layer_transparency = 1;
    store_dab_opacity(&s, 30000);
    for (int i = 0; i < 30; ++i)
      stamp_dab_on_layer(Pen(bytes), Pos(30 + i * 15, 200 + (i % 5) * 13), nullptr, l, &s);
    std::vector<uint32_t> pixels(500 * 480);
    for (int y = 0; y < 480; ++y)
      ReadPictureRow(l->colour_plane.GetPicture(), y, 0, 500, pixels.data() + y * 500);
    return pixels;
  };
  const std::vector<uint32_t> one = paint(1);
  const std::vector<uint32_t> two = paint(2);
  const std::vector<uint32_t> eight = paint(8);
  omp_set_num_threads(kept);
  EXPECT_NE(one[size_t(200 * 500 + 30)], 0x00C08040u | (uint32_t((30 * 3 + 200) & 0xFF) << 24));
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(one[i], two[i]) << "pixel " << i % 500 << ", " << i / 500;
    ASSERT_EQ(one[i], eight[i]) << "pixel " << i % 500 << ", " << i / 500;
  }
}

}  // namespace

namespace {

TEST_F(RowProcsTest, CloneDabPaintsTheSourceUnderTheOffset) {
  // Source pixel (row, col) holds row << 16 | col.
  layer* src = NewLayer(300, 300, 0);
  std::vector<uint32_t> row(300);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) row[size_t(x)] = uint32_t(y) << 16 | uint32_t(x);
    WritePictureRow(src->colour_plane.GetPicture(), y, 0, 300, row.data());
  }
  layer* target = NewLayer(300, 300, 0xFFFFFFFFu);
  stroke_layer_ = target;
  PaintTarget* source = src;
  int16_t off_x = 50, off_y = 20;
  host_.globals.clone_source = &source;
  host_.globals.clone_offset_x = &off_x;
  host_.globals.clone_offset_y = &off_y;
  host_.pen_width = host_.pen_height = 32;
  host_.variant.resat = 1.0f;
  host_.Install();
  alloc_engine_scratch();
  engine_state().row_proc = row_proc_source;
  engine_state().merge_proc = [](merge_run* run, dab_state*) {
    auto* d = reinterpret_cast<uint32_t*>(run->destination);
    for (int i = 0; i < run->count; ++i)
      if (run->coverage[i]) d[i] = run->source_words[i];
  };
  auto bytes = RoundPen(6, 250);
  // Across the tile boundary at 240 so that two tiles take their part.
  stamp_clone_dab(Pen(bytes), Pos(238, 100), nullptr, target, &host_.dab);
  std::vector<uint32_t> got(13);
  for (int y = 94; y <= 106; ++y) {
    ReadPictureRow(target->colour_plane.GetPicture(), y, 232, 13, got.data());
    for (int i = 0; i < 13; ++i) {
      const int x = 232 + i;
      const uint8_t c = Pen(bytes)->Coverage()[(y - 94) * 13 + i];
      const uint32_t want = c ? (uint32_t(y + 20) << 16 | uint32_t(x + 50)) : 0xFFFFFFFFu;
      ASSERT_EQ(got[size_t(i)], want) << x << "," << y;
    }
  }
}

}  // namespace

namespace {

std::vector<TilePicture*> g_saved_into;
int g_wet_rows = 0;
int16_t g_wet_save_result = 0;
undo_stack_entry* g_top_entry = nullptr;

// Each plane's tile goes into the matching saved plane of the top undo entry.
TEST_F(RowProcsTest, WetDabSavesEachPlaneBeforeItsRowsAndStopsOnAFailedSave) {
  water_color_layer* w = new water_color_layer();
  w->kind = kFloaterWaterColour;
  w->width = w->height = 300;
  w->colour_plane.Create(w, 300, 300, 0, kPixelARGB, 1, 0, 0);
  w->wet_plane.Create(w, 300, 300, 0, kPixelARGB, 1, 0, 0);
  w->depth_plane.Create(w, 300, 300, 0, kPixelInt32, 1, 0, 0);
  w->wet_paint_plane.Create(w, 300, 300, 0, kPixelInt32, 1, 0, 0);
  pictures_.push_back(w);
  stroke_layer_ = w;
  undo_stack_entry entry;
  for (int i : {kSavedColour, kSavedWet, kSavedDepth, kSavedWetPaint})
    entry.saved_planes[i].Create(&entry, 300, 300, 0, kPixelARGB, 1, 0, 0);
  g_top_entry = &entry;
  host_.callbacks.top_undo_entry = [](PaintTarget*) {
    undo_saved_planes planes;
    for (int i = 0; i < kUndoSavedPlaneCount; ++i)
      planes.planes[i] = g_top_entry->saved_planes[i].GetPicture();
    return planes;
  };
  host_.callbacks.save_tile_for_undo = [](TilePicture*, int16_t, int16_t, bool,
                                          TilePicture* saved) {
    g_saved_into.push_back(saved);
    return g_wet_save_result;
  };
  host_.Install();
  engine_state().row_proc = [](const pen_image*, uint32_t, PlaneTileView*, PaintTarget*,
                               dab_state*) { ++g_wet_rows; };
  auto saved = [&](int i) { return entry.saved_planes[i].GetPicture(); };
  auto bytes = RoundPen(3, 250);
  struct Case {
    int16_t pen_type, result;
    std::vector<TilePicture*> into;
    int rows;
  } cases[] = {
      {kPenGrainWetSubtractive,
       0,
       {saved(kSavedColour), saved(kSavedWetPaint), saved(kSavedWet)},
       1},
      {kPenWetRemoveDensity,
       0,
       {saved(kSavedColour), saved(kSavedWetPaint), saved(kSavedDepth)},
       1},
      {kPenGrainWetSubtractive,
       1,
       {saved(kSavedColour)},
       0},  // the colour tile was not saved: nothing painted
  };
  for (const Case& c : cases) {
    g_saved_into.clear();
    g_wet_rows = 0;
    g_wet_save_result = c.result;
    host_.variant.pen_type = c.pen_type;
    stamp_wet_dab(Pen(bytes), Pos(50, 50), nullptr, w, &host_.dab);
    EXPECT_EQ(g_saved_into, c.into) << c.pen_type;
    EXPECT_EQ(g_wet_rows, c.rows);
  }
  host_.callbacks.top_undo_entry = nullptr;
  host_.Install();
  g_top_entry = nullptr;
}

}  // namespace

namespace {

TEST_F(RowProcsTest, EmbossedGrainMergesTheWholeDabAndWritesItBack) {
  layer* l = NewLayer(100, 100, 0xFF000000u);
  stroke_layer_ = l;
  host_.pen_width = host_.pen_height = 20;
  host_.callbacks.get_grain_row = [](int16_t, int16_t, int16_t n, uint8_t* out) {
    for (int i = 0; i < n; ++i) out[i] = 100;
  };
  host_.Install();
  alloc_engine_scratch();
  engine_state().emboss_amount = 0;  // the grain + 128
  engine_state().merge_proc = [](merge_run* run, dab_state*) {
    EXPECT_EQ(run->mode, 0x8001);
    auto* d = reinterpret_cast<uint32_t*>(run->destination);
    for (int i = 0; i < run->count; ++i)
      if (run->coverage[i]) d[i] = run->grain[i];
  };
  auto bytes = RoundPen(4, 250);
  stamp_embossed_grain_dab(Pen(bytes), Pos(2, 50), nullptr, l, &host_.dab);  // clipped at the left
  uint32_t px[8];
  ReadPictureRow(l->colour_plane.GetPicture(), 50, 0, 8, px);
  EXPECT_EQ(px[0], 228u);
  EXPECT_EQ(px[6], 228u);
  EXPECT_EQ(px[7], 0xFF000000u);  // beyond the pen
}

}  // namespace
