// The welcome dialog, its page commands and the web frames' command table,
// over recording page frames and a small resources folder of the test's
// own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/platform/SoftwareUpdate.h"
#include "app/workspace/welcome/WebControl.h"
#include "app/workspace/welcome/WelcomeCommands.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "platform/os/system.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/web/page_frame.h"
#include "platform/web/reachability.h"
#include "support/content_folders.h"
#include "support/feature_rule.h"
#include "support/recording_page_frame.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bp = bw::platform;
using bwtest::RecordingPageFrame;

namespace {

// What the commands asked of the areas above.
struct ShellCalls {
  int file_new = 0;
  int file_open = 0;
  std::vector<std::string> opened;
  std::vector<int32_t> recent_opened, templates_opened;
  std::vector<int16_t> preferences;
  int quits = 0;
  int32_t open_documents = 0;
};
ShellCalls& calls() {
  static ShellCalls c;
  return c;
}

void install_shell() {
  calls() = ShellCalls{};
  WorkspaceShellServices s;
  s.welcome_file_new = [] { ++calls().file_new; };
  s.welcome_file_open = [] { ++calls().file_open; };
  s.welcome_open_document = [](const char* path, const wchar_t*) {
    calls().opened.push_back(path);
    return true;
  };
  s.welcome_template_names = [](std::vector<std::string>* names) {
    *names = {"Square", "A very long template name for a poster"};
  };
  s.welcome_open_template = [](int32_t n) { calls().templates_opened.push_back(n); };
  s.welcome_recent_document_names = [](std::vector<std::wstring>* names) {
    *names = {L"one.png", L"<two> & more.png"};
  };
  s.welcome_open_recent_document = [](int32_t n) { calls().recent_opened.push_back(n); };
  s.welcome_show_preferences = [](int16_t page) { calls().preferences.push_back(page); };
  s.welcome_open_document_count = [] { return calls().open_documents; };
  s.welcome_quit = [] { ++calls().quits; };
  bw::seams::install(s);
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  bwtest::WriteFileBytes(path, text);
}

void write_background(const fs::path& path) {
  bp::cg::ArgbImage image = bp::cg::MakeArgbImage(400, 300);
  std::fill(image.pixels.begin(), image.pixels.end(), 0xFF336699u);
  std::vector<uint8_t> png;
  ASSERT_TRUE(bp::cg::EncodePngBytes(image, &png));
  write_text(path, std::string(png.begin(), png.end()));
}

std::string page(const std::string& body) {
  return "<html><body>" + body + "</body></html>";
}

class WelcomeTest : public ::testing::Test {
 protected:
  WelcomeTest()
      : resources_(bwtest::FreshDir("welcome-resources")),
        folders_(resources_,
                 {{9880, 8, "Artists"}, {9880, 10, "Recent"}, {9880, 11, "Templates"}}) {}

  void SetUp() override {
    RecordingPageFrame::install();
    install_shell();
    general_preferences().set_u8(gp::kShowWelcomeAtStart, 1);
    general_preferences().set_u8(gp::kFirstGlory, 1);
    general_preferences().set_i16(gp::kArtistsPage, 5);
    const std::string layout = R"(<layout>
        <web platform="mac" position="left" x="10" y="20" width="180" height="250"/>
        <web platform="mac" position="right" x="200" y="20" width="190" height="250"/>
        <web platform="win" position="left" x="0" y="0" width="5" height="5"/>
        <shortcut-keys><key value="enter" action="new"/><key value="escape" action="close"/></shortcut-keys>
      </layout>)";
    for (const char* folder : {"WelcomeBook", "About"}) {
      write_text(resources_ / folder / "layout.xml", layout);
      write_background(resources_ / folder / "Welcome.png");
    }
    write_text(resources_ / "WelcomeBook/WelcomeLeft.html", page("<select id='templates'/>"));
    write_text(resources_ / "WelcomeBook/WelcomeRight.html", page("<input id='showCheck'/>"));
  }
  void TearDown() override { reset_welcome_dialog_for_tests(); }

