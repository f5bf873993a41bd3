// Push buttons: the press tracking (only a release inside runs the
// command), the disabled button, and a custom palette's Shift drag that
// moves a button to a free cell of its card or, dropped off the card,
// removes it with the poof.
#include <gtest/gtest.h>

#include <string>

#include "app/menus/CommandTable.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/PoofAnimation.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace push_buttons_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace pf = bw::platform;

int g_runs = 0;
int g_poof_frames = 0;

struct PushButtons : ::testing::Test {
  score_card_object* card = nullptr;
  void SetUp() override {
    reset_palettes_for_tests();
    g_runs = 0;
    g_poof_frames = 0;
    menus::register_command(
        "MenuEdit|Undo", [](const menus::CommandCall&) { ++g_runs; },
        [](menus::CommandEnableRecord& r) { r.enable = true; });
    card = CreateCustomPalette(QDRect{100, 100, 200, 300}, -1, "Mine", kCustomBodyHeight, true);
    ASSERT_NE(card, nullptr);
  }
  void TearDown() override {
    set_poof_frame_watcher(nullptr);
    menus::reset_command_table_for_tests();
    reset_palettes_for_tests();
  }
  push_btn_object* add(const char* name) {
    return AddMenuCommandButton(card, name, name, "MenuEdit|Undo");
  }
  // A window point on the screen.
  static pf::EventRecord global(const palette_obj_base* button, int32_t h, int32_t v,
                                uint16_t modifiers = 0) {
    pf::EventRecord e;
    e.what = pf::kMouseDownEvent;
    e.h = h;
    e.v = v;
    e.modifiers = modifiers;
    if (button->palette() != nullptr && button->palette()->window != nullptr)
      pf::LocalToGlobal(button->palette()->window, &e.h, &e.v);
    return e;
  }
  static void post(const palette_obj_base* button, uint32_t kind, int32_t h, int32_t v) {
    const pf::EventRecord at = global(button, h, v);
    pf::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = at.h;
    p.v = at.v;
    pf::PostPointerEvent(p);
  }
  // Presses the button's centre, moves through `path` (window points) and
  // releases at the last one.
  bool press(push_btn_object* button, std::initializer_list<QDPoint> path, uint16_t modifiers = 0) {
    const QDRect b = button->bounds();
    const int32_t h = (b.left + b.right) / 2, v = (b.top + b.bottom) / 2;
    QDPoint last{int16_t(v), int16_t(h)};
    for (const QDPoint& p : path) {
      post(button, pf::kMouseDragged, p.h, p.v);
      last = p;
    }
    post(button, pf::kMouseUp, last.h, last.v);
    return button->click(global(button, h, v, modifiers), h, v);
  }
};

TEST_F(PushButtons, OnlyAReleaseInsideRunsTheCommandOnce) {
  push_btn_object* button = add("Undo");
  ASSERT_NE(button, nullptr);
  const QDRect b = button->bounds();
  const QDPoint inside{int16_t(b.top + 2), int16_t(b.left + 2)};
  const QDPoint outside{int16_t(b.bottom + 30), int16_t(b.right + 30)};
  // Out and back in, released inside.
  EXPECT_TRUE(press(button, {outside, inside}));
  EXPECT_EQ(g_runs, 1);
  EXPECT_FALSE(button->pressed);
  // Released outside.
  EXPECT_TRUE(press(button, {inside, outside}));
  EXPECT_EQ(g_runs, 1);
  EXPECT_FALSE(button->pressed);
  // Disabled: the click is taken and nothing runs or presses.
  button->SetEnabled(false, false);
  EXPECT_TRUE(press(button, {inside}));
  EXPECT_EQ(g_runs, 1);
  EXPECT_FALSE(button->pressed);
  pf::FlushEvents(0xFFFF);
}

TEST_F(PushButtons, AShiftDragOntoATakenCellLandsInTheNextFreeOne) {
  push_btn_object* a = add("A");
  push_btn_object* b = add("B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->attached_command->column, 0);
  ASSERT_EQ(b->attached_command->column, 1);
  const QDRect over = b->bounds();
  const QDPoint onto_b{int16_t((over.top + over.bottom) / 2),
                       int16_t((over.left + over.right) / 2)};
  EXPECT_TRUE(press(a, {QDPoint{int16_t(onto_b.v), int16_t(onto_b.h - 1)}, onto_b},
                    uint16_t(pf::kModifierShift)));
  EXPECT_EQ(g_runs, 0);  // a drag runs nothing
  EXPECT_EQ(a->attached_command->row, 0);
  EXPECT_EQ(a->attached_command->column, 2);
  EXPECT_EQ(b->attached_command->column, 1);
  // Laid out in its new cell.
  EXPECT_GT(a->bounds().left, b->bounds().left);
}

TEST_F(PushButtons, AShiftDragOffTheCardRemovesTheButtonWithThePoof) {
  push_btn_object* a = add("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(card->children.size(), 1u);
  set_poof_frame_watcher([](int32_t, pf::WindowRef, const pf::Surface&) { ++g_poof_frames; });
  const QDPoint away{int16_t(card->bounds().top + card->stacked_height() + 200),
                     int16_t(card->bounds().right + 200)};
  EXPECT_TRUE(press(a, {QDPoint{int16_t(away.v - 1), away.h}, away}, uint16_t(pf::kModifierShift)));
  EXPECT_TRUE(card->children.empty());
  EXPECT_GT(g_poof_frames, 0);
  EXPECT_EQ(g_runs, 0);
}

TEST_F(PushButtons, AShiftPressReleasedInPlaceIsAClick) {
  push_btn_object* a = add("A");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(press(a, {}, uint16_t(pf::kModifierShift)));
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(a->attached_command->column, 0);
}

}  // namespace
}  // namespace push_buttons_test
