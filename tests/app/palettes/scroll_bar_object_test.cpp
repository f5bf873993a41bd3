// The palettes' scroll bar (kind 21): its record, the range its list's
// procedure gives, the control following the object as the palette grows
// and moves it to another palette, and a drawer palette's cards scrolled
// through it on the virtual clock.
#include "app/palettes/ScrollBarObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/controls_scroll.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace scroll_bar_object_test {

std::vector<int> edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

std::vector<uint8_t> counted(const std::string& text) {
  std::vector<uint8_t> field(64, 0);
  field[0] = uint8_t(text.size());
  std::memcpy(field.data() + 1, text.data(), text.size());
  return field;
}

// What the fake list's range procedure answers.
struct Range {
  int32_t minimum, total, value, visible;
};
Range g_range{};
void fake_range(palette_obj*, int32_t* minimum, int32_t* total, int32_t* value, int32_t* visible) {
  *minimum = g_range.minimum;
  *total = g_range.total;
  *value = g_range.value;
  *visible = g_range.visible;
}

class ScrollBarObject : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_palettes_for_tests();
    menus::reset_palette_procedures_for_tests();
    // As start-up does: the kinds and the lists' procedures.
    install_palettes_services();
    pf::reset_events_for_tests();
    pf::SetMouseCoalescingEnabled(false);
    first = palette(60, 10);
    second = palette(61, 400);
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    reset_palettes_for_tests();
    menus::reset_palette_procedures_for_tests();
  }
  // A palette whose content is 100 high and 217 wide at (left, 40) global.
  static legacy_palette* palette(int16_t id, int32_t left) {
    auto p = std::make_unique<legacy_palette>();
    p->id = id;
    p->content = std::make_unique<compiled_palette>();
    p->window =
        pf::NewWindow(pf::RegionRect{left, 40, left + 217, 140}, "", true, 0, true, false, 0);
    return add_legacy_palette(std::move(p));
  }
  // A bar read from a record scrolling and listening to `list`.
  static std::unique_ptr<scroll_bar_object> read_bar(const std::string& list) {
    std::unique_ptr<palette_obj_base> made = new_palette_object_of_kind(kScrollBarKind, 0);
    auto* bar = dynamic_cast<scroll_bar_object*>(made.get());
    if (bar == nullptr) return nullptr;
    made.release();
    std::vector<uint8_t> record = {0xFF, 0xFF};
    for (const auto& field : {counted(list), counted(list)})
      record.insert(record.end(), field.begin(), field.end());
    record.push_back(0x12);
    record.push_back(0x34);
    bar->read_record(record);
    return std::unique_ptr<scroll_bar_object>(bar);
  }
  legacy_palette* first = nullptr;
  legacy_palette* second = nullptr;
};

TEST_F(ScrollBarObject, ReadsAndWritesItsRecordAndListensWhileItLives) {
  EXPECT_EQ(palette_kind_record_size(kScrollBarKind, 0), scroll_bar_object::kRecordSize);
  std::unique_ptr<scroll_bar_object> bar = read_bar("Mask List");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->handler_id, -1);
  EXPECT_EQ(bar->word_d, 0x1234);
  EXPECT_EQ(bar->scrolled_name(), "Mask List");
  std::vector<uint8_t> written;
  bar->write_record(written);
  ASSERT_EQ(written.size(), 132u);
  EXPECT_EQ(written[0], 0xFF);
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2, written.begin() + 66), counted("Mask List"));
  EXPECT_EQ(written[130], 0x12);
  EXPECT_EQ(written[131], 0x34);
  EXPECT_EQ(bar->control, nullptr) << "no control before a palette holds it";
  const int16_t source = ds_name_to_id("Mask List");
  EXPECT_EQ(next_data_source_listener(nullptr, source), bar.get());
  bar.reset();
  EXPECT_EQ(next_data_source_listener(nullptr, source), nullptr) << "a gone bar is heard no more";
}

