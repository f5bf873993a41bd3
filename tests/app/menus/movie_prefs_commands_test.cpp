// The movie, preferences, help, workspace and video records: the operation
// or page each asks its owner for, the enablers of their own, the Help
// page's fallback address, and the video grab on the input queue.
#include "app/menus/MoviePrefsCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menu_command_fixture.h"
#include "app/menus/menus_wiring.h"
#include "app/services/LanguageSelection.h"
#include "platform/os/clock.h"
#include "platform/os/url.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"

namespace movie_prefs_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class MoviePrefsCommandsTest : public menu_command_fixture::MenuCommandFixture {
 protected:
  void SetUp() override {
    pm::reset_events_for_tests();
    MenuCommandFixture::SetUp();
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    bw::views::document_windows_state().documents.clear();
    pm::set_url_recording(false);
    pm::ClearVirtualTickCount();
    pm::reset_events_for_tests();
    MenuCommandFixture::TearDown();
  }
  static void Run(const char* key, uint8_t valid = 1, int32_t menu_selection = 0) {
    CommandCall call;
    call.valid = valid;
    call.menu_selection = menu_selection;
    RunRecord(key, call);
  }
  // Records the first number of every call of `name`.
  static std::vector<int32_t>* Record(const char* name) {
    auto* calls = new std::vector<int32_t>;
    recorded().emplace_back(calls);
    register_named_entry_point(name, [calls](const EntryArguments& a) {
      calls->push_back(a.number(0, -1));
      return 0;
    });
    return calls;
  }
  static std::vector<std::unique_ptr<std::vector<int32_t>>>& recorded() {
    static std::vector<std::unique_ptr<std::vector<int32_t>>> r;
    return r;
  }
};

TEST_F(MoviePrefsCommandsTest, EachRecordAsksItsOwnerForItsOperationOrPage) {
  const std::vector<int32_t>* frames = Record("run_frame_stack_command");
  std::vector<int32_t> operations;
  for (const MovieCommand& m : movie_commands()) {
    Run(m.key);
    operations.push_back(m.operation);
    EXPECT_EQ(find_command_record(m.key)->command, m.command) << m.key;
  }
  EXPECT_EQ(*frames, operations);
  EXPECT_EQ(operations, (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 9, 10, 11, 12}));

  const std::vector<int32_t>* pages = Record("run_preferences_dialog");
  for (const PreferencesPage& p : preferences_pages()) Run(p.key);
  EXPECT_EQ(*pages, (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6, 7}));
  // Customize_Keys acts only on a real choice.
  Run("MenuPreferences|Customize_Keys", 0);
  EXPECT_EQ(pages->size(), 8u);

  // A workspace item goes to the workspace manager, which has no menu here.
  Run("MenuWorkspace|Default", 1, (120 << 16) | 3);
  const std::vector<int32_t>* welcome = Record("ShowWelcomeDialog");
  Run("MenuHelp|Welcome");
  Run("MenuHelp|About");
  EXPECT_EQ(*welcome, (std::vector<int32_t>{0, 1}));
}

TEST_F(MoviePrefsCommandsTest, ClearNewFramesKeepsItsCheckMarkWithoutAFrameStack) {
  pm::CheckMenuItem(menu_, 1, true);
  CommandEnableRecord record{true, 40, 1, "MenuMovie|Clear_New_Frames", 1};
  ASSERT_TRUE(run_command_enabler(record));
  EXPECT_TRUE(pm::IsMenuItemChecked(menu_, 1));   // condition 117 answers 2
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu_, 1));  // no document, no movie
  set_condition_provider(117, [] { return kConditionFails; });
  CommandEnableRecord again{true, 40, 1, "MenuMovie|Clear_New_Frames", 1};
  ASSERT_TRUE(run_command_enabler(again));
  EXPECT_FALSE(pm::IsMenuItemChecked(menu_, 1));
}

