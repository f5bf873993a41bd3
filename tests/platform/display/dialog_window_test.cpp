#include "platform/display/dialog_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace dialog_window_test {
namespace {

namespace pf = bw::platform;

class DialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_events_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::reset_menu_manager_for_tests();
    pf::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::reset_menu_manager_for_tests();
    pf::reset_windows_for_tests();
  }
};

using bwtest::PostClick;
using bwtest::PostKey;
using bwtest::PostText;

pf::DialogItem Item(int16_t number, pf::DialogItemKind kind, std::string text = {}) {
  pf::DialogItem item;
  item.number = number;
  item.kind = kind;
  item.text = std::move(text);
  return item;
}

// Two numeric fields and a check box, as the small option dialogs have.
// The dialog's place on the desktop.
void PlaceAt100x120(pf::ModalDialog& d) {
  d.positioned = true;
  d.left = 100;
  d.top = 120;
}

// The pointer comes to rest at (h, v).
void PostPointerMove(int32_t h, int32_t v) {
  pf::PointerEvent move;
  move.kind = pf::kMouseMoved;
  move.hasLocation = true;
  move.h = h;
  move.v = v;
  pf::PostPointerEvent(move);
}

pf::ModalDialog TwoFields() {
  pf::ModalDialog d;
  d.resource_id = 500;
  d.items = {Item(3, pf::DialogItemKind::kEditText, "10"),
             Item(4, pf::DialogItemKind::kEditText, "20"),
             Item(5, pf::DialogItemKind::kCheckBox, "Keep")};
  d.items[0].select_text = true;
  return d;
}

// Typing edits the focused field, Tab moves on with the next field's text
// selected, Backspace takes a character back, and Return confirms; the
// item_hit hears each edit.
TEST_F(DialogWindow, KeysEditTheFocusedFieldsAndReturnConfirms) {
  pf::ModalDialog d = TwoFields();
  static std::vector<int16_t> hits;
  hits.clear();
  d.item_hit = [](void*, pf::ModalDialog&, int16_t item) { hits.push_back(item); };
  PostText("72");  // replaces the selected "10"
  PostKey(8);      // Backspace: "7"
  PostKey(9);      // Tab to item 4, its text selected
  PostKey(8);      // takes the selected text away
  PostText("5");
  PostKey(9, pf::kModifierShift);  // back to item 3, selected again
  PostText("8");
  PostKey(13);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
  EXPECT_EQ(d.Find(3)->text, "8");
  EXPECT_EQ(d.Find(4)->text, "5");
  EXPECT_EQ(hits, (std::vector<int16_t>{3, 3, 3, 4, 4, 3}));
  EXPECT_EQ(pf::FrontWindow(), nullptr);  // the window is gone
}

TEST_F(DialogWindow, EndKeysAnswerAndADisabledOkIgnoresReturn) {
  struct Case {
    const char* name;
    uint8_t code;
    uint16_t modifiers;
    bool ok_enabled;
    pf::ModalDialogResult result;
  };
  const Case cases[] = {
      {"Return", 13, 0, true, pf::ModalDialogResult::kConfirmed},
      {"Enter", 3, 0, true, pf::ModalDialogResult::kConfirmed},
      {"Escape", 27, 0, true, pf::ModalDialogResult::kCancelled},
      {"Command-period", '.', uint16_t(pf::kModifierCommand), true,
       pf::ModalDialogResult::kCancelled},
      // OK off: Return does nothing, and the dry queue ends the run.
      {"Return, OK off", 13, 0, false, pf::ModalDialogResult::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::ModalDialog d = TwoFields();
    d.items.push_back(Item(1, pf::DialogItemKind::kButton, "OK"));
    d.items.back().enabled = c.ok_enabled;
    PostKey(c.code, c.modifiers);
    PostText("9");
    EXPECT_EQ(pf::run_desktop_modal_dialog(d), c.result);
    // Without an answer the typed 9 reached the field.
    EXPECT_EQ(d.Find(3)->text, c.ok_enabled ? "10" : "9");
    pf::reset_events_for_tests();
  }
}

// The filter sees every key first (key-ups too): what it takes never
// reaches the field, and the item it names is hit.
TEST_F(DialogWindow, TheFilterSeesKeysFirst) {
  pf::ModalDialog d = TwoFields();
  struct Seen {
    std::vector<uint16_t> whats;
    std::vector<int16_t> hits;
  } seen;
  d.item_hit_data = &seen;
  d.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord& e, int16_t* item) {
    auto* s = static_cast<Seen*>(data);
    s->whats.push_back(e.what);
    if ((e.message & 0xFF) == 'x') {
      *item = 5;
      return true;
    }
    return false;
  };
  d.item_hit = [](void* data, pf::ModalDialog&, int16_t item) {
    static_cast<Seen*>(data)->hits.push_back(item);
  };
  PostKey('x');
  PostKey('x', 0, pf::kKeyUpEvent);
  PostKey('4', 0, pf::kAutoKeyEvent);
  PostKey(27);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
  EXPECT_EQ(seen.whats, (std::vector<uint16_t>{pf::kKeyDownEvent, pf::kKeyUpEvent,
                                               pf::kAutoKeyEvent, pf::kKeyDownEvent}));
  EXPECT_EQ(seen.hits, (std::vector<int16_t>{5, 5, 3}));
  EXPECT_EQ(d.Find(3)->text, "4");
}

