#include "app/services/Alerts.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "app/services/services_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/modal_dialog.h"
#include "resource_files.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bp = bw::platform;
using namespace svctest;

namespace {

// The alert the fake runner was last given, and the answer it gives.
bp::Alert g_shown;
int g_runs = 0;
int16_t g_answer = 1;
bp::AlertKey g_key;
bool g_press_key = false;

int16_t fake_runner(bp::Alert& alert) {
  ++g_runs;
  int16_t item = g_answer;
  if (g_press_key && alert.filter != nullptr) alert.filter(alert, g_key, &item);
  g_shown = alert;
  return item;
}

class AlertService : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown = bp::Alert{};
    g_runs = 0;
    g_answer = 1;
    g_press_key = false;
    const fs::path dir = bwtest::FreshDir("alerts");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    bwtest::WriteFileBytes(
        dir / "StringData.xml",
        R"(<s><category key="Str#"><string key="1_5" value="Five"/>)"
        R"x(<string key="25_8" value="Plug-in error %c%c%c%c (100%%)"/>)x"
        R"(<string key="27_3" value=" in %s"/><string key="1_7" value="No ^1 in ^2"/>)"
        R"(</category></s>)");
    const std::string ok = ditl({{bp::kAlertButtonItem, "OK"}, {bp::kAlertStaticTextItem, "^0"}});
    const std::string two = ditl({{bp::kAlertButtonItem, "Replace"},
                                  {bp::kAlertButtonItem, "Cancel"},
                                  {bp::kAlertStaticTextItem, "^0 ^1"}});
    MakeResourceFile((dir / "alerts.rsrc").string(),
                     {{"ALRT", 6, alrt(40, 40, 140, 340, 6, 0)},
                      {"DITL", 6, ok},
                      {"ALRT", 146, alrt(10, 10, 110, 210, 146, 0)},
                      {"DITL", 146, two},
                      {"ALRT", 300, alrt(0, 0, 100, 200, 146, 0x8)}});
    TVXStringUTF8 u;
    u.SetUTF8((dir / "alerts.rsrc").c_str());
    ASSERT_GT(OpenResFileAtPath(u, kResPermRead, true), 0);
    log_ = bwtest::FreshDir("log") / "alert_log.txt";
    set_alert_log_path(log_.string());
    bp::SetAlertRunner(&fake_runner);
  }
  std::string Log() const { return bwtest::ReadFileBytes(log_); }
  fs::path log_;
};

TEST_F(AlertService, ChromelessModeLogsAndShowsNothing) {
  set_silent_mode(true);
  EXPECT_EQ(show_alert(5), 1);
  EXPECT_EQ(Log(), "Alert: Five\n");
  EXPECT_EQ(show_caution_message(5), 1);
  EXPECT_EQ(show_note_message(5), 1);
  // Each by what it says, its parameters filled in.
  EXPECT_EQ(Log(), "Alert: Five\nAlert: Five\nAlert: Five\n");
  EXPECT_EQ(bp::ShownDialogCount(), 0u);
  EXPECT_EQ(alert_log_line_count(), 3u);
}

TEST_F(AlertService, ChromelessNeverConfirmsReplacing) {
  set_silent_mode(true);
  EXPECT_EQ(run_caution_alert(6), 1);
  EXPECT_EQ(run_caution_alert(146), 2);
  EXPECT_NE(Log().find("Alert: Alert number '146' answered with button 2"), std::string::npos);
}

TEST_F(AlertService, RunnersCentreOnTheDocumentDisplay) {
  const DisplayRect display{0, 0, 800, 1280};
  set_current_document_display(&display);
  g_answer = 2;
  set_wait_cursor();
  EXPECT_EQ(run_note_alert(300), 2);
  EXPECT_EQ(bp::CurrentCursorId(), kArrowCursorId);
  EXPECT_EQ(g_shown.left, 540);
  EXPECT_EQ(g_shown.right, 740);
  EXPECT_EQ(g_shown.top, 350);
  EXPECT_EQ(g_shown.default_item, 2);  // bit 3 of the stage word
  EXPECT_EQ(bp::ShownDialogCount(), 1u);
}

TEST_F(AlertService, MessagesFillTheFirstParameter) {
  const std::string params[4] = {"a", "b", "", ""};
  set_alert_param_texts(params);
  run_stop_alert(146);
  ASSERT_EQ(g_shown.items.size(), 3u);
  EXPECT_EQ(g_shown.items[2].text, "a b");
  show_alert(5);
  EXPECT_EQ(g_shown.resource_id, 6);
  EXPECT_EQ(g_shown.items[1].text, "Five");
  EXPECT_EQ(g_shown.kind, bp::AlertKind::kStop);
}

// A numbered message names what its caller set as ^1 to ^3, shown and
// logged alike.
TEST_F(AlertService, NumberedMessagesTakeTheirCallersParameters) {
  const std::string params[4] = {"", "Oils", "the library", ""};
  set_alert_param_texts(params);
  show_alert(7);
  ASSERT_EQ(g_shown.items.size(), 2u);
  EXPECT_EQ(g_shown.items[1].text, "No Oils in the library");
  set_alert_param_texts(params);
  set_silent_mode(true);
  show_alert(7);
  EXPECT_EQ(Log(), "Alert: No Oils in the library\n");
  set_silent_mode(false);
}

