#include "app/palettes/PaletteSections.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

// Two colour palette windows: window 40 holds sections 5 and 1 (standard
// colours, open), window 41 holds sections 9 and 7 (small colours, hidden
// and collapsed). Each section has one child.
class SectionSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_palettes_for_tests();
    reset_general_preferences_record_for_tests();
    first = window(40, 100);
    second = window(41, 400);
    other_a = section(first, 5, 30, false);
    standard = section(first, 1, 60, false);
    other_b = section(second, 9, 20, false);
    small = section(second, 7, 40, true);
    ASSERT_TRUE(relayout_palette_window(first, true));
    ASSERT_TRUE(relayout_palette_window(second, true));
  }
  void TearDown() override {
    reset_palettes_for_tests();
    reset_general_preferences_record_for_tests();
  }

  static legacy_palette* window(int16_t id, int32_t left) {
    auto p = std::make_unique<legacy_palette>();
    p->id = id;
    p->content = std::make_unique<compiled_palette>();
    p->window =
        pf::NewWindow(pf::RegionRect{left, 50, left + 200, 60}, "", true, 0, true, false, 0);
    return add_legacy_palette(std::move(p));
  }

  static score_card_object* section(legacy_palette* p, int16_t place, int16_t body, bool away) {
    auto card = std::make_unique<score_card_object>();
    score_card_object* raw = card.get();
    raw->card_id = place;
    raw->window_id = p->id;
    raw->body_height = body;
    raw->hidden = away;
    raw->collapsed = away;
    raw->frame = QDRect{0, 0, kSectionTitleHeight, 200};
    auto child = std::make_unique<packed_palette_object>(0);
    child->attach(p);
    raw->children.push_back(std::move(child));
    raw->attach(p);
    set_legacy_palette_entry(uint32_t(place), raw);
    p->content->objects.push_back(std::move(card));
    return raw;
  }

  static std::vector<palette_obj_base*> order(legacy_palette* p) {
    std::vector<palette_obj_base*> out;
    for (const auto& o : p->content->objects) out.push_back(o.get());
    return out;
  }

  static int32_t height(legacy_palette* p) {
    return p->window->bounds.bottom - p->window->bounds.top;
  }

  legacy_palette* first = nullptr;
  legacy_palette* second = nullptr;
  score_card_object *other_a = nullptr, *standard = nullptr, *other_b = nullptr, *small = nullptr;
};

TEST_F(SectionSwap, TradesWindowsPlacesAndTableEntries) {
  EXPECT_EQ(height(first), 17 + 30 + 17 + 60);
  EXPECT_EQ(height(second), 17 + 20);
  ASSERT_TRUE(swap_small_colors_section(true));

  EXPECT_EQ(order(first), (std::vector<palette_obj_base*>{other_a, small}));
  EXPECT_EQ(order(second), (std::vector<palette_obj_base*>{standard, other_b}));
  EXPECT_EQ(get_palette_object_by_id(1), small);
  EXPECT_EQ(get_palette_object_by_id(7), standard);
  EXPECT_EQ(small->card_id, 1);
  EXPECT_EQ(small->window_id, 40);
  EXPECT_EQ(small->palette(), first);
  EXPECT_EQ(small->children[0]->palette(), first);
  EXPECT_EQ(standard->palette(), second);
  EXPECT_EQ(standard->children[0]->palette(), second);
  EXPECT_FALSE(small->hidden || small->collapsed);
  EXPECT_TRUE(standard->hidden && standard->collapsed);
  // The small section is stacked below the other one, child and all.
  EXPECT_EQ(small->frame.top, 17 + 30);
  EXPECT_EQ(small->children[0]->frame.top, 17 + 30);
  EXPECT_EQ(height(first), 17 + 30 + 17 + 40);
  EXPECT_EQ(height(second), 17 + 20);

  ASSERT_TRUE(swap_small_colors_section(true));
  EXPECT_EQ(order(first), (std::vector<palette_obj_base*>{other_a, standard}));
  // The second section comes back at the front of its window.
  EXPECT_EQ(order(second), (std::vector<palette_obj_base*>{small, other_b}));
  EXPECT_EQ(get_palette_object_by_id(1), standard);
  EXPECT_EQ(get_palette_object_by_id(7), small);
  EXPECT_EQ(standard->card_id, 1);
  EXPECT_EQ(small->card_id, 7);
  EXPECT_EQ(standard->window_id, 40);
  EXPECT_EQ(small->window_id, 41);
  EXPECT_EQ(height(first), 17 + 30 + 17 + 60);
}

