// Icon radio buttons: a click selects the cell and runs its group's
// command, a quick second one near it calls the group's double-click
// procedure; holding a cell with alternatives opens their strip (leaving
// and coming back starts the hold over); a group made with a value takes
// no clicks; hidden cells neither draw nor click; records come back whole.
#include "app/palettes/IconRadioButtons.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace icon_radio_buttons_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using palettes::rect_rb_icon_object;

constexpr uint32_t kStart = 1000;

template <size_t N>
void set_text(uint8_t (&field)[N], const std::string& text) {
  field[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), field + 1);
}

class IconCells : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(kStart);
    bp::SetMouseCoalescingEnabled(false);
    palettes::reset_icon_cells_for_tests();
    menus::reset_command_table_for_tests();
    menus::reset_palette_procedures_for_tests();
    menus::register_command_record(
        {"IconTest|Tool", 9003, [](const menus::CommandCall&) { ++runs; }, {}});
    ASSERT_TRUE(menus::tool_group_double_click_table().bind(
        "Tool", [](int16_t item) { doubles.push_back(item); }));
    runs = 0;
    doubles.clear();
    palette.content = std::make_unique<compiled_palette>();
    auto& g = palette.content->groups;
    g.resize(2);
    g[0].first_id = 5;
    g[0].count = 3;
    g[0].make_value = -1;
    g[0].value = 0;
    set_text(g[0].command_name, "IconTest|Tool");
    set_text(g[0].double_click_command, "Tool");
    // Cells 6 and 7 stand in one place; 6 shows first.
    g[1].first_id = 6;
    g[1].count = 2;
    g[1].group_flags = palettes::kRadioGroupAlternatives;
    for (int16_t id : {5, 6, 7}) {
      auto cell = std::make_unique<rect_rb_icon_object>();
      cell->id = id;
      cell->kind = palettes::kIconRadioKind;
      const auto left = int16_t(id == 5 ? 0 : 20);
      cell->bounds_ = {0, left, 20, int16_t(left + 20)};
      cell->frame = cell->bounds_;
      cell->group_index = int16_t(id - 5);
      cell->join_groups(palette.content->groups);
      cell->attach(&palette);
      cells.push_back(cell.get());
      palette.content->objects.push_back(std::move(cell));
    }
  }
  void TearDown() override {
    palette.content.reset();
    bp::reset_events_for_tests();
    bp::ClearVirtualTickCount();
    menus::reset_palette_procedures_for_tests();
    menus::reset_command_table_for_tests();
    palettes::reset_icon_cells_for_tests();
  }
  static void pointer(uint32_t kind, int32_t x, int32_t y, uint32_t at_tick) {
    bp::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = x;
    e.v = y;
    e.timeSeconds = at_tick / 60.0;
    bp::PostPointerEvent(e);
  }
  // A press at (x, y) at tick `when`, released there at once.
  static bool tap(rect_rb_icon_object* cell, int32_t x, int32_t y, uint32_t when) {
    bp::SetVirtualTickCount(when);
    pointer(bp::kMouseUp, x, y, when);
    return cell->click(down(x, y, when), x, y);
  }
  static bp::EventRecord down(int32_t x, int32_t y, uint32_t when) {
    bp::EventRecord e;
    e.what = bp::kMouseDownEvent;
    e.h = x;
    e.v = y;
    e.when = when;
    return e;
  }

  legacy_palette palette;
  std::vector<rect_rb_icon_object*> cells;
  static inline int runs = 0;
  static inline std::vector<int16_t> doubles;
};

TEST_F(IconCells, AQuickSecondClickNearTheFirstIsADoubleClick) {
  EXPECT_TRUE(tap(cells[0], 10, 10, kStart));
  EXPECT_TRUE(cells[0]->is_selected);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(doubles.empty());
  EXPECT_TRUE(tap(cells[0], 12, 10, kStart + 10));
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(doubles[0], 0);

  // 20 ticks apart: two single clicks.
  EXPECT_TRUE(tap(cells[0], 10, 10, kStart + 100));
  EXPECT_TRUE(tap(cells[0], 10, 10, kStart + 120));
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(doubles.size(), 1u);
}

TEST_F(IconCells, SelectingACellTurnsTheOldOneOff) {
  cells[0]->is_selected = true;
  EXPECT_TRUE(tap(cells[1], 30, 10, kStart));
  EXPECT_TRUE(cells[1]->is_selected);
  EXPECT_FALSE(cells[0]->is_selected);
  EXPECT_EQ(palette.content->groups[0].value, 1);
  cells[0]->SetShortValue(0, false);
  EXPECT_TRUE(cells[0]->is_selected);
  EXPECT_FALSE(cells[1]->is_selected);
  EXPECT_EQ(cells[2]->GetShortValue(), 2);
}

