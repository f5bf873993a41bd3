#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "app/document/seams/SelectionSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/selection/LayerMasks.h"
#include "app/selection/selection_fixture.h"
#include "rip/PicDB.h"

using namespace seltest;

namespace {

class LayerMasks : public ::testing::Test {
 protected:
  void SetUp() override {
    d.doc->undo_disabled = 1;
    list_init(&d.doc->channels);
    TVXStringUTF8 name;
    name.AssignUTF8("Canvas");
    document_selection_services().new_first_channel(d.doc, name);
    l = doctest::add_layer(d.doc, "Paper");
    // Past the document's right edge.
    doctest::set_bounds(l, 10, 80, 30, 130);
    l->width = 50;
    l->height = 20;
    l->colour_plane.Create(l, 50, 20, 0, kPixelARGB, 0, 0.0, 0.0);
    d.doc->current_floater = l;
  }
  uint32_t pixel(int x, int y) {  // document coordinates
    return GetPicturePixel(l->colour_plane.GetPicture(), int16_t(y - 10), int16_t(x - 80));
  }
  void set_pixel(int x, int y, uint32_t v) {
    WritePictureRow(l->colour_plane.GetPicture(), y - 10, x - 80, 1, &v);
  }
  LayerMask* mask() { return static_cast<LayerMask*>(l->mask_entry); }
  void set_mask(int x, int y, uint8_t v) {
    const QDRect r = channel_origin(mask());
    write_channel_bytes(mask(), int16_t(y - r.top), int16_t(x - r.left), 1, &v);
  }
  SelectionDocument d;
  layer* l = nullptr;
};

}  // namespace

TEST_F(LayerMasks, NewMaskCoversTheLayerAndTheDocumentAndReadsAllShown) {
  ASSERT_TRUE(new_layer_mask_command(d.doc));
  const QDRect r = channel_origin(mask());
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{0, 0, 100, 130}));
  EXPECT_EQ(mask()->view_masked, 1);
  for (int x : {0, 50, 99, 129, 200}) EXPECT_EQ(layer_mask_value(mask(), x, 20), 255) << x;
  channel_entry* second = get_channel_entry_at(d.doc, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->kind, kChannelLayerMask);
  EXPECT_EQ(second->name.ToStdString(), "Paper Layer Mask");
  EXPECT_FALSE(new_layer_mask_command(d.doc));  // one mask a layer
  // The compositor reads the enabled mask from its plane at its origin.
  LayerMaskPlane plane;
  ASSERT_TRUE(display_selection_services().layer_mask(l, &plane));
  EXPECT_EQ(plane.plane, mask()->plane.GetPicture());
  EXPECT_EQ(plane.h, 0);
  ASSERT_TRUE(toggle_layer_mask(d.doc));
  EXPECT_FALSE(display_selection_services().layer_mask(l, &plane));
  toggle_layer_mask(d.doc);
  // Every rebuild makes the layer-bound entries anew.
  second = get_channel_entry_at(d.doc, 1);
  select_channel(d.doc, second);
  EXPECT_TRUE(document_selection_services().is_layer_mask_selected(d.doc));
  EXPECT_EQ(document_selection_services().current_channel_kind(d.doc), kChannelLayerMask);
}

TEST_F(LayerMasks, FromTransparencyMovesOpacityIntoTheMaskAndApplyBringsItBack) {
  set_pixel(85, 12, 0x40112233);  // a quarter transparent
  set_pixel(86, 12, 0xFF112233);  // fully transparent
  set_pixel(87, 12, 0x00112233);  // opaque
  ASSERT_TRUE(new_layer_mask_from_transparency(d.doc, nullptr));
  EXPECT_EQ(layer_mask_value(mask(), 85, 12), 0xBF);
  EXPECT_EQ(layer_mask_value(mask(), 86, 12), 0);
  EXPECT_EQ(layer_mask_value(mask(), 87, 12), 255);
  EXPECT_EQ(pixel(85, 12), 0x00112233u);
  EXPECT_EQ(pixel(86, 12), 0xFF112233u);
  EXPECT_EQ(pixel(87, 12), 0x00112233u);
  // Applying: 255 keeps an opaque pixel opaque, 0 makes it transparent, and
  // 0xBF brings back the opacity it came from.
  set_mask(88, 12, 0);
  set_pixel(88, 12, 0x00112233);
  ASSERT_TRUE(apply_current_layer_mask(d.doc));
  EXPECT_EQ(l->mask_entry, nullptr);
  EXPECT_EQ(pixel(87, 12), 0x00112233u);
  EXPECT_EQ(pixel(88, 12), 0xFF112233u);
  EXPECT_EQ(pixel(85, 12), 0x40112233u);
  EXPECT_EQ(pixel(86, 12), 0xFF112233u);
}

