// The script player: requirement flags, nesting, single steps, the
// synchronous driver and the coordinate mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "app/document/model/FrameMapping.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "support/script_engine.h"

using namespace bw::scriptcore;

namespace player_test {
namespace {

std::vector<int16_t> g_alerts;
std::vector<int16_t> g_played;
// What the handler of a type does besides noting it was played.
std::vector<uint8_t> g_inner;  // bytes a "nest" record plays as an inner script
bool g_fail_inner = false;
// A signal raised while the record that makes g_played this long plays.
int g_signal = 0;
size_t g_signal_at = 0;
// When set, each record played moves the virtual clock on a tick.
uint32_t g_tick = 0;

// Test record types, found free in the registry.
struct Types {
  int16_t plain = -1;      // needs a document
  int16_t selection = -1;  // needs a document and a fixed selection
  int16_t in_stroke = -1;  // needs a document, continues a single step
  int16_t nest = -1;       // plays g_inner as a nested script
  int16_t fail = -1;       // its handler fails
  int16_t free_type = -1;  // needs nothing
  int16_t point = -1;      // moves the stroke on: painted behind
};
Types g_types;

bool note_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  if (op != kScriptPlay) return true;
  skip_record_payload(stream, *header);
  g_played.push_back(header->type);
  if (g_tick != 0) bw::platform::SetVirtualTickCount(++g_tick);
  if (g_signal != 0 && g_played.size() == g_signal_at) std::raise(g_signal);
  if (header->type == g_types.nest) {
    record_stream* inner = open_memory_record_stream(g_inner);
    return begin_playback_stream(inner, PlaybackKind::kLibraryScript);
  }
  if (header->type == g_types.fail) return false;
  return true;
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    g_alerts.clear();
    g_played.clear();
    g_inner.clear();
    g_fail_inner = false;
    g_signal = 0;
    g_tick = 0;
    set_shown_message_watcher([](int16_t n) { g_alerts.push_back(n); });
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    std::vector<int16_t> free;
    for (int16_t t = 7; t < 348 && free.size() < 7; ++t) {
      const RecordTypeEntry* e = record_type_entry(t);
      if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0)
        free.push_back(t);
    }
    ASSERT_EQ(free.size(), 7u);
    g_types = {free[0], free[1], free[2], free[3], free[4], free[5], free[6]};
    ASSERT_TRUE(register_session_record_type(g_types.plain, note_handler, kRecordNeedsDocument));
    ASSERT_TRUE(register_session_record_type(g_types.selection, note_handler,
                                             kRecordNeedsDocument | kRecordNeedsFixedSelection));
    ASSERT_TRUE(register_session_record_type(g_types.in_stroke, note_handler,
                                             kRecordNeedsDocument | kRecordInsideStroke));
    ASSERT_TRUE(register_session_record_type(g_types.nest, note_handler, 0));
    ASSERT_TRUE(register_session_record_type(g_types.fail, note_handler, 0));
    ASSERT_TRUE(register_session_record_type(g_types.free_type, note_handler, 0));
    ASSERT_TRUE(register_session_record_type(
        g_types.point, note_handler,
        kRecordNeedsDocument | kRecordInsideStroke | kRecordPaintsBehind));
  }
  void TearDown() override {
    reset_scripts_for_tests();
    if (doc_ != nullptr) {
      set_current_picture(nullptr);
      release_picture(doc_);
    }
    bw::seams::install(DocumentScriptServices{});
  }
  void OpenDocument() {
    doc_ = new canvas();
    doc_->is_document = 1;
    doc_->width = 100;
    doc_->height = 100;
    set_current_picture(doc_);
  }
  static std::vector<uint8_t> Script(const std::vector<int16_t>& types) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    for (int16_t t : types) stream_simple_command(s, t);
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    close_record_stream(s);
    delete s;
    return bytes;
  }
  // Drives the interactive player as the event loop does.
  static void RunIdleSteps(int max_steps = 100) {
    for (int i = 0; i < max_steps && script_is_playing(); ++i) {
      if (!play_next_record(player_state().current_playback, false)) end_playback(true);
      finish_playback_step();
    }
  }
  canvas* doc_ = nullptr;
};

