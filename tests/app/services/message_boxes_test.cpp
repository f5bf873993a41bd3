// The message boxes: captions by kind from the string tables, the answer
// mapping, the keyed texts, the inserts, the modal lock around each box and
// the chromeless log.
#include "app/services/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "platform/modal_dialog.h"
#include "platform/seams.h"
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

}  // namespace
}  // namespace message_boxes_test
