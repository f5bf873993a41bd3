#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "app/document/layers/DynamicLayerConfirm.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/ChannelCopies.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/ChannelDisplay.h"
#include "app/document/undo/UndoStack.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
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
    new_first_channel(d.doc, name);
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
  ASSERT_TRUE(floater_layer_mask(l, &plane));
  EXPECT_EQ(plane.plane, mask()->plane.GetPicture());
  EXPECT_EQ(plane.h, 0);
  ASSERT_TRUE(toggle_layer_mask(d.doc));
  EXPECT_FALSE(floater_layer_mask(l, &plane));
  toggle_layer_mask(d.doc);
  // Every rebuild makes the layer-bound entries anew.
  second = get_channel_entry_at(d.doc, 1);
  select_channel(d.doc, second);
  EXPECT_TRUE(is_layer_mask_selected(d.doc));
  EXPECT_EQ(current_channel_kind(d.doc), kChannelLayerMask);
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

// A row of mask bytes read at once is what each byte alone reads: inside
// the mask, across its left and right edges and wholly outside it (rows
// above and below, runs left and right of it), where the default byte
// stands.
TEST_F(LayerMasks, ARowOfMaskBytesIsWhatEachByteReads) {
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 9));
  for (int y = 10; y < 30; ++y)
    for (int x = 80; x < 130; ++x) set_mask(x, y, uint8_t(x * 5 + y * 3));
  const struct {
    int32_t x, y, n;
  } runs[] = {{80, 10, 50}, {60, 15, 40}, {100, 29, 60}, {40, 20, 150},
              {0, 5, 200},  {90, 30, 10}, {131, 12, 7},  {70, 11, 1}};
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::Message() << run.x << ", " << run.y << " x " << run.n);
    std::vector<uint8_t> row(size_t(run.n), 0xAB);
    layer_mask_row(mask(), run.x, run.y, run.n, row.data());
    for (int32_t i = 0; i < run.n; ++i)
      ASSERT_EQ(row[size_t(i)], layer_mask_value(mask(), run.x + i, run.y)) << i;
  }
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
  copy_layer_mask_to(static_cast<cruiser*>(l), copy, QDRect{0, 0, 40, 140});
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

// Duplicate reads and writes at document positions: a layer mask copied into
// a new document channel keeps its bytes over the layer and is 255 elsewhere.
TEST_F(LayerMasks, DuplicatingTheLayerMaskIntoANewChannelGives255OutsideTheLayer) {
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 7));
  set_mask(90, 15, 42);
  rebuild_channel_list(d.doc);
  channel_entry* source = get_channel_entry_at(d.doc, 1);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->kind, kChannelLayerMask);
  select_channel(d.doc, source);
  EXPECT_FALSE(duplicate_channel(d.doc, false, source).ok());  // onto itself
  ASSERT_TRUE(duplicate_channel(d.doc, true, nullptr).ok());
  ASSERT_EQ(mask_channel_count(d.doc), 1);
  auto* c = static_cast<mask_channel*>(find_channel_entry(d.doc, kChannelMask, 1)->mask);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->view_masked, 1);  // the mask's byte sense comes along
  auto byte = [&](int x, int y) {
    uint8_t v = 0;
    read_channel_bytes(c, int16_t(y), int16_t(x), 1, &v);
    return int(v);
  };
  EXPECT_EQ(byte(90, 15), 42);
  EXPECT_EQ(byte(85, 12), 7);
  EXPECT_EQ(byte(99, 29), 7);  // the layer runs past the right edge
  EXPECT_EQ(byte(5, 5), 255);  // outside the layer
  EXPECT_EQ(byte(85, 35), 255);
  EXPECT_EQ(layer_mask_value(mask(), 90, 15), 42);
}

