// The colour set: its block as the engine reads it, layout fitting, the
// sets made from colours, sorting, the queries and the lock.
#include "app/colour/ColorSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/ColorSetCommands.h"
#include "color_set_support.h"
#include "rip/PackedColour.h"
#include "support/app_alerts.h"

namespace color_set_test {

using namespace color_set_support;

class ColorSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_record_log(&records_);
    fresh_set();
  }
  std::vector<std::vector<uint8_t>> records_;
};

TEST_F(ColorSetTest, EngineReadsTheEntriesColoursAndCountThroughItsHandle) {
  add_colours({0x102030, 0x405060});
  SetColorSetEntryName(1, "second");
  const engine_host_variables& host = engine_host_store();
  ASSERT_NE(host.colour_set, nullptr);
  ASSERT_NE(*host.colour_set, nullptr);
  EXPECT_EQ(host.colour_set_index, 2);
  uint32_t colour = 0;
  std::memcpy(&colour, *host.colour_set + kColorSetEntryBytes + 4, 4);
  EXPECT_EQ(colour, 0x405060u);
  EXPECT_EQ(color_set_entry_name(1), "second");
  EXPECT_EQ(color_set_entry_name(0), "");
  // Entries added from one colour carry no alternate.
  EXPECT_EQ(color_set_entry(0)->alternate, kNoAlternateColour);
  EXPECT_EQ(count_of_type(records_, kRecordAddColor), 2);
  EXPECT_EQ(count_of_type(records_, kRecordNewColorSet), 1);
}

TEST_F(ColorSetTest, AddingAColourFitsTheLayout) {
  struct Case {
    int16_t rows, columns;
    int count_before;
    int16_t rows_after, columns_after;
  } cases[] = {
      {1, 3, 3, 1, 4},  // one row that holds count - 1 grows to the count
      {1, 3, 5, 1, 3},  // too narrow: stays
      {2, 2, 4, 3, 2},  // a full grid gains a row
      {3, 1, 2, 3, 1},  // one column, rows enough
      {4, 4, 3, 4, 4},  // room left: unchanged
  };
  for (const Case& c : cases) {
    fresh_set();
    for (int i = 0; i < c.count_before; ++i) AddColorToColorSet(uint32_t(0x010101 * (i + 1)));
    ColorSetLayout l = color_set_layout();
    l.rows = c.rows;
    l.columns = c.columns;
    set_color_set_layout(l);
    AddColorToColorSet(0xABCDEF);
    EXPECT_EQ(color_set_layout().rows, c.rows_after) << c.rows << "x" << c.columns;
    EXPECT_EQ(color_set_layout().columns, c.columns_after) << c.rows << "x" << c.columns;
  }
}

TEST_F(ColorSetTest, SetsMadeFromColoursHoldEachColourOnceIn8By8Squares) {
  struct Case {
    int distinct;
    int16_t rows, columns;
  } cases[] = {{33, 2, 32}, {32, 1, 32}, {1, 1, 1}};
  for (const Case& c : cases) {
    reset_color_set_for_tests();
    uint32_t colours[256] = {};
    // Black (the zeros) is one of the distinct colours.
    for (int i = 1; i < c.distinct; ++i) colours[i] = uint32_t(i * 0x030201);
    ASSERT_TRUE(MakeColorSetFromColors(colours));
    EXPECT_EQ(color_set_count(), c.distinct);
    EXPECT_EQ(color_set_layout().rows, c.rows) << c.distinct;
    EXPECT_EQ(color_set_layout().columns, c.columns) << c.distinct;
    EXPECT_EQ(color_set_layout().square_width, 8);
    EXPECT_EQ(color_set_layout().square_height, 8);
  }
}

TEST_F(ColorSetTest, RefusedNewSetLeavesTheUsersSetAlone) {
  add_colours({0x111111, 0x222222});
  // The set is modified and there is no default file to save it to: the new
  // set is refused, and so the set made from colours must not touch it.
  uint32_t colours[256] = {0xFF0000, 0x00FF00};
  EXPECT_FALSE(MakeColorSetFromColors(colours));
  EXPECT_EQ(color_set_count(), 2);
  EXPECT_EQ(color_set_entry(0)->colour, 0x111111u);
  EXPECT_EQ(color_set_layout().square_width, 32);
}

