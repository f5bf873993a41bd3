// Recording into the script library: the preamble, naming through dialog
// 58 (a cancel leaves nothing behind), replacing a script of the same name
// only when confirmed, and the automatic session.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/ColourRecords.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionCommands.h"
#include "app/scripts/rounding_values.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/script_engine.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace recording_sessions_test {
namespace {

namespace bp = bw::platform;

struct Answers {
  std::vector<std::string> names;  // one per dialog run; empty string: Cancel
  size_t next = 0;
  int runs = 0;
  int16_t replace = 1;  // the answer to alert 83
  std::vector<int16_t> alerts;
};
Answers g_answers;

bp::ModalDialogResult answer_name(bp::ModalDialog& dialog) {
  ++g_answers.runs;
  if (dialog.resource_id != kScriptNameDialog || g_answers.next >= g_answers.names.size())
    return bp::ModalDialogResult::kCancelled;
  const std::string name = g_answers.names[g_answers.next++];
  if (name.empty()) return bp::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = name;
  return bp::ModalDialogResult::kConfirmed;
}

class Recording : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{kAlertReplaceScript}, false};
  void SetUp() override {
    g_answers = Answers{};
    set_shown_message_watcher([](int16_t n) { g_answers.alerts.push_back(n); });
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) {
      g_answers.alerts.push_back(run.id);
      return g_answers.replace;
    };
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    path_ = (bwtest::FreshDir("recording") / "Sessions.dat").string();
    ASSERT_TRUE(create_session_data_file(path_));
    file_ = open_session_data_file(path_, SessionAccess::kReadWrite);
    ASSERT_NE(file_, nullptr);
    set_script_library_session_file(file_);
    player_state().current_library_kind = ScriptLibraryKind::kSessionFile;
    recording_state().artist_name = "Ada";
    bp::SetModalDialogRunner(&answer_name);
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    reset_recording_state_for_tests();
    reset_scripts_for_tests();
    reset_session_files_for_tests();
  }
  // The text of entry `index`.
  std::string Text(int16_t index) {
    record_stream* s = open_session_record_stream(file_, index);
    std::string text;
    EXPECT_TRUE(export_script_as_text(s, &text, true));
    close_record_stream(s);
    delete s;
    return text;
  }
  // The text of the state snapshot a recording starts with.
  static std::string SnapshotText() {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    s->flags |= kStreamRecording;
    record_state_snapshot_all();
    finish_record_stream(s);
    std::string text;
    record_stream* in = open_memory_record_stream(record_stream_bytes(s));
    EXPECT_TRUE(export_script_as_text(in, &text, false));
    close_record_stream(in);
    delete in;
    close_record_stream(s);
    delete s;
    return text;
  }
  std::string Name(int16_t index) {
    uint8_t name[32] = {};
    get_session_entry_name(file_, index, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  std::string path_;
  SessionDataFile* file_ = nullptr;
};

TEST_F(Recording, APreambleThenTheNameTheUserGave) {
  record_stream* stream = begin_recording_stream(false);
  ASSERT_NE(stream, nullptr);
  g_answers.names = {"", "x"};
  g_answers.names[0] = std::string(32, 'n');  // too long: alert 335, asked again
  g_answers.names[1] = "Mine";
  ASSERT_TRUE(end_recording_stream(stream, true));
  EXPECT_EQ(g_answers.runs, 2);
  EXPECT_EQ(g_answers.alerts, std::vector<int16_t>{kAlertScriptNameTooLong});
  ASSERT_EQ(session_entry_count(file_), 1);
  const int16_t entry = session_entry_by_number(file_, 0);
  EXPECT_EQ(Name(entry), "Mine");
  const std::string text = Text(entry);
  EXPECT_EQ(text.rfind("script_version_number version 1\nartist_name \"Ada\"\nstart_time date ", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nend_time date "), std::string::npos) << text;
  // No selection: no reference rectangle.
  EXPECT_EQ(text.find("playback_reference_rectangle"), std::string::npos);
}

TEST_F(Recording, ASelectionIsTheReferenceRectangle) {
  auto* document = new canvas();
  document->is_document = 1;
  document->width = 100;
  document->height = 80;
  document->marquee_shown = 1;
  document->selection_active = 1;
  document->has_marquee = 1;
  document->marquee_rect = QDRect{5, 6, 50, 70};
  set_current_picture(document);
  g_answers.names = {"Framed"};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(true), true));
  const std::string text = Text(session_entry_by_number(file_, 0));
  // After the start time, before the random state.
  const size_t rectangle =
      text.find("\nplayback_reference_rectangle top 5 left 6 bottom 50 right 70\n");
  ASSERT_NE(rectangle, std::string::npos) << text;
  EXPECT_LT(text.find("\nstart_time "), rectangle);
  EXPECT_GT(text.find("\nstart_random "), rectangle);
  set_current_picture(nullptr);
  release_picture(document);
}

TEST_F(Recording, TheOpeningStateReadsBackAsText) {
  layer_switches().preserve_transparency = 1;
  g_answers.names = {"Off", "On"};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(true), true));
  layer_switches().pick_up_underlying_color = 1;
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(true), true));
  const std::string off = Text(find_library_script("Off"));
  const std::string on = Text(find_library_script("On"));
  reset_layer_switches_for_tests();
  // Pick-up is recorded only when on; the wind direction closes the state.
  EXPECT_NE(off.find("\npreserve_transparency checked\n"), std::string::npos) << off;
  EXPECT_EQ(off.find("pick_up_underlying_color"), std::string::npos) << off;
  EXPECT_NE(on.find("\npick_up_underlying_color checked\n"), std::string::npos) << on;
  const size_t wind = on.find("\nwind_direction ");
  ASSERT_NE(wind, std::string::npos) << on;
  EXPECT_GT(wind, on.find("\npick_up_underlying_color"));
  // Every line of it reads back.
  record_stream* again = create_record_stream(StreamMedium::kMemory);
  EXPECT_TRUE(import_text_script_bytes(again, std::vector<uint8_t>(on.begin(), on.end()))) << on;
  close_record_stream(again);
  delete again;
}