TEST_F(ScrollBarObject, TakesItsRangeFromTheScrolledListsProcedure) {
  std::unique_ptr<scroll_bar_object> bar = read_bar("Mask List");
  bar->bounds_ = bar->frame = QDRect{0, 202, 100, 217};
  bar->attach(first);
  ASSERT_NE(bar->control, nullptr);
  EXPECT_FALSE(bar->control->visible) << "hidden until its palette shows";
  bar->palette_shown(true);
  EXPECT_TRUE(bar->control->visible);

  // A list nobody serves: the bare control, inactive, and no click taken.
  bar->redraw(false);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 0);
  EXPECT_EQ(pf::GetControlHilite(bar->control), pf::kControlInactivePart);
  pf::EventRecord press;
  press.what = pf::kMouseDownEvent;
  EXPECT_FALSE(bar->click(press, 205, 90));

  ASSERT_TRUE(menus::scroll_range_table().bind("Mask List", &fake_range));
  struct Case {
    Range range;
    int32_t minimum, maximum, value;
    int16_t hilite;
  };
  for (const Case& c :
       {Case{{0, 10, 3, 4}, 0, 6, 3, 0}, Case{{0, 4, 0, 4}, 0, 0, 0, pf::kControlInactivePart},
        Case{{0, 4, 0, 9}, 0, 0, 0, pf::kControlInactivePart},
        // A negative amount in view is huge, compared unsigned.
        Case{{0, 10, 3, -1}, 0, 0, 0, pf::kControlInactivePart}, Case{{2, 10, 9, 4}, 2, 6, 6, 0}}) {
    g_range = c.range;
    bar->redraw(false);
    EXPECT_EQ(pf::GetControl32BitMinimum(bar->control), c.minimum) << c.range.total;
    EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), c.maximum) << c.range.total;
    EXPECT_EQ(pf::GetControlHilite(bar->control), c.hilite) << c.range.total;
    if (c.hilite == 0) {
      EXPECT_EQ(pf::GetControlValue(bar->control), c.value) << c.range.total;
    }
  }
}

// A range asked again that leaves the bar as it was last drawn whole asks
// for no drawing (a layer list refreshed at every stroke asks its bar);
// a new range does, and the bar then drawn shows it.
TEST_F(ScrollBarObject, ARangeAskedAgainAsItIsShownAsksForNoDrawing) {
  std::unique_ptr<scroll_bar_object> bar = read_bar("Mask List");
  bar->bounds_ = bar->frame = QDRect{0, 202, 100, 217};
  bar->attach(first);
  bar->palette_shown(true);
  ASSERT_TRUE(menus::scroll_range_table().bind("Mask List", &fake_range));
  g_range = {0, 10, 3, 4};
  bar->redraw(false);
  const auto drawn = [&](const QDRect& area) {
    pf::Surface pixels(217, 100);
    std::fill_n(pixels.pixels(), 217 * 100, 0xFFD0D0D0u);
    PaletteDrawTarget target{&pixels, 0, 0};
    bar->draw(target, area, kPaletteDrawPhase);
    return std::vector<uint32_t>(pixels.pixels(), pixels.pixels() + 217 * 100);
  };
  const auto asks = [&] {
    first->window->update_region.set_empty();
    bar->redraw(false);
    return !first->window->update_region.empty();
  };
  const QDRect all{0, 0, 100, 217};
  const std::vector<uint32_t> at_three = drawn(all);
  EXPECT_FALSE(asks()) << "the same range, drawn";
  g_range = {0, 10, 5, 4};
  EXPECT_TRUE(asks()) << "another value";
  EXPECT_NE(drawn(all), at_three);
  EXPECT_FALSE(asks());
  g_range = {0, 10, 3, 4};
  EXPECT_TRUE(asks()) << "back";
  EXPECT_EQ(drawn(all), at_three);
  drawn(QDRect{0, 0, 50, 217});
  EXPECT_TRUE(asks()) << "drawn in part";
}

