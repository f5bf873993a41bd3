// The message boxes: captions by kind from the string tables, the answer
// mapping, the keyed texts, the inserts, the modal lock around each box and
// the chromeless log, and a box on a desktop that a driver shows.
#include "app/services/MessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "platform/display/alert_window.h"
#include "platform/os/seams.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "tests/support/test_env.h"

namespace bp = bw::platform;
namespace fs = std::filesystem;

namespace message_boxes_test {
namespace {

struct Shown {
  std::vector<std::string> buttons;  // in item order: default, alternate, other
  std::vector<std::string> texts;    // the informative text
  std::string headline;
  int16_t press = 1;
  std::optional<bp::AlertKey> key;  // typed instead of a click
  int runs = 0;
  std::vector<bool> lock;  // the modal lock's calls
};
Shown g;

int16_t runner(bp::Alert& alert) {
  ++g.runs;
  g.buttons.clear();
  g.texts.clear();
  g.headline = alert.headline;
  for (const bp::AlertItem& item : alert.items)
    (item.type == bp::kAlertButtonItem ? g.buttons : g.texts).push_back(item.text);
  int16_t item = g.press;
  if (g.key && alert.filter != nullptr) alert.filter(alert, *g.key, &item);
  return item;
}

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    g = Shown{};
    if (const char* old = std::getenv("BRUSHWERK_RESOURCES")) saved_ = old;
    const fs::path dir = bwtest::FreshDir("message-boxes");
    bwtest::WriteFileBytes(
        dir / "StringData.xml",
        R"(<s><category key="Dialogs"><string key="OK" value="D'accord"/>)"
        R"(<string key="Cancel" value="Annuler"/><string key="Yes" value="Oui"/>)"
        R"(<string key="No" value="Non"/></category>)"
        R"(<category key="Branding"><string key="AppName" value="Painter"/></category>)"
        R"(<category key="Message Boxes"><string key="Revert To Saved" value="Revert?"/>)"
        R"(</category><category key="Str#"><string key="1_336" value="Flatten?"/></category></s>)");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    reset_string_tables_for_tests();
    reset_message_boxes_for_tests();
    log_ = bwtest::FreshDir("message-log") / "alert_log.txt";
    set_alert_log_path(log_.string());
    bp::SetAlertRunner(&runner);
    ServicesMenuServices menus;
    menus.disable_menus = [](bool off) { g.lock.push_back(off); };
    bw::seams::install(menus);
  }
  void TearDown() override {
    bw::seams::install(ServicesMenuServices{});
    bp::SetAlertRunner(nullptr);
    set_silent_mode(false);
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    reset_string_tables_for_tests();
    reset_message_boxes_for_tests();
  }
  std::optional<std::string> saved_;
  fs::path log_;
};

TEST_F(MessageBoxes, EachKindHasItsCaptionsAndAnswers) {
  const struct {
    uint8_t kind;
    std::vector<std::string> buttons;
    std::vector<int16_t> answers;  // for pressing item 1, 2, 3 and nothing
  } cases[] = {
      {kMessageBoxNoYes, {"Non", "Oui"}, {1, 3, 3, 3}},
      {kMessageBoxYesNo, {"Oui", "Non"}, {1, 3, 3, 3}},
      {kMessageBoxYesNoCancel, {"Oui", "Non", "Annuler"}, {1, 2, 3, 3}},
      {kMessageBoxThreeChoices, {"Oui", "Non", "Annuler"}, {1, 2, 3, 3}},
      {kMessageBoxInfo, {"D'accord", "Annuler"}, {1, 3, 3, 3}},
      {2, {"D'accord", "Annuler"}, {1, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    for (int16_t press = 1; press <= 4; ++press) {
      SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " press " << press);
      g.press = press == 4 ? 0 : press;
      EXPECT_EQ(ShowMessageBox(L"Question?", c.kind), c.answers[size_t(press - 1)]);
      EXPECT_EQ(g.buttons, c.buttons);
      EXPECT_EQ(g.texts, std::vector<std::string>{"Question?"});
      EXPECT_EQ(g.headline, "Painter");
    }
  }
  // Every box held the modal lock while it was up.
  ASSERT_EQ(g.lock.size(), 2u * 6u * 4u);
  EXPECT_TRUE(g.lock[0]);
  EXPECT_FALSE(g.lock[1]);
  // Without anybody to answer: no valid answer.
  bp::SetAlertRunner(nullptr);
  EXPECT_EQ(ShowMessageBox(L"Question?", kMessageBoxYesNoCancel), 3);
}

TEST_F(MessageBoxes, ControlDPressesTheOtherButtonOfThreeOnly) {
  g.key = bp::AlertKey{bp::kControlDCharCode};
  EXPECT_EQ(ShowMessageBox(L"Q", kMessageBoxYesNoCancel), 3);
  EXPECT_EQ(ShowMessageBox(L"Q", kMessageBoxYesNo), 1);  // the click stands
}

TEST_F(MessageBoxes, KeysWithoutATableAreMessageBoxesAndInsertsFillEveryPlace) {
  EXPECT_EQ(ShowAlertByKey("Revert To Saved", kMessageBoxYesNo), 1);
  EXPECT_EQ(g.texts.back(), "Revert?");
  ShowAlertByKey("Str#|1_336", kMessageBoxYesNo);
  EXPECT_EQ(g.texts.back(), "Flatten?");
  ShowAlertByKey("Message Boxes|Missing", kMessageBoxInfo);  // still shown
  EXPECT_EQ(g.texts.back(), "~Missing~");
  ShowAlertText(L"%s is %s", TVXStringUTF8("it"));
  EXPECT_EQ(g.texts.back(), "it is it");
  ShowAlertText(L"plain", TVXStringUTF8("it"));
  EXPECT_EQ(g.texts.back(), "plain");
  TVXStringUTF8 utf8;
  utf8.SetUTF8("caf\xc3\xa9");
  ShowMessageBoxUTF8(utf8);
  EXPECT_EQ(g.texts.back(), "caf\xc3\xa9");
  EXPECT_EQ(g.buttons, (std::vector<std::string>{"D'accord", "Annuler"}));
}

TEST_F(MessageBoxes, ChromelessBoxesLogOneLineEachAndAnswerOne) {
  set_silent_mode(true);
  EXPECT_EQ(ShowAlertByKey("Revert To Saved", kMessageBoxNoYes), 1);
  EXPECT_EQ(ShowMessageBox(L"Save?", kMessageBoxYesNoCancel), 1);
  EXPECT_EQ(bwtest::ReadFileBytes(log_), "Alert: Revert?\nAlert: Save?\n");
  EXPECT_EQ(g.runs, 0);
}

// A desktop shown by a driver: each showing composes the frame; once the
// box is in it, the user answers with a key or a click on a button.
struct Desktop {
  std::optional<bp::Surface> frame;  // with the box up
  bp::RegionRect box{};
  std::vector<bp::ShownAlertButton> buttons;
  uint8_t key = 0;         // typed, or
  int16_t click_item = 0;  // clicked
  int presents = 0;
};
Desktop desk;

void present() {
  // A box that nobody answers still ends: the connection goes.
  if (++desk.presents > 200) return;
  const std::vector<bp::ShownAlertButton> buttons = bp::shown_alert_buttons();
  if (buttons.empty() || desk.frame) return;
  desk.frame = bp::compose_desktop();
  desk.box = bp::FrontWindow()->bounds;
  desk.buttons = buttons;
  if (desk.key != 0) {
    bp::EventRecord e;
    e.what = bp::kKeyDownEvent;
    e.message = desk.key;
    bp::PostEvent(e);
  }
  for (const bp::ShownAlertButton& b : buttons) {
    if (b.item != desk.click_item) continue;
    for (uint32_t kind : {bp::kMouseDown, bp::kMouseUp}) {
      bp::PointerEvent p;
      p.kind = kind;
      p.hasLocation = true;
      p.h = (b.bounds.left + b.bounds.right) / 2;
      p.v = (b.bounds.top + b.bounds.bottom) / 2;
      bp::PostPointerEvent(p);
    }
  }
}
const bp::DisplayDriver kDesktopDriver = {[] {}, [](uint32_t) {}, &present,
                                          [] { return desk.presents <= 200; }};

class MessageBoxesOnTheDesktop : public MessageBoxes {
 protected:
  void SetUp() override {
    MessageBoxes::SetUp();
    desk = Desktop{};
    bp::reset_events_for_tests();
    bp::reset_pointer_events_for_tests();
    bp::SetAlertRunner(&bp::run_desktop_alert);
    bp::SetDisplayDriver(&kDesktopDriver);
  }
  void TearDown() override {
    bp::SetDisplayDriver(nullptr);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    MessageBoxes::TearDown();
  }
};

// The rows of the box above its buttons (its texts), and from their top
// down (the buttons).
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> box_rows(const Desktop& d) {
  std::pair<std::vector<uint32_t>, std::vector<uint32_t>> rows;
  const int32_t buttons_top = d.buttons.front().bounds.top;
  for (int32_t v = d.box.top; v < d.box.bottom; ++v)
    for (int32_t h = d.box.left; h < d.box.right; ++h)
      (v < buttons_top ? rows.first : rows.second)
          .push_back(d.frame->pixels()[size_t(v) * size_t(d.frame->width()) + size_t(h)]);
  return rows;
}

TEST_F(MessageBoxesOnTheDesktop, TheBoxShowsItsTextAndAnswersWhatTheUserChose) {
  struct Case {
    const char* name;
    std::wstring text;
    uint8_t key;
    int16_t click_item;
    int16_t answer;
  };
  const Case cases[] = {
      {"Return", L"Save changes to Untitled-1?", 13, 0, 1},
      {"Escape", L"Save changes to Untitled-1?", 27, 0, 3},
      {"click on No", L"Save changes to Untitled-1?", 0, bp::kAlertPanelAlternateItem, 2},
      {"Return, another text", L"Discard the layer?", 13, 0, 1},
  };
  const uint32_t logged = alert_log_line_count();
  std::vector<Desktop> shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk = Desktop{};
    desk.key = c.key;
    desk.click_item = c.click_item;
    EXPECT_EQ(ShowMessageBox(c.text, kMessageBoxYesNoCancel), c.answer);
    ASSERT_TRUE(desk.frame.has_value()) << "the box was never on the desktop";
    EXPECT_EQ(desk.buttons.size(), 3u);
    EXPECT_TRUE(bp::WindowOrder().empty()) << "the box's window stayed";
    shown.push_back(desk);
  }
  EXPECT_EQ(g.runs, 0);  // the desktop's runner, not the fixture's
  EXPECT_EQ(alert_log_line_count(), logged);
  // The same box shows the same pixels; another text shows other texts
  // above the same buttons.
  EXPECT_EQ(box_rows(shown[0]), box_rows(shown[1]));
  const auto one = box_rows(shown[0]), other = box_rows(shown[3]);
  EXPECT_NE(one.first, other.first);
  EXPECT_EQ(one.second, other.second);
  // Its text is drawn dark on the box's face.
  EXPECT_TRUE(std::any_of(one.first.begin(), one.first.end(), [](uint32_t p) {
    return ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
  }));
}

}  // namespace
}  // namespace message_boxes_test