TEST_F(AlertService, MissingAlertsBeepOrSayWhichIsMissing) {
  reset_beep_count_for_tests();
  EXPECT_EQ(run_stop_alert(999), 2);
  EXPECT_EQ(BeepCount(), 1u);
  EXPECT_EQ(g_runs, 0);
  EXPECT_EQ(run_note_alert(999), 2);
  EXPECT_EQ(g_shown.resource_id, 6);
  EXPECT_EQ(g_shown.items[1].text, "ALRT not found - 999");
  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "Scriblo-UI"; });
  EXPECT_EQ(run_caution_alert(999), 1);
}

TEST_F(AlertService, KeyFilterAnswersReturnAndEscape) {
  g_press_key = true;
  g_answer = 0;
  g_key.char_code = 27;  // Escape: item 2 even though the default is 1
  EXPECT_EQ(run_caution_alert(146), 2);
  g_key.char_code = 13;
  EXPECT_EQ(run_caution_alert(146), 1);
  g_key.char_code = 3;
  EXPECT_EQ(run_caution_alert(300), 2);  // Enter: the default of its stage word
  g_key.char_code = 27;                  // alert 6 has no item 2 button: left to the runner
  EXPECT_EQ(run_caution_alert(6), 0);
  g_key.char_code = 'x';
  EXPECT_EQ(run_caution_alert(146), 0);
}

TEST_F(AlertService, MessageTextWithoutAlertSixGoesToTheLog) {
  reset_resource_files_for_tests();
  show_message_text("Error creating global allocation tables.");
  EXPECT_EQ(Log(), "Alert: Error creating global allocation tables.\n");
  EXPECT_EQ(g_runs, 0);
}

TEST_F(AlertService, WithoutARunnerTheTextGoesToTheLog) {
  bp::SetAlertRunner(nullptr);
  EXPECT_EQ(show_alert(5), 1);
  const std::string params[4] = {"Replace", "x.png?", "", ""};
  set_alert_param_texts(params);
  EXPECT_EQ(run_caution_alert(146), 2);
  EXPECT_EQ(Log(),
            "Alert: Five\nAlert: Replace x.png?\nAlert: Alert number '146' answered with button 2 "
            "so that "
            "nothing is replaced.\n");
  EXPECT_EQ(bp::ShownDialogCount(), 0u);
}

TEST_F(AlertService, CodeMessagesFillTheFourCharacters) {
  show_code_message(8, 0x21494D50, "");
  EXPECT_EQ(g_shown.items[1].text, "Plug-in error !IMP (100%)");
  EXPECT_EQ(ReportMissingSuiteFunction(8, 0x4F4F5053, "GetPixel"), 0x21494D50u);
  EXPECT_EQ(g_shown.items[1].text, "Plug-in error OOPS (100%) in GetPixel");
}

TEST_F(AlertService, TheCallsOfTheAreasAboveReachTheService) {
  install_application_services();
  set_silent_mode(true);
  show_alert(5);
  EXPECT_EQ(run_caution_alert(146), 2);
  TVXStringUTF8 text;
  EXPECT_TRUE(localized_string(1, 5, &text));
  EXPECT_STREQ(text.UTF8CString(), "Five");
  EXPECT_FALSE(lookup_string("General", "Nothing", &text));
  EXPECT_EQ(Log().substr(0, 12), "Alert: Five\n");
}

TEST_F(AlertService, ScriptMessagesComeFromTable32) {
  static std::vector<std::pair<int16_t, int16_t>> told;
  told.clear();
  set_shown_table_message_watcher([](int16_t table, int16_t index) {
    told.push_back({table, index});
  });
  show_script_message(4);
  EXPECT_EQ(g_shown.resource_id, 6);
  EXPECT_EQ(g_shown.items[1].text, "~32_4~");  // no text anywhere: the placeholder shows
  // Every table's messages reach the watcher, shown or logged.
  set_silent_mode(true);
  show_alert(5);
  set_silent_mode(false);
  set_shown_table_message_watcher(nullptr);
  show_script_message(4);
  EXPECT_EQ(told, (std::vector<std::pair<int16_t, int16_t>>{{32, 4}, {1, 5}}));
}

TEST_F(AlertService, KeyedMessagesCarryTheirDetail) {
  install_application_services();
  set_silent_mode(true);
  show_keyed_message("Error Messages", "Missing", "/tmp/x.jpg");
  EXPECT_EQ(Log(), "Alert: ~Missing~ /tmp/x.jpg\n");
}

TEST(AlertLog, DefaultPathIsBesideTheApplicationFolder) {
  const std::string path = alert_log_path();
  TVXStringUTF8 folder;
  ASSERT_EQ(GetApplicationPath(folder, false), kVXNoErr);
  const std::string app = folder.UTF8CString();
  EXPECT_EQ(path, app.substr(0, app.rfind('/') + 1) + "alert_log.txt");
  set_alert_log_path("/nonexistent-folder/alert_log.txt");
  log_alert_text("lost");
  EXPECT_TRUE(alert_log_write_failed());
}

}  // namespace