TEST_F(ScrollBarObject, TheControlFollowsGrowingMovingAndAnotherPalette) {
  auto bar = std::make_unique<scroll_bar_object>(QDRect{0, 202, 100, 217}, "Mask List");
  // At the right edge: its left and right follow the width, its bottom the height.
  bar->set_flags(bar->flags() | kObjectRightFollows | kObjectBottomFollows | kObjectTopFixed);
  bar->attach(first);
  bar->palette_shown(true);
  bar->grow(10, 20);
  EXPECT_EQ(edges(bar->bounds_), (std::vector<int>{0, 212, 120, 227}));
  EXPECT_EQ(edges(bar->control->bounds), edges(bar->bounds_));
  EXPECT_TRUE(bar->control->visible) << "shown again after the move";
  bar->offset(-2, 5);
  EXPECT_EQ(edges(bar->control->bounds), (std::vector<int>{5, 210, 125, 225}));

  // Moved to another palette, the control is made in that window with the
  // same 32-bit settings, and hidden.
  pf::SetControl32BitMaximum(bar->control, 70000);
  pf::SetControl32BitMinimum(bar->control, -3);
  pf::SetControl32BitValue(bar->control, 65000);
  const pf::ControlRef old = bar->control;
  bar->attach(second);
  ASSERT_NE(bar->control, nullptr);
  // The old control is gone; its address may come back as the new one's.
  EXPECT_TRUE(!pf::IsValidControlHandle(old) || old == bar->control);
  EXPECT_EQ(bar->control->owner, second->window);
  EXPECT_EQ(pf::GetControl32BitMinimum(bar->control), -3);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 70000);
  EXPECT_EQ(pf::GetControlValue(bar->control), 65000);
  EXPECT_EQ(pf::GetControlHilite(bar->control), 0);
  EXPECT_FALSE(bar->control->visible);
  pf::SetControl32BitMaximum(bar->control, 0);
  bar->attach(first);
  EXPECT_EQ(pf::GetControlHilite(bar->control), pf::kControlInactivePart) << "nothing to scroll";
}

// Drawer 60 with three open cards of 80-pixel bodies (290 pixels of cards
// in a 100-pixel window) and its scroll bar at local h 202..217: the down
// arrow at v 85..100, global (212 + h, 40 + v).
class DrawerScroll : public ScrollBarObject {
 protected:
  void SetUp() override {
    ScrollBarObject::SetUp();
    for (int16_t id = 1; id <= 3; ++id) {
      auto card = std::make_unique<score_card_object>();
      card->card_id = int16_t(10 + id);
      card->window_id = first->id;
      card->body_height = 80;
      card->bounds_ = card->frame = QDRect{0, 0, kSectionTitleHeight, 202};
      card->attach(first);
      first->content->objects.push_back(std::move(card));
    }
    ASSERT_TRUE(relayout_palette_window(first, false));
    bar = add_palette_scroll_bar(first);
    ASSERT_NE(bar, nullptr);
  }
  void press(int32_t h, int32_t v) {
    pf::EventRecord event;
    event.what = pf::kMouseDownEvent;
    EXPECT_TRUE(bar->click(event, h, v));
  }
  static void post(uint32_t kind, int32_t h, int32_t v, uint32_t tick) {
    pf::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = 10 + h;
    e.v = 40 + v;
    e.timeSeconds = tick / 60.0;
    pf::PostPointerEvent(e);
  }
  scroll_bar_object* bar = nullptr;
};

TEST_F(DrawerScroll, ArrowsStepTenPixelsAndNothingScrollsPastEitherEnd) {
  EXPECT_EQ(add_palette_scroll_bar(first), bar) << "one bar per drawer";
  EXPECT_EQ(edges(bar->bounds_), (std::vector<int>{0, 202, 100, 217}));
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 290 - 100);
  EXPECT_EQ(pf::GetControlHilite(bar->control), 0);

  // Held on the down arrow from tick 0 to 39: the press and three repeats.
  pf::SetVirtualTickCount(0);
  post(pf::kMouseUp, 208, 92, 39);
  press(208, 92);
  EXPECT_EQ(first->scroll_position, 40);
  EXPECT_EQ(pf::GetControlValue(bar->control), 40);

  // The thumb dragged far past the bottom stops at the limit.
  const pf::ScrollBarGeometry g = pf::scroll_bar_geometry(bar->control);
  const int32_t thumb = g.thumb_start + 2;
  post(pf::kMouseDragged, 208, thumb + 400, 40);
  post(pf::kMouseUp, 208, thumb + 400, 40);
  press(208, thumb);
  EXPECT_EQ(first->scroll_position, 190);

  // Held on the up arrow for a long time: back at 0, never below.
  post(pf::kMouseUp, 208, 5, 2000);
  press(208, 5);
  EXPECT_EQ(first->scroll_position, 0);
  EXPECT_EQ(pf::GetControlValue(bar->control), 0);
}

}  // namespace scroll_bar_object_test