TEST_F(Recording, WhatIsPaintedAfterTheStartDrawsWhatPlaybackWill) {
  GetRandomData()->Reseed(31);  // whatever start-up left
  g_answers.names = {"Seeded"};
  record_stream* stream = begin_recording_stream(true);
  ASSERT_NE(stream, nullptr);
  const std::vector<int32_t> recorded = rounding_values();
  ASSERT_TRUE(end_recording_stream(stream, true));
  const std::string text = Text(session_entry_by_number(file_, 0));
  const size_t at = text.find("\nstart_random ");
  ASSERT_NE(at, std::string::npos) << text;
  const int32_t seed = int32_t(std::stol(text.substr(at + 14)));
  GetRandomData()->Reseed(77);
  start_random_sequences(seed);  // as playing the line does
  EXPECT_EQ(rounding_values(), recorded);
}

// The watercolour diffusion's random draws follow a played start too, so a
// replayed diffusion wets the same pixels every run.
TEST_F(Recording, APlayedStartGivesTheWatercolourDiffusionTheSameDraws) {
  auto draws = [] {
    std::vector<float> v;
    for (int i = 0; i < 8; ++i) v.push_back(next_random_float());
    return v;
  };
  start_random_sequences(4242);
  const std::vector<float> first = draws();
  for (int i = 0; i < 12345; ++i) next_random_float();  // whatever ran since
  start_random_sequences(4242);
  EXPECT_EQ(draws(), first);
  start_random_sequences(4243);
  EXPECT_NE(draws(), first);
}

// The colour records of entry `index`: flags (1 current, 0 background) and
// the colour of each, in order.
std::vector<std::pair<uint16_t, uint32_t>> ColourRecords(SessionDataFile* file, int16_t index) {
  record_stream* s = open_session_record_stream(file, index);
  std::vector<std::pair<uint16_t, uint32_t>> out;
  ScriptRecordHeader h;
  while (session_get_bytes(s, &h, kScriptRecordHeaderBytes, kSwapHeader) == 0) {
    std::vector<uint8_t> payload;
    EXPECT_EQ(read_record_payload(s, h, &payload), 0);
    if (h.type == kRecordColour && payload.size() == 4)
      out.emplace_back(h.flags, bp::LoadBE32(payload.data()));
  }
  close_record_stream(s);
  delete s;
  return out;
}