TEST_F(MoviePrefsCommandsTest, CustomizeKeysIsOffWhileTheBrushCreatorHasTheEditArea) {
  canvas scratch;
  EditArea area;
  area.document = &scratch;
  bw::views::OpenDocumentWindow open;
  open.document = &scratch;
  open.brush_creator = true;
  bw::views::document_windows_state().documents.push_back(open);
  const auto enabled = [this] { return EnabledAfter("MenuPreferences|Customize_Keys"); };
  EXPECT_TRUE(enabled());
  set_current_edit_area(&area);
  EXPECT_FALSE(enabled());
  bw::views::document_windows_state().documents.back().brush_creator = false;
  EXPECT_TRUE(enabled());
}

TEST_F(MoviePrefsCommandsTest, HelpFallsBackToTheAddressWithTheLanguageCode) {
  pm::set_url_recording(true);
  Run("MenuHelp|Help");
  ASSERT_EQ(pm::recorded_urls().size(), 1u);
  EXPECT_EQ(pm::recorded_urls()[0], "https://brushwerk.example/help?lang=" + language_code());
}

TEST_F(MoviePrefsCommandsTest, GrabVideoTakesOneFrameAtTheClick) {
  pm::SetVirtualTickCount(1000);
  const std::vector<int32_t>* starts = Record("start_video_capture");
  const std::vector<int32_t>* grabs = Record("grab_video_frame");
  const std::vector<int32_t>* ends = Record("end_video_capture");
  pm::EventRecord down;
  down.what = pm::kMouseDownEvent;
  pm::PostEvent(down);
  pm::EventRecord up;
  up.what = pm::kMouseUpEvent;
  pm::PostEvent(up);
  pm::PostEvent(down);  // a second click: flushed, not taken as another grab
  EXPECT_EQ(grab_video(2), VideoGrabResult::kGrabbed);
  EXPECT_EQ(*starts, std::vector<int32_t>{2});
  EXPECT_EQ(grabs->size(), 1u);
  EXPECT_EQ(ends->size(), 1u);
  EXPECT_EQ(pm::PendingEventCount(), 0u);
}

TEST_F(MoviePrefsCommandsTest, GrabVideoEndsWithoutInputOrASource) {
  pm::SetVirtualTickCount(1000);
  // No video source at all: said once, nothing waited for.
  EXPECT_EQ(grab_video(1), VideoGrabResult::kNoCapture);
  const std::vector<int32_t>* grabs = Record("grab_video_frame");
  const std::vector<int32_t>* ends = Record("end_video_capture");
  // A start that is aborted only clears the flag.
  register_named_entry_point("start_video_capture", [](const EntryArguments&) {
    video_capture_aborted() = true;
    return 0;
  });
  EXPECT_EQ(grab_video(1), VideoGrabResult::kAborted);
  EXPECT_FALSE(video_capture_aborted());
  EXPECT_TRUE(ends->empty());
  // A source that starts, and no click ever comes: the wait has an end.
  register_named_entry_point("start_video_capture", [](const EntryArguments&) { return 0; });
  // The event loop's timers (the live picture) keep running meanwhile.
  int ticked = 0;
  const pm::EventLoopTimerRef timer = pm::InstallEventLoopTimer(
      1.0, 1.0, [](void* count) { ++*static_cast<int*>(count); }, &ticked);
  EXPECT_EQ(grab_video(1), VideoGrabResult::kCancelled);
  pm::RemoveEventLoopTimer(timer);
  EXPECT_EQ(ticked, int(kVideoPressWaitTicks / 60));
  EXPECT_TRUE(grabs->empty());
  EXPECT_EQ(ends->size(), 1u);
  // A key press cancels at once.
  pm::EventRecord key;
  key.what = pm::kKeyDownEvent;
  pm::PostEvent(key);
  EXPECT_EQ(grab_video(1), VideoGrabResult::kCancelled);
  EXPECT_TRUE(grabs->empty());
}

}  // namespace movie_prefs_commands_test