TEST_F(SectionSwap, SecondWindowKeepsItsSizeWithoutFit) {
  second->window->bounds.bottom += 100;
  const int32_t before = height(second);
  ASSERT_TRUE(swap_small_colors_section(false));
  EXPECT_EQ(height(second), before);
  // The first window takes its new height regardless.
  EXPECT_EQ(height(first), 17 + 30 + 17 + 40);
}

TEST_F(SectionSwap, MissingSectionChangesNothing) {
  set_legacy_palette_entry(7, nullptr);
  EXPECT_FALSE(swap_small_colors_section(true));
  EXPECT_FALSE(show_small_colors());
  EXPECT_EQ(general_preferences().u8(gp::kOptions), 0);
  EXPECT_EQ(order(first), (std::vector<palette_obj_base*>{other_a, standard}));
  EXPECT_EQ(get_palette_object_by_id(1), standard);
}

TEST_F(SectionSwap, BothSectionsInOneWindowOnlyHideTheFirst) {
  ASSERT_TRUE(swap_palette_sections(5, 1, true));
  EXPECT_EQ(order(first), (std::vector<palette_obj_base*>{other_a, standard}));
  EXPECT_EQ(get_palette_object_by_id(5), standard);
  EXPECT_EQ(get_palette_object_by_id(1), other_a);
  EXPECT_TRUE(other_a->hidden && other_a->collapsed);
  EXPECT_FALSE(standard->hidden);
}

TEST_F(SectionSwap, ColourCommandsFollowAndGuardTheState) {
  general_preferences().set_u8(gp::kOptions, 0x82);
  EXPECT_FALSE(show_standard_colors());
  ASSERT_TRUE(show_small_colors());
  EXPECT_EQ(get_palette_object_by_id(1), small);
  // Bits outside the colour-section pair are kept.
  EXPECT_EQ(general_preferences().u8(gp::kOptions), 0x82 | 0x20);
  EXPECT_FALSE(show_small_colors());
  EXPECT_EQ(get_palette_object_by_id(1), small);

  general_preferences().set_u8(gp::kOptions, 0x82 | 0x40);
  EXPECT_FALSE(show_small_colors());
  ASSERT_TRUE(show_standard_colors());
  EXPECT_EQ(general_preferences().u8(gp::kOptions), 0x82);
  EXPECT_EQ(get_palette_object_by_id(1), standard);
}

TEST_F(SectionSwap, MenuCommandsRunTheSwap) {
  install_palettes_services();
  namespace m = Quarn::Brushwerk::Menus;
  const m::CommandRecord* small_cmd = m::find_command_record("MenuColorsPal|Small_Colors");
  ASSERT_NE(small_cmd, nullptr);
  small_cmd->handler(m::CommandCall{});
  EXPECT_EQ(get_palette_object_by_id(1), small);
  m::find_command_record("MenuColorsPal|Standard_Colors")->handler(m::CommandCall{});
  EXPECT_EQ(get_palette_object_by_id(1), standard);
}

TEST(PaletteSections, TableGrowsWithNullEntries) {
  reset_palettes_for_tests();
  auto* a = reinterpret_cast<palette_object*>(uintptr_t(0x10));
  auto* b = reinterpret_cast<palette_object*>(uintptr_t(0x20));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(set_legacy_palette_entry(i, a), nullptr);
  EXPECT_EQ(set_legacy_palette_entry(10, b), nullptr);
  ASSERT_EQ(legacy_palette_entries().size(), 11u);
  for (int32_t i = 3; i <= 9; ++i) EXPECT_EQ(legacy_palette_entry(i), nullptr) << i;
  EXPECT_EQ(set_legacy_palette_entry(10, a), b);
  EXPECT_EQ(legacy_palette_entry(-1), nullptr);
  EXPECT_EQ(legacy_palette_entry(11), nullptr);
  reset_palettes_for_tests();
}

TEST(PaletteSections, LayoutClassesById) {
  struct Case {
    int32_t id;
    int16_t layout_class;
  };
  for (const Case c : {Case{47, 1}, Case{300, 1}, Case{1, 3}, Case{2, 3}, Case{8, 3}, Case{9, 2},
                       Case{30, 2}, Case{34, 2}, Case{37, 2}, Case{0, 4}, Case{3, 4}, Case{35, 4},
                       Case{36, 4}, Case{46, 4}, Case{-1, 4}}) {
    EXPECT_EQ(palette_layout_class(c.id), c.layout_class) << c.id;
    EXPECT_EQ(palette_id_has_layout_class(c.id), c.layout_class != 4) << c.id;
  }
}

}  // namespace

