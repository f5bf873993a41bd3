// Rows and columns written through the canvas selection, the per-thread row
// buffers and the masked rectangle copy.
#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

#include "app/document/compositing/ThreadScratch.h"
#include "app/document/picture_fixture.h"
#include "app/document/seam_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "rip/PackedColour.h"

namespace {

using SelectionRowsTest = doctest::PictureTest;

TEST_F(SelectionRowsTest, CanvasRowsPassOnlyWhereSelected) {
  canvas* c = Doc(10, 10, 0);
  // Mask bytes 255 (protected), 0 (selected), 128 (half).
  Put(c->colour_plane, 2, 0, 0xFF102030u);
  Put(c->colour_plane, 2, 1, 0x00102030u);
  Put(c->colour_plane, 2, 2, 0x80102030u);
  uint32_t row[3] = {0xAAC0D0E0u, 0xAAC0D0E0u, 0xAAC0D0E0u};

  c->mask_rows = 0;  // only the colour bytes are written
  std::vector<uint32_t> plain(row, row + 3);
  ASSERT_TRUE(put_layer_row_in_selection(c, 2, 0, 3, plain.data(), nullptr));
  EXPECT_EQ(Pixel(c->colour_plane, 2, 0), 0xFFC0D0E0u);
  EXPECT_EQ(Pixel(c->colour_plane, 2, 1), 0x00C0D0E0u);

  Put(c->colour_plane, 2, 0, 0xFF102030u);
  Put(c->colour_plane, 2, 1, 0x00102030u);
  Put(c->colour_plane, 2, 2, 0x80102030u);
  c->mask_rows = 1;
  ASSERT_TRUE(put_layer_row_in_selection(c, 2, 0, 3, row, nullptr));
  EXPECT_EQ(Pixel(c->colour_plane, 2, 0), 0xFF102030u);  // unchanged
  EXPECT_EQ(Pixel(c->colour_plane, 2, 1), 0x00C0D0E0u);  // the new colour exactly
  EXPECT_EQ(Pixel(c->colour_plane, 2, 2),
            lerp_rgb(0xAAC0D0E0u, 0x80102030u, uint16_t(128 * 257)) | 0x80000000u);

  // The column form keeps the mask bytes the same way.
  Put(c->colour_plane, 5, 7, 0xFF000000u);
  Put(c->colour_plane, 6, 7, 0x00000000u);
  uint32_t col[2] = {0x00FFFFFFu, 0x00FFFFFFu};
  ASSERT_TRUE(put_layer_column_in_selection(c, 5, 7, 2, col, nullptr));
  EXPECT_EQ(Pixel(c->colour_plane, 5, 7), 0xFF000000u);
  EXPECT_EQ(Pixel(c->colour_plane, 6, 7), 0x00FFFFFFu);
  c->mask_rows = 0;
  uint32_t col2[2] = {0x11ABCDEFu, 0x11ABCDEFu};
  ASSERT_TRUE(put_layer_column_in_selection(c, 5, 7, 2, col2, nullptr));
  EXPECT_EQ(Pixel(c->colour_plane, 5, 7), 0xFFABCDEFu);
}

TEST_F(SelectionRowsTest, LayerRowsUseTheCanvasMaskUnderThem) {
  canvas* c = Doc(20, 20, 0xFF000000u);     // nothing selected ...
  Put(c->colour_plane, 7, 5, 0x00000000u);  // ... but canvas (5, 7)
  c->mask_rows = 1;
  layer* l = new_layer(10, 10, 0x40010203u);
  l->origin_h = 3;
  l->origin_v = 4;
  uint32_t row[4] = {0x00F0F0F0u, 0x00F0F0F0u, 0x00F0F0F0u, 0x00F0F0F0u};
  ASSERT_TRUE(put_layer_row_in_selection(l, 3, 1, 4, row, nullptr));
  // Layer (1, 3) lies over canvas (4, 7); layer (2, 3) over the selected (5, 7).
  EXPECT_EQ(Pixel(l->colour_plane, 3, 1), 0x40010203u);
  EXPECT_EQ(Pixel(l->colour_plane, 3, 2), 0x40F0F0F0u);  // keeps its transparency
  EXPECT_EQ(Pixel(l->colour_plane, 3, 3), 0x40010203u);
  release_picture(l);
}

TEST_F(SelectionRowsTest, BlendThroughSelection) {
  canvas* c = Doc(20, 20, 0xFF000000u);
  layer* l = new_layer(10, 10, 0);
  // No selection limit: the layer's own transparency protects its pixels.
  uint32_t old_px[2] = {0xFF112233u, 0x00112233u};
  uint32_t n[2] = {0x00AABBCCu, 0x00AABBCCu};
  ASSERT_TRUE(blend_row_in_selection(l, 0, 0, 2, n, old_px, true));
  EXPECT_EQ(n[0], 0xFF112233u);
  EXPECT_EQ(n[1], 0x00AABBCCu);

  c->selection_draw_mode = 2;
  c->draw_inside = 1;
  Put(c->colour_plane, 0, 1, 0x00000000u);
  uint32_t m[2] = {0x00AABBCCu, 0x00AABBCCu};
  uint32_t o2[2] = {0x80112233u, 0x80112233u};
  ASSERT_TRUE(blend_row_in_selection(l, 0, 0, 2, m, o2, true));
  EXPECT_EQ(m[0], 0x80112233u);  // outside the selection: old kept
  EXPECT_EQ(m[1], 0x00AABBCCu);  // whole pixels: transparency too
  uint32_t k[2] = {0x00AABBCCu, 0x00AABBCCu};
  ASSERT_TRUE(blend_row_in_selection(l, 0, 0, 2, k, o2, false));
  EXPECT_EQ(k[1], 0x80AABBCCu);
  // Drawing outside: the selected pixel keeps its old colour, the
  // unselected one takes the new.
  c->draw_inside = 0;
  c->selection_draw_mode = 1;
  uint32_t out[2] = {0x00AABBCCu, 0x00AABBCCu};
  ASSERT_TRUE(blend_row_in_selection(l, 0, 0, 2, out, o2, true));
  EXPECT_EQ(out[0], 0x00AABBCCu);
  EXPECT_EQ(out[1], 0x80112233u);
  release_picture(l);
}

TEST_F(SelectionRowsTest, WritersOnWorkerThreadsMatchOneThread) {
  auto paint = [&](int threads) {
    canvas* c = Doc(300, 300, 0, false);
    set_current_picture(c);
    c->mask_rows = 1;
    for (int y = 0; y < 300; ++y) {
      std::vector<uint32_t> mask(300);
      for (int x = 0; x < 300; ++x) mask[size_t(x)] = uint32_t((x * 7 + y) & 0xFF) << 24;
      WritePictureRow(c->colour_plane.GetPicture(), y, 0, 300, mask.data());
    }
    ensure_row_buffers(8);  // shorter than the rows: each thread grows its own
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < 300; ++y) {
      std::vector<uint32_t> row(300, 0x00FFFFFFu - uint32_t(y));
      put_layer_row_in_selection(c, int16_t(y), 0, 300, row.data(), nullptr);
    }
    std::vector<uint32_t> out(300 * 300);
    for (int y = 0; y < 300; ++y)
      ReadPictureRow(c->colour_plane.GetPicture(), y, 0, 300, &out[size_t(y) * 300]);
    return out;
  };
  EXPECT_EQ(paint(1), paint(4));
}