// A user item is drawn by its procedure into the window's surface, again
// after the click that hit it changed what it shows; the click's point is
// told in the dialog's own coordinates, with the keys held at it.
TEST_F(DialogWindow, UserItemsDrawThroughTheirProcedureAndTakeClicks) {
  pf::ModalDialog d;
  d.resource_id = 501;
  pf::DialogItem swatch = Item(6, pf::DialogItemKind::kUserItem);
  swatch.bounds = {20, 20, 60, 50};
  struct Swatch {
    uint32_t colour = 0xFF0000;
    uint32_t drawn = 0;
    uint32_t seen_before_click = 0;
    int32_t click_h = 0;
    uint16_t click_modifiers = 0;
  } state;
  swatch.draw = [](void* data, pf::ModalDialog&, int16_t item, pf::DialogCanvas& canvas) {
    auto* s = static_cast<Swatch*>(data);
    EXPECT_EQ(item, 6);
    ++s->drawn;
    pf::FillDialogRect(canvas, {0, 0, 1000, 1000}, s->colour);  // clipped to the item
    pf::FrameDialogRect(canvas, canvas.bounds, 0x000000);
  };
  d.items = {swatch};
  d.item_hit_data = &state;
  d.item_hit = [](void* data, pf::ModalDialog& dialog, int16_t item) {
    auto* s = static_cast<Swatch*>(data);
    if (item != 6) return;
    s->click_h = dialog.click_h;
    s->click_modifiers = dialog.click_modifiers;
    const pf::Surface* surface = pf::shown_dialog_window()->surface;
    s->seen_before_click = surface->pixel(30, 30) & 0xFFFFFF;
    EXPECT_EQ(surface->pixel(20, 20) & 0xFFFFFF, 0u);         // the frame
    EXPECT_NE(surface->pixel(10, 10) & 0xFFFFFF, 0xFF0000u);  // outside the item
    s->colour = 0x00FF00;
    PostKey(13);  // posted keys come before pointer input: answer after the click
  };
  d.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord& e, int16_t*) {
    // After the click the swatch shows the new colour.
    if (e.what == pf::kKeyDownEvent) {
      EXPECT_EQ(pf::shown_dialog_window()->surface->pixel(30, 30) & 0xFFFFFF,
                static_cast<Swatch*>(data)->colour);
    }
    return false;
  };
  PlaceAt100x120(d);
  PostClick(100 + 30, 120 + 30, pf::kModifierCommand | pf::kModifierShift);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
  EXPECT_EQ(state.seen_before_click, 0xFF0000u);
  EXPECT_EQ(state.click_h, 30);
  EXPECT_EQ(state.click_modifiers, pf::kModifierCommand | pf::kModifierShift);
  EXPECT_GE(state.drawn, 2u);
  EXPECT_EQ(d.left, 100);
}