TEST_F(ColorSetTest, HlsSortPutsLowerHuesFirstWhateverTheirBrightness) {
  const uint32_t bright_low_hue = hls_to_rgb((10u << 24) | (200u << 16) | (230u << 8));
  const uint32_t dark_high_hue = hls_to_rgb((85u << 24) | (200u << 16) | (40u << 8));
  ASSERT_LT(rgb_to_hls(bright_low_hue) >> 24, rgb_to_hls(dark_high_hue) >> 24);
  add_colours({dark_high_hue, bright_low_hue});
  SortColorSet(1);
  EXPECT_EQ(color_set_entry(0)->colour, bright_low_hue);
  // By lightness first (LHS) the dark one leads.
  SortColorSet(2);
  EXPECT_EQ(color_set_entry(0)->colour, dark_high_hue);
  EXPECT_EQ(color_set_sort_type(), 2);
  EXPECT_TRUE(color_set_modified());
}

TEST_F(ColorSetTest, QueriesFindTheFirstNearestAndCopyAtMost256) {
  uint32_t out[256];
  std::fill(std::begin(out), std::end(out), 7u);
  EXPECT_EQ(CopyColorSetColors(out), 0);
  for (uint32_t v : out) EXPECT_EQ(v, 0u);

  add_colours({0x000010, 0x000030, 0x808080});
  bool exact = true;
  // 0x000020 is as near to both blues: the first wins.
  EXPECT_EQ(NearestColorSetIndex(0x000020, &exact), 0);
  EXPECT_FALSE(exact);
  EXPECT_EQ(NearestColorSetIndex(0xFF808080, &exact), 2);
  EXPECT_TRUE(exact);
  EXPECT_TRUE(FindColorSetEntryByColor(0x77000030).has_value());

  fresh_set();
  for (int i = 0; i < 300; ++i)
    AddColorSetEntry({}, uint32_t(i), kNoAlternateColour, false, false, 0, 0, 0);
  EXPECT_EQ(CopyColorSetColors(out), 300);
  EXPECT_EQ(out[255], 255u);
}

TEST_F(ColorSetTest, DeletingTheOnlyEntryKeepsTheLayout) {
  bwtest::AppAlerts alerts({kColorSetDeleteAlert});
  add_colours({0x123456});
  const ColorSetLayout before = color_set_layout();
  set_color_set_selected_index(0);
  alerts.answers = {2};  // Cancel keeps it
  DeleteSelectedColorSetEntry();
  EXPECT_EQ(color_set_count(), 1);
  DeleteSelectedColorSetEntry();
  EXPECT_EQ(color_set_count(), 0);
  EXPECT_EQ(color_set_layout().rows, before.rows);
  EXPECT_EQ(color_set_layout().columns, before.columns);
  EXPECT_EQ(color_set_selected_index(), -1);
  EXPECT_EQ(engine_host_store().colour_set_index, 0);
}

TEST_F(ColorSetTest, DeleteMovesTheNamesOfTheEntriesBehind) {
  bwtest::AppAlerts alerts({kColorSetDeleteAlert});
  add_colours({0x01, 0x02, 0x03});
  SetColorSetEntryName(2, "third");
  set_color_set_selected_index(0);
  DeleteSelectedColorSetEntry();
  ASSERT_EQ(color_set_count(), 2);
  EXPECT_EQ(color_set_entry(1)->colour, 0x03u);
  EXPECT_EQ(color_set_entry_name(1), "third");
}

TEST_F(ColorSetTest, LockedSetRefusesChangesAndDuplicatesAreNotAdded) {
  bwtest::AppAlerts alerts;
  add_colours({0x112233});
  add_colours({0x112233});
  EXPECT_EQ(color_set_count(), 1);
  ToggleColorSetLock();
  add_colours({0x445566});
  SortColorSet(2);
  EXPECT_EQ(color_set_count(), 1);
  EXPECT_EQ(color_set_sort_type(), 1);
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{kColorSetLockedAlert, kColorSetLockedAlert}));
  // Playback ignores the lock for adding.
  playing = true;
  add_colours({0x445566});
  EXPECT_EQ(color_set_count(), 2);
}

TEST_F(ColorSetTest, GridAndNamesTogglesRestoreTheirSavedSizes) {
  ColorSetLayout l = color_set_layout();
  l.spacing = 3;
  set_color_set_layout(l);
  SetColorSetShowGrid(false);
  EXPECT_EQ(color_set_layout().spacing, 0);
  SetColorSetShowGrid(true);
  EXPECT_EQ(color_set_layout().spacing, 3);
  SetColorSetShowNames(true);
  EXPECT_EQ(color_set_layout().text_height, 14);
}

}  // namespace color_set_test
