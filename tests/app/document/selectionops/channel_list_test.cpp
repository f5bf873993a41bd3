// The Channels palette's list: row geometry, clicks, scrolling and the
// attributes dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/services/Alerts.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace channel_list_test {

std::vector<int16_t> g_alerts;

class ChannelListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    reset_channel_list_for_tests();
    c = d.doc;
    c->width = 8;
    c->height = 4;
    c->undo_disabled = 1;
    list_init(&c->channels);
    ASSERT_TRUE(new_first_channel(c, TVXStringUTF8()));
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_channel_list_for_tests();
  }
  seltest::SelectionDocument d;
  canvas* c = nullptr;
  const QDRect list{100, 10, 400, 200};
};

TEST_F(ChannelListTest, RowsPlaceTheirEyeThumbnailAndName) {
  ASSERT_NE(new_mask_channel_command(c), nullptr);
  ChannelRowLayout r;
  // Size 20: no thumbnails, the name 26 pixels in.
  ASSERT_TRUE(channel_row_layout(c, 1, list, 20, &r));
  EXPECT_EQ(r.name_left, 10 + 26);
  EXPECT_EQ(r.thumbnail.right - r.thumbnail.left, 0);
  EXPECT_EQ(r.row.top, 100 + 26);
  EXPECT_TRUE(r.top_line);
  EXPECT_TRUE(r.highlighted);
  ASSERT_TRUE(channel_row_layout(c, 0, list, 32, &r));
  EXPECT_EQ(r.row.top, 101);  // the first visible row starts a pixel lower
  EXPECT_EQ((std::vector<int16_t>{r.thumbnail.top, r.thumbnail.left, r.thumbnail.bottom,
                                  r.thumbnail.right}),
            (std::vector<int16_t>{104, 31, 136, 63}));
  EXPECT_EQ(r.name_left, 10 + 32 + 24);
  EXPECT_FALSE(r.top_line);
  EXPECT_FALSE(channel_row_layout(c, 2, list, 32, &r));
}

TEST_F(ChannelListTest, ClicksSelectShowOrOpenTheMenuAndPastTheRowsDoNothing) {
  for (int i = 0; i < kMaxMaskChannels; ++i) ASSERT_NE(new_mask_channel_command(c), nullptr);
  ChannelSelection* s = channel_state(c);
  channel_entry* composite = get_channel_entry_at(c, 0);
  select_channel(c, composite);
  channel_entry* hit = nullptr;
  // Scrolled so that row index 33 (the 32nd channel) is under the point.
  s->scroll_row = 30;
  EXPECT_EQ(
      channel_list_click(c, list, QDPoint{int16_t(100 + 3 * 26 + 5), 100}, 0, false, 20, &hit),
      ChannelListClick::kIgnored);
  EXPECT_TRUE(composite->selected);
  s->scroll_row = 0;
  // Below the last row, and on the list's last pixel column.
  EXPECT_EQ(channel_list_click(c, list, QDPoint{105, 199}, 0, false, 20, &hit),
            ChannelListClick::kIgnored);
  const QDPoint row1{int16_t(100 + 26 + 5), 100};
  EXPECT_EQ(channel_list_click(c, list, row1, bw::platform::kModifierControl, false, 20, &hit),
            ChannelListClick::kContextMenu);
  EXPECT_EQ(hit, get_channel_entry_at(c, 1));
  EXPECT_TRUE(composite->selected);
  EXPECT_EQ(channel_list_click(c, list, row1,
                               bw::platform::kModifierControl | bw::platform::kModifierOption,
                               false, 20, &hit),
            ChannelListClick::kClicked);
  EXPECT_TRUE(hit->selected);
  // The eye flips the visibility only.
  const bool shown = channel_entry_visible(c, get_channel_entry_at(c, 2));
  channel_list_click(c, list, QDPoint{int16_t(100 + 2 * 26 + 5), 12}, 0, false, 20, &hit);
  EXPECT_NE(channel_entry_visible(c, hit), shown);
  EXPECT_FALSE(hit->selected);
}