// Into an existing channel through the dialog's choice, undone; into a new
// channel, undone by removing it.
TEST_F(LayerMasks, DuplicateIntoAChannelIsUndone) {
  d.doc->undo_disabled = 0;
  mask_channel* a = new_mask_channel_command(d.doc);
  mask_channel* b = new_mask_channel_command(d.doc);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const uint8_t mark = 99;
  write_channel_bytes(a, 40, 60, 1, &mark);
  a->opacity = 1234;
  select_channel(d.doc, entry_for_mask(d.doc, a));
  EXPECT_FALSE(duplicate_channel_from_choice(d.doc, 2).ok());  // the separator
  ASSERT_TRUE(duplicate_channel_from_choice(d.doc, 4).ok());   // the second channel
  uint8_t v = 0;
  read_channel_bytes(b, 40, 60, 1, &v);
  EXPECT_EQ(v, 99);
  EXPECT_EQ(b->opacity, 1234);
  undo_command(false);
  read_channel_bytes(b, 40, 60, 1, &v);
  EXPECT_EQ(v, 0);
  select_channel(d.doc, entry_for_mask(d.doc, a));
  ASSERT_TRUE(duplicate_channel_from_choice(d.doc, 1).ok());
  EXPECT_EQ(mask_channel_count(d.doc), 3);
  undo_command(false);
  EXPECT_EQ(mask_channel_count(d.doc), 2);
  read_channel_bytes(a, 40, 60, 1, &v);
  EXPECT_EQ(v, 99);
}

// The selected channel's bytes replace the top bytes of the current layer's
// pixels at the same document positions; undo gives the pixels back.
TEST_F(LayerMasks, ChannelIntoLayerTransparencyKeepsTheColoursAndIsUndone) {
  d.doc->undo_disabled = 0;
  set_pixel(90, 15, 0xFF112233);
  set_pixel(91, 15, 0x00445566);
  mask_channel* a = new_mask_channel_command(d.doc);
  ASSERT_NE(a, nullptr);
  const uint8_t bytes[2] = {0x40, 0x00};
  write_channel_bytes(a, 15, 90, 2, bytes);
  ASSERT_TRUE(copy_channel_to_layer_transparency(d.doc).ok());
  EXPECT_EQ(pixel(90, 15), 0x40112233u);
  EXPECT_EQ(pixel(91, 15), 0x00445566u);
  EXPECT_EQ(pixel(85, 12) >> 24, 0u);
  undo_command(false);
  EXPECT_EQ(pixel(90, 15), 0xFF112233u);
  // Nothing to copy from the composite.
  select_channel(d.doc, get_channel_entry_at(d.doc, 0));
  EXPECT_FALSE(copy_channel_to_layer_transparency(d.doc).ok());
}

// Mirroring about an axis grows the mask to be symmetric about it; what the
// old mask did not cover reads 255.
TEST_F(LayerMasks, MirrorsGrowTheMaskAboutTheAxis) {
  ASSERT_TRUE(create_layer_mask(l, QDRect{10, 80, 14, 84}, QDRect{10, 80, 14, 84}, 0));
  for (int y = 10; y < 14; ++y)
    for (int x = 80; x < 84; ++x) set_mask(x, y, uint8_t((y - 10) * 4 + (x - 80)));
  auto rect = [&] {
    const QDRect r = channel_origin(mask());
    return std::vector<int>{r.top, r.left, r.bottom, r.right};
  };
  // About the right edge: the left edge stays, the mirror image lies right.
  ASSERT_TRUE(mirror_layer_mask_horizontal(mask(), 84));
  EXPECT_EQ(rect(), (std::vector<int>{10, 80, 14, 88}));
  EXPECT_EQ(layer_mask_value(mask(), 81, 11), 255);
  EXPECT_EQ(layer_mask_value(mask(), 84, 11), 4 + 3);
  EXPECT_EQ(layer_mask_value(mask(), 87, 11), 4 + 0);
  // About the top edge: the top moves up by the growth.
  ASSERT_TRUE(mirror_layer_mask_vertical(mask(), 10));
  EXPECT_EQ(rect(), (std::vector<int>{6, 80, 14, 88}));
  EXPECT_EQ(layer_mask_value(mask(), 84, 6), 12 + 3);  // row 13 mirrored to 6
  EXPECT_EQ(layer_mask_value(mask(), 84, 9), 0 + 3);   // row 10 mirrored to 9
  EXPECT_EQ(layer_mask_value(mask(), 84, 10), 255);
  EXPECT_EQ(mask()->width, 8);
  EXPECT_EQ(mask()->height, 8);
}