  // The frames of the dialog up, left and right.
  RecordingPageFrame* left() { return frame_of(welcome_dialog()->left_frame); }
  RecordingPageFrame* right() { return frame_of(welcome_dialog()->right_frame); }
  static RecordingPageFrame* frame_of(CWebControl* c) {
    return c != nullptr ? static_cast<RecordingPageFrame*>(c->frame()) : nullptr;
  }
  // Runs what the loop would: the closed dialog's 'qact' event.
  static void run_closed_event() {
    ASSERT_EQ(bp::PendingAppleEventCount(), 1u);
    bp::reset_apple_events_for_tests();
    RunPendingWelcomeCommand();
  }
  static void key_up(uint32_t code) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(bp::kEventClassKeyboard, bp::kEventRawKeyUp, &event);
    bp::SetEventParameter(event, bp::kEventParamKeyCode, bp::typeUInt32, code);
    bp::SendEventToEventTarget(event, bp::GetApplicationEventTarget());
    bp::ReleaseEvent(event);
  }
  static int dispatch(const std::string& url) { return DispatchUrlCommand(url.c_str()); }

  fs::path resources_;
  bwtest::ContentFoldersForTest folders_;
};

TEST_F(WelcomeTest, ShowingBuildsBothFramesOverTheBackgroundAndLoadsTheirPages) {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  CWelcomeDialog* d = welcome_dialog();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->window, nullptr);
  EXPECT_TRUE(d->shown);
  EXPECT_EQ(d->window->bounds.right - d->window->bounds.left, 400);
  EXPECT_EQ(d->left_rect.left, 10);
  EXPECT_EQ(d->left_rect.bottom, 270);
  EXPECT_EQ(d->enter_action, "new");
  ASSERT_NE(left(), nullptr);
  ASSERT_NE(right(), nullptr);
  // The frames float over their rectangles of the dialog's window.
  EXPECT_EQ(left()->global.left, d->window->bounds.left + 10);
  EXPECT_EQ(right()->global.top, d->window->bounds.top + 20);
  ASSERT_EQ(left()->loads.size(), 1u);
  const std::string left_page = left()->loads[0];
  EXPECT_NE(left_page.find("/WelcomeBook/WelcomeLeft.html?lang="), std::string::npos) << left_page;
  EXPECT_NE(right()->loads[0].find("/WelcomeBook/WelcomeRight.html?lang="), std::string::npos);

  // The welcome branch of both frames, its containment test passing with
  // the language query after the page's name.
  EXPECT_EQ(left()->options["templates"],
            (std::vector<std::string>{"Templates", "Square", "A very long...or a poster"}));
  EXPECT_EQ(left()->options["mru"].size(), 3u);
  EXPECT_EQ(left()->inner_html["MRU2"], "&lt;two&gt; &amp; more.png");
  EXPECT_EQ(left()->calls.front(), "loadImage");
  EXPECT_EQ(left()->variables["global_glory_index"], "-1");
  // The first glory picture is shown once: the right frame already gets 0.
  EXPECT_EQ(right()->variables["global_glory_index"], "0");
  EXPECT_TRUE(right()->checked["showCheck"]);
  EXPECT_EQ(left()->variables["global_artists_page"], "01");
  // Showing again while up does nothing.
  ShowWelcomeDialog(CWelcomeDialog::kAboutPage, true);
  EXPECT_EQ(welcome_dialog(), d);
}

TEST_F(WelcomeTest, WithoutABackgroundOrUnderChromelessModeNoDialogStays) {
  fs::remove(resources_ / "About/Welcome.png");
  ShowWelcomeDialog(CWelcomeDialog::kAboutPage, true);
  EXPECT_EQ(welcome_dialog(), nullptr);
  // Closing it again sent the closed event; nothing is pending.
  EXPECT_EQ(pending_welcome_command().kind, PendingWelcomeCommand::kNone);

  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "Chromeless-Mode"; });
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  EXPECT_EQ(welcome_dialog(), nullptr);
  PreloadWelcomeDialog();
  EXPECT_EQ(welcome_dialog(), nullptr);
  EXPECT_TRUE(RecordingPageFrame::frames().empty());
}

