// Script Options, play by letter and the recording toggle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPaletteCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/os/seams.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace script_palette_test {
namespace {

namespace bp = bw::platform;

std::vector<std::string> g_intervals;  // item 5 typed at each run; "" cancels
size_t g_next = 0;
std::vector<int16_t> g_alerts;

bp::ModalDialogResult answer_options(bp::ModalDialog& dialog) {
  if (dialog.resource_id == kScriptNameDialog) {
    dialog.Find(3)->text = "Take " + std::to_string(g_next++);
    return bp::ModalDialogResult::kConfirmed;
  }
  if (g_next >= g_intervals.size() || g_intervals[g_next].empty()) {
    ++g_next;
    return bp::ModalDialogResult::kCancelled;
  }
  dialog.Find(5)->text = g_intervals[g_next++];
  dialog.Find(3)->checked = true;
  dialog.Find(4)->checked = true;
  return bp::ModalDialogResult::kConfirmed;
}

class ScriptPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    g_intervals.clear();
    g_next = 0;
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    bp::SetModalDialogRunner(&answer_options);
    path_ = (bwtest::FreshDir("script_palette") / "Sessions.dat").string();
    ASSERT_TRUE(create_session_data_file(path_));
    file_ = open_session_data_file(path_, SessionAccess::kReadWrite);
    ASSERT_NE(file_, nullptr);
    set_script_library_session_file(file_);
    player_state().current_library_kind = ScriptLibraryKind::kSessionFile;
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    set_script_recording_with_state(false);
    reset_recording_state_for_tests();
    reset_scripts_for_tests();
    reset_session_files_for_tests();
    bp::reset_events_for_tests();
  }
  void AddScript(const char* name) {
    record_stream* s = create_session_record_stream(file_, false);
    ASSERT_NE(s, nullptr);
    const int16_t entry = s->session->entry;
    finish_record_stream(s);
    delete s;
    uint8_t pname[32] = {};
    pname[0] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    ASSERT_TRUE(rename_session_entry(file_, entry, pname));
  }
  std::string path_;
  SessionDataFile* file_ = nullptr;
};

TEST_F(ScriptPalette, ScriptOptionsKeepsTheDialogUntilTheIntervalFits) {
  g_intervals = {"0", "1001", "1000"};
  EXPECT_TRUE(run_script_options_dialog());
  EXPECT_EQ(g_alerts, (std::vector<int16_t>{13, 13}));
  EXPECT_EQ(player_state().frame_interval_ticks, 6000);
  EXPECT_EQ(player_state().save_frames_on_playback, 1);
  EXPECT_TRUE(script_recording_with_state());
  g_intervals = {""};
  g_next = 0;
  player_state().frame_interval_ticks = 60;
  EXPECT_FALSE(run_script_options_dialog());
  EXPECT_EQ(player_state().frame_interval_ticks, 60);
}

TEST_F(ScriptPalette, ALetterFindsTheScriptWhoseNameEndsInIt) {
  AddScript("b");  // too short to have a letter
  AddScript("Sky\\x");
  AddScript("Sea\\B");
  EXPECT_EQ(find_script_by_letter('b'), session_entry_by_number(file_, 2));
  EXPECT_EQ(find_script_by_letter('X'), session_entry_by_number(file_, 1));
  EXPECT_EQ(find_script_by_letter('q'), -1);

  bp::SetVirtualTickCount(100);
  const uint32_t beeps = BeepCount();
  EXPECT_FALSE(play_script_by_letter());  // no key within two seconds
  EXPECT_EQ(BeepCount(), beeps + 1);
  bp::EventRecord key;
  key.what = bp::kKeyDownEvent;
  key.message = 'b';
  bp::PostEvent(key);
  EXPECT_TRUE(play_script_by_letter());
  EXPECT_TRUE(script_is_playing());
  end_playback(true);
  bp::ClearVirtualTickCount();
}

TEST_F(ScriptPalette, RecordingStartsAndEndsWithItsName) {
  EXPECT_TRUE(toggle_script_recording());
  EXPECT_TRUE(script_recording_in_progress());
  EXPECT_FALSE(toggle_script_recording());
  EXPECT_FALSE(script_recording_in_progress());
  ASSERT_EQ(session_entry_count(file_), 1);
  uint8_t name[32] = {};
  get_session_entry_name(file_, session_entry_by_number(file_, 0), name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Take 0");
}

}  // namespace
}  // namespace script_palette_test
