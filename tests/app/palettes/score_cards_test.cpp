// Score cards in a drawer palette: the content height and scrolling within
// it, opening and closing cards (the later cards move by the body), a
// closed body neither drawn nor hit, children that keep state -1, the
// title bar's clicks (Shift on the disclosure opens or closes them all, the
// close box hides the card; the Layers card's caution), the custom palettes' grid, a window whose
// cards are all hidden, and moving up against the display's bottom and back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandTable.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/palettes_wiring.h"
#include "app/tools/PaintStroke.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/app_alerts.h"

namespace pf = bw::platform;

namespace score_cards_test {

// A body object that counts its draws.
class Probe : public palette_obj_base {
 public:
  bool draw(PaletteDrawTarget&, const QDRect&, int16_t phase) override {
    if (phase == kPaletteDrawPhase) ++draws;
    return true;
  }
  int draws = 0;
};

class Cards : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_palettes_for_tests();
    auto p = std::make_unique<legacy_palette>();
    p->id = 40;
    p->flags = kPaletteHasPanels;
    p->content = std::make_unique<compiled_palette>();
    p->window = pf::NewWindow(pf::RegionRect{100, 100, 300, 160}, "", true, 0, true, false, 0);
    p->visible = true;
    drawer = add_legacy_palette(std::move(p));
    for (int16_t id : {1, 2, 3}) cards.push_back(Card(id, 100));
    ASSERT_TRUE(relayout_palette_window(drawer, false));
  }
  void TearDown() override { reset_palettes_for_tests(); }

  score_card_object* Card(int16_t id, int16_t body) {
    auto card = std::make_unique<score_card_object>();
    score_card_object* raw = card.get();
    raw->card_id = id;
    raw->window_id = drawer->id;
    raw->body_height = body;
    raw->collapsed = true;
    raw->bounds_ = raw->frame = QDRect{0, 0, kSectionTitleHeight, 200};
    std::string title = "Card " + std::to_string(id);
    raw->name[0] = uint8_t(title.size());
    std::copy(title.begin(), title.end(), raw->name + 1);
    auto probe = std::make_unique<Probe>();
    probe->bounds_ = probe->frame = QDRect{25, 10, 45, 60};  // in the body
    probe->state_id = 1;
    probe->set_flags(kObjectTakesClicks);
    probe->attach(drawer);
    raw->children.push_back(std::move(probe));
    raw->attach(drawer);
    set_legacy_palette_entry(uint32_t(id), raw);
    drawer->content->objects.push_back(std::move(card));
    return raw;
  }
  Probe* probe(int i) const { return static_cast<Probe*>(cards[size_t(i)]->children[0].get()); }
  void Draw() {
    pf::Surface buffer(200, 400);
    PaletteDrawTarget target{&buffer, 0, 0};
    for (const auto& o : drawer->content->objects) o->draw(target, QDRect{0, 0, 400, 200}, 3);
  }
  // A press at the window point, its release already queued there.
  bool Click(score_card_object* card, int32_t h, int32_t v, uint16_t modifiers = 0) {
    int32_t gh = h, gv = v;
    pf::LocalToGlobal(drawer->window, &gh, &gv);
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = gh;
    up.v = gv;
    pf::PostPointerEvent(up);
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = gh;
    down.v = gv;
    down.modifiers = modifiers;
    const bool taken = card->click(down, h, v);
    pf::TakePendingMouseEvent(pf::kMouseUp);
    return taken;
  }

  legacy_palette* drawer = nullptr;
  std::vector<score_card_object*> cards;
};

