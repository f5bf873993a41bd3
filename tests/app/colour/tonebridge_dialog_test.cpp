#include "app/colour/TonebridgeDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colour/TonebridgePresets.h"
#include "app/colour/colour_wiring.h"
#include "app/colour/tonebridge_test_tokens.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace tonebridge_dialog_test {

using namespace tonebridge_test;
namespace pf = bw::platform;

std::vector<int16_t> codes(const TonebridgeFormula& f) {
  std::vector<int16_t> out;
  for (const TonebridgeToken& t : f) out.push_back(t.code);
  return out;
}

// A row of a palette by its token code.
int row_of(const TonebridgeEditor& e, int palette, int16_t code) {
  const TonebridgeFormula& p = e.palettes[size_t(palette)];
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].code == code) return int(i);
  return -1;
}

TEST(TonebridgeEditorTest, PalettesHoldTheirTokensInOrder) {
  const TonebridgeEditor e;
  const size_t sizes[kTonebridgePalettes] = {36, 13, 27, 18, 9};
  for (int p = 0; p < kTonebridgePalettes; ++p)
    EXPECT_EQ(e.palettes[size_t(p)].size(), sizes[p]) << p;
  EXPECT_EQ(e.palettes[3][2].value, 8192) << "numbers in palette order: 0, 1, 2 ...";
  EXPECT_EQ(e.palettes[4][0].name, "a");
  EXPECT_EQ(e.palettes[0][0].name, "Red");
  EXPECT_EQ(tonebridge_help_number(e.palettes[0][0]), 1);
  EXPECT_EQ(tonebridge_help_number(e.palettes[3][0]), 0) << "numbers have no help";
}

TEST(TonebridgeEditorTest, OptionClickAppendsAndDoubleClicksAreCloseInTimeAndPlace) {
  TonebridgeEditor e;
  const int red = row_of(e, 0, kRed);
  EXPECT_FALSE(e.palette_click(0, red, 100, 10, 20, true, 30));
  EXPECT_FALSE(e.palette_click(1, row_of(e, 1, kToneAssign), 200, 10, 40, true, 30));
  EXPECT_EQ(codes(e.formula), (std::vector<int16_t>{kRed, kToneAssign}));
  EXPECT_EQ(e.formula.back().selected, 1) << "the copy inserted last is selected";
  EXPECT_EQ(e.formula.front().selected, 0);

  struct Case {
    int dh, dv;
    uint32_t ticks;
    bool help;
  };
  for (const Case c : {Case{2, 2, 10, true}, Case{3, 0, 10, false}, Case{0, 3, 10, false},
                       Case{1, 1, 40, false}}) {
    TonebridgeEditor fresh;
    fresh.palette_click(0, red, 1000, 50, 50, false, 30);
    EXPECT_EQ(fresh.palette_click(0, red, 1000 + c.ticks, 50 + c.dh, 50 + c.dv, false, 30), c.help)
        << c.dh << "," << c.dv << " after " << c.ticks;
    EXPECT_TRUE(fresh.formula.empty());
    ASSERT_NE(fresh.current_palette_token(), nullptr);
    EXPECT_EQ(fresh.current_palette_token()->code, kRed);
  }
  // A click past the last row selects nothing.
  e.palette_click(4, 50, 0, 0, 0, false, 30);
  EXPECT_EQ(e.current_palette_token(), nullptr);
}