TEST_F(Recording, ARecordingWithStateOpensWithTheColoursItPaintsIn) {
  set_current_colours(0x00112233, 0x00445566);
  g_answers.names = {"Coloured", "Plain"};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(true), true));
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(false), true));
  using Colours = std::vector<std::pair<uint16_t, uint32_t>>;
  EXPECT_EQ(ColourRecords(file_, 0), (Colours{{1, 0x112233}, {0, 0x445566}}));
  EXPECT_TRUE(ColourRecords(file_, 1).empty());
}

TEST_F(Recording, AnAppliedLookRecordsTheStateIntoEveryRecording) {
  layer_switches().pick_up_underlying_color = 1;
  const std::string text = SnapshotText();
  reset_layer_switches_for_tests();
  EXPECT_EQ(text.rfind("preserve_transparency unchecked\npick_up_underlying_color checked\n", 0),
            0u)
      << text;
  EXPECT_NE(text.find("\nwind_direction "), std::string::npos) << text;
}

// A recording notes the open selection library first, so that its
// playback places entries from the same library.
TEST_F(Recording, TheStateBeginsWithTheOpenSelectionLibrary) {
  const std::filesystem::path dir = bwtest::FreshDir("recording_selection_library");
  const std::string library = (dir / "Shapes.selections").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(library.c_str()), bw::platform::FourCC("QZPF"),
                                   bw::platform::FourCC("QZPC")));
  ASSERT_TRUE(open_selection_library(library));
  const std::string text = SnapshotText();
  EXPECT_EQ(text.rfind("path_library_change \"Shapes.selections\"\n", 0), 0u) << text;
  reset_selection_library_for_tests();
}

// The art materials' groups sit in their places around the selection
// library, the tool and the layer switches, in one stream as in every one.
TEST_F(Recording, TheMaterialGroupsKeepTheirPlacesInTheState) {
  const std::filesystem::path dir = bwtest::FreshDir("recording_material_groups");
  const std::string library = (dir / "Shapes.selections").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(library.c_str()), bw::platform::FourCC("QZPF"),
                                   bw::platform::FourCC("QZPC")));
  ASSERT_TRUE(open_selection_library(library));
  // Each writer writes a value found nowhere else in the state, the same
  // bytes in either byte order. Two writers share the place before the
  // tool: they run in the order they came, the first registered twice.
  auto nozzle = [](record_stream* s) { stream_command_int32(s, 7, 0x5A02025A); };
  register_opening_state_writer(OpeningStatePlace::kAfterTool,
                                [](record_stream* s) { stream_command_int32(s, 7, 0x5A03035A); });
  register_opening_state_writer(OpeningStatePlace::kBeforeTool, nozzle);
  register_opening_state_writer(OpeningStatePlace::kBeforeTool,
                                [](record_stream* s) { stream_command_int32(s, 7, 0x5A04045A); });
  register_opening_state_writer(OpeningStatePlace::kBeforeTool, nozzle);
  register_opening_state_writer(OpeningStatePlace::kBeforeSelectionLibrary,
                                [](record_stream* s) { stream_command_int32(s, 7, 0x5A01015A); });
  auto at = [](const std::vector<uint8_t>& bytes, std::string_view what) {
    const std::string text(bytes.begin(), bytes.end());
    return text.find(what);
  };
  auto expect_in_order = [&](const std::vector<uint8_t>& bytes) {
    const size_t materials = at(bytes, "\x5A\x01\x01\x5A");
    const size_t library = at(bytes, "Shapes.selections");
    const size_t nozzle = at(bytes, "\x5A\x02\x02\x5A");
    const size_t grid = at(bytes, "\x5A\x04\x04\x5A");
    const size_t options = at(bytes, "\x5A\x03\x03\x5A");
    ASSERT_NE(options, std::string::npos);
    ASSERT_NE(grid, std::string::npos);
    EXPECT_LT(materials, library);
    EXPECT_LT(library, nozzle);
    EXPECT_LT(nozzle, grid);
    EXPECT_LT(grid, options);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("\x5A\x02\x02\x5A", nozzle + 1),
              std::string::npos);
  };
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "every stream" : "one stream");
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    if (all) {
      s->flags |= kStreamRecording;
      record_state_snapshot_all();
    } else {
      record_state_snapshot(s);
    }
    finish_record_stream(s);
    expect_in_order(record_stream_bytes(s));
    close_record_stream(s);
    delete s;
  }

  reset_opening_state_writers_for_tests();
  reset_selection_library_for_tests();
}

