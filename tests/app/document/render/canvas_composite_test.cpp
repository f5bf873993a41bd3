// Canvas compositing for display: band fills, hidden canvases, dragged
// floaters, the mask-only view, depth bands, scratch failure, and results
// that do not depend on the thread count.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/Flatten.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewRows.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/view_fixture.h"
#include "app/services/Status.h"
#include "rip/CompositeMethods.h"
#include "rip/Renderer.h"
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
    begin_view_fixture(400);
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
  // `band` drawn on one thread, each pixel first 0xDEADBEEF, while every
  // tile the store may still give is pinned elsewhere, and the paper is
  // 0x00606060.
  std::vector<uint32_t> render_with_no_tile_to_be_had(const QDRect& band) {
    TileManager* m = GetTileManager();
    m->max_tiles = m->tile_count.load() + 2;
    TilePictureRef other;
    make_plane(other, 240 * 8, 240, 0);
    std::vector<Tile*> held;
    while (held.size() < 8) {
      Tile* t = FetchTile(other.GetPicture(), int16_t(held.size()), 0, true, false);
      if (!t) break;
      held.push_back(t);
    }
    EXPECT_LT(held.size(), 8u) << "the store still had tiles to give";
    composite_globals().current_paper_colour = 0x00606060;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    std::vector<uint32_t> out(size_t((band.bottom - band.top) * (band.right - band.left)),
                              0xDEADBEEFu);
    RenderCanvasUpdate(doc_, out.data(), band, doc_->view_transform, false, nullptr, nullptr);
    omp_set_num_threads(saved);
    for (Tile* t : held) UnlockTile(t);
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

// A layer mask over a plane of the given size (the canvas's own, held by
// `owner`), its bytes filled in by the caller.
LayerMask* new_mask(cruiser* owner, int w, int h, uint32_t fill) {
  auto* m = new LayerMask();
  make_plane(m->plane, w, h, fill);
  owner->mask_entry = m;
  return m;
}

TEST_F(CanvasCompositeTest, MaskOnlyViewShowsGreyLevelsAndNoFloaters) {
  doc_ = new_canvas(300, 64, 0x00102030);
  add_pixel_layer(doc_, 0, 0, 64, 300, 0x000000FF);
  // The canvas's own mask, shown.
  LayerMask* mask = new_mask(doc_, 300, 64, 0);
  mask->visible = 1;
  std::vector<uint8_t> row(300);
  for (int x = 0; x < 300; ++x) row[size_t(x)] = uint8_t(x);
  for (int y = 0; y < 64; ++y)
    PutPictureRowBytes(mask->plane.GetPicture(), int16_t(y), 0, 300, row.data());
  doc_->mask_enabled = 1;
  doc_->mask_only_view = 1;
  std::vector<uint32_t> out = render(QDRect{0, 0, 4, 300});
  EXPECT_EQ(out[7], 0x00070707u);
  EXPECT_EQ(out[250], 0x00FAFAFAu);  // second pixel tile: byte offset 240 of the mask tile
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

TEST_F(CanvasCompositeTest, DepthOfOneValueAddsAsTheSameDepthWritten) {
  // Cells of one depth value, with and without a tile, give the band that
  // the same depth written into each pixel gives: the neutral height (which
  // adds nothing) and another, over a fill both below and above it.
  for (const uint32_t value : {0x00080000u, 0xFF080000u, 0x00090000u, 0x00070000u}) {
    doc_ = new_canvas(480, 240, 0);
    add_pixel_layer(doc_, 0, 0, 10, 10, 0);
    make_plane(doc_->depth_plane, 480, 240, value, kPixelInt32);
    const QDRect band{0, 0, 240, 480};
    std::vector<uint32_t> constant(size_t(240 * 480), 0), written(constant.size(), 0);
    EXPECT_FALSE(RenderCanvasDepthUpdate(doc_, constant.data(), band, doc_->view_transform, false,
                                         nullptr, nullptr));
    std::vector<uint32_t> row(480, value);
    row[479] = value + 1;  // the second cell is no longer of one value
    for (int16_t y = 0; y < 240; ++y)
      PutPictureRow(doc_->depth_plane.GetPicture(), y, 0, 480, row.data());
    EXPECT_FALSE(RenderCanvasDepthUpdate(doc_, written.data(), band, doc_->view_transform, false,
                                         nullptr, nullptr));
    for (int y = 0; y < 240; ++y) written[size_t(y * 480 + 479)] = constant[size_t(y * 480 + 479)];
    EXPECT_EQ(constant, written) << std::hex << value;
    EXPECT_EQ(constant[0] == kDepthBandFill, (value & 0xFFFFFF) == 0x080000) << std::hex << value;
    release_picture(doc_);
    doc_ = nullptr;
  }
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
  // An applied mask that belongs to nobody yet: drawing hands it to the
  // cache and back to the plug-in layer.
  LayerMask* mask = new_mask(plugin, 64, 64, 0xFFFFFFFF);
  ASSERT_EQ(mask->owner, nullptr);
  std::vector<uint32_t> out = render(QDRect{0, 0, 8, 8});
  EXPECT_GE((out[0] >> 8) & 0xFF, 0xFEu);  // the cache was drawn through the mask
  EXPECT_EQ(cache->mask_entry, nullptr);   // and gave the mask back
  EXPECT_EQ(mask->owner, plugin);
  plugin->render_cache = nullptr;
  release_picture(cache);
}

TEST_F(CanvasCompositeTest, AFailedRenderCacheRebuildIsReportedOncePerChange) {
  doc_ = new_canvas(64, 64, 0x00000000);
  auto* plugin = new cruiser_plugin();
  plugin->kind = kFloaterPlugin;
  plugin->width = plugin->height = 64;
  // Taller than any layer can be, so that no cache can be made for it.
  plugin->bounds = QDRect{0, 0, 32700, 64};
  append_child(doc_, plugin);
  new_mask(plugin, 64, 64, 0xFFFFFFFF);
  FailureScope scope;
  // Every band of every redraw asks for the cache.
  for (int redraw = 0; redraw < 2; ++redraw)
    for (int16_t top : {0, 8, 16}) render(QDRect{top, 0, int16_t(top + 8), 8});
  EXPECT_EQ(scope.take_all().size(), 1u);
  EXPECT_EQ(plugin->render_cache, nullptr);
  // A change of the layer tries the rebuild again, and tells again.
  set_layer_needs_render(plugin, true);
  render(QDRect{0, 0, 8, 8});
  render(QDRect{8, 0, 16, 8});
  EXPECT_EQ(scope.take_all().size(), 1u);
  // So does a release of its cache, which is how an edit of it says so.
  release_layer_render_cache(plugin);
  render(QDRect{0, 0, 8, 8});
  EXPECT_EQ(scope.take_all().size(), 1u);
}

TEST_F(CanvasCompositeTest, TilesOutsideTheVisibleRegionAreSkipped) {
  doc_ = new_canvas(480, 64, 0x00112233);
  VisibleRegion& region = view_visible_region();
  region.everywhere = false;
  region.region.set_rect({0, 0, 100, 64});  // left, top, right, bottom
  std::vector<uint32_t> out = render(QDRect{0, 0, 4, 480});
  EXPECT_EQ(out[10], 0x00112233u);
  EXPECT_EQ(out[400], composite_globals().current_paper_colour);
}

// The band is drawn whole whatever it held before: the canvas copy, or the
// paper where the canvas does not reach, at every zoom (the prefilter's
// reductions too), in a straight or a rotated view, at any thread count.
TEST_F(CanvasCompositeTest, EveryBandPixelIsDrawnWhateverTheBandHeld) {
  doc_ = new_canvas(700, 500, 0);
  std::vector<uint32_t> row(700);
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 700; ++x)
      row[size_t(x)] = (uint32_t(x * 2654435761u) ^ uint32_t(y)) & 0xFFFFFF;
    PutPictureRow(doc_->colour_plane.GetPicture(), int16_t(y), 0, 700, row.data());
  }
  add_pixel_layer(doc_, 50, 60, 300, 400, 0x7F00FF00);
  composite_globals().current_paper_colour = 0x00606060;
  const int32_t rot30[4] = {56756, 32768, -32768, 56756};
  const int saved = omp_get_max_threads();
  const QDRect band{0, 0, 300, 400};
  for (int rotated = 0; rotated < 2; ++rotated) {
    for (int32_t scale : {0x10000, 0xC000, 0xCCCC, 0x8000, 0x5000, 0x18000, 0x30000}) {
      doc_->view_scale = scale;
      std::copy(rotated ? rot30 : kCompositeIdentity, (rotated ? rot30 : kCompositeIdentity) + 4,
                doc_->view_matrix);
      doc_->picture_centre = LongPoint{(350 << 16) + 0x4321, (250 << 16) + 0x8765};
      doc_->view_origin = LongPoint{203 << 16, 147 << 16};
      set_canvas_view_transform(doc_);
      for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        std::vector<uint32_t> a(size_t(300 * 400), 0xDEADBEEFu), b(a.size(), 0x01234567u);
        EXPECT_FALSE(RenderCanvasUpdate(doc_, a.data(), band, doc_->view_transform, false, nullptr,
                                        nullptr));
        EXPECT_FALSE(RenderCanvasUpdate(doc_, b.data(), band, doc_->view_transform, false, nullptr,
                                        nullptr));
        EXPECT_EQ(a, b) << scale << " rotated " << rotated << " threads " << threads;
      }
    }
  }
  omp_set_num_threads(saved);
}