TEST_F(WelcomeTest, TheArtistsPageCyclesOneStepPerShowingAndTheTipStaysWithoutTips) {
  for (const char* a : {"a", "b", "c"}) fs::create_directories(resources_ / "Artists" / a);
  bwtest::WriteFileBytes(resources_ / "Artists" / "not-a-folder", "x");
  std::vector<int16_t> seen;
  for (int i = 0; i < 7; ++i) {
    ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, false);
    seen.push_back(general_preferences().i16(gp::kArtistsPage));
    CloseWelcomeDialog();
  }
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));

  general_preferences().set_i16(gp::kOfflineTip, 4);
  AdvanceOfflineTip();
  EXPECT_EQ(general_preferences().i16(gp::kOfflineTip), 1);
  EXPECT_EQ(GetOfflineTipName(), "");
  for (const char* tip : {"B.html", "A.HTML", "notes.txt"})
    write_text(resources_ / "offlineTips" / tip, page("tip"));
  std::vector<std::string> tips;
  for (int i = 0; i < 3; ++i) {
    AdvanceOfflineTip();
    tips.push_back(GetOfflineTipName());
  }
  EXPECT_EQ(tips, (std::vector<std::string>{"B.html", "A.HTML", "B.html"}));
}

// Start-up opens the dialog when its flag is set and no document came at
// launch; the offline tip advances either way.
TEST_F(WelcomeTest, StartUpShowsTheDialogOnlyWithItsFlagAndNoDocument) {
  const struct {
    uint8_t flag;
    int32_t documents;
    bool shown;
  } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const auto& c : cases) {
    general_preferences().set_u8(gp::kShowWelcomeAtStart, c.flag);
    general_preferences().set_i16(gp::kOfflineTip, 0);
    calls().open_documents = c.documents;
    EXPECT_TRUE(kWelcomeDialogPhase.run());
    EXPECT_EQ(welcome_dialog() != nullptr, c.shown) << int(c.flag) << " " << c.documents;
    EXPECT_EQ(general_preferences().i16(gp::kOfflineTip), 1);
    if (c.shown) {
      EXPECT_TRUE(welcome_dialog()->shown);
    }
    reset_welcome_dialog_for_tests();
  }
}

TEST_F(WelcomeTest, EscapeClosesWithoutACommandAndReturnRunsNew) {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  key_up(53);
  EXPECT_EQ(welcome_dialog(), nullptr);
  run_closed_event();
  EXPECT_EQ(calls().file_new, 0);

  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  key_up(36);
  EXPECT_EQ(welcome_dialog(), nullptr);
  EXPECT_EQ(calls().file_new, 0);  // not while the dialog closes
  run_closed_event();
  EXPECT_EQ(calls().file_new, 1);
  EXPECT_EQ(welcome_dialog(), nullptr);
}

TEST_F(WelcomeTest, AKindOneCommandRunsAndBringsTheDialogBack) {
  ShowWelcomeDialog(CWelcomeDialog::kAboutPage, true);
  EXPECT_EQ(dispatch("brushwerk://tracking/"), 1);
  EXPECT_EQ(welcome_dialog(), nullptr);
  EXPECT_EQ(pending_welcome_command().kind, PendingWelcomeCommand::kRunAndShowAgain);
  run_closed_event();
  EXPECT_EQ(calls().preferences, (std::vector<int16_t>{2}));
  ASSERT_NE(welcome_dialog(), nullptr);
  EXPECT_EQ(welcome_dialog()->page, CWelcomeDialog::kWelcomePage);
  // With no dialog up a welcome command is ignored.
  reset_welcome_dialog_for_tests();
  EXPECT_EQ(dispatch("brushwerk://exit/"), 0);
  EXPECT_EQ(calls().quits, 0);
}

