// The session commands: text lines through the command table and back,
// damaged records, and what playing them changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionCommands.h"
#include "app/scripts/rounding_values.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "platform/os/seams.h"
#include "rip/Random.h"
#include "support/script_engine.h"

namespace session_commands_test {
namespace {

std::vector<int16_t> g_alerts;

class SessionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alerts.clear();
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
  }
  void TearDown() override {
    reset_scripts_for_tests();
    ResetRandomGenerators();
  }
  // The script's text imported into a memory stream and exported again.
  static std::string RoundTrip(const std::string& text) {
    record_stream* in = create_record_stream(StreamMedium::kMemory);
    EXPECT_TRUE(import_text_script_bytes(in, std::vector<uint8_t>(text.begin(), text.end())))
        << text;
    finish_record_stream(in);
    record_stream* out = open_memory_record_stream(record_stream_bytes(in));
    std::string printed;
    EXPECT_TRUE(export_script_as_text(out, &printed, false));
    close_record_stream(out);
    delete out;
    delete in;
    return printed;
  }
  // The script's text imported into a memory stream and played as a library
  // script; false when either failed.
  static bool PlayText(const std::string& text) {
    record_stream* script = create_record_stream(StreamMedium::kMemory);
    const bool imported =
        import_text_script_bytes(script, std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(imported) << text;
    finish_record_stream(script);
    record_stream* play = open_memory_record_stream(record_stream_bytes(script));
    delete script;
    const bool played = play_script_stream(play, PlaybackKind::kLibraryScript);
    return imported && played;
  }
};

TEST_F(SessionCommands, LinesSurviveTheRoundTrip) {
  const std::string lines[] = {
      "script_version_number version 1\n",
      "artist_name \"Ada \"\n",
      "playback_reference_rectangle top 10 left -20 bottom 300 right 400\n",
      "playback_session \"Sunset\"\n",
      "instruction_string \"Paint the sky\"\n",
      "start_random 12345\n",
      "start_random 12345 678\n",
      "is_brushwerk_3\n",
      "view_rot_angle 102944\n",
  };
  for (const std::string& line : lines) EXPECT_EQ(RoundTrip(line), line);
  // A version beyond the newest known is held at it.
  EXPECT_EQ(RoundTrip("script_version_number version 99\n"), "script_version_number version 6\n");
  const std::string times = RoundTrip("start_time date 1/2/2020 time 10:30\n");
  EXPECT_EQ(times.rfind("start_time date ", 0), 0u) << times;
}

TEST_F(SessionCommands, BadLinesAndDamagedRecords) {
  std::vector<uint8_t> record;
  int16_t error = 0;
  EXPECT_FALSE(parse_session_command_line("artist_name Ada", &record, &error));
  EXPECT_EQ(error, 9);
  EXPECT_FALSE(parse_session_command_line("is_brushwerk_3 now", &record, &error));
  EXPECT_EQ(error, 12);
  EXPECT_FALSE(
      parse_session_command_line("playback_reference_rectangle top 1 left 2", &record, &error));
  EXPECT_NE(error, 0);

  // A string whose length byte runs past the record is refused.
  encode_string_record(kRecordArtistName, "abc", &record);
  record[8] = 200;
  std::string text;
  EXPECT_FALSE(print_session_command_record(record.data(), record.size(), &text));
  EXPECT_FALSE(play_session_command_record(record.data(), record.size()));
  // A header whose length exceeds the bytes given.
  encode_script_version(1, &record);
  EXPECT_FALSE(print_session_command_record(record.data(), record.size() - 1, &text));
}

TEST_F(SessionCommands, PlayingSetsTheVersionAndTheRandomSeed) {
  ASSERT_TRUE(PlayText("script_version_number version 5\nstart_random 4242\n"));
  EXPECT_EQ(random_state_a.state, 4242);
  EXPECT_EQ(random_state_a.seeded, 1);

  // The version is noted on the playback that plays it.
  std::vector<uint8_t> version;
  encode_script_version(5, &version);
  record_stream* one = open_memory_record_stream(version);
  ASSERT_TRUE(begin_playback_stream(one, PlaybackKind::kLibraryScript));
  ASSERT_TRUE(play_next_record(player_state().current_playback, false));
  EXPECT_EQ(current_script_version(), 5);
  end_playback(true);
  // The records that only describe the recording play through (the view
  // angle's needs a document).
  auto* document = new canvas();
  document->is_document = 1;
  set_current_picture(document);
  EXPECT_TRUE(PlayText("instruction_string \"Paint the sky\"\nview_rot_angle 102944\n"));
  set_current_picture(nullptr);
  release_picture(document);
  // Reading a start_random line leaves the live generator alone.
  std::vector<uint8_t> record;
  int16_t error = 0;
  ASSERT_TRUE(parse_session_command_line("start_random 99 5\r", &record, &error)) << error;
  EXPECT_EQ(random_state_a.state, 4242);
  EXPECT_TRUE(g_alerts.empty());
}

TEST_F(SessionCommands, ACallPastTheNestingLimitIsRefused) {
  // Twelve playbacks running: the outer one and eleven it called. Starting
  // one more (the twelfth nested) raises 557; one fewer is passed over
  // quietly when no library holds the name.
  std::vector<uint8_t> call;
  encode_string_record(kRecordPlaybackSession, "self", &call);
  player_state().depth = kMaxPlaybackDepth - 1;
  EXPECT_TRUE(play_session_command_record(call.data(), call.size()));
  EXPECT_TRUE(g_alerts.empty());
  player_state().depth = kMaxPlaybackDepth;
  EXPECT_FALSE(play_session_command_record(call.data(), call.size()));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{557});
  player_state().depth = 0;
}