// Once the queued input is spent the filter gets a null event where the
// pointer rests (hover feedback); its true draws the dialog again, and
// item 1 from it confirms like any hit.
TEST_F(DialogWindow, TheFilterSeesTheRestingPointerAndItsAnswerRedraws) {
  pf::ModalDialog d;
  d.resource_id = 502;
  pf::DialogItem area = Item(6, pf::DialogItemKind::kUserItem);
  area.bounds = {20, 20, 60, 50};
  struct Hover {
    std::vector<uint16_t> whats;
    int32_t h = 0, v = 0;
    uint32_t drawn = 0;
    int16_t answer = 0;
  } state;
  area.draw = [](void* data, pf::ModalDialog&, int16_t, pf::DialogCanvas&) {
    ++static_cast<Hover*>(data)->drawn;
  };
  d.items = {area};
  d.item_hit_data = &state;
  d.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord& e, int16_t* item) {
    auto* s = static_cast<Hover*>(data);
    s->whats.push_back(e.what);
    if (e.what != pf::kNullEvent) return false;
    s->h = e.h;
    s->v = e.v;
    *item = s->answer;
    return true;
  };
  PlaceAt100x120(d);
  PostPointerMove(135, 140);
  PostKey('a');
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
  EXPECT_EQ(state.whats, (std::vector<uint16_t>{pf::kKeyDownEvent, pf::kNullEvent}));
  EXPECT_EQ(state.h, 135);
  EXPECT_EQ(state.v, 140);
  EXPECT_EQ(state.drawn, 3u);  // opening, after the key, after the hover

  state = Hover{};
  state.answer = 1;
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
}

// A check box shows a tick, a radio button a round button with a dot when
// chosen: neither is a filled square.
TEST_F(DialogWindow, CheckBoxesTickAndRadioButtonsAreRound) {
  pf::ModalDialog d;
  d.resource_id = 503;
  pf::DialogItem keep = Item(3, pf::DialogItemKind::kCheckBox, "Keep");
  keep.bounds = {20, 20, 120, 32};
  keep.checked = true;
  pf::DialogItem gaussian = Item(4, pf::DialogItemKind::kCheckBox, "Gaussian");
  gaussian.bounds = {20, 40, 120, 52};
  gaussian.radio = true;
  gaussian.checked = true;
  pf::DialogItem circular = Item(5, pf::DialogItemKind::kCheckBox, "Circular");
  circular.bounds = {20, 60, 120, 72};
  circular.radio = true;
  d.items = {keep, gaussian, circular};
  struct Seen {
    bool seen = false;
    uint32_t tick_corner = 0, tick_inside = 0;
    uint32_t radio_corner = 0, radio_centre = 0, other_centre = 0, other_ring = 0;
  } seen;
  d.item_hit_data = &seen;
  d.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord& e, int16_t* item) {
    if (e.what != pf::kNullEvent) return false;
    auto* s = static_cast<Seen*>(data);
    const pf::Surface* surface = pf::shown_dialog_window()->surface;
    const auto at = [surface](int32_t h, int32_t v) { return surface->pixel(h, v) & 0xFFFFFF; };
    s->seen = true;
    s->tick_corner = at(20, 20);
    s->tick_inside = at(28, 28);  // below the tick's right stroke
    s->radio_corner = at(20, 40);
    s->radio_centre = at(26, 46);
    s->other_centre = at(26, 66);
    s->other_ring = at(26, 60);
    *item = 2;
    return true;
  };
  PlaceAt100x120(d);
  PostPointerMove(300, 300);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
  ASSERT_TRUE(seen.seen);
  EXPECT_NE(seen.tick_corner, 0xFFFFFFu) << "the box's frame";
  EXPECT_EQ(seen.tick_inside, 0xFFFFFFu) << "a tick, not a filled square";
  EXPECT_NE(seen.radio_corner, seen.tick_corner) << "round: no square frame at the corner";
  EXPECT_EQ(seen.radio_centre, 0x000000u) << "the chosen button's dot";
  EXPECT_EQ(seen.other_centre, 0xFFFFFFu);
  EXPECT_NE(seen.other_ring, 0xFFFFFFu) << "the ring";
}