TEST_F(Cards, TheContentHeightCountsShownCardsAndScrollingStaysInside) {
  EXPECT_EQ(palette_content_metrics(drawer).total, 51);
  ASSERT_TRUE(cards[1]->expand(true));
  EXPECT_NE(drawer->flags & kPaletteCardOpen, 0u);
  EXPECT_EQ(palette_content_metrics(drawer).total, 150);
  // The window took the content: no room to scroll.
  EXPECT_EQ(palette_scroll_limit(drawer), 0);
  drawer->window->bounds.bottom = drawer->window->bounds.top + 100;
  EXPECT_EQ(palette_scroll_limit(drawer), 50);
  struct Case {
    int32_t to, at;
  };
  for (const Case& c : {Case{30, 30}, Case{80, 50}, Case{-5, 0}, Case{50, 50}}) {
    scroll_palette_to(drawer, c.to);
    EXPECT_EQ(drawer->scroll_position, c.at) << c.to;
    EXPECT_EQ(cards[0]->bounds_.top, -c.at) << c.to;
  }
  EXPECT_EQ(palette_scroll_step(kPaletteScrollUpArrow), -10);
  EXPECT_EQ(palette_scroll_step(kPaletteScrollPageDown), 20);
  EXPECT_EQ(palette_scroll_step(129), 0);
  // Closing the open card leaves content above the window's bottom: kept
  // in range, it scrolls back to the top.
  cards[1]->collapse(false);
  relayout_palette_window(drawer, false);
  update_palette_scroll_bar(drawer, true);
  EXPECT_EQ(drawer->scroll_position, 0);
  EXPECT_EQ(cards[0]->bounds_.top, 0);
}

TEST_F(Cards, OpeningMovesTheLaterCardsAndAClosedBodyIsNeitherDrawnNorHit) {
  EXPECT_EQ(cards[2]->bounds_.top, 34);
  EXPECT_EQ(cards[1]->object_at(20, 17 + 30), nullptr);
  Draw();
  EXPECT_EQ(probe(1)->draws, 0);
  ASSERT_TRUE(cards[1]->expand(false));
  EXPECT_FALSE(cards[1]->expand(false));
  EXPECT_EQ(cards[2]->bounds_.top, 134);
  EXPECT_EQ(cards[0]->bounds_.top, 0);
  EXPECT_EQ(cards[1]->frame.bottom, 17 + 17 + 100);
  EXPECT_EQ(probe(1)->state_id, 0);
  EXPECT_EQ(cards[1]->object_at(20, 17 + 30), probe(1));
  Draw();
  EXPECT_EQ(probe(1)->draws, 1);
  ASSERT_TRUE(cards[1]->collapse(false));
  EXPECT_EQ(cards[2]->bounds_.top, 34);
  EXPECT_EQ(probe(1)->state_id, 1);
  EXPECT_EQ(cards[1]->object_at(20, 17 + 30), nullptr);
  EXPECT_EQ(cards[1]->object_at(20, 20), cards[1]);  // the bar

  // A child with state -1 keeps it through everything.
  probe(0)->state_id = -1;
  cards[0]->expand(true);
  cards[0]->hide_contents(true);
  cards[0]->show_contents(true);
  cards[0]->collapse(true);
  EXPECT_EQ(probe(0)->state_id, -1);
}

// While the custom-palette picker waits for a menu choice, the layer and
// channel cards take every click and do nothing; other cards go on as
// before, and once the picker is done the locked ones answer again.
TEST_F(Cards, TheLockedCardsSwallowClicksWhileTheCommandPickerWaits) {
  namespace menus = Quarn::Brushwerk::Menus;
  cards[0]->card_id = kLockedLayersCard;
  cards[1]->card_id = kLockedChannelsCard;
  menus::menu_flags().command_pick_mode = true;
  for (int i : {0, 1, 2}) {
    const score_card_areas a = score_card_areas_of(cards[size_t(i)]->bounds_);
    EXPECT_TRUE(Click(cards[size_t(i)], a.disclosure_hit.left + 5, a.disclosure_hit.top + 5));
  }
  EXPECT_TRUE(cards[0]->collapsed);
  EXPECT_TRUE(cards[1]->collapsed);
  EXPECT_FALSE(cards[2]->collapsed) << "not a locked card";
  menus::menu_flags().command_pick_mode = false;
  const score_card_areas a = score_card_areas_of(cards[0]->bounds_);
  EXPECT_TRUE(Click(cards[0], a.disclosure_hit.left + 5, a.disclosure_hit.top + 5));
  EXPECT_FALSE(cards[0]->collapsed);
}