TEST_F(WelcomeTest, CheckSetsOrClearsTheStartFlagOnlyWithAnArgument) {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  struct Case {
    const char* url;
    uint8_t before, after;
  };
  const Case cases[] = {{"brushwerk://check/true", 0, 1},
                        {"brushwerk://check/no", 1, 0},
                        {"brushwerk://check/x", 1, 1},
                        {"brushwerk://check/x", 0, 0},
                        {"brushwerk://check/", 1, 1}};
  for (const Case& c : cases) {
    general_preferences().set_u8(gp::kShowWelcomeAtStart, c.before);
    EXPECT_EQ(dispatch(c.url), 1) << c.url;
    EXPECT_EQ(general_preferences().u8(gp::kShowWelcomeAtStart), c.after) << c.url;
  }
  dispatch("brushwerk://update/true");
  EXPECT_TRUE(bp::GetUserDefaultBool(kAutomaticUpdateChecksKey));
  dispatch("brushwerk://update/off");
  EXPECT_FALSE(bp::GetUserDefaultBool(kAutomaticUpdateChecksKey));
  // These act at once: the dialog stays.
  EXPECT_NE(welcome_dialog(), nullptr);
}

TEST_F(WelcomeTest, RecentAndTemplateNumbersOutsideTheirListsOpenNothing) {
  struct Case {
    const char* url;
    std::vector<int32_t> recent, templates;
  };
  const Case cases[] = {
      {"brushwerk://mru/0", {}, {}},      {"brushwerk://mru/", {}, {}},
      {"brushwerk://mru/2", {2}, {}},     {"brushwerk://mru/3", {}, {}},
      {"brushwerk://template/x", {}, {}}, {"brushwerk://template/2", {}, {2}},
      {"brushwerk://template/3", {}, {}},
  };
  for (const Case& c : cases) {
    install_shell();
    ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
    dispatch(c.url);
    run_closed_event();
    EXPECT_EQ(calls().recent_opened, c.recent) << c.url;
    EXPECT_EQ(calls().templates_opened, c.templates) << c.url;
  }
}

TEST_F(WelcomeTest, OpenDecodesItsArgumentAndRefusesBadEscapes) {
  struct Case {
    const char* url;
    std::vector<std::string> opened;
    int file_open;
  };
  const Case cases[] = {
      {"brushwerk://open/my%20file.png", {"my file.png"}, 0},
      {"brushwerk://open/a%2Fb", {"a/b"}, 0},
      // A lower-case or cut escape would name another file: nothing opens.
      {"brushwerk://open/a%2fb", {}, 0},
      {"brushwerk://open/ab%2", {}, 0},
      {"brushwerk://open/", {}, 1},
      {"brushwerk://open/x", {}, 1},
  };
  for (const Case& c : cases) {
    install_shell();
    ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
    dispatch(c.url);
    run_closed_event();
    EXPECT_EQ(calls().opened, c.opened) << c.url;
    EXPECT_EQ(calls().file_open, c.file_open) << c.url;
  }
}

TEST_F(WelcomeTest, AnOfflineOnlyFrameControlStartsNoProbeAndStaysOffline) {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  const size_t loads = right()->loads.size();
  // The frame-control command is reached through "right/" or "left/" only.
  dispatch("brushwerk://right/;brushwerk://rightoffline/offline.html");
  EXPECT_FALSE(welcome_dialog()->online);
  EXPECT_FALSE(bw::platform::web::reachability_report_pending());
  EXPECT_EQ(welcome_dialog()->frame_callback->timer, 0u);
  EXPECT_EQ(welcome_dialog()->right_offline.rfind("offline.html?lang=", 0), 0u);
  // A "right" part loads the page into the frame, the parts after it too.
  dispatch("brushwerk://right/WelcomeBook/WebRight.html;brushwerk://left/WelcomeBook/WebLeft.html");
  ASSERT_EQ(right()->loads.size(), loads + 1);
  EXPECT_NE(right()->loads.back().find("/WelcomeBook/WebRight.html?lang="), std::string::npos);
  EXPECT_NE(left()->loads.back().find("/WelcomeBook/WebLeft.html?lang="), std::string::npos);
  // The right page's frame gets the offline page.
  EXPECT_EQ(right()->variables["global_right_frame"], welcome_dialog()->right_offline);
}