TEST_F(Player, FirstRecordNeedingADocumentWithoutOneRaises173AndEmptiesTheStack) {
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({g_types.plain}))));
  RunIdleSteps();
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertPlaybackNeedsDocument});
  EXPECT_TRUE(g_played.empty());
  EXPECT_EQ(player_state().current_playback, nullptr);
  EXPECT_EQ(player_state().depth, 0);
  EXPECT_FALSE(script_is_playing());
  EXPECT_EQ(player_state().playback_failed, 1);
  EXPECT_FALSE(user_cancelled());  // cleared with the last playback
}

TEST_F(Player, UnmetRequirementSkipsTheRecordAndPlaysTheNext) {
  OpenDocument();
  const int16_t t = g_types.plain;
  ASSERT_TRUE(start_interactive_playback(
      open_memory_record_stream(Script({g_types.selection, t, g_types.selection, t}))));
  RunIdleSteps();
  EXPECT_EQ(g_played, (std::vector<int16_t>{t, t}));
  EXPECT_TRUE(g_alerts.empty());
  EXPECT_EQ(player_state().playback_failed, 0);
  EXPECT_FALSE(script_is_playing());
}

TEST_F(Player, NestedScriptReturnsToTheOuterOneAndAFailureEndsBoth) {
  OpenDocument();
  const int16_t f = g_types.free_type;
  g_inner = Script({f, f});
  ASSERT_TRUE(
      start_interactive_playback(open_memory_record_stream(Script({g_types.nest, g_types.plain}))));
  RunIdleSteps();
  EXPECT_EQ(g_played, (std::vector<int16_t>{g_types.nest, f, f, g_types.plain}));
  EXPECT_EQ(player_state().playback_failed, 0);
  EXPECT_EQ(player_state().depth, 0);

  // A failing record in the inner script ends the outer one too.
  g_played.clear();
  g_inner = Script({g_types.fail, f});
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({g_types.nest, f}))));
  RunIdleSteps();
  EXPECT_EQ(g_played, (std::vector<int16_t>{g_types.nest, g_types.fail}));
  EXPECT_EQ(player_state().depth, 0);
  EXPECT_EQ(player_state().playback_failed, 1);

  // A cancel in the inner script: ending the inner one ends both.
  g_played.clear();
  g_inner = Script({f, f});
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({g_types.nest, f}))));
  ASSERT_TRUE(play_next_record(player_state().current_playback, false));
  EXPECT_EQ(player_state().depth, 2);
  post_user_cancel();
  EXPECT_FALSE(end_playback(false));
  EXPECT_EQ(player_state().depth, 0);
  EXPECT_FALSE(user_cancelled());
}

// The signals as the headless run handles them, raised while a record plays:
// the record ends, and the interactive driver (which looks at no events)
// plays no further record. SIGINT posts a cancel as Command-period does;
// SIGTERM asks for the stop that lets the quit follow.
TEST_F(Player, ASignalDuringARecordStopsPlaybackBeforeTheNext) {
  struct sigaction cancel {
  }, stop{}, old_int{}, old_term{};
  cancel.sa_handler = [](int) { post_user_cancel(); };
  stop.sa_handler = [](int) { request_playback_stop(); };
  ASSERT_EQ(sigaction(SIGINT, &cancel, &old_int), 0);
  ASSERT_EQ(sigaction(SIGTERM, &stop, &old_term), 0);
  const int16_t f = g_types.free_type;
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    g_played.clear();
    g_signal = signal;
    g_signal_at = 3;
    ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({f, f, f, f, f, f}))));
    RunIdleSteps();
    EXPECT_EQ(g_played.size(), 3u);
    EXPECT_FALSE(script_is_playing());
    EXPECT_EQ(player_state().depth, 0);
    EXPECT_EQ(player_state().playback_failed, 1);
    EXPECT_FALSE(user_cancelled());
    // A stop stays asked for: nothing more plays until it is cleared.
    g_signal = 0;
    g_played.clear();
    ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({f, f}))));
    RunIdleSteps();
    EXPECT_EQ(g_played.size(), signal == SIGTERM ? 0u : 2u);
    clear_playback_stop_request();
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
}

