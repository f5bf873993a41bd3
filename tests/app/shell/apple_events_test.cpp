#include "app/shell/AppleEventHandlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/colour/MixerFiles.h"
#include "app/colour/MixerPad.h"
#include "app/document/model/Picture.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/GeneralPreferences.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceManager.h"
#include "platform/os/finderinfo.h"
#include "platform/os/seams.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace {

int g_welcomes = 0;
// Whether the question about a changed document's changes lets it close.
bool g_close_answer = true;

class AppleEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_apple_events_for_tests();
    bp::reset_events_for_tests();
    InstallAppleEventHandlers();
    g_welcomes = 0;
    g_close_answer = true;
    bw::views::welcome_page_wanted.connect([] { ++g_welcomes; });
    // Closing the documents asks about changes: "No" closes, "Cancel" keeps.
    bp::SetAlertRunner([](bp::Alert&) { return int16_t(g_close_answer ? 2 : 3); });
    loop_globals() = LoopGlobals{};
  }
  void TearDown() override {
    bp::SetAlertRunner(nullptr);
    bw::views::reset_document_windows_for_tests();
    bp::reset_apple_events_for_tests();
    bp::reset_events_for_tests();
    reset_apple_event_handlers_for_tests();
    reset_general_preferences_for_tests();
    loop_globals() = LoopGlobals{};
  }
  static bp::AppleEvent Event(uint32_t event_class, uint32_t id) {
    bp::AppleEvent e;
    e.event_class = event_class;
    e.event_id = id;
    return e;
  }
  static bp::AppleEvent OpenEvent(const std::string& path) {
    bp::AppleEvent e = Event(kCoreEventClass, kOpenDocumentsEvent);
    bp::AEPutParamDesc(&e, bp::kAEDirectObject, bp::MakeFileListDesc({path}));
    return e;
  }
};

// A mixer swatch file the system hands over goes to the mixer, not to the
// document opener.
TEST_F(AppleEvents, AMixerSwatchFileOpensIntoTheMixer) {
  reset_mixer_pad_for_tests();
  const std::string path = (bwtest::FreshDir("apple-events-mixer") / "Colors.msw").string();
  bwtest::WriteFileBytes(path, "Swatches: 42\nR: 1, G: 2, B: 3\n");
  bp::FinderInfo info;
  info.type = kMixerSwatchFileType;
  ASSERT_EQ(bp::WriteFinderInfo(path, info), 0);
  AppleEventShellState& s = apple_event_shell_state();
  EXPECT_EQ(bp::AEDispatch(OpenEvent(path), nullptr), 0);
  EXPECT_EQ(mixer_swatches().GetSwatch(0), 0x010203u);
  EXPECT_EQ(s.documents_opened, 1);
  EXPECT_EQ(bw::views::open_document_count(), 0);
  reset_mixer_pad_for_tests();
}

// A workspace archive goes to the workspace manager: while starting it waits
// for the end of start-up; one that cannot be imported is not opened as a
// picture either.
TEST_F(AppleEvents, AWorkspaceArchiveGoesToTheWorkspaceManager) {
  install_workspace_archives();
  const auto folder = bwtest::FreshDir("apple-events-workspaces");
  const std::string junk = (bwtest::FreshDir("apple-events-archives") / "Junk.pws").string();
  bwtest::WriteFileBytes(junk, "not an archive");
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  manager.SetWorkspacesFolder(folder.string());
  AppleEventShellState& s = apple_event_shell_state();
  EXPECT_EQ(bp::AEDispatch(OpenEvent(junk), nullptr), 0);
  EXPECT_EQ(s.documents_opened, 1);  // remembered for the end of start-up
  bp::MenuRef menu = bp::NewMenu(300, "Workspace");
  manager.InstallMenu(menu);
  EXPECT_EQ(bp::AEDispatch(OpenEvent(junk), nullptr), 0);
  EXPECT_EQ(s.documents_not_opened, 1);
  EXPECT_EQ(bw::views::open_document_count(), 0);
  EXPECT_TRUE(manager.ListWorkspaces().empty());
  bp::DisposeMenu(menu);
  reset_workspace_manager_for_tests();
}

TEST_F(AppleEvents, OnlyDocumentsBeforeTheLaunchAreLaunchDocuments) {
  AppleEventShellState& s = apple_event_shell_state();
  EXPECT_EQ(bp::AEDispatch(OpenEvent("/nonexistent/a.rif"), nullptr), 0);
  EXPECT_TRUE(s.last_open_was_launch);
  EXPECT_EQ(bp::AEDispatch(OpenEvent("/nonexistent/b.rif"), nullptr), 0);
  EXPECT_FALSE(s.last_open_was_launch);

  // An event without its list, or with something else than files.
  EXPECT_EQ(bp::AEDispatch(Event(kCoreEventClass, kOpenDocumentsEvent), nullptr),
            bp::kErrAEDescNotFound);
  bp::AppleEvent wrong = Event(kCoreEventClass, kPrintDocumentsEvent);
  bp::AEDesc list = bp::MakeFileListDesc({});
  bp::AEPutDesc(&list, bp::MakeLongDesc(3));
  ASSERT_EQ(bp::AECountItems(list), 1);
  bp::AEDesc damaged = list;
  damaged.data.pop_back();  // the item runs past the bytes
  EXPECT_EQ(bp::AECountItems(damaged), 0);
  bp::AEPutParamDesc(&wrong, bp::kAEDirectObject, list);
  EXPECT_EQ(bp::AEDispatch(wrong, nullptr), bp::kErrAECoercionFail);
  bp::AppleEvent missed = OpenEvent("/nonexistent/c.rif");
  missed.missed_required = true;
  EXPECT_EQ(bp::AEDispatch(missed, nullptr), bp::kErrAEParamMissed);
  bp::AppleEvent launch = Event(kCoreEventClass, kOpenApplicationEvent);
  launch.missed_required = true;
  EXPECT_EQ(bp::AEDispatch(launch, nullptr), bp::kErrAEParamMissed);
}

