#include "platform/display/alert_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/panel_look.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace alert_window_test {
namespace {

namespace pf = bw::platform;

class AlertWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_events_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::reset_windows_for_tests();
  }
};

// A save question as the message boxes ask it: Yes, No, Cancel.
pf::Alert SaveQuestion() {
  pf::Alert alert;
  alert.kind = pf::AlertKind::kCaution;
  alert.headline = "Brushwerk";
  alert.items = {{1, pf::kAlertButtonItem, "Yes", false},
                 {2, pf::kAlertButtonItem, "No", false},
                 {3, pf::kAlertButtonItem, "Cancel", false},
                 {4, pf::kAlertStaticTextItem, "Save changes to Untitled-1?", false}};
  return alert;
}

void PostKey(uint8_t code, uint16_t modifiers = 0) {
  pf::EventRecord e;
  e.what = pf::kKeyDownEvent;
  e.message = code;
  e.modifiers = modifiers;
  pf::PostEvent(e);
}

// A key pressed at an alert and the answer it gives.
struct KeyCase {
  const char* name;
  uint8_t code;
  uint16_t modifiers;
  int16_t answer;
};

TEST_F(AlertWindow, KeysAnswerWithTheDefaultOrTheCancelButton) {
  const KeyCase cases[] = {
      {"Return", 13, 0, 1},
      {"Enter", 3, 0, 1},
      {"Escape", 27, 0, 3},
      {"Command-period", '.', pf::kModifierCommand, 3},
  };
  for (const KeyCase& c : cases) {
    pf::Alert alert = SaveQuestion();
    // A key that answers nothing is passed over.
    PostKey('x');
    PostKey(c.code, c.modifiers);
    EXPECT_EQ(pf::run_desktop_alert(alert), c.answer) << c.name;
    EXPECT_TRUE(pf::WindowOrder().empty()) << c.name << ": the alert's window stayed";
    EXPECT_TRUE(pf::shown_alert_buttons().empty()) << c.name;
  }
}

// While the alert is up its window is in front with a button per button
// item; a click on one answers with its item, wherever the others are.
TEST_F(AlertWindow, AClickOnAButtonAnswersWithItsItem) {
  pf::Alert alert = SaveQuestion();
  alert.filter = [](pf::Alert&, const pf::AlertKey&, int16_t*) {
    const std::vector<pf::ShownAlertButton> buttons = pf::shown_alert_buttons();
    EXPECT_EQ(buttons.size(), 3u);
    pf::WindowRef front = pf::FrontWindow();
    EXPECT_NE(front, nullptr);
    for (const pf::ShownAlertButton& b : buttons) {
      if (b.item != 2) continue;
      EXPECT_TRUE(front != nullptr && b.bounds.left >= front->bounds.left &&
                  b.bounds.bottom <= front->bounds.bottom);
      for (uint32_t kind : {pf::kMouseDown, pf::kMouseUp}) {
        pf::PointerEvent p;
        p.kind = kind;
        p.hasLocation = true;
        p.h = (b.bounds.left + b.bounds.right) / 2;
        p.v = (b.bounds.top + b.bounds.bottom) / 2;
        pf::PostPointerEvent(p);
      }
    }
    return false;
  };
  // A click beside the buttons answers nothing.
  pf::PointerEvent beside;
  beside.kind = pf::kMouseDown;
  beside.hasLocation = true;
  beside.h = beside.v = 2;
  pf::PostPointerEvent(beside);
  PostKey('x');
  EXPECT_EQ(pf::run_desktop_alert(alert), 2);
}