// Half a turn reads the bytes backwards in place; a quarter turn of a
// uniform mask swaps its sides about the same centre, keeps its inside and
// fills the corners it uncovers.
TEST_F(LayerMasks, RotationTurnsAboutTheCentre) {
  ASSERT_TRUE(create_layer_mask(l, QDRect{10, 80, 14, 90}, QDRect{10, 80, 14, 90}, 0));
  for (int x = 80; x < 90; ++x) set_mask(x, 10, uint8_t(x));
  QDRect r{0, 0, 0, 0};
  ASSERT_TRUE(rotate_layer_mask(mask(), 3.14159265358979323846, &r, 0));
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{10, 80, 14, 90}));
  for (int x = 80; x < 90; ++x) EXPECT_EQ(layer_mask_value(mask(), x, 13), 169 - x) << x;
  EXPECT_EQ(layer_mask_value(mask(), 85, 10), 0);

  free_layer_mask(l);
  ASSERT_TRUE(create_layer_mask(l, QDRect{10, 80, 30, 120}, QDRect{10, 80, 30, 120}, 200));
  ASSERT_TRUE(rotate_layer_mask(mask(), 3.14159265358979323846 / 2, &r, 7));
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
            (std::vector<int>{0, 90, 40, 110}));
  EXPECT_EQ(r.bottom - r.top, mask()->height);
  EXPECT_EQ(r.right - r.left, mask()->width);
  for (int y = 2; y < 38; ++y) EXPECT_EQ(layer_mask_value(mask(), 100, y), 200) << y;
  for (int x = 92; x < 108; ++x) EXPECT_EQ(layer_mask_value(mask(), x, 20), 200) << x;
  // A small turn keeps the middle and uncovers the corners.
  ASSERT_TRUE(rotate_layer_mask(mask(), 0.3, &r, 7));
  EXPECT_EQ(layer_mask_value(mask(), (r.left + r.right) / 2, (r.top + r.bottom) / 2), 200);
  EXPECT_EQ(layer_mask_value(mask(), r.left, r.top), 7);
}