TEST_F(AppleEvents, TheSecondWelcomeShowsThePageAndOpeningForgetsTheFirst) {
  const bp::AppleEvent welcome = Event(kOwnEventClass, kWelcomeEvent);
  EXPECT_EQ(bp::AEDispatch(welcome, nullptr), 0);
  EXPECT_EQ(g_welcomes, 0);
  EXPECT_EQ(bp::AEDispatch(welcome, nullptr), 0);
  EXPECT_EQ(g_welcomes, 1);
  reset_apple_event_handlers_for_tests();
  bp::AEDispatch(welcome, nullptr);
  bp::AEDispatch(OpenEvent("/nonexistent/a.rif"), nullptr);
  bp::AEDispatch(welcome, nullptr);
  EXPECT_EQ(g_welcomes, 1);  // the open in between made it a first request again
}

TEST_F(AppleEvents, ACancelledQuitAnswersMinus128InTheReply) {
  canvas* changed = bw::views::create_document(NewDocumentSettings{}, 0xFFFFFF, 0, "Changed");
  ASSERT_NE(changed, nullptr);
  changed->change_marker.changed = 1;
  g_close_answer = false;
  bp::AppleEvent reply;
  EXPECT_EQ(bp::AEDispatch(Event(kCoreEventClass, kQuitApplicationEvent), &reply),
            bp::kUserCanceledErr);
  bp::AEDesc errn;
  ASSERT_EQ(bp::AEGetParamDesc(reply, bp::kAEErrorNumber, bp::kTypeLong, &errn), 0);
  ASSERT_EQ(errn.data.size(), 4u);
  int32_t value = 0;
  std::memcpy(&value, errn.data.data(), 4);
  EXPECT_EQ(value, -128);
  EXPECT_FALSE(loop_globals().quit_flag);

  g_close_answer = true;
  EXPECT_EQ(bp::AEDispatch(Event(kCoreEventClass, kQuitApplicationEvent), &reply), 0);
  EXPECT_TRUE(loop_globals().quit_flag);
}

TEST_F(AppleEvents, BooleanParametersMustBeOneByte) {
  general_preferences().set_u8(696, 1);
  bp::AppleEvent hide = Event(kOwnEventClass, kHideWelcomeEvent);
  const uint8_t two[2] = {1, 0};
  bp::AEPutParamDesc(&hide, bp::kAEDirectObject, bp::MakeDesc(bp::kTypeBoolean, two, 2));
  EXPECT_EQ(bp::AEDispatch(hide, nullptr), bp::kErrAECoercionFail);
  EXPECT_EQ(general_preferences().u8(696), 1);
  bp::AEPutParamDesc(&hide, bp::kAEDirectObject, bp::MakeBoolDesc(true));
  EXPECT_EQ(bp::AEDispatch(hide, nullptr), 0);
  EXPECT_EQ(general_preferences().u8(696), 0);
  // Without a parameter the flag stays as it is.
  EXPECT_EQ(bp::AEDispatch(Event(kOwnEventClass, kHideWelcomeEvent), nullptr), 0);
  EXPECT_EQ(general_preferences().u8(696), 0);

  bp::AppleEvent close = Event(kOwnEventClass, kCloseDocumentsEvent);
  bp::AEPutParamDesc(&close, bp::kAEDirectObject, bp::MakeDesc(bp::kTypeBoolean, two, 2));
  EXPECT_EQ(bp::AEDispatch(close, nullptr), bp::kErrAECoercionFail);
  EXPECT_EQ(bp::AEDispatch(Event(kOwnEventClass, kCloseDocumentsEvent), nullptr), 0);
  EXPECT_EQ(bp::AEDispatch(Event(kMiscEventClass, kDoScriptEvent), nullptr),
            bp::kErrAEDescNotFound);
}

TEST_F(AppleEvents, SentEventsArriveThroughTheEventQueue) {
  const uint8_t yes = 1;
  EXPECT_EQ(
      send_apple_event_to_process(kOwnEventClass, kHideWelcomeEvent, 77, bp::kTypeBoolean, &yes, 1),
      bp::kProcNotFound);
  general_preferences().set_u8(696, 1);
  ASSERT_EQ(
      send_apple_event_to_process(kOwnEventClass, kHideWelcomeEvent,
                                  bp::CurrentProcessSerialNumber(), bp::kTypeBoolean, &yes, 1),
      0);
  EXPECT_EQ(bp::PendingAppleEventCount(), 1u);
  bp::EventRecord record;
  ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &record));
  EXPECT_EQ(record.what, bp::kHighLevelEvent);
  handle_high_level_event(record);
  EXPECT_EQ(bp::PendingAppleEventCount(), 0u);
  EXPECT_EQ(general_preferences().u8(696), 0);
  EXPECT_TRUE(power_notification_callback(kPowerSystemWillSleep));
  EXPECT_FALSE(power_notification_callback(0xE0000300));
  EXPECT_EQ(apple_event_shell_state().power_root_port, 0u);
}

}  // namespace