TEST_F(Cards, TheTitleBarsClicksOpenCloseAndHide) {
  const score_card_areas a = score_card_areas_of(cards[0]->bounds_);
  const int32_t dh = a.disclosure_hit.left + 5, dv = a.disclosure_hit.top + 5;
  ASSERT_TRUE(Click(cards[0], dh, dv));
  EXPECT_FALSE(cards[0]->collapsed);
  EXPECT_FALSE(cards[0]->header_pressed);
  EXPECT_TRUE(cards[1]->collapsed);
  // Shift on an open card's triangle closes every card; on a closed one
  // it opens them all.
  ASSERT_TRUE(Click(cards[0], dh, dv, kCardShiftKey));
  for (score_card_object* c : cards) EXPECT_TRUE(c->collapsed);
  ASSERT_TRUE(Click(cards[0], dh, dv, kCardShiftKey));
  for (score_card_object* c : cards) EXPECT_FALSE(c->collapsed);
  // The title of a closed card opens it alone.
  close_all_cards(drawer);
  const QDRect bar = cards[2]->bounds_;
  ASSERT_TRUE(Click(cards[2], bar.left + 18, bar.top + 8));
  EXPECT_FALSE(cards[2]->collapsed);
  EXPECT_TRUE(cards[0]->collapsed && cards[1]->collapsed);
  // The close box hides the card; a hidden card takes no click.
  const score_card_areas c = score_card_areas_of(cards[2]->bounds_);
  ASSERT_TRUE(Click(cards[2], c.close_hit.left + 2, c.close_hit.top + 2));
  EXPECT_TRUE(cards[2]->hidden);
  EXPECT_EQ(cards[2]->state_id, 1);
  EXPECT_FALSE(Click(cards[2], c.close_hit.left + 2, c.close_hit.top + 2));
  // A release outside the triangle changes nothing.
  EXPECT_EQ(a.close_hit.right - a.close_hit.left, 15);
  EXPECT_EQ(a.close_hit.right, 200 - 18);
}

// The Layers card's alert area, while the brush caution is on, says which
// composite method the brush wants; otherwise the press goes to the close
// box under it, and on another card it always does.
TEST_F(Cards, TheLayersCardsAlertAreaExplainsTheBrushCaution) {
  bwtest::AppAlerts alerts({kAlertBrushWantsAbsorption, kAlertBrushWantsNormal});
  auto& stroke = Quarn::Brushwerk::Tools::paint_stroke_state();
  cards[0]->card_id = kLockedLayersCard;
  const score_card_areas a = score_card_areas_of(cards[0]->bounds_);
  const int32_t h = a.alert.left + 2, v = a.alert.top + 4;
  struct Case {
    bool caution, subtractive;
    int16_t alert;  // 0: none, the card hides
  } cases[] = {
      {true, false, kAlertBrushWantsNormal},
      {true, true, kAlertBrushWantsAbsorption},
      {false, true, 0},
  };
  for (const Case& c : cases) {
    stroke.brush_caution = c.caution;
    stroke.brush_caution_subtractive = c.subtractive;
    alerts.runs.clear();
    ASSERT_TRUE(Click(cards[0], h, v));
    EXPECT_EQ(alerts.run_ids(),
              c.alert != 0 ? std::vector<int16_t>{c.alert} : std::vector<int16_t>{});
    EXPECT_EQ(cards[0]->hidden, c.alert == 0);
  }
  stroke.brush_caution = true;
  const score_card_areas other = score_card_areas_of(cards[1]->bounds_);
  ASSERT_TRUE(Click(cards[1], other.alert.left + 2, other.alert.top + 4));
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_TRUE(cards[1]->hidden);
  stroke.brush_caution = stroke.brush_caution_subtractive = false;
}

int card_menu_runs = 0;
int32_t card_menu_captured = 0;
void capture_card_choice(int16_t menu_id, int16_t item) {
  card_menu_captured = int32_t(uint32_t(uint16_t(menu_id)) << 16 | uint16_t(item));
}