// A live preview: what an item's change invalidates in the window behind
// is drawn by the application's routing while the dialog is still up, the
// pending click is not taken on the way, a window whose draw leaves it
// invalid is drawn once a pass, and without a routing the update stays
// pending for the loop outside.
TEST_F(DialogWindow, WindowsBehindAreUpdatedWhileTheDialogIsUp) {
  struct Behind {
    pf::WindowRef window = nullptr;
    bool clear = true;
    std::vector<pf::WindowRef> routed;
    size_t routed_at_key = 0;
  };
  static Behind behind;
  for (const bool routing : {true, false}) {
    for (const bool clear : {true, false}) {
      if (!routing && !clear) continue;
      SCOPED_TRACE(std::string(routing ? "routed" : "no routing") +
                   (clear ? "" : ", stays invalid"));
      behind = Behind{};
      behind.clear = clear;
      behind.window = pf::NewWindow({50, 60, 450, 360}, "picture", true, 0, true, false, 0);
      ASSERT_NE(behind.window, nullptr);
      pf::EndUpdate(behind.window);
      pf::SetModalOtherEventRouter(
          routing ? +[](const pf::EventRecord& e, pf::WindowRef dialog) {
            auto* w = reinterpret_cast<pf::WindowRef>(e.message);
            EXPECT_EQ(e.what, pf::kUpdateEvent);
            EXPECT_NE(w, dialog);
            behind.routed.push_back(w);
            if (behind.clear) pf::EndUpdate(w);
          }
                  : nullptr);
      pf::ModalDialog d;
      d.resource_id = 502;
      pf::DialogItem slider = Item(6, pf::DialogItemKind::kUserItem);
      slider.bounds = {20, 20, 60, 50};
      d.items = {slider};
      d.item_hit = [](void*, pf::ModalDialog&, int16_t item) {
        if (item != 6) return;
        pf::InvalWindowRegion(behind.window, pf::Region(pf::RegionRect{60, 70, 160, 170}));
        PostKey(13);
      };
      d.filter = [](void*, pf::ModalDialog&, const pf::EventRecord& e, int16_t*) {
        if (e.what == pf::kKeyDownEvent) behind.routed_at_key = behind.routed.size();
        return false;
      };
      d.positioned = true;
      d.left = 500;
      d.top = 100;
      PostClick(500 + 30, 100 + 30);
      EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
      if (routing) {
        EXPECT_GE(behind.routed_at_key, 1u) << "drawn before the dialog was answered";
        EXPECT_EQ(std::count(behind.routed.begin(), behind.routed.end(), behind.window),
                  std::ptrdiff_t(behind.routed.size()));
      } else {
        EXPECT_TRUE(behind.routed.empty());
      }
      EXPECT_EQ(behind.window->update_region.empty(), routing && clear)
          << "an update nobody drew is still pending";
      pf::SetModalOtherEventRouter(nullptr);
      pf::DisposeWindow(behind.window);
    }
  }
}

// A click into a field that does not have the keyboard selects its whole
// number, so typing replaces it; a second click there leaves the caret,
// so typing adds to it.
TEST_F(DialogWindow, TheClickThatFocusesAFieldSelectsItsText) {
  pf::ModalDialog d = TwoFields();
  // Keys and clicks wait in queues of their own: each step is posted once
  // the one before it reached the filter ('c' asks for a click, which the
  // filter leaves to the runner and follows with its text).
  static int presses;
  presses = 0;
  d.filter = [](void*, pf::ModalDialog&, const pf::EventRecord& e, int16_t*) {
    if (e.what == pf::kMouseDownEvent) {
      ++presses;
      if (presses == 1) {
        PostText("7");  // replaces the selected "20"
        PostKey('c');
      } else {
        PostText("5");  // after the caret
        PostKey(13);
      }
      return false;
    }
    if (e.what != pf::kKeyDownEvent || (e.message & 0xFF) != 'c') return false;
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items())
      if (i.item == 4)
        PostClick((i.bounds.left + i.bounds.right) / 2, (i.bounds.top + i.bounds.bottom) / 2);
    return true;
  };
  PostKey('c');
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(d.Find(4)->text, "75");
  EXPECT_EQ(d.Find(3)->text, "10");
}