TEST_F(WelcomeTest, AnUnreachableProbeGoesOfflineAtTheLoopsNextPass) {
  write_text(resources_ / "offlineTips/Tip1.html", page("tip"));
  AdvanceOfflineTip();
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  dispatch(
      "brushwerk://left/;brushwerk://leftonline/www.example.com/welcome;"
      "brushwerk://leftoffline/../offlineTips/");
  CWelcomeDialog* d = welcome_dialog();
  EXPECT_TRUE(d->online);
  EXPECT_TRUE(d->left_plain);
  EXPECT_EQ(d->left_online.rfind("www.example.com/welcome?lang=", 0), 0u);
  EXPECT_EQ(d->left_offline.rfind("../offlineTips/Tip1.html?lang=", 0), 0u);
  bp::fire_due_event_loop_timers();  // the reachability report
  bp::fire_due_event_loop_timers();  // the time-out armed at once
  EXPECT_FALSE(d->online);
  EXPECT_EQ(left()->variables["global_left_frame"], d->left_offline);
  EXPECT_EQ(left()->calls.back(), "setLeftFrame");
  // Nothing of the web was asked for.
  EXPECT_EQ(ExtractProbeHost("http://www.example.com/x", false), "www.example.com");
  EXPECT_EQ(ExtractProbeHost("www.example.com/x", true), "www.example.com");
}

TEST_F(WelcomeTest, TheFirstRemoteLoadCallsSetFrameOnceInEachFrame) {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  CWelcomeDialog* d = welcome_dialog();
  d->frame_callback->Reset(d->mac_frame_count);
  ASSERT_EQ(d->mac_frame_count, 1);
  left()->calls.clear();
  right()->calls.clear();
  right()->ReportLoad("http://www.example.com/right");
  left()->ReportLoad("https://www.example.com/left");
  EXPECT_EQ(left()->calls, (std::vector<std::string>{"setFrame"}));
  EXPECT_EQ(right()->calls, (std::vector<std::string>{"setFrame"}));
}

TEST_F(WelcomeTest, OptionHeldWhileClosingClearsTheStartFlag) {
  // Option goes down (the event waits in the queue, the modifiers are
  // current at once); no dialog is up.
  bp::PostModifiersChanged(0x800);
  EXPECT_FALSE(CloseWelcomeDialog());
  EXPECT_EQ(general_preferences().u8(gp::kShowWelcomeAtStart), 0);
}

TEST_F(WelcomeTest, UpdateCallbacksReopenOnlyADialogTheyClosed) {
  ReopenWelcomeAfterUpdate(nullptr);
  EXPECT_EQ(welcome_dialog(), nullptr);
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
  CloseWelcomeForUpdate(nullptr);
  EXPECT_EQ(welcome_dialog(), nullptr);
  ReopenWelcomeAfterUpdate(nullptr);
  EXPECT_NE(welcome_dialog(), nullptr);
  CloseWelcomeDialog();
  CloseWelcomeForUpdate(nullptr);
  ReopenWelcomeAfterUpdate(nullptr);
  EXPECT_EQ(welcome_dialog(), nullptr);
}

// ---- The command table ---------------------------------------------------------

std::vector<std::string>& seen_urls() {
  static std::vector<std::string> urls;
  return urls;
}
int note_first(char* url) {
  seen_urls().push_back(std::string("first:") + url);
  return 7;
}
int note_second(char* url) {
  seen_urls().push_back(std::string("second:") + url);
  return 8;
}