// A choice of a card's menu runs its command, and a capture waiting for a
// choice (the Add Command picker) is given it too, and stays installed.
TEST_F(Cards, ACardsMenuRunsItsChoiceAndAWaitingCaptureGetsItToo) {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_command_record(
      {"CardMenu|Run", 0, [](const menus::CommandCall&) { ++card_menu_runs; }, {}});
  pf::MenuRef menu = pf::NewMenu(300, "Card");
  pf::AppendMenuItemText(menu, "Run");
  pf::InsertMenu(menu, -1);
  menus::CommandMenuRecord* record = menus::register_command_menu(menu, 1);
  ASSERT_NE(record, nullptr);
  record->entries[1].name = "CardMenu|Run";
  cards[0]->menu_id = 300;
  const score_card_areas a = score_card_areas_of(cards[0]->bounds_);
  const int32_t choice = 300 << 16 | 1;
  card_menu_runs = 0;
  card_menu_captured = 0;
  for (const bool capturing : {false, true}) {
    SCOPED_TRACE(capturing);
    menus::set_command_capture(capturing ? &capture_card_choice : nullptr);
    pf::queue_menu_choice(choice);
    ASSERT_TRUE(Click(cards[0], a.menu_hit.left + 2, a.menu_hit.top + 2));
    EXPECT_EQ(card_menu_runs, capturing ? 2 : 1);
    EXPECT_EQ(card_menu_captured, capturing ? choice : 0);
    EXPECT_EQ(menus::command_capture(), capturing ? &capture_card_choice : nullptr);
  }
  menus::set_command_capture(nullptr);
  menus::reset_command_table_for_tests();
  menus::init_command_menus();
  pf::reset_menu_manager_for_tests();
}

// A press on the bar between the title and the close box, dragged to the
// global point and released there.
bool DragBar(score_card_object* card, int32_t to_h, int32_t to_v) {
  const QDRect bar = card->bounds_;
  const int32_t h = bar.right - 40, v = bar.top + 8;
  for (uint32_t kind : {pf::kMouseDragged, pf::kMouseUp}) {
    pf::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = to_h;
    e.v = to_v;
    pf::PostPointerEvent(e);
  }
  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  const bool taken = card->click(down, h, v);
  pf::TakePendingMouseEvent(pf::kMouseDragged);
  pf::TakePendingMouseEvent(pf::kMouseUp);
  return taken;
}

std::vector<int16_t> card_ids(legacy_palette* palette) {
  std::vector<int16_t> ids;
  for (const score_card_object* card : palette_cards(palette)) ids.push_back(card->card_id);
  return ids;
}