TEST(TonebridgeEditorTest, DropsOntoTheirOwnPlaceMoveNothingElseTheyMoveOrCopy) {
  TonebridgeEditor e;
  e.formula = {tok(kRed, 0, "Red"), tok(kToneAssign, 0, "="), tok(kGreen, 0, "Green")};
  e.formula_drop(0, 0, false);
  e.formula_drop(0, 1, false);
  EXPECT_EQ(codes(e.formula), (std::vector<int16_t>{kRed, kToneAssign, kGreen}));
  e.formula_drop(0, 1, true);  // option: a copy next to it
  EXPECT_EQ(codes(e.formula), (std::vector<int16_t>{kRed, kRed, kToneAssign, kGreen}));
  e.formula_drop(0, 4, false);
  EXPECT_EQ(codes(e.formula), (std::vector<int16_t>{kRed, kToneAssign, kGreen, kRed}));
  EXPECT_EQ(e.formula.back().selected, 1);
  EXPECT_TRUE(e.delete_selected());
  EXPECT_EQ(codes(e.formula), (std::vector<int16_t>{kRed, kToneAssign, kGreen}));
  EXPECT_FALSE(e.delete_selected());

  // "Red" is 18 pixels wide from x = 4: its middle is the insertion point.
  EXPECT_EQ(e.insert_position(13).index, 0u);
  EXPECT_EQ(e.insert_position(13).caret_x, 3);
  EXPECT_EQ(e.insert_position(14).index, 1u);
  EXPECT_EQ(e.insert_position(1000).index, 3u);
  EXPECT_EQ(e.formula_hit(5), 0);
  EXPECT_EQ(e.formula_hit(23), 1);
  EXPECT_EQ(e.formula_hit(2), -1);
}

TEST(TonebridgeEditorTest, TheNumbersPaletteScrollsWhenThePaneIsShorter) {
  TonebridgeEditor e;
  e.set_pane_height(3, 121);  // 10 rows of 18 numbers
  EXPECT_EQ(e.visible_rows(3), 10);
  EXPECT_EQ(e.scroll_maximum(3), 8);
  EXPECT_TRUE(e.scroll_enabled(3));
  e.scroll_palette(3, 2);
  e.scroll_palette(3, 1);
  EXPECT_EQ(e.top_row[3], 3);
  e.scroll_palette(3, 100);
  EXPECT_EQ(e.top_row[3], 8);
  // A click on the pane's first row is the top row's token.
  e.palette_click(3, 0, 0, 0, 0, true, 30);
  EXPECT_EQ(e.formula.back().value, e.palettes[3][8].value);
  // A taller pane pulls the top row back; all rows fit: no scrolling.
  e.set_pane_height(3, 12 * 14 + 1);
  EXPECT_EQ(e.top_row[3], 4);
  e.set_pane_height(3, 12 * 20 + 1);
  EXPECT_FALSE(e.scroll_enabled(3));
  EXPECT_EQ(e.top_row[3], 0);
  e.scroll_palette(3, -5);
  EXPECT_EQ(e.top_row[3], 0);
}

TEST(TonebridgeEditorTest, HintsPointAtUnfinishedGroups) {
  struct Case {
    TonebridgeFormula f;
    int16_t hint;
  };
  const Case cases[] = {
      {{tok(kMin, 0, "min"), tok(kToneOpen, 0, "(")}, kToneHintOpenAtEnd},
      {{tok(kToneOpen, 0, "("), tok(kToneClose, 0, ")")}, kToneHintCloseAfterOpen},
      {{tok(kMin, 0, "min"), tok(kToneOpen, 0, "("), tok(kRed, 0, "Red"),
        tok(kToneArgument, 0, ",")},
       kToneHintSeparatorAtEnd},
      {{tok(kToneOpen, 0, "("), tok(kToneMultiply, 0, "*"), tok(kRed, 0, "Red")},
       kToneHintMultiplyAfterOpen},
      {{tok(kRed, 0, "Red"), tok(kToneAssign, 0, "="), tok(kGreen, 0, "Green")}, 0},
      {{tok(kToneEnd), tok(kToneOpen, 0, "(")}, 0},
  };
  for (const Case& c : cases) {
    TonebridgeEditor e;
    e.formula = c.f;
    const std::optional<TonebridgeHint> hint = e.check_hints();
    EXPECT_EQ(hint ? hint->number : 0, c.hint);
  }
  TonebridgeEditor e;
  e.formula = {tok(kMin, 0, "min"), tok(kToneOpen, 0, "(")};
  EXPECT_EQ(e.check_hints()->x, 4 + 18 + 1) << "at the parenthesis";
}