TEST_F(ChannelListTest, ScrollingKeepsToTheRangeAndAShorterListFills) {
  for (int i = 0; i < 10; ++i) ASSERT_NE(new_mask_channel_command(c), nullptr);
  EXPECT_EQ(channel_list_page(5, 100), 4);
  EXPECT_EQ(channel_list_page(40, 10), 5);
  EXPECT_EQ(channel_list_page(1, 100), 2);
  EXPECT_TRUE(apply_channel_list_scroll(c, 20, 7));
  EXPECT_EQ(channel_state(c)->scroll_row, 7);
  EXPECT_FALSE(apply_channel_list_scroll(c, 1, 7));
  // 11 entries, 26-pixel rows: 4 rows show in 104 pixels, so row 7 leaves
  // them filled; 208 pixels (8 rows) pulls the scroll back to 3.
  set_channel_list_height(c, 104, 20);
  EXPECT_EQ(channel_state(c)->scroll_row, 7);
  set_channel_list_height(c, 208, 20);
  EXPECT_EQ(channel_state(c)->scroll_row, 3);
}

TEST_F(ChannelListTest, AttributesClampTheOpacityInvertOnSenseAndRefuseLongNames) {
  mask_channel* m = new_mask_channel_command(c);
  ASSERT_NE(m, nullptr);
  channel_entry* e = entry_for_mask(c, m);
  const uint8_t bytes[2] = {10, 200};
  ASSERT_TRUE(write_channel_bytes(m, 2, 3, 2, bytes));
  EXPECT_FALSE(apply_channel_attributes(c, e, std::string(32, 'x'), 1, 100, 0));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertNameTooLong});
  EXPECT_EQ(m->view_masked, 0);
  ASSERT_TRUE(apply_channel_attributes(c, e, std::string(31, 'x'), 1, 65536, 0x12345678));
  EXPECT_EQ(m->opacity, 65535);
  EXPECT_EQ(m->colour, 0x345678u);
  EXPECT_EQ(m->view_masked, 1);
  uint8_t got[2] = {0, 0};
  ASSERT_TRUE(read_channel_bytes(m, 2, 3, 2, got));
  EXPECT_EQ(got[0], 245);
  EXPECT_EQ(got[1], 55);
  ASSERT_TRUE(apply_channel_attributes(c, e, "y", 1, -4, 0));
  EXPECT_EQ(m->opacity, 0);
  // The dialog: a name too long asks again, then the new values hold.
  static int runs;
  runs = 0;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    dialog.Find(4)->text = ++runs == 1 ? std::string(40, 'z') : "Edge";
    dialog.Find(5)->text = "70000";
    dialog.Find(9)->checked = true;
    dialog.Find(10)->checked = false;
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  select_channel(c, e);
  ASSERT_TRUE(channel_attributes_command(c));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(m->name.ToStdString(), "Edge");
  EXPECT_EQ(m->opacity, 65535);
  EXPECT_EQ(m->view_masked, 0);
  ASSERT_TRUE(read_channel_bytes(m, 2, 3, 2, got));
  EXPECT_EQ(got[0], 10);
}

// The swatch of the attributes dialog: clicked, it opens the picker on the
// channel's colour; an accepted colour is shown and applied at OK, a
// cancelled picker keeps the colour.
TEST_F(ChannelListTest, TheSwatchOpensThePickerAndTheChosenColourIsApplied) {
  mask_channel* m = new_mask_channel_command(c);
  ASSERT_NE(m, nullptr);
  m->colour = 0x00FF0000;
  select_channel(c, entry_for_mask(c, m));
  static uint32_t shown;
  shown = 0;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    bw::platform::DialogItem* swatch = dialog.Find(7);
    if (swatch == nullptr || swatch->draw == nullptr)
      return bw::platform::ModalDialogResult::kCancelled;
    bw::platform::NotifyDialogItemHit(dialog, 7);
    bw::platform::Surface surface(20, 20);
    bw::platform::DialogCanvas canvas{&surface, {2, 2, 18, 18}};
    swatch->draw(dialog.item_hit_data, dialog, 7, canvas);
    shown = surface.pixel(10, 10) & 0xFFFFFFu;
    EXPECT_EQ(surface.pixel(2, 2) & 0xFFFFFFu, 0u) << "framed in black";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  bw::platform::ScriptColorPickerAnswer(bw::platform::RGBColor16{0x0000, 0x8080, 0xFFFF});
  ASSERT_TRUE(channel_attributes_command(c));
  EXPECT_EQ(shown, 0x0080FFu);
  EXPECT_EQ(m->colour, 0x0080FFu);

  bw::platform::ScriptColorPickerAnswer(std::nullopt);
  ASSERT_TRUE(channel_attributes_command(c));
  EXPECT_EQ(m->colour, 0x0080FFu);
  bw::platform::reset_dialogs_for_tests();
}

}  // namespace channel_list_test