TEST_F(CanvasCompositeTest, PaperWhereACanvasTileCannotBeLoaded) {
  TileManager* m = GetTileManager();
  doc_ = new_canvas(480, 240, 0x00ABCDEF);
  // Both cells written and put out to the scratch file: showing them takes
  // a tile each (a cell of one value is shown without one).
  TilePicture* plane = doc_->colour_plane.GetPicture();
  for (int16_t c = 0; c < 2; ++c) {
    Tile* t = FetchTile(plane, c, 0, true, false);
    ASSERT_NE(t, nullptr);
    t->pixels[0] = 0x00123456;
    UnlockTile(t);
    ASSERT_TRUE(FlushTile(m, t, true));
  }
  // The canvas's tiles cannot be had: the band shows the paper, not what
  // it held.
  const std::vector<uint32_t> out = render_with_no_tile_to_be_had(QDRect{0, 0, 20, 480});
  EXPECT_EQ(std::count(out.begin(), out.end(), 0x00606060u), std::ptrdiff_t(out.size()));
}

TEST_F(CanvasCompositeTest, CellsOfOneValueAreShownWithoutTakingATile) {
  // No tile to be had: the canvas's cells of one value and the layer's are
  // drawn all the same, and stay without a tile.
  doc_ = new_canvas(480, 240, 0x00ABCDEF);
  layer* l = add_pixel_layer(doc_, 0, 240, 240, 240, 0x00FF0000);
  const std::vector<uint32_t> out = render_with_no_tile_to_be_had(QDRect{0, 0, 240, 480});
  for (const int at : {0, 239, 239 * 480 + 239}) EXPECT_EQ(out[size_t(at)], 0x00ABCDEFu) << at;
  for (const int at : {240, 479, 120 * 480 + 300, 239 * 480 + 479})
    EXPECT_EQ(out[size_t(at)] & 0xFFFFFF, 0xFF0000u) << at;
  EXPECT_EQ(doc_->colour_plane.GetPicture()->slots[0].tile.load(), nullptr);
  EXPECT_EQ(l->colour_plane.GetPicture()->slots[0].tile.load(), nullptr);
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

// Fills the canvas's colour plane with (x a + y b), colour bytes only.
void paint_canvas(canvas* c, uint32_t a, uint32_t b) {
  std::vector<uint32_t> row(size_t(c->width));
  for (int y = 0; y < c->height; ++y) {
    for (int x = 0; x < c->width; ++x)
      row[size_t(x)] = (uint32_t(x) * a + uint32_t(y) * b) & 0x00FFFFFF;
    PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), 0, c->width, row.data());
  }
}