TEST(TonebridgeDialogTest, OkHandsBackTheTerminatedFormulaAndCancelNothing) {
  reset_colour_for_tests();
  pf::SetModalDialogRunner([](pf::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kTonebridgeDialog);
    option_press_row(d, 0, 0);  // Red
    option_press_row(d, 2, 2);  // min
    option_press_row(d, 1, 2);  // (
    press_row(d, 1, 3);         // ) without Option: not released over the formula
    EXPECT_EQ(d.Find(kTonebridgeFormulaItem)->text, "Red min (");
    EXPECT_TRUE(d.Find(kTonebridgeMessageItem)->text.empty()) << "hints show in the formula";
    EXPECT_TRUE(tonebridge_dialog_open());
    return pf::ModalDialogResult::kConfirmed;
  });
  TonebridgeFormula f;
  ASSERT_TRUE(tonebridge_run_dialog(&f));
  EXPECT_EQ(codes(f), (std::vector<int16_t>{kRed, kMin, kToneOpen, kToneEnd}));
  EXPECT_FALSE(tonebridge_dialog_open());

  pf::SetModalDialogRunner([](pf::ModalDialog&) { return pf::ModalDialogResult::kCancelled; });
  TonebridgeFormula none;
  EXPECT_FALSE(tonebridge_run_dialog(&none));
  EXPECT_TRUE(none.empty());
  pf::SetModalDialogRunner(nullptr);
  EXPECT_FALSE(tonebridge_run_dialog(&none)) << "no dialog: the command ends";
  reset_colour_for_tests();
}

// The operators palette has one token more than its pane shows: its scroll
// bar's arrows move the rows by one, held to the range.
TEST(TonebridgeDialogTest, ScrollBarArrowsMoveThePalettesRows) {
  reset_colour_for_tests();
  static std::string text;
  pf::SetModalDialogRunner([](pf::ModalDialog& d) {
    const int16_t bar = int16_t(kTonebridgePaletteItems[1] + 1);
    const auto arrow = [&d, bar](bool down) {
      const pf::RegionRect& r = d.Find(bar)->bounds;
      d.click_v = down ? r.bottom - 4 : r.top + 4;
      pf::NotifyDialogItemHit(d, bar);
    };
    arrow(true);
    option_press_row(d, 1, 0);  // the second token
    arrow(true);                // no further: 13 tokens, 12 rows
    option_press_row(d, 1, 11);
    arrow(false);
    arrow(false);
    option_press_row(d, 1, 0);
    text = d.Find(kTonebridgeFormulaItem)->text;
    return pf::ModalDialogResult::kCancelled;
  });
  TonebridgeFormula f;
  EXPECT_FALSE(tonebridge_run_dialog(&f));
  const TonebridgeFormula operators = TonebridgeEditor().palettes[1];
  ASSERT_EQ(operators.size(), 13u);
  EXPECT_EQ(text, operators[1].name + " " + operators[12].name + " " + operators[0].name);
  pf::SetModalDialogRunner(nullptr);
  reset_colour_for_tests();
}

TEST(TonebridgeDialogTest, HelpStepsThroughTheTokensWithinTheirNumbers) {
  static std::vector<std::string> names;
  names.clear();
  pf::SetModalDialogRunner([](pf::ModalDialog& d) {
    EXPECT_EQ(d.resource_id, kTonebridgeHelpDialog);
    names.push_back(d.Find(2)->text);
    pf::NotifyDialogItemHit(d, 5);  // not below 1
    names.push_back(d.Find(2)->text);
    pf::NotifyDialogItemHit(d, 6);
    names.push_back(d.Find(2)->text);
    return pf::ModalDialogResult::kConfirmed;
  });
  tonebridge_token_help_dialog(1);
  EXPECT_EQ(names, (std::vector<std::string>{"Red", "Red", "Green"}));
  names.clear();
  pf::SetModalDialogRunner([](pf::ModalDialog& d) {
    pf::NotifyDialogItemHit(d, 6);  // not above 103
    names.push_back(d.Find(2)->text);
    return pf::ModalDialogResult::kConfirmed;
  });
  tonebridge_token_help_dialog(103);
  EXPECT_EQ(names, std::vector<std::string>{"i"});
  pf::SetModalDialogRunner(nullptr);
}