TEST_F(IconCells, HoldingACellWithAlternativesOpensTheirStrip) {
  rect_rb_icon_object* cell = cells[1];
  ASSERT_TRUE(cell->showing());
  EXPECT_FALSE(cells[2]->showing());
  EXPECT_EQ(cells[2]->object_at(30, 10), nullptr) << "the hidden alternative takes no clicks";
  // Held past the double-click time, then released over the strip's second
  // member (the strip lies right of the cell, one cell per member).
  pointer(bp::kMouseDragged, 45, 10, kStart + bp::GetDblTime() + 10);
  pointer(bp::kMouseUp, 65, 10, kStart + bp::GetDblTime() + 12);
  EXPECT_TRUE(cell->click(down(30, 10, kStart), 30, 10));
  EXPECT_EQ(palette.content->groups[1].value, 7);
  EXPECT_TRUE(cells[2]->showing());
  EXPECT_FALSE(cell->pressed);
  EXPECT_TRUE(cells[2]->is_selected);
  EXPECT_EQ(runs, 1);
}

TEST_F(IconCells, LeavingTheCellStartsTheHoldOver) {
  rect_rb_icon_object* cell = cells[1];
  const uint32_t hold = bp::GetDblTime();
  pointer(bp::kMouseDragged, 100, 10, kStart + hold - 10);  // out
  pointer(bp::kMouseDragged, 30, 10, kStart + hold - 5);    // back in
  pointer(bp::kMouseUp, 30, 10, kStart + hold + 10);        // before a new hold
  EXPECT_TRUE(cell->click(down(30, 10, kStart), 30, 10));
  EXPECT_EQ(palette.content->groups[1].value, 6) << "no strip";
  EXPECT_TRUE(cell->is_selected);
  EXPECT_EQ(runs, 1);
}

TEST_F(IconCells, AGroupMadeWithAValueOrAHiddenCellTakesNoClick) {
  bp::Surface s(60, 20);
  PaletteDrawTarget t{&s, 0, 0};
  palette.content->groups[0].make_value = 2;
  EXPECT_TRUE(cells[0]->draw(t, {0, 0, 20, 60}, kPaletteDrawPhase));
  EXPECT_FALSE(tap(cells[0], 10, 10, kStart));
  palette.content->groups[0].make_value = -1;
  cells[0]->icon_state = palettes::kIconHidden;
  cells[0]->is_selected = true;
  bp::Surface hidden(60, 20);
  PaletteDrawTarget th{&hidden, 0, 0};
  EXPECT_FALSE(cells[0]->draw(th, {0, 0, 20, 60}, kPaletteDrawPhase));
  EXPECT_EQ(hidden.pixel(10, 10), 0xFFFFFFu);
  EXPECT_FALSE(tap(cells[0], 10, 10, kStart + 50));
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(cells[2]->draw(th, {0, 0, 20, 60}, kPaletteDrawPhase)) << "not the one showing";
}

TEST_F(IconCells, DisablingOneCellDisablesItsGroup) {
  cells[1]->SetEnabled(false, false);
  for (rect_rb_icon_object* c : cells) EXPECT_TRUE(c->IsDisabled());
  EXPECT_FALSE(tap(cells[0], 10, 10, kStart));
  cells[2]->SetEnabled(true, false);
  for (rect_rb_icon_object* c : cells) EXPECT_FALSE(c->IsDisabled());
}

TEST_F(IconCells, RecordsComeBackWhole) {
  std::vector<uint8_t> record(palettes::rect_rb_icon_X_object::kRecordSize, 0);
  record[0] = record[1] = 0xFF;
  record[3] = 1;
  record[4] = 0x80;
  record[7] = 2;
  record[9] = 4;
  record[10] = record[11] = 0xFF;
  record[12] = 1;
  record[13] = 'c';
  record[140] = record[141] = 0xFF;
  palettes::rect_rb_icon_X_object x;
  x.read_record(record);
  std::vector<uint8_t> out;
  x.write_record(out);
  EXPECT_EQ(out, record);
  bp::Surface s(20, 20);
  PaletteDrawTarget t{&s, 0, 0};
  EXPECT_FALSE(x.draw(t, {0, 0, 20, 20}, kPaletteDrawPhase));
}

}  // namespace
}  // namespace icon_radio_buttons_test