// A card dragged by its bar goes after the card whose lower half it is
// released over, before one whose upper half, in its own drawer or
// another; released over no drawer it gets a drawer of its own there. The
// drawer it left without a card hides, and goes at the next idle pass.
TEST_F(Cards, ACardDraggedByItsBarMovesBetweenDrawersOrIntoANewOne) {
  auto p = std::make_unique<legacy_palette>();
  p->id = 41;
  p->flags = kPaletteHasPanels;
  p->content = std::make_unique<compiled_palette>();
  p->window = pf::NewWindow(pf::RegionRect{400, 100, 600, 160}, "", true, 0, true, false, 0);
  p->visible = true;
  legacy_palette* other = add_legacy_palette(std::move(p));
  auto card = std::make_unique<score_card_object>();
  score_card_object* fourth = card.get();
  fourth->card_id = 4;
  fourth->collapsed = true;
  fourth->bounds_ = fourth->frame = QDRect{0, 0, kSectionTitleHeight, 200};
  fourth->attach(other);
  other->content->objects.push_back(std::move(card));
  ASSERT_TRUE(relayout_palette_window(other, false));

  // Over the lower half of the other drawer's only card: after it.
  ASSERT_TRUE(DragBar(cards[0], 450, 100 + 12));
  EXPECT_EQ(card_ids(other), (std::vector<int16_t>{4, 1}));
  EXPECT_EQ(card_ids(drawer), (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(cards[0]->palette(), other);
  EXPECT_EQ(cards[0]->children[0]->palette(), other) << "its content comes along";
  EXPECT_EQ(cards[0]->bounds_.top, kSectionTitleHeight);
  EXPECT_EQ(cards[1]->bounds_.top, 0) << "the drawer it left is laid out again";
  // Over the upper half of the first card: at the front.
  ASSERT_TRUE(DragBar(cards[2], 450, 100 + 3));
  EXPECT_EQ(card_ids(other), (std::vector<int16_t>{3, 4, 1}));
  // Released on itself nothing changes.
  ASSERT_TRUE(DragBar(cards[2], 450, 100 + 4));
  EXPECT_EQ(card_ids(other), (std::vector<int16_t>{3, 4, 1}));

  // The last card leaves for empty desktop: a drawer of its own there.
  ASSERT_TRUE(DragBar(cards[1], 820, 620));
  legacy_palette* made = cards[1]->palette();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, drawer);
  EXPECT_NE(made, other);
  EXPECT_EQ(card_ids(made), (std::vector<int16_t>{2}));
  EXPECT_TRUE(pf::IsWindowVisible(made->window));
  EXPECT_EQ(made->id, 6) << "the first free palette id from 6";
  // Its scroll bar stands beside the card, not over its bar's right end.
  const pf::RegionRect& w = made->window->bounds;
  EXPECT_EQ(w.right - w.left, 200 + kPaletteScrollBarWidth);
  ASSERT_NE(find_scroll_bar_object(made), nullptr);
  EXPECT_EQ(find_scroll_bar_object(made)->bounds_.left, cards[1]->bounds_.right);
  EXPECT_FALSE(pf::IsWindowVisible(drawer->window)) << "left without a card";

  // The emptied drawer goes once the press is over, and a new drawer takes
  // the id a disposed one left.
  dispose_emptied_drawers();
  EXPECT_EQ(get_palette_record(40), nullptr);
  ASSERT_TRUE(DragBar(cards[1], 450, 100 + 3));
  EXPECT_EQ(card_ids(other), (std::vector<int16_t>{2, 3, 4, 1}));
  dispose_emptied_drawers();
  EXPECT_EQ(get_palette_record(6), nullptr);
  ASSERT_TRUE(DragBar(cards[0], 820, 620));
  EXPECT_EQ(cards[0]->palette()->id, 6);
  // A drawer with a card is never disposed of.
  dispose_emptied_drawers();
  EXPECT_EQ(card_ids(get_palette_record(6)), (std::vector<int16_t>{1}));
}

// A drawer disposed of with its cards in it does not take them along: they
// stay found by id with their bodies (a freed card would be read here),
// until a drawer takes them again or one is shown in a drawer of its own
// where the old one was. A custom palette's card waits windowless for its
// menu item.
TEST_F(Cards, ADisposedDrawersCardsOutliveItAndComeBackInTheNextDrawer) {
  score_card_object* custom = Card(47, 60);
  custom->set_flags(kCustomPaletteFlagWord);
  dispose_palette_record(drawer);
  EXPECT_EQ(get_palette_record(40), nullptr);
  for (int16_t id : {1, 2, 3}) {
    score_card_object* card = get_palette_object_by_id(id);
    ASSERT_EQ(card, cards[size_t(id - 1)]);
    EXPECT_TRUE(palette_card_is_held(card));
    EXPECT_EQ(card->palette(), nullptr);
    EXPECT_EQ(card->children[0]->palette(), nullptr);
    EXPECT_TRUE(card->hidden);
  }
  EXPECT_FALSE(palette_card_is_held(custom));
  EXPECT_EQ(get_palette_object_by_id(47), custom);

  legacy_palette* own = show_held_card(cards[1]);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->id, 6);
  EXPECT_EQ(card_ids(own), (std::vector<int16_t>{2}));
  EXPECT_FALSE(palette_card_is_held(cards[1]));
  EXPECT_FALSE(cards[1]->hidden);
  EXPECT_FALSE(cards[1]->collapsed);
  EXPECT_EQ(probe(1)->palette(), own);
  EXPECT_TRUE(pf::IsWindowVisible(own->window));
  EXPECT_EQ(own->window->bounds.left, 100) << "where its drawer was";
  EXPECT_EQ(show_held_card(cards[1]), nullptr) << "no longer held";

  auto p = std::make_unique<legacy_palette>();
  p->id = 41;
  legacy_palette* next = add_legacy_palette(std::move(p));
  card_description d;
  d.card_id = 3;
  d.open = d.shown = true;
  ASSERT_EQ(fill_drawer_palette(next, {d}), 1);
  EXPECT_EQ(cards[2]->palette(), next);
  EXPECT_EQ(probe(2)->palette(), next);
  EXPECT_FALSE(palette_card_is_held(cards[2]));

  toggle_custom_palette(custom);
  ASSERT_NE(custom->palette(), nullptr);
  EXPECT_EQ(card_ids(custom->palette()), (std::vector<int16_t>{47}));
}

