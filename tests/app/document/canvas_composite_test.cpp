// Canvas compositing for display: band fills, hidden canvases, dragged
// floaters, the mask-only view, depth bands, scratch failure, and results
// that do not depend on the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "app/document/CanvasComposite.h"
#include "app/document/CompositingServices.h"
#include "app/document/DocumentDataSources.h"
#include "app/document/Picture.h"
#include "app/document/SelectionSeams.h"
#include "app/document/ViewCoordinates.h"
#include "app/document/ViewRows.h"
#include "app/document/ViewServices.h"
#include "app/document/seam_fixture.h"
#include "app/document/wiring.h"
#include "platform/renderer.h"
#include "rip/CompositeMethods.h"
#include "rip/Tiles.h"

namespace {

const int32_t kCompositeIdentity[4] = {0x10000, 0, 0, 0x10000};

void make_plane(TilePictureRef& ref, int w, int h, uint32_t fill, int8_t kind = kPixelARGB) {
  ref.Create(nullptr, int16_t(w), int16_t(h), int32_t(fill), kind, 0, 0.0, 1.0);
}

void set_view(canvas* c, int32_t scale) {
  c->view_scale = scale;
  std::copy(kCompositeIdentity, kCompositeIdentity + 4, c->view_matrix);
  set_canvas_view_transform(c);
}

canvas* new_canvas(int w, int h, uint32_t fill) {
  auto* c = new canvas();
  c->width = int16_t(w);
  c->height = int16_t(h);
  c->bounds = QDRect{0, 0, int16_t(h), int16_t(w)};
  make_plane(c->colour_plane, w, h, fill);
  set_view(c, 0x10000);
  return c;
}

layer* add_pixel_layer(canvas* c, int top, int left, int h, int w, uint32_t fill) {
  auto* l = new layer();
  l->width = int16_t(w);
  l->height = int16_t(h);
  l->origin_h = int16_t(left);
  l->origin_v = int16_t(top);
  l->bounds = QDRect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
  make_plane(l->colour_plane, w, h, fill);
  append_child(c, l);
  return l;
}

class CanvasCompositeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tile_store_for_tests();
    GetTileManager()->max_tiles = 400;
    reset_document_seams_for_tests();
    reset_document_seams_for_tests();
    reset_composite_globals_for_tests();
    reset_view_row_settings_for_tests();
    view_visible_region() = VisibleRegion();
    init_thread_scratch_tiles(&picture_thread_scratch());
    alloc_thread_scratch_tiles(&picture_thread_scratch());
    free_view_scratch();
  }
  void TearDown() override {
    if (doc_) release_picture(doc_);
    doc_ = nullptr;
    free_view_scratch();
    set_view_scratch_limit_for_tests(0);
    free_thread_scratch_tiles(&picture_thread_scratch());
    reset_document_seams_for_tests();
    reset_composite_globals_for_tests();
    ResetCompositeState();
    reset_tile_store_for_tests();
  }
  std::vector<uint32_t> render(const QDRect& band, picture* source = nullptr) {
    std::vector<uint32_t> out(size_t((band.bottom - band.top) * (band.right - band.left)), 0);
    EXPECT_FALSE(
        RenderCanvasUpdate(doc_, out.data(), band, doc_->view_transform, false, nullptr, source));
    return out;
  }
  canvas* doc_ = nullptr;
};