TEST_F(SelectionRowsTest, RowBuffersAreReplacedOnlyOutsideRegions) {
  ASSERT_TRUE(ensure_row_buffers(16));
  EXPECT_EQ(row_buffer_capacity(), 16);
  EXPECT_EQ(row_buffer_b(), row_buffer_a() + 16);
  EXPECT_EQ(row_buffer_d(), row_buffer_a() + 48);
  bool refused = true;
#pragma omp parallel num_threads(2)
  {
    if (ensure_row_buffers(64)) {
#pragma omp atomic write
      refused = false;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(row_buffer_capacity(), 16);
}

TEST_F(SelectionRowsTest, MaskedCopyWithinOnePictureMatchesABuffer) {
  canvas* c = Doc(60, 40, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x) Put(c->colour_plane, y, x, uint32_t(y * 1000 + x));
  canvas* expected = Doc(60, 40, 0, false);
  copy_plane_rect_masked(QDRect{0, 0, 60, 40}, 0, 0, 0xFFFFFFFFu, c, expected);
  // Through a separate copy: rows 5..34 moved 10 down and 3 right, low 16 bits.
  canvas* source = Doc(60, 40, 0, false);
  copy_plane_rect_masked(QDRect{0, 0, 60, 40}, 0, 0, 0xFFFFFFFFu, c, source);
  copy_plane_rect_masked(QDRect{5, 0, 35, 40}, 3, 15, 0x0000FFFFu, source, expected);
  copy_plane_rect_masked(QDRect{5, 0, 35, 40}, 3, 15, 0x0000FFFFu, c, c);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(Pixel(c->colour_plane, y, x), Pixel(expected->colour_plane, y, x)) << y << "," << x;
  // Clipped at the far edges: columns 37..39 only.
  EXPECT_EQ(Pixel(c->colour_plane, 15, 39),
            ((15 * 1000u) & 0xFFFF0000u) | ((5 * 1000u + 36) & 0xFFFFu));
}

}  // namespace

namespace {

TEST_F(SelectionRowsTest, RowBeforeChangePrefersSavedTiles) {
  canvas* c = Doc(10, 500, 0x01);
  layer* target = new_layer(10, 500, 0x02);
  struct entry_t : undo_stack_entry {
    void undo() override {}
    void redo() override {}
    void close() override {}
    void exchange() override {}
  };
  uint32_t row[2];
  read_row_before_change(c, 0, 239, 2, row);  // no entry: the document as it is
  EXPECT_EQ(row[0], 0x01u);

  auto* e = new entry_t();
  e->target = target;
  list_insert_after(&c->undo_list, &e->link);
  TilePictureRef& saved = e->saved_planes[kSavedColour];
  ASSERT_TRUE(saved.Create(nullptr, 500, 10, 0x02, kPixelARGB, 1, 0, 0));
  CopyPictureTile(target->colour_plane.GetPicture(), saved.GetPicture(), 0, 0);
  uint32_t changed[2] = {0x77, 0x77};
  WritePictureRow(target->colour_plane.GetPicture(), 0, 239, 2, changed);
  read_row_before_change(c, 0, 239, 2, row);
  EXPECT_EQ(row[0], 0x02u);  // tile 0 was saved before the change
  EXPECT_EQ(row[1], 0x77u);  // tile 1 was not
  saved.Release();
  release_picture(target);
}

}  // namespace

namespace {

TEST_F(SelectionRowsTest, EachThreadHasItsOwnTilePixmap) {
  ASSERT_TRUE(init_thread_pixmaps());
  ASSERT_NE(thread_tile_pixmap(), nullptr);
  EXPECT_EQ(thread_tile_pixmap()->width, 240);
  EXPECT_EQ(buffer_less_pixmap()->data, nullptr);
  std::vector<PixmapDescriptor*> seen(size_t(omp_get_max_threads()), nullptr);
#pragma omp parallel
  seen[size_t(omp_get_thread_num())] = thread_tile_pixmap();
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]);
  free_thread_scratch();
  EXPECT_EQ(thread_tile_pixmap(), nullptr);
  EXPECT_EQ(row_buffer_a(), nullptr);
}

}  // namespace