TEST(UrlCommandTable, TheFirstWholePrefixWinsAndLongAddressesAreCut) {
  reset_web_controls_for_tests();
  seen_urls().clear();
  const UrlCommandEntry entries[] = {{"brushwerk://left/", &note_first},
                                     {"brushwerk://leftonline/", &note_second},
                                     {"brushwerk://l", &note_second}};
  RegisterUrlCommands(entries, 3);
  RegisterUrlCommands(entries, 3);
  EXPECT_EQ(url_command_count(), 3u);
  EXPECT_EQ(DispatchUrlCommand("brushwerk://leftonline/x"), 8);
  EXPECT_EQ(DispatchUrlCommand("brushwerk://left/x"), 7);
  EXPECT_EQ(DispatchUrlCommand("BRUSHWERK://left/x"), 0);
  EXPECT_EQ(DispatchUrlCommand("other"), 0);
  const std::string long_url = "brushwerk://left/" + std::string(1500, 'a');
  EXPECT_EQ(DispatchUrlCommand(long_url.c_str()), 7);
  ASSERT_EQ(seen_urls().size(), 3u);
  EXPECT_EQ(seen_urls()[2].size(), std::strlen("first:") + 1023);
  reset_web_controls_for_tests();
}

TEST(UrlCommandTable, TheWelcomePrefixesRegisterOnceHoweverOftenShown) {
  reset_web_controls_for_tests();
  RegisterWelcomeCommands();
  RegisterWelcomeCommands();
  EXPECT_EQ(url_command_count(), 20u);
  reset_web_controls_for_tests();
}

TEST(FrameUrlParts, AKeyIsFoundOnlyWithItsSlash) {
  const std::string a = "brushwerk://leftonline/http://x/y;brushwerk://left/Web.html";
  EXPECT_EQ(FrameUrlPart(a, "left"), "Web.html");
  EXPECT_EQ(FrameUrlPart(a, "leftonline"), "http://x/y");
  const std::string b = "brushwerk://left/Web.html";
  EXPECT_EQ(FrameUrlPart(b, "leftonline"), "");
  EXPECT_EQ(FrameUrlPart("brushwerk://right/;brushwerk://left/a", "right"), "");
}

TEST(PercentDecoding, UpperCaseEscapesOnly) {
  std::string out;
  EXPECT_TRUE(PercentDecode("my%20file", &out));
  EXPECT_EQ(out, "my file");
  EXPECT_FALSE(PercentDecode("%2f", &out));
  EXPECT_NE(out, "/");
  EXPECT_FALSE(PercentDecode("end%", &out));
  EXPECT_FALSE(PercentDecode("end%4", &out));
  EXPECT_TRUE(PercentDecode("%41%42", &out));
  EXPECT_EQ(out, "AB");
}

TEST(WebControls, TwoFramesShareOneHandlerAndTable) {
  reset_web_controls_for_tests();
  RecordingPageFrame::install();
  seen_urls().clear();
  const UrlCommandEntry entries[] = {{"brushwerk://left/", &note_first}};
  RegisterUrlCommands(entries, 1);
  CWebControl a(nullptr, QDRect{0, 0, 10, 10}), b(nullptr, QDRect{0, 10, 10, 20});
  a.EnsureWindow();
  bw::platform::web::UrlProtocolHandler first = bw::platform::web::url_protocol_handler();
  b.EnsureWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(bw::platform::web::url_protocol_handler(), first);
  first("brushwerk://left/a");
  bw::platform::web::url_protocol_handler()("brushwerk://left/b");
  EXPECT_EQ(seen_urls(),
            (std::vector<std::string>{"first:brushwerk://left/a", "first:brushwerk://left/b"}));
  EXPECT_EQ(RecordingPageFrame::frames().size(), 2u);
  reset_web_controls_for_tests();
  bw::platform::web::set_page_frame_maker_for_tests(nullptr);
}

TEST(WebControls, SetVariableGivesThePageExactlyTheValue) {
  // The drawn frame's own reading of the statement the bridge writes.
  bw::platform::web::set_page_frame_maker_for_tests(nullptr);
  CWebControl c(nullptr, QDRect{0, 0, 20, 20});
  c.EnsureWindow();
  ASSERT_NE(c.frame(), nullptr);
  const std::string value = "a\"b\\c\nd\re";
  c.SetVariable("v", value);
  EXPECT_EQ(c.frame()->Variable("v"), value);
  // A statement longer than 1023 characters is cut and so not run.
  c.SetVariable("v", std::string(1100, 'x'));
  EXPECT_EQ(c.frame()->Variable("v"), value);
}

}  // namespace