// Dialog 185 live on the desktop: a palette row option-clicked appends its
// token (selected), Backspace takes the selection away, Tab recalls the newest
// formula of the history, Return confirms.
namespace live {
void (*g_item_hit)(void*, pf::ModalDialog&, int16_t) = nullptr;
std::vector<uint8_t> g_keys;  // typed after the palette click
bool (*g_filter)(void*, pf::ModalDialog&, const pf::EventRecord&, int16_t*) = nullptr;

void post_key(uint8_t character, uint16_t what = pf::kKeyDownEvent) {
  pf::EventRecord e;
  e.what = what;
  e.message = character;
  pf::PostEvent(e);
}

// The key-up posted first, which the dialog passes over, option-clicks the
// first palette's first row once it is shown; the keys follow the click (posted
// keys come before pointer input).
bool look(void* data, pf::ModalDialog& d, const pf::EventRecord& e, int16_t* item) {
  if (e.what == pf::kKeyUpEvent)
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items()) {
      if (i.item != kTonebridgePaletteItems[0]) continue;
      for (uint32_t kind : {pf::kMouseDown, pf::kMouseUp}) {
        pf::PointerEvent p;
        p.kind = kind;
        p.hasLocation = true;
        p.h = i.bounds.left + 4;
        p.v = i.bounds.top + 4;  // the first row: Red
        p.modifiers = pf::kModifierOption;
        pf::PostPointerEvent(p);
      }
    }
  return g_filter(data, d, e, item);
}

// With a click into the formula area (pixels from its left edge), the
// keys follow that click instead.
int32_t g_formula_click = -1;

void hook(void* data, pf::ModalDialog& d, int16_t item) {
  g_item_hit(data, d, item);
  if (item == kTonebridgeFormulaItem)
    for (uint8_t key : g_keys) post_key(key);
  if (item != kTonebridgePaletteItems[0]) return;
  EXPECT_EQ(d.Find(kTonebridgeFormulaItem)->text, "Red");
  if (g_formula_click < 0) {
    for (uint8_t key : g_keys) post_key(key);
    return;
  }
  const pf::RegionRect& area = d.Find(kTonebridgeFormulaItem)->bounds;
  const pf::WindowRef w = pf::shown_dialog_window();
  for (uint32_t kind : {pf::kMouseDown, pf::kMouseUp}) {
    pf::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = w->bounds.left + area.left + g_formula_click;
    p.v = w->bounds.top + area.top + 5;
    pf::PostPointerEvent(p);
  }
}

pf::ModalDialogResult run(pf::ModalDialog& d) {
  g_item_hit = d.item_hit;
  d.item_hit = &hook;
  g_filter = d.filter;
  d.filter = &look;
  return pf::run_desktop_modal_dialog(d);
}
}  // namespace live

