// The Channels palette's list drawn as rows of text: the selected row
// highlighted, the lines between rows, the eyes of shown entries and the
// names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/document/view/ViewState.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListScrollBars.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/ScrollBarObject.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace palette_channel_list_test {

class ChannelRows : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_channel_list_for_tests();
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    c->undo_disabled = 1;
    list_init(&c->channels);
    ASSERT_TRUE(new_first_channel(c, TVXStringUTF8()));
    window = bp::NewWindow({0, 0, 200, 120}, "channels", true, 0, true, false, 0);
    window->surface = &surface;
  }
  void TearDown() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_channel_list_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y) & 0xFFFFFFu; }
  // The pixels of a row's name column that are not the background.
  int Inked(const ChannelRowLayout& r, uint32_t background) const {
    int n = 0;
    for (int32_t y = r.row.top + 1; y < r.row.bottom; ++y)
      for (int32_t x = r.name_left; x < r.row.right; ++x)
        if (At(x, y) != background) ++n;
    return n;
  }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
  bp::Surface surface{200, 120};
  bp::WindowRef window = nullptr;
};

TEST_F(ChannelRows, TheRowsShowTheirNamesTheSelectionAndTheEyes) {
  mask_channel* channel = new_mask_channel_command(c);
  ASSERT_NE(channel, nullptr);
  const QDRect list{10, 20, 110, 180};
  palette_rect_item item{nullptr, window, list};
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Mask List");
  ASSERT_NE(buddy, nullptr);
  buddy->Draw(window, list);

  const int16_t size = channel_thumbnail_size();
  ChannelRowLayout composite, second;
  ASSERT_TRUE(channel_row_layout(c, 0, list, size, &composite));
  ASSERT_TRUE(channel_row_layout(c, 1, list, size, &second));
  ASSERT_TRUE(second.highlighted);  // the new channel is the selected entry
  EXPECT_EQ(At(list.right - 2, second.row.top + 3), CMaskThumbList::kHighlight);
  EXPECT_EQ(At(list.right - 2, composite.row.top + 3), 0xFFFFFFu);
  EXPECT_EQ(At(list.right - 2, second.row.top), CMaskThumbList::kRowLine);
  const auto eye_mark = [&](const ChannelRowLayout& r) {
    return At((r.eye.left + r.eye.right) / 2, (r.eye.top + r.eye.bottom) / 2);
  };
  EXPECT_EQ(eye_mark(composite), CMaskThumbList::kEyeMark);
  EXPECT_GT(Inked(composite, 0xFFFFFF), 0) << "the composite's name";
  EXPECT_GT(Inked(second, CMaskThumbList::kHighlight), 0) << "the channel's name";
  EXPECT_EQ(At(5, 5), 0xFFFFFFu) << "nothing outside the list";

  // A hidden entry's eye is empty; below the last row the list is blank.
  ASSERT_TRUE(set_channel_visible(c, get_channel_entry_at(c, 1), false));
  buddy->Draw(window, list);
  ChannelRowLayout again;
  ASSERT_TRUE(channel_row_layout(c, 1, list, size, &again));
  EXPECT_NE(eye_mark(again), CMaskThumbList::kEyeMark);
  EXPECT_EQ(At(list.right - 2, list.bottom - 2), 0xFFFFFFu);

  // The help tag names the row under a window point.
  std::string tag;
  ASSERT_TRUE(buddy->GetHelpText(LongPoint{list.left + 40, second.row.top + 4}, &tag));
  EXPECT_EQ(tag, "Mask 1");
  EXPECT_FALSE(buddy->GetHelpText(LongPoint{list.left + 40, list.bottom - 2}, &tag))
      << "below the last row";
  EXPECT_FALSE(buddy->GetHelpText(LongPoint{list.left - 4, second.row.top + 4}, &tag));

  // A click on the composite's row selects it, and the rows show it at once.
  ASSERT_EQ(buddy->Click(window, list, LongPoint{list.right - 10, composite.row.top + 4}, 1000, 0),
            1);
  EXPECT_EQ(At(list.right - 2, composite.row.top + 3), CMaskThumbList::kHighlight);
  EXPECT_EQ(At(list.right - 2, second.row.top + 3), 0xFFFFFFu);
}

TEST_F(ChannelRows, TheListsScrollBarStepsARowAndAPage) {
  for (int i = 0; i < 5; ++i) ASSERT_NE(new_mask_channel_command(c), nullptr);
  const int16_t size = channel_thumbnail_size();
  set_channel_list_height(c, int16_t(2 * channel_list_row_height(size)), size);
  channel_state(c)->scroll_row = 0;
  register_list_scroll_procedures();
  auto record = std::make_unique<legacy_palette>();
  record->id = 72;
  record->content = std::make_unique<compiled_palette>();
  record->window = bp::NewWindow({0, 0, 115, 60}, "Channels", true, 0, true, false, 0);
  legacy_palette* palette = add_legacy_palette(std::move(record));
  // Arrows at v 0..15 and 45..60, the track between.
  auto bar = std::make_unique<scroll_bar_object>(QDRect{0, 100, 60, 115}, "Mask List");
  bar->attach(palette);
  bar->palette_shown(true);
  bar->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 6 - 2) << "six rows, two in view";

  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, 105, 50));
  EXPECT_EQ(channel_state(c)->scroll_row, 1);
  EXPECT_TRUE(bar->click(press, 105, 40)) << "below the thumb";
  EXPECT_EQ(channel_state(c)->scroll_row, 3);
  EXPECT_EQ(bp::GetControlValue(bar->control), 3);
  bar.reset();
  remove_legacy_palette(72);
  Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
}

}  // namespace palette_channel_list_test