// A press on the title bar drags the alert; its buttons go with it, so a
// click where a button went answers with it.
TEST_F(AlertWindow, ATitleBarPressDragsTheAlertAndItsButtons) {
  pf::Alert alert = SaveQuestion();
  alert.filter = [](pf::Alert&, const pf::AlertKey&, int16_t*) {
    const pf::RegionRect w = pf::FrontWindow()->bounds;
    const auto pointer = [](uint32_t kind, int32_t h, int32_t v) {
      pf::PointerEvent p;
      p.kind = kind;
      p.hasLocation = true;
      p.h = h;
      p.v = v;
      pf::PostPointerEvent(p);
    };
    const int32_t h = (w.left + w.right) / 2, v = w.top - pf::kTitleBarHeight / 2;
    pointer(pf::kMouseDown, h, v);
    pointer(pf::kMouseDragged, h + 25, v + 40);
    pointer(pf::kMouseUp, h + 25, v + 40);
    // Where button 2 went: 40 below its old place, which lies at or under the
    // window's bottom.
    for (const pf::ShownAlertButton& b : pf::shown_alert_buttons())
      if (b.item == 2) {
        EXPECT_GE(b.bounds.top + 40, w.bottom);
        pointer(pf::kMouseDown, b.bounds.left + 25 + 4, b.bounds.top + 40 + 4);
        pointer(pf::kMouseUp, b.bounds.left + 25 + 4, b.bounds.top + 40 + 4);
      }
    return false;
  };
  PostKey('x');
  EXPECT_EQ(pf::run_desktop_alert(alert), 2);
}

// The alert's window as it is shown (its height and title, read from the
// alert's key filter), answered with Return.
struct Shown {
  int32_t height = 0;
  std::string title;
};
Shown ShownWindow(pf::Alert alert) {
  static Shown shown;
  shown = Shown{};
  alert.filter = [](pf::Alert&, const pf::AlertKey&, int16_t*) {
    shown.height = pf::FrontWindow()->bounds.bottom - pf::FrontWindow()->bounds.top;
    shown.title = pf::FrontWindow()->title;
    return false;
  };
  PostKey('x');
  PostKey(13);
  EXPECT_EQ(pf::run_desktop_alert(alert), 1);
  return shown;
}

// A message longer than a line wraps, and the alert grows to show all of
// it, rather than ending in an ellipsis.
TEST_F(AlertWindow, ALongMessageWrapsOntoMoreLines) {
  const auto height_with = [](const std::string& text) {
    pf::Alert alert = SaveQuestion();
    alert.items[3].text = text;
    return ShownWindow(alert).height;
  };
  const int32_t one_line = height_with("Save changes to Untitled-1?");
  const int32_t long_text = height_with(
      "This is not a file this program can open: its format is unknown, or it is damaged. "
      "The file was left as it is; choose another, or open it in the program that made it.");
  ASSERT_GT(one_line, 0);
  // Three lines at least where one was.
  EXPECT_GE(long_text - one_line, 2 * pf::panel_look::line_height());
}

// The headline is the window's title and is not said again above the
// message; one the title bar cannot show whole is said in full there too.
TEST_F(AlertWindow, TheHeadlineIsTheTitleAndIsRepeatedOnlyWhenCutShort) {
  const auto shown_with = [](const std::string& headline) {
    pf::Alert alert = SaveQuestion();
    alert.headline = headline;
    return ShownWindow(alert);
  };
  const Shown none = shown_with("");
  const Shown named = shown_with("Brushwerk");
  EXPECT_EQ(named.title, "Brushwerk");
  EXPECT_EQ(named.height, none.height) << "the program's name is said twice";
  const std::string question =
      "\u201Ca picture with a name far too long to read in a title bar.png\u201D already exists. "
      "Replace it?";
  const Shown cut = shown_with(question);
  EXPECT_EQ(cut.title, question);
  EXPECT_GE(cut.height - none.height, 2 * pf::panel_look::line_height());
}