// The view reaches channels and layer masks through their handles; the
// display flags follow the visible masks.
TEST_F(LayerMasks, TheViewSeesTheVisibleChannelsAndTheActiveLayerMask) {
  mask_channel* a = new_mask_channel_command(d.doc);  // shown and selected
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(d.doc->mask_enabled, 1);
  EXPECT_EQ(d.doc->mask_overlay_view, 1);
  LayerMask* handle = next_display_channel(d.doc, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(next_display_channel(d.doc, handle), nullptr);
  EXPECT_EQ(selected_display_channel(d.doc), handle);
  ChannelEntryView v;
  ASSERT_TRUE(channel_entry_view(handle, &v));
  EXPECT_EQ(v.plane, a->plane.GetPicture());
  EXPECT_EQ(v.visible, 1);
  EXPECT_EQ(v.applies, 0);
  QDRect recorded;
  EXPECT_FALSE(mask_recorded_rect(handle, &recorded));
  EXPECT_EQ(active_layer_mask(d.doc), nullptr);

  ASSERT_TRUE(new_layer_mask_command(d.doc));
  channel_entry* entry = get_channel_entry_at(d.doc, 1);
  ASSERT_EQ(entry->kind, kChannelLayerMask);
  EXPECT_FALSE(picture_shows_layer_mask(d.doc));
  ASSERT_TRUE(set_channel_visible(d.doc, entry, true));
  EXPECT_EQ(active_layer_mask(l), mask());
  EXPECT_EQ(active_layer_mask(d.doc), mask());
  EXPECT_TRUE(picture_shows_layer_mask(d.doc));
  EXPECT_EQ(l->mask_enabled, 1);
  EXPECT_EQ(l->mask_only_view, 1);
  ASSERT_TRUE(mask_recorded_rect(mask(), &recorded));
  EXPECT_EQ(recorded.right, l->bounds.right);
  ASSERT_TRUE(channel_entry_view(mask(), &v));
  EXPECT_EQ(v.applies, 1);
  // Two masks shown: the composite cannot be hidden.
  EXPECT_FALSE(set_channel_visible(d.doc, get_channel_entry_at(d.doc, 0), false));
  set_channel_visible(d.doc, entry, false);
  EXPECT_EQ(l->mask_enabled, 0);
  EXPECT_TRUE(set_channel_visible(d.doc, get_channel_entry_at(d.doc, 0), false));
  EXPECT_EQ(d.doc->mask_only_view, 1);
}

TEST_F(LayerMasks, DeleteLayerWithTheMaskEntrySelectedDeletesOnlyTheMask) {
  EXPECT_TRUE(has_current_layer(d.doc));
  ASSERT_TRUE(new_layer_mask_command(d.doc));
  select_channel(d.doc, get_channel_entry_at(d.doc, 1));
  delete_layer_command(false);
  EXPECT_EQ(l->mask_entry, nullptr);
  EXPECT_EQ(d.doc->current_floater, l);  // the layer stays
  EXPECT_EQ(count_channel_entries(d.doc), 1);
  d.doc->current_floater = nullptr;
  EXPECT_FALSE(has_current_layer(d.doc));
}

TEST_F(LayerMasks, PaintingIntoTheLayerMaskStartsAtTheMasksCorner) {
  l->origin_h = 80;
  l->origin_v = 10;
  ASSERT_TRUE(create_layer_mask(l, l->bounds, QDRect{5, 60, 40, 140}, 255));
  // The layer's pixels.
  EXPECT_EQ(paint_origin_h(l, nullptr), 80);
  EXPECT_EQ(paint_origin_v(nullptr, nullptr), 10);  // the current layer
  rebuild_channel_list(d.doc);
  channel_entry* e = get_channel_entry_at(d.doc, 1);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->kind, kChannelLayerMask);
  const void* stroke_channel = static_cast<channel_object*>(e);
  EXPECT_EQ(paint_origin_h(l, stroke_channel), 60);
  EXPECT_EQ(paint_origin_v(l, stroke_channel), 5);
  d.doc->current_floater = nullptr;
  EXPECT_EQ(paint_origin_h(nullptr, nullptr), 0);
}

// A layer that draws itself keeps its mask unless the question before it
// is committed is answered yes.
TEST_F(LayerMasks, ApplyOnALayerThatDrawsItselfAsksFirst) {
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 0));
  l->kind = kFloaterLiquidInk;
  std::vector<bool> asked;
  static std::vector<bool>* answers_asked = nullptr;
  static bool agree = false;
  answers_asked = &asked;
  // The dialog is shown only when the user is asked.
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    EXPECT_EQ(dialog.resource_id, kDynamicLayerConfirmDialog);
    answers_asked->push_back(true);
    return agree ? bw::platform::ModalDialogResult::kConfirmed
                 : bw::platform::ModalDialogResult::kCancelled;
  });
  for (bool answer : {false, true}) {
    agree = answer;
    EXPECT_EQ(apply_current_layer_mask(d.doc), answer);
    EXPECT_EQ(l->mask_entry == nullptr, answer);
  }
  EXPECT_EQ(asked, (std::vector<bool>{true, true}));  // no script playing: asked
  l->kind = kFloaterPixel;
  bw::platform::SetModalDialogRunner(nullptr);
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 0));
  l->kind = kFloaterWaterColour;
  EXPECT_FALSE(apply_current_layer_mask(d.doc));  // nobody to ask: kept
  EXPECT_NE(l->mask_entry, nullptr);
  l->kind = kFloaterPixel;
}