TEST_F(LayerMasks, MoveKeepsTheMaskAlignedAndGrowingRightAddsWholeTiles) {
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 255));
  set_mask(90, 15, 7);
  doctest::set_bounds(l, 13, 85, 33, 135);  // moved by (5, 3)
  ASSERT_TRUE(copy_layer_mask_area(l, l->bounds, false));
  EXPECT_EQ(layer_mask_value(mask(), 95, 18), 7);
  EXPECT_EQ(layer_mask_value(mask(), 90, 15), 255);
  const int16_t width = mask()->width;
  doctest::set_bounds(l, 13, 85, 33, 200);  // grown to the right
  ASSERT_TRUE(copy_layer_mask_area(l, l->bounds, false));
  EXPECT_EQ(mask()->width, width + kLayerMaskTileRowBytes);
  EXPECT_EQ(layer_mask_value(mask(), 95, 18), 7);
  EXPECT_EQ(layer_mask_value(mask(), 190, 18), 255);
}

TEST_F(LayerMasks, TilesFromEightThreadsEqualTheSerialTiles) {
  const int before = omp_get_max_threads();
  omp_set_num_threads(8);
  ASSERT_TRUE(create_layer_mask(l, QDRect{0, 0, 500, 1300}, l->bounds, 200));
  for (int y = 0; y < 500; y += 7)
    for (int x = 0; x < 1300; x += 13) set_mask(x, y, uint8_t(x * 7 + y));
  const int32_t corners[4][2] = {{0, 0}, {0, 960}, {240, 0}, {480, 960}};
  std::vector<std::vector<uint8_t>> serial;
  for (const auto& c : corners) {
    const uint8_t* t = get_layer_mask_tile(mask(), c[0], c[1]);
    ASSERT_NE(t, nullptr);
    serial.emplace_back(t, t + kLayerMaskTileBytes);
  }
  EXPECT_EQ(serial[3][0], 200);  // outside the mask: the default byte
  int mismatches = 0;
#pragma omp parallel num_threads(8) reduction(+ : mismatches)
  for (int round = 0; round < 20; ++round) {
    const int k = (omp_get_thread_num() + round) % 4;
    const uint8_t* t = get_layer_mask_tile(mask(), corners[k][0], corners[k][1]);
    if (t == nullptr || std::memcmp(t, serial[size_t(k)].data(), kLayerMaskTileBytes) != 0)
      ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
  omp_set_num_threads(before);
}

TEST_F(LayerMasks, DeleteIsUndoneAndTheUndoEntryHoldsTheMask) {
  d.doc->undo_disabled = 0;
  ASSERT_TRUE(new_layer_mask_command(d.doc));
  LayerMask* m = mask();
  ASSERT_TRUE(delete_current_layer_mask(d.doc));
  EXPECT_EQ(l->mask_entry, nullptr);
  EXPECT_EQ(count_channel_entries(d.doc), 1);
  undo_command(false);
  EXPECT_EQ(l->mask_entry, m);
  EXPECT_EQ(count_channel_entries(d.doc), 2);
  undo_command(false);  // the create
  EXPECT_EQ(l->mask_entry, nullptr);
}

TEST_F(LayerMasks, ACopiedLayerGetsItsOwnCopyOfTheMask) {
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 200));
  set_mask(90, 15, 9);
  mask()->enabled = 0;
  layer* copy = doctest::add_layer(d.doc, "Copy");
  doctest::set_bounds(copy, 10, 80, 30, 130);
  document_selection_services().copy_layer_mask_to(l, copy, QDRect{0, 0, 40, 140});
  auto* m = static_cast<LayerMask*>(copy->mask_entry);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m, mask());
  const QDRect r = channel_origin(m);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{0, 0, 40, 140}));
  EXPECT_EQ(layer_mask_value(m, 90, 15), 9);
  EXPECT_EQ(layer_mask_value(m, 5, 5), 200);
  EXPECT_EQ(m->enabled, 0);
  EXPECT_TRUE(copy_layer_mask_to(copy, copy, QDRect{0, 0, 1, 1}));  // one shared mask
}
