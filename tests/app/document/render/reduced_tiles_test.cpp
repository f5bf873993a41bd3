// Reduced copies of tiles kept between redraws of a zoomed-out view: the
// bytes they draw are those of a fresh reduction, every kind of write to a
// tile between two redraws shows in the second, a tile that a stroke keeps
// pinned is never kept, and the copies stay within their budget.
#include "app/document/render/ReducedTiles.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <functional>
#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/CanvasComposite.h"
#include "app/document/render/ViewRows.h"
#include "app/document/view_fixture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

const int32_t kReducedViewMatrix[4] = {0x10000, 0, 0, 0x10000};

void show_at(canvas* c, int32_t scale) {
  c->view_scale = scale;
  std::copy(kReducedViewMatrix, kReducedViewMatrix + 4, c->view_matrix);
  set_canvas_view_transform(c);
}

// Pixels of (x a + y b) ^ seed with some transparency, some fully clear.
void fill_pattern(TilePicture* p, int w, int h, uint32_t seed, bool transparency) {
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = uint32_t(x * 2654435761u) ^ uint32_t(y * 40503u) ^ seed;
      const uint32_t t = !transparency ? 0u : ((v >> 9) & 7) == 0 ? 0xFF000000u : (v & 0x7F000000u);
      row[size_t(x)] = (v & 0x00FFFFFF) | t;
    }
    PutPictureRow(p, int16_t(y), 0, int16_t(w), row.data());
  }
}

class ReducedTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    begin_view_fixture(600);
    free_view_scratch();
    doc_ = new canvas();
    doc_->width = kW;
    doc_->height = kH;
    doc_->bounds = QDRect{0, 0, kH, kW};
    doc_->colour_plane.Create(nullptr, kW, kH, 0x00FFFFFF, kPixelARGB, 0, 0.0, 1.0);
    fill_pattern(doc_->colour_plane.GetPicture(), kW, kH, 0, false);
    layer_ = new layer();
    layer_->width = kLayerW;
    layer_->height = kLayerH;
    layer_->origin_h = 37;
    layer_->origin_v = 11;
    layer_->bounds = QDRect{11, 37, int16_t(11 + kLayerH), int16_t(37 + kLayerW)};
    layer_->colour_plane.Create(nullptr, kLayerW, kLayerH, 0, kPixelARGB, 0, 0.0, 1.0);
    fill_pattern(layer_->colour_plane.GetPicture(), kLayerW, kLayerH, 0x5A5A5A, true);
    append_child(doc_, layer_);
    show_at(doc_, 0x8000);
  }
  void TearDown() override {
    release_picture(doc_);
    free_view_scratch();
    omp_set_num_threads(saved_threads_);
    free_thread_scratch_tiles(&picture_thread_scratch());
    reset_document_for_tests();
    reset_tile_store_for_tests();
  }
  std::vector<uint32_t> render(bool keep) {
    view_row_settings().keep_reduced_tiles = keep;
    const QDRect band{0, 0, 300, 400};
    std::vector<uint32_t> out(size_t(300 * 400), 0);
    EXPECT_FALSE(
        RenderCanvasUpdate(doc_, out.data(), band, doc_->view_transform, false, nullptr, nullptr));
    view_row_settings().keep_reduced_tiles = true;
    return out;
  }
  TilePicture* layer_plane() { return layer_->colour_plane.GetPicture(); }

  static constexpr int16_t kW = 900, kH = 700, kLayerW = 700, kLayerH = 560;
  canvas* doc_ = nullptr;
  layer* layer_ = nullptr;
  const int saved_threads_ = omp_get_max_threads();
};

