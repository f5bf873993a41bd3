#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/ChannelCopies.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/PaintStroke.h"
#include "rip/PicDB.h"

using namespace seltest;

namespace {

std::vector<int16_t> g_alerts;

class MaskChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    d.doc->width = 5;
    d.doc->height = 7;
    d.doc->undo_disabled = 1;
    list_init(&d.doc->channels);
    new_first_channel(d.doc, canvas_name());
  }
  static TVXStringUTF8 canvas_name() {
    TVXStringUTF8 n;
    n.AssignUTF8("Canvas");
    return n;
  }
  std::string names() {
    std::string s;
    for (int32_t i = 0; channel_entry* e = get_channel_entry_at(d.doc, i); ++i)
      s += (i ? "," : "") + std::to_string(e->kind) + ":" + e->name.ToStdString() +
           (e->selected ? "*" : "");
    return s;
  }
  SelectionDocument d;
};

}  // namespace

TEST_F(MaskChannels, NewDocumentListsTheCompositeAndNamesKeepCounting) {
  EXPECT_EQ(names(), "0:Canvas*");
  EXPECT_EQ(find_channel_entry(d.doc, kChannelMask, 0), get_channel_entry_at(d.doc, 0));
  mask_channel* a = new_mask_channel_command(d.doc);
  mask_channel* b = new_mask_channel_command(d.doc);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(names(), "0:Canvas,2:Mask 1,2:Mask 2*");
  EXPECT_EQ(b->visible, 1);
  EXPECT_EQ(a->opacity, kNewChannelOpacity);
  EXPECT_EQ(a->colour, kNewChannelColour);
  EXPECT_EQ(find_channel_entry(d.doc, kChannelMask, 1)->mask, a);
  EXPECT_EQ(get_channel_by_index(d.doc, 1, false)->mask, a);
  EXPECT_EQ(channel_index_in_kind(d.doc, entry_for_mask(d.doc, b)), 2);
  // Deleting the selected last entry selects the one before it.
  ASSERT_TRUE(delete_channel(d.doc, entry_for_mask(d.doc, b)));
  EXPECT_EQ(names(), "0:Canvas,2:Mask 1*");
  new_mask_channel_command(d.doc);
  EXPECT_EQ(names(), "0:Canvas,2:Mask 1,2:Mask 3*");
}

TEST_F(MaskChannels, TheThirtyThirdChannelIsRefused) {
  for (int i = 0; i < kMaxMaskChannels; ++i) ASSERT_NE(new_mask_channel_command(d.doc), nullptr);
  EXPECT_EQ(new_mask_channel_command(d.doc), nullptr);
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertTooManyChannels});
  EXPECT_EQ(mask_channel_count(d.doc), kMaxMaskChannels);
  EXPECT_EQ(count_channel_entries(d.doc), kMaxMaskChannels + 1);
}

TEST_F(MaskChannels, StorageHoldsFourBytesAWordAndRowsGoThroughALane) {
  mask_channel* c = add_mask_channel(d.doc, d.doc, TVXStringUTF8());
  ASSERT_NE(c, nullptr);
  TilePicture* p = c->plane.GetPicture();
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(write_channel_bytes(c, 3, 0, 5, bytes));
  EXPECT_EQ(GetPicturePixel(p, 3, 1) & 0xFF, 5u);  // byte 4 is the first of the second word
  uint32_t row[5] = {0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111};
  ASSERT_TRUE(read_channel_row(c, 3, 0, 5, row, 3));
  EXPECT_EQ(row[4], 0x05111111u);
  row[0] = 0x80000000;
  ASSERT_TRUE(write_channel_row(c, 3, 0, 1, row, 3));
  uint8_t back[5] = {};
  read_channel_bytes(c, 3, 0, 5, back);
  EXPECT_EQ(back[0], 0x80);
  // Samples: clamped, or wrapped by the picture's pattern.
  EXPECT_EQ(get_channel_value_wrapped(d.doc, c, 9, 3), 5);
  d.doc->wrap_on = 1;
  d.doc->wrap_mode = 1;
  EXPECT_EQ(get_channel_value_wrapped(d.doc, c, 6, 3), 2);
  EXPECT_EQ(get_channel_value_wrapped(d.doc, c, -1, 10), 5);
  d.doc->wrap_on = 0;
  // Pixel centres sit at half pixels: 3.0 is halfway between bytes 2 and 3
  // (3 and 4), 3.5 is byte 3; row 2.5 is half of row 2 (all 0) and row 3.
  const int32_t row3 = (3 << 16) + 0x8000;
  EXPECT_EQ(sample_channel_bilinear(d.doc, c, 3 << 16, row3) >> 24, 3u);
  EXPECT_EQ(sample_channel_bilinear(d.doc, c, (3 << 16) + 0x8000, row3) >> 24, 4u);
  EXPECT_EQ(sample_channel_bilinear(d.doc, c, (3 << 16) + 0x8000, 3 << 16) >> 24, 2u);
  fill_channel_rect(c, QDRect{0, 3, 2, 20});
  read_channel_bytes(c, 1, 0, 5, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{0, 0, 0, 255, 255}));
  flip_channel_horizontal(c);
  read_channel_bytes(c, 1, 0, 5, back);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{255, 255, 0, 0, 0}));
  flip_channel_vertical(c);
  read_channel_bytes(c, 5, 0, 5, back);
  EXPECT_EQ(back[0], 255);
}

