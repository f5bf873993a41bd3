#include "app/services/LegacyDialog.h"

#include <gtest/gtest.h>

#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace {

namespace bp = bw::platform;

bp::EventRecord key(uint8_t character, uint8_t key_code, uint16_t modifiers = 0,
                    uint16_t what = bp::kKeyDownEvent) {
  bp::EventRecord e;
  e.what = what;
  e.message = uintptr_t(character) | (uintptr_t(key_code) << 8);
  e.modifiers = modifiers;
  return e;
}

LegacyDialog ok_cancel_dialog() {
  LegacyDialog d;
  d.items = {{LegacyItemKind::kPushButton, {100, 200, 120, 260}, true, 0, "OK"},
             {LegacyItemKind::kPushButton, {100, 120, 120, 180}, true, 0, "Cancel"},
             {LegacyItemKind::kEditText, {20, 20, 36, 120}, true, 0, "12"},
             {LegacyItemKind::kStaticText, {40, 20, 56, 120}, true, 0, "Width"},
             {LegacyItemKind::kEditText, {60, 20, 76, 120}, false, 0, "off"},
             {LegacyItemKind::kEditText, {60, 9000, 76, 9100}, true, 0, "hidden"},
             {LegacyItemKind::kEditText, {80, 20, 96, 120}, true, 0, "34"}};
  return d;
}

TEST(LegacyDialog, DefaultKeyFilter) {
  struct Case {
    uint8_t character, key_code;
    uint16_t modifiers, what;
    bool cancel_inactive;
    bool taken;
    int16_t item;
  } cases[] = {
      {13, 0x24, 0, bp::kKeyDownEvent, false, true, 1},
      {13, 0x24, bp::kModifierControl | bp::kModifierShift, bp::kKeyDownEvent, false, true, 1},
      {3, 0x4C, 0, bp::kKeyDownEvent, false, true, 1},
      {3, 0x4C, bp::kModifierControl, bp::kKeyDownEvent, false, false, 0},
      {27, 0x35, 0, bp::kKeyDownEvent, false, true, 2},
      {27, 0x35, 0, bp::kKeyDownEvent, true, false, 0},
      {27, 0x00, 0, bp::kKeyDownEvent, false, false, 0},
      {13, 0x24, 0, bp::kAutoKeyEvent, false, false, 0},
      {'a', 0x00, 0, bp::kKeyDownEvent, false, false, 0},
  };
  for (const Case& c : cases) {
    LegacyDialog d = ok_cancel_dialog();
    if (c.cancel_inactive) d.items[1].hilite = kInactiveHilite;
    int16_t hit = 0;
    EXPECT_EQ(
        dialog_default_key_filter(key(c.character, c.key_code, c.modifiers, c.what), &d, &hit),
        c.taken)
        << int(c.character) << " " << c.modifiers;
    EXPECT_EQ(hit, c.item) << int(c.character);
  }
  // Item 1 must be a push button.
  LegacyDialog d = ok_cancel_dialog();
  d.items[0].kind = LegacyItemKind::kCheckBox;
  int16_t hit = 0;
  EXPECT_FALSE(dialog_default_key_filter(key(13, 0x24), &d, &hit));
}

TEST(LegacyDialog, MoveOnScreenClampsToTheMainScreen) {
  bp::reset_windows_for_tests();
  bp::reset_displays_for_tests();
  LegacyDialog d;
  d.window = bp::NewWindow({0, 0, 300, 200}, "Dialog", true, 0, true, false, 0);
  struct Case {
    int16_t left, top;
    int32_t x, y;
  } cases[] = {{-20, 100, 0, 100},
               {50, 5, 50, bp::MenuBarHeight()},
               {900, 700, 1024 - 300, 768 - 200},
               {10, 40, 10, 40}};
  for (const Case& c : cases) {
    move_dialog_on_screen(&d, c.left, c.top);
    EXPECT_EQ(d.window->bounds.left, c.x) << c.left;
    EXPECT_EQ(d.window->bounds.top, c.y) << c.top;
    EXPECT_EQ(d.window->bounds.right - d.window->bounds.left, 300);
  }
  EXPECT_EQ(bp::FrontWindow(), d.window);
  bp::reset_windows_for_tests();
}

TEST(LegacyDialog, ModelessTabAndTyping) {
  LegacyDialog d = ok_cancel_dialog();
  int16_t hit = 0;
  // No focused field: keys are not taken.
  EXPECT_FALSE(modeless_dialog_event(key('5', 0), &d, &hit));
  d.text_edit.item = 3;
  // Tab skips the disabled and the hidden field, then wraps to item 3.
  EXPECT_TRUE(modeless_dialog_event(key(9, 0x30), &d, &hit));
  EXPECT_EQ(d.text_edit.item, 7);
  EXPECT_EQ(d.text_edit.selection_end, 2);
  EXPECT_TRUE(modeless_dialog_event(key(9, 0x30), &d, &hit));
  EXPECT_EQ(d.text_edit.item, 3);
  // The whole text is selected: typing replaces it, backspace removes.
  EXPECT_TRUE(modeless_dialog_event(key('7', 0), &d, &hit));
  EXPECT_TRUE(modeless_dialog_event(key('5', 0, 0, bp::kAutoKeyEvent), &d, &hit));
  EXPECT_EQ(d.items[2].text, "75");
  EXPECT_TRUE(modeless_dialog_event(key(8, 0x33), &d, &hit));
  EXPECT_EQ(d.items[2].text, "7");

  bp::EventRecord deactivate;
  deactivate.what = bp::kActivateEvent;
  EXPECT_FALSE(modeless_dialog_event(deactivate, &d, &hit));
  EXPECT_FALSE(d.text_edit.active);
}

TEST(LegacyDialog, ModelessClicks) {
  bp::reset_pointer_events_for_tests();
  LegacyDialog d = ok_cancel_dialog();
  int16_t hit = 0;
  bp::EventRecord click;
  click.what = bp::kMouseDownEvent;
  // A click in a text field focuses it.
  click.h = 50;
  click.v = 85;
  EXPECT_TRUE(modeless_dialog_event(click, &d, &hit));
  EXPECT_EQ(hit, 7);
  EXPECT_EQ(d.text_edit.item, 7);
  // A disabled field ends the walk with nothing.
  hit = 0;
  click.v = 65;
  EXPECT_FALSE(modeless_dialog_event(click, &d, &hit));
  EXPECT_EQ(hit, 0);
  // A button is tracked: released outside it answers false.
  bp::PointerEvent up;
  up.kind = bp::kMouseUp;
  up.hasLocation = true;
  up.h = 10;
  up.v = 10;
  bp::PostPointerEvent(up);
  click.h = 210;
  click.v = 110;
  EXPECT_FALSE(modeless_dialog_event(click, &d, &hit));
  EXPECT_EQ(hit, 1);
  up.h = 215;
  up.v = 112;
  bp::PostPointerEvent(up);
  EXPECT_TRUE(modeless_dialog_event(click, &d, &hit));
  // An inactive button ends the walk with the result so far.
  d.items[0].hilite = kInactiveHilite;
  EXPECT_FALSE(modeless_dialog_event(click, &d, &hit));
  bp::reset_pointer_events_for_tests();
}

TEST(LegacyDialog, SecondsToTicks) {
  EXPECT_EQ(seconds_to_ticks(0.5), 30);
  EXPECT_EQ(seconds_to_ticks(1.0 / 120.0), 1);
  EXPECT_EQ(seconds_to_ticks(0.008), 0);
}

}  // namespace