// An alert a modal dialog asks (the save dialog's "Replace it?") shows
// above that dialog, not behind it.
TEST_F(AlertWindow, AnAlertShowsAboveTheModalDialogThatAsks) {
  pf::WindowRef dialog = pf::NewWindow({100, 100, 700, 600}, "Save Image", true, 0, true, false, 0);
  pf::SetWindowClass(dialog, pf::kMovableModalWindowClass);
  pf::Alert alert = SaveQuestion();
  alert.filter = [](pf::Alert&, const pf::AlertKey&, int16_t*) {
    const std::vector<pf::WindowRef> stacked = pf::stacked_windows();
    EXPECT_EQ(stacked.size(), 2u);
    EXPECT_TRUE(!stacked.empty() && stacked.back()->title == "Brushwerk")
        << "the alert is not the topmost window";
    return false;
  };
  PostKey('x');
  PostKey(13);
  EXPECT_EQ(pf::run_desktop_alert(alert), 1);
  pf::DisposeWindow(dialog);
}

TEST_F(AlertWindow, WithoutADriverAndInputNobodyAnswers) {
  pf::Alert alert = SaveQuestion();
  EXPECT_EQ(pf::run_desktop_alert(alert), 0);
  EXPECT_TRUE(pf::WindowOrder().empty());
  pf::Alert no_buttons;
  no_buttons.items = {{1, pf::kAlertStaticTextItem, "text", false}};
  PostKey(13);
  EXPECT_EQ(pf::run_desktop_alert(no_buttons), 0);
}

// The three-button question of the newer code on the desktop, answered by
// the input queued before it (the headless driver's scripted keys).
struct Asked {
  std::string headline;
  std::vector<std::string> buttons, texts;
};
Asked g_asked;
int16_t recording_desktop_alert(pf::Alert& alert) {
  g_asked = Asked{alert.headline, {}, {}};
  for (const pf::AlertItem& item : alert.items)
    (item.type == pf::kAlertButtonItem ? g_asked.buttons : g_asked.texts).push_back(item.text);
  return pf::run_desktop_alert(alert);
}

TEST_F(AlertWindow, TheThreeButtonQuestionAnswersByButtonAndCommandDChoosesTheOther) {
  pf::SetAlertRunner(&recording_desktop_alert);
  const KeyCase cases[] = {
      {"Return", 13, 0, 1},
      {"Command-D as the X display sends it", 'd', pf::kModifierCommand, 2},
      {"Ctrl-D as a control character", pf::kControlDCharCode, 0, 2},
      {"Escape: the cancel button, the other one here", 27, 0, 2},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    PostKey('d');  // without Command: a plain key, passed over
    PostKey(c.code, c.modifiers);
    EXPECT_EQ(pf::RunCocoaAlert(L"Your changes are lost.", L"Save \u00abUntitled\u00bb?", L"Save",
                                L"Don't Save", L"Cancel"),
              c.answer);
    EXPECT_TRUE(pf::WindowOrder().empty());
  }
  EXPECT_EQ(g_asked.headline, "Save \xc2\xabUntitled\xc2\xbb?");
  EXPECT_EQ(g_asked.buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
  // The informative text is shown as it stands, never read as a format;
  // a unit that is no character shows as U+FFFD.
  PostKey(13);
  std::wstring text = L"100%s done %d%n";
  text.push_back(wchar_t(0xD800));
  EXPECT_EQ(pf::RunCocoaAlert(text, L"Q", L"OK", L"", L""), 1);
  EXPECT_EQ(g_asked.texts, std::vector<std::string>{"100%s done %d%n\xef\xbf\xbd"});
  // Two buttons: Command-D is no answer; with nobody to answer, -1.
  PostKey('d', pf::kModifierCommand);
  EXPECT_EQ(pf::RunCocoaAlert(L"i", L"m", L"OK", L"Cancel", L""), -1);
  pf::SetAlertRunner(nullptr);
  PostKey(13);
  EXPECT_EQ(pf::RunCocoaAlert(L"i", L"m", L"OK", L"Cancel", L"No"), -1);
}

}  // namespace
}  // namespace alert_window_test