// Selects a layer's kernel from its own opacity and method, the source's
// transparency used, as layer compositing does.
void select_as_layer(const picture* p, bool transparent) {
  const auto* l = dynamic_cast<const layer*>(p);
  SelectCompositeKernelEx(GetRIPGlobals(), l->layer_opacity, false, l->composite_method, true,
                          false, false, false, transparent);
}

TEST_F(CanvasCompositeTest, ZoomedOutWetPaintReadsNothingAnEarlierTileLeft) {
  // Zoomed out, the prefilter averages blocks that reach past the drawn part
  // of a tile (here past the layer's right and bottom edges, inside tile
  // (1, 1)); the wet-paint scratch tile must hold this tile's pixels there,
  // not those of the tile the thread drew before.
  doc_ = new_canvas(480, 480, 0x00000000);
  layer* l = add_pixel_layer(doc_, 0, 0, 400, 400, 0);
  pattern(l, 7);
  make_plane(l->wet_paint_plane, 400, 400, 0);
  std::vector<uint32_t> row(400);
  for (int x = 0; x < 400; ++x) row[size_t(x)] = uint32_t(x * 40503u) & 0x00FFFFFF;
  for (int y = 0; y < 400; ++y)
    PutPictureRow(l->wet_paint_plane.GetPicture(), int16_t(y), 0, 400, row.data());
  l->wet_paint_state = reinterpret_cast<WetPaintRecord*>(0x10);  // only tested for null
  set_view(doc_, 0x5000);                                        // 3 x 3 boxes
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const QDRect corner{80, 80, 140, 140};  // tile (1, 1) only
  const std::vector<uint32_t> fresh = render(corner);
  render(QDRect{0, 0, 70, 70});  // tile (0, 0) through the same scratch
  EXPECT_EQ(render(corner), fresh);
  omp_set_num_threads(saved);
  l->wet_paint_state = nullptr;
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
  // A band a stroke's refresh asks for (a few thousand pixels, drawn by
  // the calling thread alone) and one a team draws.
  for (const QDRect band : {QDRect{3, 7, 353, 607}, QDRect{200, 150, 230, 470}})
    for (int32_t scale : {0x10000, 0x8000, 0xCCCC, 0x20000}) {
      set_view(doc_, scale);
      std::vector<std::vector<uint32_t>> results;
      std::vector<std::vector<uint32_t>> depths;
      for (int threads : {1, 2, 3, 8}) {
        free_view_scratch();
        omp_set_num_threads(threads);
        results.push_back(render(band));
        std::vector<uint32_t> d(results.back().size(), 0);
        RenderCanvasDepthUpdate(doc_, d.data(), band, doc_->view_transform, false, nullptr,
                                nullptr);
        depths.push_back(d);
      }
      for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[0], results[i]) << band.top << " " << scale << " run " << i;
        EXPECT_EQ(depths[0], depths[i]) << band.top << " " << scale << " run " << i;
      }
    }
  omp_set_num_threads(saved);
  free_view_scratch();
}