TEST_F(SessionCommands, AStoredScriptThatCallsItselfStopsAtTheNestingLimit) {
  // A session-file library whose script "self" plays "self" again: each
  // call nests one playback deeper, until the twelfth nested call raises
  // 557 once and the whole playback stops.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bw_self_call_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "scripts.k4sd").string();
  ASSERT_TRUE(create_session_data_file(path));
  ASSERT_TRUE(open_script_library(path, true));
  SessionDataFile* library = script_library_session_file();
  ASSERT_NE(library, nullptr);
  const std::string text = "playback_session \"self\"\n";
  record_stream* script = create_record_stream(StreamMedium::kMemory);
  ASSERT_TRUE(import_text_script_bytes(script, std::vector<uint8_t>(text.begin(), text.end())));
  finish_record_stream(script);
  const std::vector<uint8_t> bytes = record_stream_bytes(script);
  delete script;
  const int16_t entry = new_session_entry(library);
  ASSERT_GE(entry, 0);
  const uint8_t name[] = {4, 's', 'e', 'l', 'f'};
  ASSERT_TRUE(rename_session_entry(library, entry, name));
  ASSERT_TRUE(replace_session_entry_data(library, entry, bytes.data(), int32_t(bytes.size())));

  EXPECT_FALSE(play_script(entry, PlaybackKind::kLibraryScript));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{557});
  EXPECT_EQ(player_state().depth, 0);
  close_script_library();
  std::filesystem::remove_all(dir);
}

TEST_F(SessionCommands, StartRandomMakesThePaintingRoundingFollowTheSeed) {
  // Whatever the generators held before (as the tick count leaves them at
  // start-up), playing the same start_random gives the same values.
  auto play = [](int32_t before) {
    GetRandomData()->Reseed(before);
    EXPECT_TRUE(PlayText("start_random 4242 77\n"));
    EXPECT_EQ(random_state_a.state, 4242);  // the sequence of generator A starts at the seed
    return rounding_values();
  };
  const std::vector<int32_t> first = play(1), second = play(987654);
  EXPECT_EQ(first, second);
  GetRandomData()->Reseed(1);
  EXPECT_NE(rounding_values(), first);
}

// The brushes' generator goes back to exactly the state the record holds,
// so a played stroke draws the numbers the recorded one drew.
TEST_F(SessionCommands, StartRandomPutsTheBrushGeneratorAtTheRecordedState) {
  BuildBrushTable();  // the engine's context and its generator
  ASSERT_TRUE(PlayText("start_random 4242 77\n"));
  EXPECT_EQ(get_engine_random_seed(), 77);
  ASSERT_TRUE(PlayText("start_random 4242 0\n"));
  EXPECT_EQ(get_engine_random_seed(), kRandomFallbackSeed);
  ASSERT_TRUE(PlayText("start_random 4242\n"));  // no state: the generator is left alone
  EXPECT_EQ(get_engine_random_seed(), kRandomFallbackSeed);
}

TEST_F(SessionCommands, AReferenceRectangleMapsOntoTheSelection) {
  auto* document = new canvas();
  document->is_document = 1;
  document->width = 300;
  document->height = 200;
  set_current_picture(document);

  std::vector<uint8_t> rectangle;
  encode_reference_rectangle(0, 0, 100, 100, &rectangle);
  auto play_rectangle = [&] {
    ASSERT_TRUE(
        begin_playback_stream(open_memory_record_stream(rectangle), PlaybackKind::kLibraryScript));
    ASSERT_TRUE(play_next_record(player_state().current_playback, false));
  };
  // Into a selection twice as wide: horizontal coordinates double.
  document->marquee_shown = 1;
  document->selection_active = 1;
  document->has_marquee = 1;
  document->marquee_rect = QDRect{10, 20, 110, 220};
  play_rectangle();
  int32_t h = 50 << 16, v = 50 << 16;
  map_playback_point(&h, &v);
  EXPECT_EQ(h, 120 << 16);
  EXPECT_EQ(v, 60 << 16);
  int16_t left = 0, top = 0, right = 100, bottom = 100;
  map_playback_rect(&left, &top, &right, &bottom);
  EXPECT_EQ((std::vector<int16_t>{top, left, bottom, right}),
            (std::vector<int16_t>{10, 20, 110, 220}));
  end_playback(true);
  // A recorded rectangle without width maps nothing (no division by it).
  encode_reference_rectangle(0, 0, 100, 0, &rectangle);
  play_rectangle();
  h = v = 50 << 16;
  map_playback_point(&h, &v);
  EXPECT_EQ(h, 50 << 16);
  end_playback(true);
  encode_reference_rectangle(0, 0, 100, 100, &rectangle);
  // Without a selection the mapping is off.
  document->marquee_shown = 0;
  document->selection_active = 0;
  play_rectangle();
  h = v = 50 << 16;
  map_playback_point(&h, &v);
  EXPECT_EQ(h, 50 << 16);
  end_playback(true);

  set_current_picture(nullptr);
  release_picture(document);
  EXPECT_TRUE(g_alerts.empty());
}

}  // namespace
}  // namespace session_commands_test