// Every reduction, at one and at four threads: the redraw that keeps the
// copies and the one drawn from them give the bytes of a redraw reducing
// every tile afresh.
TEST_F(ReducedTilesTest, KeptCopiesDrawFreshBytesAtAnyThreadCount) {
  for (int32_t scale : {0x8000, 0xC000, 0xAAAA, 0x4000, 0x5000, 0x2000}) {
    show_at(doc_, scale);
    for (int threads : {1, 4}) {
      omp_set_num_threads(threads);
      drop_reduced_tile_copies();
      const std::vector<uint32_t> fresh = render(false);
      EXPECT_EQ(reduced_tile_copy_bytes(), 0u);
      EXPECT_EQ(render(true), fresh) << std::hex << scale << " keeping, " << threads;
      EXPECT_GT(reduced_tile_copy_bytes(), 0u) << std::hex << scale;
      EXPECT_EQ(render(true), fresh) << std::hex << scale << " kept, " << threads;
    }
  }
}

// A write of each kind between two redraws shows in the second one.
TEST_F(ReducedTilesTest, AWriteBetweenRedrawsIsShown) {
  struct Case {
    const char* name;
    std::function<void(TilePicture*)> write;
  };
  const std::vector<Case> cases = {
      {"row write",
       [](TilePicture* p) {
         std::vector<uint32_t> row(300, 0x00123456);
         PutPictureRow(p, 100, 50, 300, row.data());
       }},
      {"rectangle write",
       [](TilePicture* p) {
         std::vector<uint32_t> px(size_t(30 * 40), 0x40ABCDEF);
         WritePictureRect(p, TileRect{200, 230, 230, 270}, px.data());
       }},
      {"pixels through a write fetch",
       [](TilePicture* p) {
         Tile* t = FetchTile(p, 1, 0, true, false);
         ASSERT_NE(t, nullptr);
         for (int i = 0; i < kTileWords; i += 7) t->pixels[i] = 0x00FF00FF;
         UnlockTile(t);
       }},
      {"pixels after marking a pinned tile",
       [](TilePicture* p) {
         Tile* t = GetPictureTile(p, 0, 0, false, nullptr);
         ASSERT_NE(t, nullptr);
         MarkTileModified(GetTileSlot(p, 0), t);
         for (int i = 0; i < kTileWords; i += 5) t->pixels[i] = 0x20000000;
         UnlockTile(t);
       }},
      {"cleared picture", [](TilePicture* p) { ClearTilePicture(p); }},
  };
  for (const Case& c : cases) {
    fill_pattern(layer_plane(), kLayerW, kLayerH, 0x5A5A5A, true);
    drop_reduced_tile_copies();
    render(true);  // keeps the copies
    render(true);
    c.write(layer_plane());
    const std::vector<uint32_t> fresh = render(false);
    EXPECT_EQ(render(true), fresh) << c.name;
    EXPECT_EQ(render(true), fresh) << c.name << ", kept again";
  }
}

// A stroke keeps its tiles pinned from the mark before its first dab to
// after its last: redraws between dabs must not keep those tiles, or the
// later dabs would not show.
TEST_F(ReducedTilesTest, ATilePinnedByAStrokeIsNotKept) {
  Tile* held = FetchTile(layer_plane(), 0, 0, true, false);  // the stroke's pin and mark
  ASSERT_NE(held, nullptr);
  held->pixels[0] = 0x00000000;
  render(true);
  for (int i = 0; i < kTileWords; i += 3) held->pixels[i] = 0x00FFFFFF;  // a later dab
  const std::vector<uint32_t> during = render(true);
  EXPECT_EQ(during, render(false));
  UnlockTile(held);
  EXPECT_EQ(render(true), during);
  EXPECT_EQ(render(true), during);
}

// The copies stay within their budget, dropping the least recently drawn.
TEST_F(ReducedTilesTest, CopiesStayWithinTheirBudget) {
  show_at(doc_, 0x8000);
  const size_t one_copy = size_t(120 * 120 * 4) + 256;
  set_reduced_tile_budget_for_tests(one_copy * 16);  // one a shard
  omp_set_num_threads(1);
  const std::vector<uint32_t> fresh = render(false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(render(true), fresh);
    EXPECT_LE(reduced_tile_copy_bytes(), reduced_tile_copy_budget());
  }
  set_reduced_tile_budget_for_tests(0);
}

}  // namespace