TEST(TonebridgeDialogTest, LiveKeysDeleteTheSelectionAndRecallTheHistory) {
  pf::SetModalDialogRunner(&live::run);
  struct Case {
    const char* name;
    std::vector<uint8_t> keys;
    std::vector<int16_t> formula;
    int32_t formula_click = -1;
  };
  const Case cases[] = {
      {"Backspace", {8, 13}, {kToneEnd}},
      {"Delete", {127, 13}, {kToneEnd}},
      {"nothing taken away", {13}, {kRed, kToneEnd}},
      {"Tab: the history's newest", {9, 13}, {kGreen, kToneEnd}},
      {"Enter confirms too", {8, 9, 3}, {kGreen, kToneEnd}},
      // A click beside the tokens leaves none selected; one on Red selects
      // it again.
      {"click beside", {8, 13}, {kRed, kToneEnd}, 200},
      {"click on the token", {8, 13}, {kToneEnd}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live::g_formula_click = c.formula_click;
    // Tab exchanges the formula with the history's entry: each case starts
    // from the same history.
    reset_colour_for_tests();
    tonebridge_history_push({tok(kGreen, 0, "Green")});
    live::g_keys = c.keys;
    live::post_key(0, pf::kKeyUpEvent);
    TonebridgeFormula f;
    ASSERT_TRUE(tonebridge_run_dialog(&f));
    EXPECT_EQ(codes(f), c.formula);
  }
  pf::SetModalDialogRunner(nullptr);
  pf::reset_events_for_tests();
  pf::reset_pointer_events_for_tests();
  pf::reset_windows_for_tests();
  reset_colour_for_tests();
}

// Dialog 185 live: Tab recalls a formula, a press on one of its tokens
// drags it, and the release decides where it goes; Return (posted once
// the drag is done) confirms. The formula area draws the hint at the token
// it is about.
namespace drag {
struct Plan {
  int32_t press_h = 0;         // pixels from the pressed item's left edge
  int32_t release_h = 0;       // from the formula area's
  bool release_below = false;  // under the area, outside it
  uint32_t release_modifiers = 0;
  int16_t press_item = kTonebridgeFormulaItem;
  int32_t press_v = 5;  // from the pressed item's top
};
Plan g_plan;
void (*g_item_hit)(void*, pf::ModalDialog&, int16_t) = nullptr;
bool (*g_filter)(void*, pf::ModalDialog&, const pf::EventRecord&, int16_t*) = nullptr;
// Whether the formula area showed dark pixels under its tokens left of
// the hint's column and from it on, when Return came.
bool g_dark_before = false, g_dark_after = false;
int32_t g_hint_column = -1;

void pointer(uint32_t kind, int32_t h, int32_t v, uint32_t modifiers = 0) {
  pf::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  p.modifiers = modifiers;
  pf::PostPointerEvent(p);
}

bool filter(void* data, pf::ModalDialog& d, const pf::EventRecord& e, int16_t* item) {
  pf::RegionRect area{}, pressed{};
  for (const pf::ShownDialogItem& i : pf::shown_dialog_items()) {
    if (i.item == kTonebridgeFormulaItem) area = i.bounds;
    if (i.item == g_plan.press_item) pressed = i.bounds;
  }
  if (e.what == pf::kKeyUpEvent) {
    live::post_key(9);  // Tab: the history's formula
    if (g_plan.press_h >= 0) {
      const int32_t v = area.top + 5;
      pointer(pf::kMouseDown, pressed.left + g_plan.press_h, pressed.top + g_plan.press_v);
      pointer(pf::kMouseDragged, area.left + g_plan.release_h, v + 1);
      pointer(pf::kMouseUp, area.left + g_plan.release_h,
              g_plan.release_below ? area.bottom + 4 : v, g_plan.release_modifiers);
    } else {
      live::post_key(13);
    }
    return true;
  }
  if (e.what == pf::kKeyDownEvent && (e.message & 0xFF) == 13 && g_hint_column >= 0) {
    const pf::WindowRef w = pf::shown_dialog_window();
    const pf::RegionRect local{area.left - w->bounds.left, area.top - w->bounds.top,
                               area.right - w->bounds.left, area.bottom - w->bounds.top};
    for (int32_t y = local.bottom - 14; y < local.bottom - 2; ++y)
      for (int32_t x = local.left + 2; x < local.right - 2; ++x) {
        const uint32_t p = w->surface->pixel(x, y);
        if (((p >> 16) & 0xFF) > 0x60 || ((p >> 8) & 0xFF) > 0x60 || (p & 0xFF) > 0x60) continue;
        (x < local.left + g_hint_column ? g_dark_before : g_dark_after) = true;
      }
  }
  return g_filter(data, d, e, item);
}

void item_hit(void* data, pf::ModalDialog& d, int16_t item) {
  g_item_hit(data, d, item);
  if (item == kTonebridgeFormulaItem || item == g_plan.press_item) live::post_key(13);
}

pf::ModalDialogResult run(pf::ModalDialog& d) {
  g_item_hit = d.item_hit;
  d.item_hit = &item_hit;
  g_filter = d.filter;
  d.filter = &filter;
  return pf::run_desktop_modal_dialog(d);
}
}  // namespace drag

TEST(TonebridgeDialogTest, LiveFormulaTokensDragToWhereTheyAreReleased) {
  pf::SetModalDialogRunner(&drag::run);
  // Area pixels: Red [4, 23), Green [23, 54), Blue [54, 79).
  struct Case {
    const char* name;
    drag::Plan plan;
    std::vector<int16_t> formula;
  };
  const Case cases[] = {
      {"to the end", {8, 150}, {kGreen, kBlue, kRed, kToneEnd}},
      {"between the others", {8, 56}, {kGreen, kRed, kBlue, kToneEnd}},
      {"back before the first", {60, 6}, {kBlue, kRed, kGreen, kToneEnd}},
      {"onto its own place", {8, 10}, {kRed, kGreen, kBlue, kToneEnd}},
      {"right after itself", {8, 30}, {kRed, kGreen, kBlue, kToneEnd}},
      {"released outside", {8, 150, true}, {kRed, kGreen, kBlue, kToneEnd}},
      {"a copy with Option",
       {8, 150, false, pf::kModifierOption},
       {kRed, kGreen, kBlue, kRed, kToneEnd}},
      {"a copy onto its own place",
       {8, 10, false, pf::kModifierOption},
       {kRed, kRed, kGreen, kBlue, kToneEnd}},
      // The channels palette's second row, Green, dragged in.
      {"from a palette to the end",
       {4, 150, false, 0, kTonebridgePaletteItems[0], 17},
       {kRed, kGreen, kBlue, kGreen, kToneEnd}},
      {"from a palette to the front",
       {4, 6, false, 0, kTonebridgePaletteItems[0], 17},
       {kGreen, kRed, kGreen, kBlue, kToneEnd}},
      {"from a palette, released outside",
       {4, 150, true, 0, kTonebridgePaletteItems[0], 17},
       {kRed, kGreen, kBlue, kToneEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_colour_for_tests();
    tonebridge_history_push({tok(kRed, 0, "Red"), tok(kGreen, 0, "Green"), tok(kBlue, 0, "Blue")});
    drag::g_plan = c.plan;
    live::post_key(0, pf::kKeyUpEvent);
    TonebridgeFormula f;
    ASSERT_TRUE(tonebridge_run_dialog(&f));
    EXPECT_EQ(codes(f), c.formula);
    pf::reset_pointer_events_for_tests();
  }

  // "min (" ends open: its hint is drawn from the parenthesis on (area
  // pixel 23), nothing dark under the tokens before it.
  reset_colour_for_tests();
  tonebridge_history_push({tok(kMin, 0, "min"), tok(kToneOpen, 0, "(")});
  drag::g_plan = {-1, 0};
  drag::g_hint_column = 23;
  drag::g_dark_before = drag::g_dark_after = false;
  live::post_key(0, pf::kKeyUpEvent);
  TonebridgeFormula f;
  ASSERT_TRUE(tonebridge_run_dialog(&f));
  EXPECT_TRUE(drag::g_dark_after);
  EXPECT_FALSE(drag::g_dark_before);

  // Preview of "( Red Green )": the compile error is drawn where the
  // compiler stopped, in place of any hint.
  reset_colour_for_tests();
  const TonebridgeFormula bad = {tok(kToneOpen, 0, "("), tok(kRed, 0, "Red"),
                                 tok(kGreen, 0, "Green"), tok(kToneClose, 0, ")")};
  TonebridgeFormula terminated = bad;
  tonebridge_terminate_formula(&terminated);
  const TonebridgeProgram program = tonebridge_compile(terminated);
  ASSERT_FALSE(program.ok);
  ASSERT_GT(program.errors[0].token, 0) << "a column left of the error to look at";
  tonebridge_history_push(bad);
  drag::g_plan = {4, 0};
  drag::g_plan.press_item = 28;  // Preview
  drag::g_hint_column = TonebridgeEditor(0).token_x(size_t(program.errors[0].token));
  drag::g_dark_before = drag::g_dark_after = false;
  live::post_key(0, pf::kKeyUpEvent);
  EXPECT_TRUE(tonebridge_run_dialog(&f));
  EXPECT_TRUE(drag::g_dark_after);
  EXPECT_FALSE(drag::g_dark_before);
  drag::g_hint_column = -1;
  drag::g_plan = {};

  pf::SetModalDialogRunner(nullptr);
  pf::reset_events_for_tests();
  pf::reset_pointer_events_for_tests();
  pf::reset_windows_for_tests();
  reset_colour_for_tests();
}

}  // namespace tonebridge_dialog_test