// The passes each layer was drawn with, as its kernel was chosen.
std::vector<std::pair<const picture*, CompositePass>>* g_passes = nullptr;

// A straight view at 100 %: each band pixel is the canvas pixel under it
// with every layer's pixel there drawn over it in order, one pixel at a time
// through the pass its layer was drawn with (normal, dissolve seeded by the
// band position, multiply at half opacity; layers at origins off the tile
// grid, so their rows split elsewhere than the view's tiles), at 1 and 4
// threads.
TEST_F(CanvasCompositeTest, StraightViewDrawsEachLayerPixelWhereItLies) {
  doc_ = new_canvas(620, 500, 0);
  paint_canvas(doc_, 131, 977);
  layer* plain = add_pixel_layer(doc_, -13, 29, 400, 500, 0);
  pattern(plain, 1);
  layer* dissolved = add_pixel_layer(doc_, 101, 250, 380, 360, 0);
  pattern(dissolved, 2);
  dissolved->composite_method = 9;
  dissolved->layer_opacity = 0x9000;
  layer* multiplied = add_pixel_layer(doc_, 7, 3, 480, 600, 0);
  pattern(multiplied, 3);
  multiplied->composite_method = 11;
  multiplied->layer_opacity = 0x8000;
  std::vector<std::pair<const picture*, CompositePass>> passes;
  g_passes = &passes;
  install_seam_member(&DocumentColourServices::select_layer_kernel,
                      [](const picture* p, bool transparent) {
                        select_as_layer(p, transparent);
                        CompositePass pass;
                        if (CurrentCompositePass(&pass)) g_passes->emplace_back(p, pass);
                      });
  const QDRect band{0, 0, 480, 600};
  const int saved = omp_get_max_threads();
  for (int threads : {1, 4}) {
    free_view_scratch();
    omp_set_num_threads(threads);
    passes.clear();
    const std::vector<uint32_t> out = render(band);
    auto pass_of = [&](const picture* l) {
      for (const auto& [p, pass] : passes)
        if (p == l) return pass;
      ADD_FAILURE() << "no pass chosen for a layer";
      return CompositePass{};
    };
    const CompositePass layer_passes[3] = {pass_of(plain), pass_of(dissolved), pass_of(multiplied)};
    int wrong = 0;
    for (int v = 0; v < 480; ++v) {
      for (int h = 0; h < 600; ++h) {
        uint32_t px = GetPicturePixel(doc_->colour_plane.GetPicture(), int16_t(v), int16_t(h));
        int i = 0;
        for (layer* l : {plain, dissolved, multiplied}) {
          const int y = v - l->origin_v, x = h - l->origin_h;
          const CompositePass& pass = layer_passes[i++];
          if (y < 0 || x < 0 || y >= l->height || x >= l->width || !pass.kernel) continue;
          const uint32_t from =
              GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y), int16_t(x));
          pass.draw(&px, &from, 1, h, v);
        }
        wrong += out[size_t(v) * 600 + size_t(h)] != px;
      }
    }
    EXPECT_EQ(wrong, 0) << threads << " threads";
  }
  omp_set_num_threads(saved);
  free_view_scratch();
  g_passes = nullptr;
}