TEST_F(Player, AtMostTwelvePlaybacksNest) {
  for (int i = 0; i < kMaxPlaybackDepth; ++i)
    ASSERT_TRUE(
        begin_playback_stream(open_memory_record_stream(Script({})), PlaybackKind::kLibraryScript));
  EXPECT_FALSE(
      begin_playback_stream(open_memory_record_stream(Script({})), PlaybackKind::kLibraryScript));
  EXPECT_EQ(player_state().depth, kMaxPlaybackDepth);
  end_playback(true);
  EXPECT_EQ(player_state().depth, 0);
}

TEST_F(Player, SingleStepPlaysAStrokeUpToItsFirstRecordWithoutTheContinueFlag) {
  OpenDocument();
  const int16_t s = g_types.in_stroke;
  const int16_t p = g_types.plain;
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({s, s, p, s, p}))));
  player_state().script_single_step = 1;
  RunIdleSteps();
  EXPECT_EQ(g_played, (std::vector<int16_t>{s, s, p}));
  EXPECT_EQ(player_state().script_paused, 1);
  EXPECT_FALSE(script_is_playing());
  // Play again (Pause released): the rest plays.
  pause_playback(false);
  RunIdleSteps();
  EXPECT_EQ(g_played, (std::vector<int16_t>{s, s, p, s, p}));
  EXPECT_EQ(player_state().current_playback, nullptr);
}

// The interactive driver's step plays a stroke's points one after another
// within a tick, and ends with the first record of another kind, which it
// plays; a tick passing ends the step after the record that took it.
TEST_F(Player, AnIdleStepPlaysPointsTogetherUpToAnotherRecord) {
  OpenDocument();
  const int16_t t = g_types.point, s = g_types.in_stroke, p = g_types.plain;
  bw::platform::SetVirtualTickCount(500);
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({t, t, t, p, t, s, t}))));
  std::vector<size_t> steps;
  while (script_is_playing()) {
    if (!play_next_records(player_state().current_playback)) end_playback(true);
    steps.push_back(g_played.size());
  }
  EXPECT_EQ(g_played, (std::vector<int16_t>{t, t, t, p, t, s, t}));
  EXPECT_EQ(steps, (std::vector<size_t>{4, 6, 7}));

  // Each point takes a tick: a step plays one.
  g_played.clear();
  steps.clear();
  g_tick = 600;
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({t, t, t}))));
  while (script_is_playing()) {
    if (!play_next_records(player_state().current_playback)) end_playback(true);
    steps.push_back(g_played.size());
  }
  EXPECT_EQ(steps, (std::vector<size_t>{1, 2, 3, 3}));
  g_tick = 0;
  bw::platform::ClearVirtualTickCount();
}

TEST_F(Player, PlayScriptHidesTheInteractivePlaybackAndRestoresIt) {
  const int16_t f = g_types.free_type;
  ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(Script({f}))));
  PlaybackState* interactive = player_state().current_playback;
  EXPECT_TRUE(
      play_script_stream(open_memory_record_stream(Script({f, f, f})), PlaybackKind::kLook));
  EXPECT_EQ(g_played.size(), 3u);
  EXPECT_EQ(player_state().current_playback, interactive);
  EXPECT_TRUE(script_is_playing());
  // A failing record makes play_script fail; the interactive one stays.
  EXPECT_FALSE(play_script_stream(open_memory_record_stream(Script({g_types.fail, f})),
                                  PlaybackKind::kLook));
  EXPECT_EQ(player_state().current_playback, interactive);
  stop_playback();
  EXPECT_EQ(player_state().current_playback, nullptr);
}