TEST_F(Recording, ACancelledNameLeavesNothing) {
  record_stream* stream = begin_recording_stream(false);
  ASSERT_NE(stream, nullptr);
  g_answers.names = {""};
  EXPECT_FALSE(end_recording_stream(stream, true));
  EXPECT_EQ(session_entry_count(file_), 0);
}

TEST_F(Recording, ASameNameIsReplacedOnlyWhenConfirmed) {
  g_answers.names = {"Sky"};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(false), true));
  // Refused replacement: asked again, then cancelled; the first stays.
  g_answers = Answers{{"Sky", ""}, 0, 0, 2, {}};
  EXPECT_FALSE(end_recording_stream(begin_recording_stream(false), true));
  ASSERT_EQ(session_entry_count(file_), 1);
  EXPECT_EQ(g_answers.alerts, std::vector<int16_t>{kAlertReplaceScript});
  // Confirmed: the new recording takes the name, the old one goes.
  g_answers = Answers{{"Sky"}, 0, 0, 1, {}};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(false), true));
  ASSERT_EQ(session_entry_count(file_), 1);
  EXPECT_EQ(Name(session_entry_by_number(file_, 0)), "Sky");
}

// New Script: an empty, named script with a blank preview, shown in the
// script list; a cancelled name keeps nothing.
TEST_F(Recording, NewScriptIsEmptyNamedAndShown) {
  g_answers.names = {""};
  EXPECT_FALSE(new_script());
  EXPECT_EQ(session_entry_count(file_), 0);

  g_answers = Answers{{"Blank"}, 0, 0, 1, {}};
  ASSERT_TRUE(new_script());
  ASSERT_EQ(session_entry_count(file_), 1);
  const int16_t entry = session_entry_by_number(file_, 0);
  EXPECT_EQ(Name(entry), "Blank");
  EXPECT_EQ(get_session_entry_length(file_, entry), 0);
  SessionPreview preview;
  ASSERT_TRUE(read_session_preview(file_, entry, &preview));
  EXPECT_TRUE(preview_is_blank(preview));
  EXPECT_EQ(script_list_state().list_script, entry);
  EXPECT_EQ(script_list_state().file, file_);

  // The same name again, not confirmed and then cancelled: the first stays.
  g_answers = Answers{{"Blank", ""}, 0, 0, 2, {}};
  EXPECT_FALSE(new_script());
  EXPECT_EQ(session_entry_count(file_), 1);
  EXPECT_EQ(g_answers.alerts, std::vector<int16_t>{kAlertReplaceScript});
  close_script_list();
}