// Layers whose depth combines by different methods (keep the higher, and
// replace weighted by the layer's opacity) at unaligned origins over the
// canvas's own depth: each band pixel is the canvas depth added to the fill,
// then each layer's combined in order by its own method, at any thread count.
TEST_F(CanvasCompositeTest, DepthBandCombinesEachLayerByItsOwnMethod) {
  doc_ = new_canvas(700, 500, 0x00808080);
  auto depth_rows = [](TilePictureRef& ref, int w, int h, uint32_t seed, uint32_t top) {
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        row[size_t(x)] =
            top | ((uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ seed) & 0x0FFFFFu);
      PutPictureRow(ref.GetPicture(), int16_t(y), 0, int16_t(w), row.data());
    }
  };
  make_plane(doc_->depth_plane, 700, 500, 0x00080000, kPixelInt32);
  depth_rows(doc_->depth_plane, 700, 500, 1, 0);
  layer* higher = add_pixel_layer(doc_, 13, 250, 400, 420, 0);
  make_plane(higher->depth_plane, 420, 400, 0x00080000, kPixelInt32);
  depth_rows(higher->depth_plane, 420, 400, 2, 0);
  higher->depth_method = 2;
  layer* weighted = add_pixel_layer(doc_, -20, 37, 300, 500, 0);
  make_plane(weighted->depth_plane, 500, 300, 0x00080000, kPixelInt32);
  depth_rows(weighted->depth_plane, 500, 300, 3, 0);
  depth_rows(weighted->colour_plane, 500, 300, 4, 0x5A000000u);  // partly transparent
  weighted->depth_method = 3;
  Renderer::depth_combine_setup(0);  // a selection the band must not use
  const QDRect band{0, 0, 480, 690};
  const int saved = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> depths;
  for (int threads : {1, 3, 8}) {
    free_view_scratch();
    omp_set_num_threads(threads);
    std::vector<uint32_t> d(size_t(480) * 690, 0);
    EXPECT_FALSE(RenderCanvasDepthUpdate(doc_, d.data(), band, doc_->view_transform, false, nullptr,
                                         nullptr));
    depths.push_back(d);
  }
  omp_set_num_threads(saved);
  free_view_scratch();
  EXPECT_EQ(depths[0], depths[1]);
  EXPECT_EQ(depths[0], depths[2]);
  // The reference, pixel by pixel through the combination procedures.
  const LongPoint origin = view_point_to_picture(doc_->view_transform, QDPoint{0, 0});
  const int32_t ox = origin.x >> 16, oy = origin.y >> 16;
  int layered = 0;
  for (int v = 0; v < 480; v += 7) {
    for (int h = 0; h < 690; h += 5) {
      const int32_t x = ox + h, y = oy + v;
      if (x < 0 || y < 0 || x >= 700 || y >= 500) continue;
      uint32_t want = kDepthBandFill;
      bool ok = false;
      const uint32_t own =
          GetPicturePixel(doc_->depth_plane.GetPicture(), int16_t(y), int16_t(x), &ok);
      Renderer::depth_combine(1, &want, &own, nullptr, 1);
      for (layer* l : {higher, weighted}) {
        const int32_t lx = x - l->origin_h, ly = y - l->origin_v;
        if (lx < 0 || ly < 0 || lx >= l->width || ly >= l->height) continue;
        ++layered;
        const uint32_t d =
            GetPicturePixel(l->depth_plane.GetPicture(), int16_t(ly), int16_t(lx), &ok);
        const uint32_t c =
            GetPicturePixel(l->colour_plane.GetPicture(), int16_t(ly), int16_t(lx), &ok);
        Renderer::depth_combine(l->depth_method, &want, &d, l->depth_method == 3 ? &c : nullptr, 1);
      }
      ASSERT_EQ(depths[0][size_t(v) * 690 + size_t(h)], want) << "pixel " << h << "," << v;
    }
  }
  EXPECT_GT(layered, 3000);  // both layers cover much of the band
}