TEST_F(Player, BadRecordsStopPlayback) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> short_length = Script({g_types.free_type});
  bw::platform::StoreBE32(short_length.data() + 4, 4);  // length below the header
  std::vector<uint8_t> bad_type = Script({g_types.free_type});
  bw::platform::StoreBE16(bad_type.data(), 348);
  std::vector<uint8_t> unhandled = Script({g_types.free_type});
  int16_t none = -1;
  for (int16_t t = 7; t < 348 && none < 0; ++t)
    if (record_type_entry(t)->handler == nullptr &&
        (record_type_entry(t)->flags & kRecordReserved) == 0)
      none = t;
  ASSERT_GE(none, 0);
  bw::platform::StoreBE16(unhandled.data(), uint16_t(none));
  const Case cases[] = {{"length 4", short_length},
                        {"type 348", bad_type},
                        {"no handler", unhandled},
                        {"handler fails", Script({g_types.fail})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_played.clear();
    std::vector<uint8_t> bytes = c.bytes;
    const std::vector<uint8_t> tail = Script({g_types.free_type});
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    EXPECT_FALSE(play_script_stream(open_memory_record_stream(bytes), PlaybackKind::kLook));
    EXPECT_EQ(std::count(g_played.begin(), g_played.end(), g_types.free_type), 0);
  }
}

TEST_F(Player, ParameterRecordsMustMatchTheirCommandsWidth) {
  // A 16-bit parameter command played from a type-5 (32-bit) record stops.
  int16_t index = -1;
  for (int16_t i = 1; i < 256 && index < 0; ++i) {
    const ParameterEntry* e = parameter_entry(i);
    if (e != nullptr && e->handler == nullptr && e->word == 0) index = i;
  }
  ASSERT_GE(index, 0);
  ASSERT_TRUE(register_parameter_command(index, note_handler, false));
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  stream_command_int16(s, index, 7);
  finish_record_stream(s);
  std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  EXPECT_TRUE(play_script_stream(open_memory_record_stream(bytes), PlaybackKind::kLook));
  EXPECT_EQ(g_played, std::vector<int16_t>{6});
  bw::platform::StoreBE16(bytes.data(), 5);
  EXPECT_FALSE(play_script_stream(open_memory_record_stream(bytes), PlaybackKind::kLook));
  EXPECT_EQ(g_played, std::vector<int16_t>{6});
}

TEST_F(Player, MovieRecordsAreRefusedWhileApplyingToAMovie) {
  ASSERT_TRUE(set_record_type_options(g_types.free_type, kPlaySwitchesDocument));
  EXPECT_FALSE(play_script_stream(open_memory_record_stream(Script({g_types.free_type})),
                                  PlaybackKind::kMovie));
  EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertPlaybackNotOnMovie});
  EXPECT_EQ(player_state().record_refused, 1);
  EXPECT_TRUE(g_played.empty());
}

TEST_F(Player, FrameIntervalIsCheckedAndStoredInTicks) {
  EXPECT_TRUE(set_script_options(1000, false));
  EXPECT_EQ(player_state().frame_interval_ticks, 6000);
  for (int32_t bad : {0, 1001, -5}) {
    g_alerts.clear();
    EXPECT_FALSE(set_script_options(bad, true));
    EXPECT_EQ(g_alerts, std::vector<int16_t>{kAlertBadFrameInterval});
    EXPECT_EQ(player_state().frame_interval_ticks, 6000);
    EXPECT_EQ(player_state().save_frames_on_playback, 0);
  }
}