// Clicks: a check box toggles, a pop-up of choices takes the queued menu
// choice, a disabled item takes nothing, and the Cancel button cancels.
TEST_F(DialogWindow, ClicksToggleChooseAndCancel) {
  pf::ModalDialog d = TwoFields();
  d.items.push_back(Item(7, pf::DialogItemKind::kButton, "More"));
  d.items.back().enabled = false;
  pf::DialogChoice units;
  units.number = 6;
  units.texts = {"pixels", "inches", "cm"};
  units.chosen = 0;
  d.choices = {units};
  static std::vector<int16_t> hits;
  hits.clear();
  d.item_hit = [](void*, pf::ModalDialog&, int16_t item) { hits.push_back(item); };
  d.filter = [](void*, pf::ModalDialog&, const pf::EventRecord& e, int16_t*) {
    if (e.what != pf::kKeyDownEvent) return false;
    // Shown: every item and choice, OK and Cancel made for the dialog.
    std::vector<int16_t> numbers;
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items()) numbers.push_back(i.item);
    EXPECT_EQ(numbers, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7}));
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items()) {
      const int32_t h = (i.bounds.left + i.bounds.right) / 2;
      const int32_t v = (i.bounds.top + i.bounds.bottom) / 2;
      if (i.item == 5 || i.item == 7) PostClick(h, v);
      if (i.item == 6) {
        pf::queue_menu_choice(int32_t(uint32_t(-1006 & 0xFFFF) << 16) | 3);
        PostClick(h, v);
      }
    }
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items())
      if (i.item == 2) PostClick((i.bounds.left + i.bounds.right) / 2, i.bounds.top + 2);
    return true;
  };
  PostKey('s');
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
  EXPECT_EQ(hits, (std::vector<int16_t>{5, 6}));
  EXPECT_TRUE(d.Find(5)->checked);
  EXPECT_EQ(d.choices[0].chosen, 2);
}

// An item_hit that ends the run through an item cancels it; a quit request
// cancels it too and stays queued for the loop outside.
TEST_F(DialogWindow, EndItemAndQuitRequestsEndTheRun) {
  pf::ModalDialog d = TwoFields();
  d.item_hit = [](void*, pf::ModalDialog& dialog, int16_t item) {
    if (item == 3) dialog.end_item = 3;
  };
  PostText("1");
  PostText("2");
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
  EXPECT_EQ(d.Find(3)->text, "1");
  EXPECT_EQ(d.end_item, 3);
  pf::reset_events_for_tests();

  pf::ModalDialog q = TwoFields();
  pf::EventRecord quit;
  quit.what = pf::kHighLevelEvent;
  quit.message = 0x61657674u;
  quit.h = int32_t(0x71756974u);
  pf::PostEvent(quit);
  PostText("5");
  EXPECT_EQ(pf::run_desktop_modal_dialog(q), pf::ModalDialogResult::kCancelled);
  EXPECT_EQ(q.Find(3)->text, "10");
  EXPECT_EQ(pf::PendingEventCount(), 2u);
}

// An item_hit that hides one item and shows another (a dialog of several
// modes): the shown one is placed, told and hit where its bounds say, the
// hidden one is none of these.
TEST_F(DialogWindow, ItemsAnItemHitShowsAreHitAndTheOnesItHidesAreNot) {
  pf::ModalDialog d;
  d.resource_id = 502;
  pf::DialogItem mode = Item(6, pf::DialogItemKind::kButton, "Mode");
  mode.bounds = {20, 20, 100, 40};
  pf::DialogItem first = Item(7, pf::DialogItemKind::kUserItem);
  first.bounds = {20, 60, 60, 90};
  pf::DialogItem second = first;
  second.number = 8;
  second.hidden = true;
  d.items = {mode, first, second};
  static std::vector<int16_t> hits;
  static std::vector<int16_t> shown_at_hit;
  hits.clear();
  shown_at_hit.clear();
  d.item_hit = [](void*, pf::ModalDialog& dialog, int16_t item) {
    hits.push_back(item);
    if (item == 6) {
      dialog.Find(7)->hidden = true;
      dialog.Find(8)->hidden = false;
    } else {
      for (const pf::ShownDialogItem& i : pf::shown_dialog_items()) shown_at_hit.push_back(i.item);
      PostKey(13);
    }
  };
  PlaceAt100x120(d);
  PostClick(100 + 30, 120 + 30);
  PostClick(100 + 40, 120 + 75);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
  EXPECT_EQ(hits, (std::vector<int16_t>{6, 8}));
  EXPECT_NE(std::find(shown_at_hit.begin(), shown_at_hit.end(), 8), shown_at_hit.end());
  EXPECT_EQ(std::find(shown_at_hit.begin(), shown_at_hit.end(), 7), shown_at_hit.end());
}