// Open Script on the automatic session shows what it has recorded so far,
// and no more while the recording goes on.
TEST_F(Recording, TheSessionBeingRecordedOpensAsFarAsItWentSoFar) {
  ASSERT_TRUE(start_session_recording());
  const int16_t entry = recording_state().session_stream->session->entry;
  bp::SetModalDialogRunner([](bp::ModalDialog& dialog) {
    if (dialog.resource_id != 57) return bp::ModalDialogResult::kUnavailable;
    bp::DialogChoice* list = dialog.FindChoice(6);
    for (size_t i = 0; i < list->texts.size(); ++i)
      if (list->texts[i] == "Current Session") list->chosen = int32_t(i);
    return bp::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(open_script_for_editing());
  EXPECT_EQ(script_list_state().list_script, entry);
  const int32_t limit = script_list_state().row_limit;
  EXPECT_GT(limit, 0);
  std::vector<ScriptListRow> rows;
  ASSERT_TRUE(script_list_rows(&rows));
  const size_t shown = rows.size();
  record_state_snapshot_all();
  flush_session_stream(recording_state().session_stream->session.get());
  EXPECT_GT(get_session_entry_length(file_, entry), limit);
  ASSERT_TRUE(script_list_rows(&rows));
  EXPECT_EQ(rows.size(), shown);
  close_script_list();
  stop_script();
}

TEST_F(Recording, TheAutomaticSessionIsNamedByItsTimeAndNeverAsked) {
  ASSERT_TRUE(start_session_recording());
  record_stream* session = recording_state().session_stream;
  ASSERT_NE(session, nullptr);
  const int16_t entry = session->session->entry;
  EXPECT_NE(get_session_entry_flags(file_, entry) & kSessionEntryAutomatic, 0);
  EXPECT_EQ(Name(entry), automatic_session_name(get_session_entry_created(file_, entry)));
  stop_script();
  EXPECT_EQ(recording_state().session_stream, nullptr);
  EXPECT_EQ(g_answers.runs, 0);
  // The session data files are closed with it.
  EXPECT_TRUE(session_file_pool().empty());
  EXPECT_EQ(script_library_session_file(), nullptr);
  file_ = open_session_data_file(path_, SessionAccess::kReadWrite);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(session_entry_count(file_), 1);
  // Finished: automatic, and no longer being recorded.
  EXPECT_EQ(get_session_entry_flags(file_, entry), kSessionEntryAutomatic);
  EXPECT_NE(Text(entry).find("start_random "), std::string::npos);
  EXPECT_NE(Text(entry).find("\nend_time "), std::string::npos);

  // Without a library no stream can be made: alert 11.
  set_script_library_session_file(nullptr);
  EXPECT_FALSE(start_session_recording());
  EXPECT_EQ(g_answers.alerts.back(), kAlertNoRecordingStream);
}

TEST_F(Recording, ALiveReaderFollowsTheSessionAsItIsRecorded) {
  ASSERT_TRUE(start_session_recording());
  record_stream* live =
      open_record_stream(ScriptLibraryKind::kSessionFile, -1, PlaybackKind::kLiveSession);
  ASSERT_NE(live, nullptr);
  auto read_types = [live] {
    std::vector<int16_t> types;
    ScriptRecordHeader h;
    while (session_get_bytes(live, &h, 8, kSwapHeader) == 0) {
      types.push_back(h.type);
      EXPECT_TRUE(skip_record_payload(live, h));
    }
    return types;
  };
  // It follows from where the recording has got to: what is recorded next
  // is read next, then the end.
  EXPECT_TRUE(read_types().empty());
  record_simple_command(kRecordCloseDocument);
  EXPECT_EQ(read_types(), std::vector<int16_t>{kRecordCloseDocument});
  EXPECT_TRUE(read_types().empty());
  close_record_stream(live);
  delete live;
  stop_script();
  // Without a session recording there is nothing to follow.
  file_ = open_session_data_file(path_, SessionAccess::kReadWrite);
  set_script_library_session_file(file_);
  EXPECT_EQ(open_record_stream(ScriptLibraryKind::kSessionFile, -1, PlaybackKind::kLiveSession),
            nullptr);
}

TEST_F(Recording, AtStartOldAutomaticSessionsGoBeforeTheNewOneBegins) {
  // A session and a named script of eleven days ago, and a session of
  // yesterday.
  const uint32_t now = static_cast<uint32_t>(seconds_since_1904_now());
  const int16_t old_session = new_session_entry(file_);
  set_session_entry_flags(file_, old_session, kSessionEntryAutomatic);
  const int16_t named = new_session_entry(file_);
  const uint8_t mine[] = {4, 'm', 'i', 'n', 'e'};
  rename_session_entry(file_, named, mine);
  const int16_t recent = new_session_entry(file_);
  set_session_entry_flags(file_, recent, kSessionEntryAutomatic);
  ASSERT_TRUE(set_session_entry_created_for_tests(file_, old_session, now - 11 * 86400));
  ASSERT_TRUE(set_session_entry_created_for_tests(file_, named, now - 11 * 86400));
  ASSERT_TRUE(set_session_entry_created_for_tests(file_, recent, now - 86400 + 600));

  // Ten days kept (a stored 0 counts as 1).
  ASSERT_TRUE(begin_automatic_sessions(10));
  ASSERT_NE(recording_state().session_stream, nullptr);
  // The named script, yesterday's session and the new one (which may reuse
  // the old one's slot).
  EXPECT_EQ(session_entry_count(file_), 3);
  EXPECT_EQ(find_session_entry(file_, mine), named);
  EXPECT_EQ(get_session_entry_created(file_, recent), now - 86400 + 600);
  // No automatic session of eleven days ago is left.
  for (int16_t n = 0; n < session_entry_count(file_); ++n) {
    const int16_t e = session_entry_by_number(file_, n);
    if (get_session_entry_flags(file_, e) & kSessionEntryAutomatic) {
      EXPECT_GT(get_session_entry_created(file_, e), now - 10 * 86400);
    }
  }
  stop_script();

  // Without a session file as the library nothing begins.
  EXPECT_FALSE(begin_automatic_sessions(10));
  EXPECT_EQ(recording_state().session_stream, nullptr);
}

TEST_F(Recording, AFirstPlaybackGivesTheScriptAPreviewOfTheDocument) {
  g_answers.names = {"Red"};
  ASSERT_TRUE(end_recording_stream(begin_recording_stream(false), true));
  const int16_t entry = session_entry_by_number(file_, 0);
  auto* document = new canvas();
  document->width = 128;
  document->height = 64;
  document->colour_plane.Create(document, 128, 64, 0x00FF0000, kPixelARGB, 1, 0, 0);
  set_current_picture(document);

  ASSERT_TRUE(play_script(entry, PlaybackKind::kLibraryScript));
  SessionPreview preview;
  ASSERT_TRUE(read_session_preview(file_, entry, &preview));
  EXPECT_EQ(preview.pixels[0], 0xFF0000u);
  EXPECT_EQ(preview.pixels[31 * 64 + 63], 0xFF0000u);
  EXPECT_EQ(preview.pixels[32 * 64], 0xFFFFFFFFu);  // below the picture: white

  // A second playback keeps the stored preview.
  auto* blue = new canvas();
  blue->width = 64;
  blue->height = 64;
  blue->colour_plane.Create(blue, 64, 64, 0x000000FF, kPixelARGB, 1, 0, 0);
  set_current_picture(blue);
  ASSERT_TRUE(play_script(entry, PlaybackKind::kLibraryScript));
  ASSERT_TRUE(read_session_preview(file_, entry, &preview));
  EXPECT_EQ(preview.pixels[0], 0xFF0000u);
  set_current_picture(nullptr);
  release_picture(blue);
  release_picture(document);
}

TEST_F(Recording, TheLibraryListsInformsExportsImportsAndDeletes) {
  g_answers.names = {"beta", "Alpha", "\xE9t\xE9"};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(end_recording_stream(begin_recording_stream(false), true));
  const std::vector<LibraryScript> list = library_scripts();
  ASSERT_EQ(list.size(), 3u);
  // Bytes compare as signed: a name starting with 128 or more sorts first.
  EXPECT_EQ(list[0].name, "\xE9t\xE9");
  EXPECT_EQ(list[1].name, "Alpha");
  EXPECT_EQ(list[2].name, "beta");
  EXPECT_GT(list[1].size, 0);

  ScriptInfo info;
  ASSERT_TRUE(read_script_info(list[1].id, &info));
  EXPECT_EQ(info.artist, "Ada");
  EXPECT_GE(info.started.year, 2020);

  const std::string text = (bwtest::FreshDir("library_text") / "alpha.txt").string();
  ASSERT_TRUE(export_library_script(list[1].id, text));
  EXPECT_EQ(import_script_into_library(text, "beta", false), -1);  // taken
  const int16_t copy = import_script_into_library(text, "Gamma", false);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(Text(copy), Text(list[1].id));
  SessionPreview preview;
  ASSERT_TRUE(read_session_preview(file_, copy, &preview));
  EXPECT_TRUE(preview_is_blank(preview));
  EXPECT_EQ(import_script_into_library("/nonexistent/x.txt", "Delta", false), -1);
  EXPECT_EQ(library_scripts().size(), 4u);

  ASSERT_TRUE(delete_library_script(find_library_script("beta")));
  EXPECT_EQ(find_library_script("beta"), -1);
  EXPECT_EQ(library_scripts().size(), 3u);
}

}  // namespace
}  // namespace recording_sessions_test