namespace {

// Palette 4 holds panel states 1 and 7 (content height 20, panels 80 and
// 50 high), each with one object 30 pixels below the content.
legacy_palette* panel_source() {
  auto p = std::make_unique<legacy_palette>();
  p->id = 4;
  p->content = std::make_unique<compiled_palette>();
  p->content->header.height = 20;
  for (const auto& [id, height] : {std::pair<int16_t, int16_t>{1, 80}, {7, 50}}) {
    auto state = std::make_unique<compiled_palette_state>();
    state->record.id = id;
    state->record.field_108 = height;
    state->record.block_38[0] = 1;
    state->record.block_38[1] = uint8_t('A' + id);
    auto object = std::make_unique<packed_palette_object>(0);
    object->frame = QDRect{30, 5, 40, 50};
    state->objects.push_back(std::move(object));
    p->content->states.push_back(std::move(state));
  }
  return add_legacy_palette(std::move(p));
}

TEST(DrawerPalette, CardsTakeTheirStatesAndStack) {
  reset_palettes_for_tests();
  legacy_palette* source = panel_source();
  auto made = std::make_unique<legacy_palette>();
  made->id = 50;
  made->window = pf::NewWindow(pf::RegionRect{10, 40, 230, 60}, "", true, 0, true, false, 0);
  legacy_palette* drawer = add_legacy_palette(std::move(made));

  card_description open_card;
  open_card.source_id = 4;
  open_card.card_id = 1;
  open_card.open = open_card.shown = true;
  card_description closed_card = open_card;
  closed_card.card_id = 7;
  closed_card.open = false;
  card_description no_state = open_card;
  no_state.card_id = 30;
  EXPECT_FALSE(card_can_be_made(no_state));
  ASSERT_EQ(fill_drawer_palette(drawer, {open_card, no_state, closed_card}), 2);

  score_card_object* first = get_palette_object_by_id(1);
  score_card_object* second = get_palette_object_by_id(7);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(get_palette_object_by_id(30), nullptr);
  EXPECT_NE(drawer->flags & kPaletteHasPanels, 0u);
  EXPECT_EQ(first->palette(), drawer);
  EXPECT_EQ(first->window_id, 50);
  EXPECT_EQ(first->name[1], 'B');
  EXPECT_EQ(first->body_height, 60);
  EXPECT_TRUE(second->collapsed);
  EXPECT_EQ(second->frame.top, 17 + 60);
  EXPECT_EQ(drawer->window->bounds.bottom - drawer->window->bounds.top, 17 + 60 + 17);
  // Its scroll bar runs down the content's right edge, inactive while
  // every card shows.
  scroll_bar_object* bar = find_scroll_bar_object(drawer);
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(drawer->flags & kPaletteHasScrollBar, 0u);
  const auto edges = [](const QDRect& r) {
    return std::vector<int>{r.top, r.left, r.bottom, r.right};
  };
  EXPECT_EQ(edges(bar->bounds_), (std::vector<int>{0, 205, 94, 220}));
  ASSERT_NE(bar->control, nullptr);
  EXPECT_EQ(edges(bar->control->bounds), edges(bar->bounds_));
  EXPECT_EQ(pf::GetControlHilite(bar->control), pf::kControlInactivePart);
  // The state's object moved into the open card, under its title strip.
  EXPECT_TRUE(source->content->states[0]->objects.empty());
  ASSERT_EQ(first->children.size(), 1u);
  EXPECT_EQ(first->children[0]->palette(), drawer);
  EXPECT_EQ(first->children[0]->frame.top, 30 - 20 + 17);

  // A card that exists moves into the next drawer rather than being made
  // again.
  auto other = std::make_unique<legacy_palette>();
  other->id = 51;
  legacy_palette* next = add_legacy_palette(std::move(other));
  closed_card.open = true;
  ASSERT_EQ(fill_drawer_palette(next, {closed_card}), 1);
  EXPECT_EQ(get_palette_object_by_id(7), second);
  EXPECT_EQ(second->palette(), next);
  EXPECT_FALSE(second->collapsed);
  EXPECT_EQ(drawer->content->objects.size(), 2u) << "one card and the scroll bar";
  reset_palettes_for_tests();
}

// A card given another state's content hands its objects back where they
// were in their state and shows the new ones under its bar; a state that
// cannot be found changes nothing.
TEST(DrawerPalette, ACardMovedToAnotherStateSwapsItsContent) {
  reset_palettes_for_tests();
  legacy_palette* source = panel_source();
  auto made = std::make_unique<legacy_palette>();
  made->id = 50;
  made->window = pf::NewWindow(pf::RegionRect{10, 40, 230, 60}, "", true, 0, true, false, 0);
  legacy_palette* drawer = add_legacy_palette(std::move(made));
  card_description d;
  d.source_id = 4;
  d.card_id = 1;
  d.open = d.shown = true;
  ASSERT_EQ(fill_drawer_palette(drawer, {d}), 1);
  score_card_object* card = get_palette_object_by_id(1);
  ASSERT_NE(card, nullptr);
  palette_obj_base* first_object = card->children.at(0).get();

  EXPECT_FALSE(move_card_to_state(card, 4, 30));
  EXPECT_FALSE(move_card_to_state(card, 9, 7)) << "no palette 9";
  EXPECT_EQ(card->children.size(), 1u);

  ASSERT_TRUE(move_card_to_state(card, 4, 7));
  compiled_palette_state* one = source->content->states[0].get();
  ASSERT_EQ(one->objects.size(), 1u);
  EXPECT_EQ(one->objects[0].get(), first_object);
  EXPECT_EQ(one->objects[0]->frame.top, 30) << "back where it was in its state";
  EXPECT_EQ(one->objects[0]->frame.left, 5);
  EXPECT_EQ(one->objects[0]->state, one);
  EXPECT_EQ(one->objects[0]->palette(), source);
  EXPECT_TRUE(source->content->states[1]->objects.empty());
  ASSERT_EQ(card->children.size(), 1u);
  EXPECT_EQ(card->children[0]->frame.top, card->bounds().bottom + 30 - 20);
  EXPECT_EQ(card->body_height, 50 - 20);
  EXPECT_EQ(drawer->window->bounds.bottom - drawer->window->bounds.top, 17 + 30);

  // And back: each object returns to its own state.
  ASSERT_TRUE(move_card_to_state(card, 4, 1));
  EXPECT_EQ(card->children.at(0).get(), first_object);
  EXPECT_EQ(source->content->states[1]->objects.size(), 1u);
  reset_palettes_for_tests();
}

// A drawer's card layout keeps each card's id, open and shown bytes, menu
// and body height, in list order, and ends at a card id 0; read back into
// another drawer it moves those cards there as they were.
TEST(DrawerPalette, TheCardLayoutKeepsEachCardAndEndsAtIdZero) {
  reset_palettes_for_tests();
  panel_source();
  auto made = std::make_unique<legacy_palette>();
  made->id = 50;
  made->window = pf::NewWindow(pf::RegionRect{10, 40, 230, 60}, "", true, 0, true, false, 0);
  legacy_palette* drawer = add_legacy_palette(std::move(made));
  card_description open_card;
  open_card.source_id = 4;
  open_card.card_id = 1;
  open_card.open = open_card.shown = true;
  open_card.menu_id = 1234;
  card_description closed_card;
  closed_card.source_id = 4;
  closed_card.card_id = 7;
  ASSERT_EQ(fill_drawer_palette(drawer, {closed_card, open_card}), 2);

  std::vector<uint8_t> entries = save_card_layout(drawer);
  ASSERT_EQ(entries.size(), 2 * kCardLayoutEntrySize + 4);
  const std::vector<card_description> read = read_card_layout(entries, 4);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].card_id, 7);
  EXPECT_FALSE(read[0].open);
  EXPECT_FALSE(read[0].shown);
  EXPECT_EQ(read[1].card_id, 1);
  EXPECT_TRUE(read[1].open && read[1].shown);
  EXPECT_EQ(read[1].menu_id, 1234) << "the card's menu is kept";
  EXPECT_EQ(read[1].body_height, 60);

  // Bytes after the end mark are not entries.
  std::vector<uint8_t> more = entries;
  more.insert(more.end(), entries.begin(), entries.begin() + kCardLayoutEntrySize);
  EXPECT_EQ(read_card_layout(more, 4).size(), 2u);
  EXPECT_TRUE(read_card_layout(std::span<const uint8_t>(entries).first(9), 4).empty())
      << "an entry cut short is none";

  auto other = std::make_unique<legacy_palette>();
  other->id = 51;
  legacy_palette* next = add_legacy_palette(std::move(other));
  entries[4] = 1;  // card 7 now open
  ASSERT_EQ(restore_card_layout(next, entries, 4), 2);
  const std::vector<score_card_object*> cards = palette_cards(next);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]->card_id, 7);
  EXPECT_FALSE(cards[0]->collapsed);
  EXPECT_EQ(cards[1]->card_id, 1);
  EXPECT_TRUE(palette_cards(drawer).empty());
  reset_palettes_for_tests();
}

}  // namespace