TEST_F(Cards, AWindowWhoseCardsAreAllHiddenIsHiddenAtLayout) {
  for (score_card_object* c : cards) c->hide_contents(false);
  EXPECT_TRUE(relayout_palette_window(drawer, true));
  EXPECT_FALSE(drawer->visible);
  EXPECT_EQ(palette_content_metrics(drawer).total, 0);
  auto none = std::make_unique<legacy_palette>();
  none->id = 41;
  legacy_palette* empty = add_legacy_palette(std::move(none));
  ASSERT_NE(empty, nullptr);
  empty->content = std::make_unique<compiled_palette>();
  EXPECT_FALSE(relayout_palette_window(empty, true));
}

TEST_F(Cards, AWindowGrownAgainstTheDisplaysBottomMovesUpAndBack) {
  const pf::RegionRect desk = pf::DesktopBounds();
  const int32_t top = desk.bottom - 60;
  drawer->window->bounds = pf::RegionRect{100, top, 300, top + 51};
  for (score_card_object* c : cards) c->body_height = 40;
  cards[0]->expand(false);
  cards[1]->expand(false);
  relayout_palette_window(drawer, true);  // 131 high: 71 below the desk
  EXPECT_EQ(drawer->moved_up, 71);
  EXPECT_EQ(drawer->window->bounds.bottom, desk.bottom);
  cards[0]->collapse(false);
  cards[1]->collapse(false);
  relayout_palette_window(drawer, true);
  EXPECT_EQ(drawer->moved_up, 0);
  EXPECT_EQ(drawer->window->bounds.top, top);
}

// Visible palettes in the same column (sharing the left or the right edge)
// bound the room: the drawer grows down to the one below, moves up to the
// one above, and scrolls what is left; one in another column is no limit.
TEST_F(Cards, PalettesInTheSameColumnBoundTheRoomAndTheRestScrolls) {
  auto neighbour = [](int16_t id, pf::RegionRect r) {
    auto p = std::make_unique<legacy_palette>();
    p->id = id;
    p->content = std::make_unique<compiled_palette>();
    p->window = pf::NewWindow(r, "", true, 0, true, false, 0);
    p->visible = true;
    return add_legacy_palette(std::move(p));
  };
  drawer->window->bounds = pf::RegionRect{100, 100, 300, 151};
  neighbour(41, pf::RegionRect{100, 200, 300, 260});  // below, same left
  neighbour(42, pf::RegionRect{50, 30, 300, 90});     // above, same right
  neighbour(43, pf::RegionRect{120, 160, 400, 170});  // overlapping column: not a neighbour
  const PaletteRoom room = palette_available_size(drawer);
  EXPECT_EQ(room.above, 100 - 90);
  EXPECT_EQ(room.below, 200 - 151);
  EXPECT_EQ(room.below_display, pf::DesktopBounds().bottom - 151);

  for (score_card_object* c : cards) c->body_height = 40;
  cards[0]->expand(false);
  cards[1]->expand(false);
  relayout_palette_window(drawer, true);  // 131 high
  EXPECT_EQ(drawer->window->bounds.bottom, 200) << "down to the one below, then up 10";
  EXPECT_EQ(drawer->window->bounds.top, 90);
  EXPECT_EQ(drawer->moved_up, 10);
  // An open card counts one pixel less.
  EXPECT_EQ(palette_scroll_limit(drawer), 130 - 110);
}