// A press on the title bar drags the dialog: its items' places move with
// it (a click where an item was misses, one where it went now hits), the
// filter never sees the press, and the dialog tells where it ended.
TEST_F(DialogWindow, ATitleBarPressDragsTheDialog) {
  pf::ModalDialog d = TwoFields();
  d.positioned = true;
  d.left = 100;
  d.top = 120;
  struct Seen {
    int32_t mouse_downs = 0;
    pf::RegionRect check_before{}, check_after{};
  } seen;
  d.item_hit_data = &seen;
  d.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord& e, int16_t*) {
    if (e.what == pf::kMouseDownEvent) ++static_cast<Seen*>(data)->mouse_downs;
    return false;
  };
  static std::vector<int16_t> hits;
  hits.clear();
  d.item_hit = [](void* data, pf::ModalDialog&, int16_t item) {
    hits.push_back(item);
    if (item != 5) return;
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items())
      if (i.item == 5) static_cast<Seen*>(data)->check_after = i.bounds;
    PostKey(13);
  };
  // The check box's place before the drag: ask a dry run.
  {
    pf::ModalDialog probe = TwoFields();
    probe.positioned = true;
    probe.left = 100;
    probe.top = 120;
    probe.item_hit_data = &seen;
    probe.filter = [](void* data, pf::ModalDialog&, const pf::EventRecord&, int16_t*) {
      for (const pf::ShownDialogItem& i : pf::shown_dialog_items())
        if (i.item == 5) static_cast<Seen*>(data)->check_before = i.bounds;
      return false;
    };
    PostKey(27);
    ASSERT_EQ(pf::run_desktop_modal_dialog(probe), pf::ModalDialogResult::kCancelled);
  }
  const pf::RegionRect box = seen.check_before;
  ASSERT_LT(box.left, box.right);
  const auto pointer = [](uint32_t kind, int32_t h, int32_t v) {
    pf::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h;
    p.v = v;
    pf::PostPointerEvent(p);
  };
  const int32_t title_v = 120 - pf::kTitleBarHeight / 2;
  pointer(pf::kMouseDown, 200, title_v);
  pointer(pf::kMouseDragged, 230, title_v + 10);
  pointer(pf::kMouseDragged, 260, title_v + 200);
  pointer(pf::kMouseUp, 260, title_v + 200);
  // Where the check box was lies above the window now.
  PostClick(box.left + 2, box.top + 2);
  PostClick(box.left + 60 + 2, box.top + 200 + 2);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kConfirmed);
  EXPECT_EQ(d.left, 160);
  EXPECT_EQ(d.top, 320);
  EXPECT_EQ(seen.mouse_downs, 2) << "the title bar's press is not the dialog's";
  EXPECT_EQ(hits, (std::vector<int16_t>{5}));
  EXPECT_TRUE(d.Find(5)->checked);
  EXPECT_EQ(seen.check_after.left, box.left + 60);
  EXPECT_EQ(seen.check_after.top, box.top + 200);
}

// However many buttons a dialog has, each lies inside its window and none
// over another: they wrap into rows, OK and Cancel last.
TEST_F(DialogWindow, ManyButtonsWrapInsideTheWindow) {
  pf::ModalDialog d = TwoFields();
  for (int16_t n = 10; n < 22; ++n)
    d.items.push_back(Item(n, pf::DialogItemKind::kButton, "Button " + std::to_string(n)));
  d.filter = [](void*, pf::ModalDialog&, const pf::EventRecord&, int16_t*) {
    const pf::RegionRect w = pf::shown_dialog_window()->bounds;
    const std::vector<pf::ShownDialogItem> items = pf::shown_dialog_items();
    int32_t ok_top = 0, lowest_other = 0;
    for (const pf::ShownDialogItem& a : items) {
      EXPECT_GE(a.bounds.left, w.left) << a.item;
      EXPECT_LE(a.bounds.right, w.right) << a.item;
      EXPECT_LE(a.bounds.bottom, w.bottom) << a.item;
      for (const pf::ShownDialogItem& b : items) {
        if (a.item >= b.item) continue;
        EXPECT_FALSE(a.bounds.left < b.bounds.right && b.bounds.left < a.bounds.right &&
                     a.bounds.top < b.bounds.bottom && b.bounds.top < a.bounds.bottom)
            << a.item << " over " << b.item;
      }
      if (a.item == 1) ok_top = a.bounds.top;
      if (a.item > 2) lowest_other = std::max(lowest_other, a.bounds.bottom);
    }
    EXPECT_GT(ok_top, lowest_other);
    return false;
  };
  PostKey(27);
  EXPECT_EQ(pf::run_desktop_modal_dialog(d), pf::ModalDialogResult::kCancelled);
}

}  // namespace
}  // namespace dialog_window_test