TEST_F(MaskChannels, LayerChannelsFollowTheCurrentLayerAndTheSelectionIsKept) {
  mask_channel* doc_channel = new_mask_channel_command(d.doc);
  layer* l = doctest::add_layer(d.doc, "Paper");
  l->width = 3;
  l->height = 3;
  list_init(&l->channels);
  mask_channel* own = add_mask_channel(d.doc, l, TVXStringUTF8());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->name.ToStdString(), "Paper Mask 2");
  d.doc->current_floater = l;
  rebuild_channel_list(d.doc);
  EXPECT_EQ(names(), "0:Canvas,3:Paper Mask 2,2:Mask 1*");
  EXPECT_EQ(selected_channel_entry(d.doc)->mask, doc_channel);
  // Only one layer-bound entry shows; document channels together.
  ASSERT_TRUE(set_channel_visible(d.doc, entry_for_mask(d.doc, own), true));
  EXPECT_EQ(own->visible, 1);
  d.doc->current_floater = nullptr;
  rebuild_channel_list(d.doc);
  EXPECT_EQ(names(), "0:Canvas,2:Mask 1*");
}

TEST_F(MaskChannels, HidingTheCompositeNeedsExactlyOneVisibleChannel) {
  mask_channel* a = new_mask_channel_command(d.doc);
  mask_channel* b = new_mask_channel_command(d.doc);
  channel_entry* composite = get_channel_entry_at(d.doc, 0);
  ASSERT_TRUE(a->visible && b->visible);
  EXPECT_FALSE(set_channel_visible(d.doc, composite, false));
  EXPECT_TRUE(channel_entry_visible(d.doc, composite));
  set_channel_visible(d.doc, entry_for_mask(d.doc, a), false);
  EXPECT_TRUE(set_channel_visible(d.doc, composite, false));
  EXPECT_FALSE(channel_entry_visible(d.doc, composite));
  EXPECT_EQ(channel_state(d.doc)->overlay, 0);
  EXPECT_EQ(channel_state(d.doc)->masks_shown, 1);
}

TEST_F(MaskChannels, DeleteAndNewAreUndoneThroughTheUndoStack) {
  d.doc->undo_disabled = 0;
  mask_channel* c = new_mask_channel_command(d.doc);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(top_undo_entry(d.doc), nullptr);
  EXPECT_EQ(top_undo_entry(d.doc)->kind, kUndoChannelAdded);
  undo_command(false);
  EXPECT_EQ(mask_channel_count(d.doc), 0);
  EXPECT_EQ(names(), "0:Canvas*");
  redo_command();
  EXPECT_EQ(mask_channel_count(d.doc), 1);
  EXPECT_EQ(names(), "0:Canvas*,2:Mask 1");
  ASSERT_TRUE(delete_channel(d.doc, entry_for_mask(d.doc, c)));
  EXPECT_EQ(mask_channel_count(d.doc), 0);
  undo_command(false);
  EXPECT_EQ(mask_channel_count(d.doc), 1);
  EXPECT_EQ(mask_channel_of(d.doc->channels.next), c);
}

TEST_F(MaskChannels, EveryReaderOfTheCurrentChannelSeesTheListsKindAndPlane) {
  mask_channel* c = new_mask_channel_command(d.doc);
  ASSERT_NE(c, nullptr);
  const uint8_t byte = 77;
  write_channel_bytes(c, 2, 1, 1, &byte);
  EXPECT_EQ(current_channel_kind(), kChannelMask);
  EXPECT_EQ(current_channel_plane(d.doc), c->plane.GetPicture());
  bool hidden = true;
  EXPECT_EQ(current_channel_entry_kind(&hidden), kChannelMask);
  EXPECT_FALSE(hidden);
  // The stroke target hands that entry to the engine.
  const void* entry = static_cast<channel_object*>(selected_channel_entry(d.doc));
  EXPECT_EQ(current_channel_object(d.doc), entry);
  EXPECT_EQ(current_channel_value_wrapped(d.doc, 1, 2), 77u << 24);
  EXPECT_EQ(current_channel_kind(d.doc), kChannelMask);
  EXPECT_EQ(channel_entry_kind(entry), kChannelMask);
  EXPECT_EQ(channel_entry_plane(entry), c->plane.GetPicture());
  EXPECT_EQ(channel_object_kind(const_cast<void*>(entry)), kChannelMask);
  // Clear with the channel current clears only the channel.
  d.doc->colour_plane.Create(d.doc, 5, 7, 0x11223344, kPixelARGB, 0, 0.0, 0.0);
  clear_current_channel(d.doc, QDRect{0, 0, 7, 5});
  uint8_t row[5];
  read_channel_bytes(c, 2, 0, 5, row);
  EXPECT_EQ(row[1], 255);
  EXPECT_EQ(GetPicturePixel(d.doc->colour_plane.GetPicture(), 2, 1), 0x11223344u);
  // The composite selected: kind 0 everywhere.
  select_channel(d.doc, get_channel_entry_at(d.doc, 0));
  EXPECT_EQ(current_channel_kind(), kChannelCanvas);
  EXPECT_EQ(current_channel_plane(d.doc), nullptr);
}

// A selection brought with an image becomes a new channel in the channel
// sense: 255 where fully selected (selection byte 0).
TEST_F(MaskChannels, NewChannelFromSelectionHoldsTheSelectionInverted) {
  d.doc->colour_plane.Create(d.doc, 5, 7, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  const uint32_t row[5] = {0x00112233u, 0x40112233u, 0xFF112233u, 0x00000000u, 0xFFFFFFFFu};
  WritePictureRow(d.doc->colour_plane.GetPicture(), 3, 0, 5, row);
  const Result<mask_channel*> made = new_channel_from_selection(d.doc);
  ASSERT_TRUE(made.ok());
  mask_channel* c = made.value();
  uint8_t bytes[5];
  read_channel_bytes(c, 3, 0, 5, bytes);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 5), (std::vector<int>{255, 0xBF, 0, 255, 0}));
  read_channel_bytes(c, 0, 0, 5, bytes);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(names(), "0:Canvas*,2:Mask 1");
}