// In a drawer that cannot grow enough, the card just opened scrolls into
// view with the bar's range following; closing it brings the content back
// in range; dragging the content scrolls it within 0 ... the limit.
TEST_F(Cards, AnOpenedCardScrollsIntoViewAndTheContentDragsWithinItsRange) {
  drawer->window->bounds = pf::RegionRect{100, 100, 300, 151};
  for (pf::RegionRect r : {pf::RegionRect{100, 160, 300, 200}, pf::RegionRect{100, 30, 300, 100}}) {
    auto p = std::make_unique<legacy_palette>();
    p->id = int16_t(41 + r.top / 100);
    p->content = std::make_unique<compiled_palette>();
    p->window = pf::NewWindow(r, "", true, 0, true, false, 0);
    p->visible = true;
    add_legacy_palette(std::move(p));
  }
  register_palette_scroll_procedures();
  scroll_bar_object* bar = add_palette_scroll_bar(drawer);
  ASSERT_NE(bar, nullptr);

  ASSERT_TRUE(cards[2]->expand(true));
  EXPECT_EQ(drawer->window->bounds.bottom, 160) << "grown into the room below";
  EXPECT_EQ(palette_scroll_limit(drawer), 150 - 60);
  EXPECT_EQ(drawer->scroll_position, 34) << "its bar at the window's top";
  EXPECT_EQ(cards[2]->bounds_.top, 0);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 90);
  EXPECT_EQ(pf::GetControl32BitValue(bar->control), 34);

  const auto grab = [&](int32_t dv) {
    for (uint32_t kind : {pf::kMouseDragged, pf::kMouseUp}) {
      pf::PointerEvent e;
      e.kind = kind;
      e.hasLocation = true;
      e.h = 150;
      e.v = 130 + dv;
      pf::PostPointerEvent(e);
    }
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = 150;
    down.v = 130;
    const bool moved = grab_scroll_palette(drawer, down);
    pf::TakePendingMouseEvent(pf::kMouseDragged);
    pf::TakePendingMouseEvent(pf::kMouseUp);
    return moved;
  };
  struct Case {
    int32_t dv, at;
  };
  for (const Case& c : {Case{20, 14}, Case{-200, 90}, Case{0, 90}, Case{500, 0}}) {
    grab(c.dv);
    EXPECT_EQ(drawer->scroll_position, c.at) << c.dv;
    EXPECT_EQ(pf::GetControl32BitValue(bar->control), c.at) << c.dv;
  }

  grab(-60);
  ASSERT_TRUE(cards[2]->collapse(true));
  EXPECT_EQ(drawer->scroll_position, 0) << "kept in range";
  EXPECT_EQ(cards[0]->bounds_.top, 0);
  EXPECT_EQ(pf::GetControl32BitMaximum(bar->control), 0);
}

TEST_F(Cards, ACustomCardsGridPlacesCommandsByTheirCells) {
  score_card_object* custom = cards[0];
  custom->collapse(false);
  custom->body_height = 200;
  custom->expand(false);
  probe(0)->bounds_ = probe(0)->frame = QDRect{0, 0, 44, 44};
  probe(0)->attached_command = std::make_unique<Quarn::Brushwerk::Commands::CCmdMenuCmd>();
  probe(0)->attached_command->row = 1;
  probe(0)->attached_command->column = 2;
  auto loose = std::make_unique<Probe>();
  loose->bounds_ = loose->frame = QDRect{0, 0, 20, 30};
  Probe* second = loose.get();
  custom->children.push_back(std::move(loose));
  custom->arrange_grid();
  const QDRect& bar = custom->bounds_;
  EXPECT_EQ(probe(0)->bounds_.left, bar.left + 98);
  EXPECT_EQ(probe(0)->bounds_.top, bar.bottom + 54);
  // The next object fills on from the commanded one's cell, centred in
  // its own.
  EXPECT_EQ(second->bounds_.left, bar.left + 10 + 3 * 44 + (44 - 30) / 2);
}

}  // namespace score_cards_test