TEST_F(CanvasCompositeTest, CanvasAndLayerAtFullZoom) {
  doc_ = new_canvas(300, 200, 0x00102030);
  add_pixel_layer(doc_, 10, 250, 20, 20, 0x00FF0000);  // straddles the tile seam at 240
  const QDRect band{0, 0, 50, 300};
  std::vector<uint32_t> out = render(band);
  EXPECT_EQ(out[0], 0x00102030u);
  EXPECT_EQ(out[15 * 300 + 255] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(out[15 * 300 + 249] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(out[35 * 300 + 255] & 0xFFFFFF, 0x102030u);
}

TEST_F(CanvasCompositeTest, HiddenCanvasShowsCheckerboardUnderLayers) {
  doc_ = new_canvas(64, 64, 0x00102030);
  doc_->flags |= kFloaterHidden;
  add_pixel_layer(doc_, 16, 16, 8, 8, 0x000000FF);
  std::vector<uint32_t> out = render(QDRect{0, 0, 32, 32});
  EXPECT_EQ(out[0], kCheckerLight);
  EXPECT_EQ(out[8], kCheckerDark);
  EXPECT_EQ(out[9 * 32 + 1], kCheckerDark);
  EXPECT_EQ(out[17 * 32 + 17] & 0xFFFFFF, 0xFFu);
}

TEST_F(CanvasCompositeTest, DraggedFloaterMovesByTheDragOffset) {
  doc_ = new_canvas(64, 64, 0x00000000);
  layer* l = add_pixel_layer(doc_, 10, 10, 4, 4, 0x00FFFFFF);
  l->selected = 1;
  composite_globals().drag_offset_h = 20;
  composite_globals().drag_offset_v = 5;
  std::vector<uint32_t> out = render(QDRect{0, 0, 64, 64});
  EXPECT_EQ(out[11 * 64 + 11] & 0xFFFFFF, 0u);
  EXPECT_EQ(out[16 * 64 + 31] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(CanvasCompositeTest, PaperColourWhereNoTileCanBeHad) {
  doc_ = new_canvas(64, 64, 0x00ABCDEF);
  composite_globals().current_paper_colour = 0x00606060;
  // The band reaches past the picture: paper colour there.
  std::vector<uint32_t> out = render(QDRect{0, 0, 10, 80});
  EXPECT_EQ(out[5], 0x00ABCDEFu);
  EXPECT_EQ(out[75], 0x00606060u);
}

struct FakeMask {
  TilePictureRef plane;
};
FakeMask* g_mask = nullptr;

TEST_F(CanvasCompositeTest, MaskOnlyViewShowsGreyLevelsAndNoFloaters) {
  doc_ = new_canvas(300, 64, 0x00102030);
  add_pixel_layer(doc_, 0, 0, 64, 300, 0x000000FF);
  FakeMask mask;
  make_plane(mask.plane, 300, 64, 0, kPixelARGB);
  std::vector<uint8_t> row(300);
  for (int x = 0; x < 300; ++x) row[size_t(x)] = uint8_t(x);
  for (int y = 0; y < 64; ++y)
    PutPictureRowBytes(mask.plane.GetPicture(), int16_t(y), 0, 300, row.data());
  g_mask = &mask;
  install_seam_member(&DisplaySelectionServices::active_layer_mask,
                      [](const cruiser*) { return reinterpret_cast<LayerMask*>(g_mask); });
  install_seam_member(&DisplaySelectionServices::channel_entry,
                      [](const LayerMask* e, ChannelEntryView* out) {
                        out->plane = reinterpret_cast<const FakeMask*>(e)->plane.GetPicture();
                        out->visible = 1;
                        return true;
                      });
  doc_->mask_enabled = 1;
  doc_->mask_only_view = 1;
  std::vector<uint32_t> out = render(QDRect{0, 0, 4, 300});
  EXPECT_EQ(out[7], 0x00070707u);
  EXPECT_EQ(out[250], 0x00FAFAFAu);  // second pixel tile: byte offset 240 of the mask tile
  g_mask = nullptr;
}

TEST_F(CanvasCompositeTest, DepthBandKeepsItsFillWithoutDepth) {
  doc_ = new_canvas(64, 64, 0);
  add_pixel_layer(doc_, 0, 0, 10, 10, 0);
  const QDRect band{0, 0, 8, 8};
  std::vector<uint32_t> depth(64, 0);
  EXPECT_FALSE(RenderCanvasDepthUpdate(doc_, depth.data(), band, doc_->view_transform, false,
                                       nullptr, nullptr));
  for (uint32_t d : depth) EXPECT_EQ(d, kDepthBandFill);
  // A canvas depth plane is added in.
  make_plane(doc_->depth_plane, 64, 64, 0x00090000, kPixelInt32);
  EXPECT_FALSE(RenderCanvasDepthUpdate(doc_, depth.data(), band, doc_->view_transform, false,
                                       nullptr, nullptr));
  EXPECT_NE(depth[0], kDepthBandFill);
}

TEST_F(CanvasCompositeTest, NoScratchDrawsNothingAndReportsFailure) {
  doc_ = new_canvas(64, 64, 0x00FFFFFF);
  set_view_scratch_limit_for_tests(100);
  std::vector<uint32_t> out(64, 7);
  EXPECT_TRUE(RenderCanvasUpdate(doc_, out.data(), QDRect{0, 0, 8, 8}, doc_->view_transform, false,
                                 nullptr, nullptr));
  EXPECT_EQ(out[0], 7u);
  EXPECT_TRUE(RenderCanvasDepthUpdate(doc_, out.data(), QDRect{0, 0, 8, 8}, doc_->view_transform,
                                      false, nullptr, nullptr));
  EXPECT_EQ(out[0], 7u);
}

TEST_F(CanvasCompositeTest, ZoomedFarInUsesScratchOfTheBandWidth) {
  // 8x: one tile row spans 1920 band pixels, far beyond the 480 guaranteed.
  doc_ = new_canvas(240, 16, 0x00000000);
  add_pixel_layer(doc_, 0, 0, 16, 240, 0x000000FF);
  set_view(doc_, 0x80000);
  std::vector<uint32_t> out = render(QDRect{0, 0, 8, 1920});
  EXPECT_EQ(out[1919] & 0xFF, 0xFFu);
  EXPECT_GE(view_scratch_row_pixels(), 1920);
}

TEST_F(CanvasCompositeTest, TileSeamsAreDrawnOnceAtAnyZoomAndRotation) {
  // A half-opaque layer over a flat canvas: a pixel drawn twice or missed
  // at a seam between tiles would differ from its neighbours.
  doc_ = new_canvas(720, 720, 0x00000000);
  layer* l = add_pixel_layer(doc_, 0, 0, 720, 720, 0x7F00FF00);
  (void)l;
  const int32_t rot30[4] = {56756, 32768, -32768, 56756};
  for (int rotated = 0; rotated < 2; ++rotated) {
    for (int32_t scale : {0x10000, 0xCCCC, 0x8000, 0x18000, 0x30000}) {
      doc_->view_scale = scale;
      std::copy(rotated ? rot30 : kCompositeIdentity, (rotated ? rot30 : kCompositeIdentity) + 4,
                doc_->view_matrix);
      doc_->picture_centre = LongPoint{360 << 16, 360 << 16};
      doc_->view_origin = LongPoint{100 << 16, 100 << 16};
      set_canvas_view_transform(doc_);
      std::vector<uint32_t> out = render(QDRect{0, 0, 200, 200});
      const uint32_t want = out[100 * 200 + 100];
      EXPECT_NE(want & 0xFF00, 0u);
      int odd = 0;
      for (uint32_t p : out) odd += (p & 0xFFFFFF) != (want & 0xFFFFFF);
      EXPECT_EQ(odd, 0) << scale << " rotated " << rotated;
    }
  }
}

TEST_F(CanvasCompositeTest, WetPaintOfALayerIsShown) {
  doc_ = new_canvas(64, 64, 0x00000000);
  layer* l = add_pixel_layer(doc_, 0, 0, 64, 64, 0xFF000000);  // clear
  make_plane(l->wet_paint_plane, 64, 64, 0);
  const uint32_t wet = 0x000000FF;  // blue, full amount
  PutPictureRow(l->wet_paint_plane.GetPicture(), 2, 3, 1, &wet);
  l->wet_paint_state = reinterpret_cast<WetPaintRecord*>(0x10);  // only tested for null
  std::vector<uint32_t> out = render(QDRect{0, 0, 8, 8});
  l->wet_paint_state = nullptr;
  EXPECT_EQ(out[2 * 8 + 3] & 0xFFFFFF, 0xFFu);
  EXPECT_EQ(out[2 * 8 + 4] & 0xFFFFFF, 0u);
}

struct OwnerLog {
  cruiser* owner = nullptr;
  int changes = 0;
};
OwnerLog* g_owner = nullptr;

TEST_F(CanvasCompositeTest, RenderCacheBorrowsTheMaskOnlyWhileDrawn) {
  doc_ = new_canvas(64, 64, 0x00000000);
  auto* plugin = new cruiser_plugin();
  plugin->kind = kFloaterPlugin;
  plugin->width = plugin->height = 64;
  plugin->bounds = QDRect{0, 0, 64, 64};
  append_child(doc_, plugin);
  layer* cache = new layer();  // the render cache, owned by the test
  cache->width = cache->height = 64;
  cache->bounds = QDRect{0, 0, 64, 64};
  make_plane(cache->colour_plane, 64, 64, 0x0000FF00);
  plugin->render_cache = cache;
  plugin->render_cache_stale = 0;
  FakeMask mask;
  make_plane(mask.plane, 64, 64, int32_t(0xFFFFFFFF));
  plugin->mask_entry = reinterpret_cast<LayerMask*>(&mask);
  OwnerLog log;
  log.owner = plugin;
  g_owner = &log;
  install_seam_member(&DisplaySelectionServices::channel_entry,
                      [](const LayerMask* e, ChannelEntryView* out) {
                        out->plane = reinterpret_cast<const FakeMask*>(e)->plane.GetPicture();
                        out->applies = 1;
                        return true;
                      });
  install_seam_member(&DisplaySelectionServices::set_channel_owner, [](LayerMask*, cruiser* owner) {
    g_owner->owner = owner;
    ++g_owner->changes;
  });
  std::vector<uint32_t> out = render(QDRect{0, 0, 8, 8});
  EXPECT_GE((out[0] >> 8) & 0xFF, 0xFEu);  // the cache was drawn through the mask
  EXPECT_EQ(cache->mask_entry, nullptr);   // and gave the mask back
  EXPECT_EQ(log.owner, plugin);
  EXPECT_EQ(log.changes, 2);
  plugin->mask_entry = nullptr;
  plugin->render_cache = nullptr;
  release_picture(cache);
  g_owner = nullptr;
}

TEST_F(CanvasCompositeTest, TilesOutsideTheVisibleRegionAreSkipped) {
  doc_ = new_canvas(480, 64, 0x00112233);
  VisibleRegion& region = view_visible_region();
  region.everywhere = false;
  region.rects = {QDRect{0, 0, 64, 100}};
  std::vector<uint32_t> out = render(QDRect{0, 0, 4, 480});
  EXPECT_EQ(out[10], 0x00112233u);
  EXPECT_EQ(out[400], composite_globals().current_paper_colour);
}

// Fills a layer's plane with a pattern of its own.
void pattern(layer* l, uint32_t seed) {
  std::vector<uint32_t> row(size_t(l->width));
  for (int y = 0; y < l->height; ++y) {
    for (int x = 0; x < l->width; ++x) {
      uint32_t v = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ seed;
      row[size_t(x)] = (v & 0x00FFFFFF) | ((v >> 7 & 3) == 0 ? 0xFF000000u : (v & 0x7F000000u));
    }
    PutPictureRow(l->colour_plane.GetPicture(), int16_t(y), 0, l->width, row.data());
  }
}

TEST_F(CanvasCompositeTest, SameBandAtAnyThreadCount) {
  doc_ = new_canvas(1200, 700, 0x00808080);
  pattern(add_pixel_layer(doc_, -30, 17, 600, 900, 0), 1);
  layer* dissolved = add_pixel_layer(doc_, 100, 300, 500, 800, 0);
  pattern(dissolved, 2);
  dissolved->composite_method = 9;  // dissolve: a sequential draw counter
  layer* third = add_pixel_layer(doc_, 5, 5, 690, 1190, 0);
  pattern(third, 3);
  third->layer_opacity = 0x8000;
  make_plane(doc_->depth_plane, 1200, 700, 0x00080000, kPixelInt32);
  const int saved = omp_get_max_threads();
  for (int32_t scale : {0x10000, 0x8000, 0xCCCC, 0x20000}) {
    set_view(doc_, scale);
    const QDRect band{3, 7, 353, 607};
    std::vector<std::vector<uint32_t>> results;
    std::vector<std::vector<uint32_t>> depths;
    for (int threads : {1, 2, 8}) {
      free_view_scratch();
      omp_set_num_threads(threads);
      results.push_back(render(band));
      std::vector<uint32_t> d(results.back().size(), 0);
      RenderCanvasDepthUpdate(doc_, d.data(), band, doc_->view_transform, false, nullptr, nullptr);
      depths.push_back(d);
    }
    for (size_t i = 1; i < results.size(); ++i) {
      EXPECT_EQ(results[0], results[i]) << scale << " run " << i;
      EXPECT_EQ(depths[0], depths[i]) << scale << " run " << i;
    }
  }
  omp_set_num_threads(saved);
  free_view_scratch();
}

}  // namespace