// The masks, shapes and channels of the scene below.
struct SceneMasks {
  layer* own_kernel = nullptr;  // selects a kernel of its own through the colour seam
};
SceneMasks* g_scene = nullptr;

// A kernel installed directly, with no explicit form: the pass falls back to
// the process-wide record.
void xor_kernel(uint32_t* d, const uint32_t* s, int16_t n) {
  for (int i = 0; i < n; ++i) d[i] ^= s[i] & 0x00FFFFFFu;
}

void fill_bytes(TilePicture* p, int w, int h, uint32_t seed) {
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = uint8_t((x * 7 + y * 13) ^ seed);
    PutPictureRowBytes(p, int16_t(y), 0, int16_t(w), row.data());
  }
}

TEST_F(CanvasCompositeTest, EveryPassKindSameAtAnyThreadCount) {
  // Canvas, layers at unaligned origins with an applied mask, dissolve,
  // multiply at half opacity, wet paint, a kernel without an explicit form,
  // a shape drawn between layers and a channel overlay; straight, zoomed and
  // rotated views.
  doc_ = new_canvas(1000, 620, 0);
  SceneMasks masks;
  g_scene = &masks;
  paint_canvas(doc_, 31, 57);
  layer* masked = add_pixel_layer(doc_, -30, 17, 600, 700, 0);
  pattern(masked, 1);
  LayerMask* applied = new_mask(masked, 1000, 620, 0);  // applied, not shown
  fill_bytes(applied->plane.GetPicture(), 1000, 620, 5);
  layer* dissolved = add_pixel_layer(doc_, 100, 300, 500, 650, 0);
  pattern(dissolved, 2);
  dissolved->composite_method = 9;
  auto* sh = new shape();
  sh->flags |= kFloaterShapeFilled;
  sh->bounds = QDRect{50, 50, 400, 600};
  append_child(doc_, sh);
  layer* multiplied = add_pixel_layer(doc_, 5, 5, 610, 990, 0);
  pattern(multiplied, 3);
  multiplied->layer_opacity = 0x8000;
  multiplied->composite_method = 11;
  layer* wet = add_pixel_layer(doc_, 240, 480, 300, 400, 0xFF000000);
  make_plane(wet->wet_paint_plane, 400, 300, 0);
  pattern(wet, 4);
  {
    std::vector<uint32_t> row(400);
    for (int x = 0; x < 400; ++x) row[size_t(x)] = uint32_t(x * 977) & 0x00FFFFFF;
    for (int y = 0; y < 300; y += 3)
      PutPictureRow(wet->wet_paint_plane.GetPicture(), int16_t(y), 0, 400, row.data());
  }
  wet->wet_paint_state = reinterpret_cast<WetPaintRecord*>(0x10);  // only tested for null
  masks.own_kernel = add_pixel_layer(doc_, 200, 100, 200, 500, 0);
  pattern(masks.own_kernel, 5);
  // A channel of the canvas shown as an overlay.
  auto* channel = new mask_channel();
  make_plane(channel->plane, 1000, 620, 0);
  fill_bytes(channel->plane.GetPicture(), 1000, 620, 9);
  channel->visible = 1;
  channel->opacity = 0x9000;
  channel->colour = 0x3366CC;
  list_insert_after(&doc_->channels, channel);
  doc_->mask_enabled = 1;
  doc_->mask_overlay_view = 1;

  struct Shapes : ShapeKind {
    void render_in_view(shape* s, const fixed_xform&, uint32_t* band, int16_t rows, int16_t width,
                        const QDRect&, int16_t) override {
      // Order-sensitive: tells a shape drawn before or after a layer.
      const int16_t r1 = std::min<int16_t>(rows, s->bounds.bottom / 2);
      for (int y = s->bounds.top / 2; y < r1; ++y)
        for (int x = 0; x < width; x += 2) band[y * width + x] *= 3;
    }
  };
  register_shape_kind(std::make_unique<Shapes>());
  install_seam_member(&DocumentColourServices::select_layer_kernel,
                      [](const picture* p, bool transparent) {
                        if (p == g_scene->own_kernel) {
                          SetCompositeKernel(GetRIPGlobals(), xor_kernel);
                          return;
                        }
                        select_as_layer(p, transparent);
                      });
  const int32_t rot30[4] = {56756, 32768, -32768, 56756};
  const int saved = omp_get_max_threads();
  for (int rotated = 0; rotated < 2; ++rotated) {
    for (int32_t scale : {0x10000, 0x8000, 0xCCCC, 0x5000, 0x20000}) {
      doc_->view_scale = scale;
      std::copy(rotated ? rot30 : kCompositeIdentity, (rotated ? rot30 : kCompositeIdentity) + 4,
                doc_->view_matrix);
      doc_->picture_centre = LongPoint{500 << 16, 310 << 16};
      doc_->view_origin = LongPoint{333 << 16, 201 << 16};
      set_canvas_view_transform(doc_);
      const QDRect band{3, 7, 403, 667};
      std::vector<std::vector<uint32_t>> results;
      for (int threads : {1, 2, 3, 8}) {
        free_view_scratch();
        omp_set_num_threads(threads);
        results.push_back(render(band));
      }
      for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[0], results[i]) << scale << " rotated " << rotated << " run " << i;
    }
  }
  omp_set_num_threads(saved);
  free_view_scratch();
  wet->wet_paint_state = nullptr;
  g_scene = nullptr;
}

}  // namespace