TEST_F(Player, CoordinateMapping) {
  ASSERT_TRUE(
      begin_playback_stream(open_memory_record_stream(Script({})), PlaybackKind::kLibraryScript));
  PlaybackState* s = player_state().current_playback;
  int32_t h = 15 << 16, v = 7 << 16;
  map_playback_point(&h, &v);  // not mapping: unchanged
  EXPECT_EQ(h, 15 << 16);
  // Origins and scales are 16.16.
  s->map_coordinates = 1;
  s->source_origin_h = 10 << 16;
  s->source_origin_v = 0;
  s->scale_h = 3 * 65536 / 2;  // 1.5
  s->scale_v = 65536 / 3;
  s->dest_origin_h = 100 << 16;
  s->dest_origin_v = -50 << 16;
  h = (15 << 16) + 1;
  v = 7 << 16;
  map_playback_point(&h, &v);
  EXPECT_EQ(h, (107 << 16) + 32769);  // (15 - 10) x 1.5 + 100 = 107.5, plus 1.5 / 65536, truncated
  EXPECT_EQ(v, -3123885);             // 7 x 21845 / 65536 - 50 (16.16), exact here
  // The playback maps as the frame mapping does, with its own record.
  frame_mapping m;
  ASSERT_TRUE(current_playback_mapping(&m));
  for (int32_t x : {-(3 << 16) - 7, 0, (10 << 16) - 1, INT32_MAX}) {
    int32_t ph = x, pv = -x;
    LongPoint p{x, -x};
    map_playback_point(&ph, &pv);
    map_point_long(m, &p);
    EXPECT_EQ(ph, p.x);
    EXPECT_EQ(pv, p.y);
  }
  // Rectangles are whole pixels, rounded to nearest; negatives become 0.
  int16_t left = 11, top = 0, right = 13, bottom = 2;
  map_playback_rect(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 102);   // 101.5 rounds up
  EXPECT_EQ(right, 105);  // 104.5
  EXPECT_EQ(top, 0);      // -50 becomes 0
  EXPECT_EQ(bottom, 0);
  // A mapping from a recorded rectangle onto another: origins and ratios.
  ASSERT_TRUE(set_playback_mapping(QDRect{0, 0, 100, 100}, QDRect{10, 20, 110, 220}));
  EXPECT_EQ(s->scale_h, 2 << 16);
  EXPECT_EQ(s->scale_v, 1 << 16);
  h = 50 << 16;
  v = 50 << 16;
  map_playback_point(&h, &v);
  EXPECT_EQ(h, 120 << 16);
  EXPECT_EQ(v, 60 << 16);
  // A recorded rectangle without area gives no mapping.
  ASSERT_TRUE(set_playback_mapping(QDRect{5, 5, 5, 50}, QDRect{10, 20, 110, 220}));
  EXPECT_EQ(s->map_coordinates, 0);
  end_playback(true);
  EXPECT_FALSE(set_playback_mapping(QDRect{0, 0, 1, 1}, QDRect{0, 0, 1, 1}));
}

TEST_F(Player, ScriptVersionReachesHandlersAndBrushesSeeThePlayback) {
  EXPECT_EQ(current_script_version(), 0);
  ASSERT_TRUE(
      begin_playback_stream(open_memory_record_stream(Script({})), PlaybackKind::kLibraryScript));
  set_current_script_version(5);
  EXPECT_EQ(current_script_version(), 5);
  end_playback(true);
  EXPECT_EQ(current_script_version(), 0);
}

// A record that needs a current layer plays while a layer is current and is
// passed over while the canvas is.
TEST_F(Player, RecordsNeedingALayerPlayWithACurrentLayer) {
  int16_t type = -1;
  for (int16_t t = 7; t < 348 && type < 0; ++t) {
    const RecordTypeEntry* e = record_type_entry(t);
    if (e != nullptr && e->handler == nullptr && (e->flags & kRecordReserved) == 0) type = t;
  }
  ASSERT_GE(type, 0);
  ASSERT_TRUE(
      register_session_record_type(type, note_handler, kRecordNeedsDocument | kRecordNeedsLayer));
  OpenDocument();
  auto* l = new layer();
  append_child(doc_, l);
  const std::vector<uint8_t> bytes = Script({type});
  for (cruiser* current : {static_cast<cruiser*>(l), static_cast<cruiser*>(nullptr)}) {
    doc_->current_floater = current;
    ASSERT_TRUE(start_interactive_playback(open_memory_record_stream(bytes)));
    RunIdleSteps(10);
    EXPECT_FALSE(script_is_playing());
  }
  EXPECT_EQ(g_played, std::vector<int16_t>{type});  // only the first
}

}  // namespace
}  // namespace player_test
