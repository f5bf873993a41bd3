#include "app/scriptcore/PlaybackLoop.h"

#include <atomic>
#include <new>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace {

// Set from a signal handler: a lock-free atomic is all such a handler may
// touch.
std::atomic<bool> g_playback_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int16_t kParameterRecord32 = 5;
constexpr int16_t kParameterRecord16 = 6;
constexpr int16_t kCloseRecord = 57;

canvas* current_document() {
  auto current = script_player_services().current_document;
  return current != nullptr ? current() : nullptr;
}

void enable_menus(bool enabled) {
  if (auto enable = script_player_services().enable_menus) enable(enabled);
}

// Without the document's answer every requirement but the document's own
// is taken as met; the document is needed only when there is none.
uint16_t unmet_requirement(uint16_t flags, canvas* document) {
  if (auto unmet = script_player_services().unmet_requirement) return unmet(flags, document);
  return (flags & kRecordNeedsDocument) != 0 && document == nullptr ? kRecordNeedsDocument : 0;
}

void free_playback(PlaybackState* state) {
  if (state->stream != nullptr) {
    close_record_stream(state->stream);
    delete state->stream;
  }
  delete state;
}

// Refuses the record being played: the user-cancel flag ends every nested
// playback.
bool refuse_with_alert(int16_t alert, int32_t record_start) {
  const Status refused = Status::alert(alert);
  if (player_state().failure.ok()) {
    player_state().failure = refused;
    player_state().failure_position = record_start;
  }
  report_failure(refused);
  post_user_cancel();
  player_state().record_refused = 1;
  player_state().playback_failed = 1;
  return false;
}

// Playback stops before the end of its script.
bool stop_early() {
  player_state().playback_failed = 1;
  return false;
}

// Stored script `id` of the current library, opened for reading; null when
// it cannot be (or no library can be opened in this process).
record_stream* open_library_script(int16_t id, PlaybackKind kind) {
  auto open = script_player_services().open_library_stream;
  return open != nullptr ? open(player_state().current_library_kind, id, kind) : nullptr;
}

}  // namespace

PlayerState& player_state() {
  static PlayerState p;
  return p;
}

bool begin_playback_stream(record_stream* stream, PlaybackKind kind) {
  PlayerState& p = player_state();
  if (stream == nullptr) return false;
  auto* state = p.depth < kMaxPlaybackDepth ? new (std::nothrow) PlaybackState : nullptr;
  if (state == nullptr) {
    close_record_stream(stream);
    delete stream;
    return false;
  }
  if (p.current_playback == nullptr) {
    p.playback_failed = 0;
    p.failure = Status{};
    p.failure_position = -1;
  }
  state->kind = kind;
  state->target_document = current_document();
  clear_user_cancelled();
  state->stream = stream;
  state->link = p.current_playback;
  p.current_playback = state;
  ++p.depth;
  p.script_playing = 1;
  // A playing script shows its progress, as long work does; the scripts it
  // plays within it, and the work they do, nest inside it.
  if (state->link == nullptr) begin_progress(localized_string_or(400, 158, "Playback Script"));
  state->last_frame_tick = TickCount();
  if (p.save_frames_on_playback != 0) {
    if (state->target_document == nullptr) {
      report_failure(Status::alert(kAlertPlaybackNeedsDocument));
      end_playback(true);
      return false;
    }
    // Frames are written by the movie services, which this build does not
    // have: frame-saving playback cannot begin.
    end_playback(true);
    return false;
  }
  return true;
}

bool begin_playback(int16_t id, PlaybackKind kind) {
  record_stream* stream = open_library_script(id, kind);
  return stream != nullptr && begin_playback_stream(stream, kind);
}

// Plays a record through its handler. A failure the handler reports is
// kept as the playback's reason before it goes on to the user (or the
// caller's scope), so that whoever started the playback can say why it
// stopped.
template <class Handler>
bool play_through(int32_t record_start, const Handler& handler) {
  FailureScope scope;
  const bool played = handler();
  if (!played && player_state().failure.ok()) {
    player_state().failure = scope.status();
    player_state().failure_position = record_start;
  }
  scope.pass_on();
  return played;
}

namespace {

// How far the outermost script has played: its stream's position over its
// data, where the stream knows its end (a script in memory).
float playback_fraction(const PlaybackState* state) {
  while (state->link != nullptr) state = state->link;
  const record_stream* stream = state->stream;
  if (stream == nullptr || stream->medium != StreamMedium::kMemory || stream->limit <= 0) return 0;
  return float(double(stream->read_position) / double(stream->limit));
}

}  // namespace

bool play_next_record(PlaybackState* state, bool process_updates) {
  PlayerState& p = player_state();
  if (state == nullptr) return false;
  // The player asks for cancelling itself, below.
  update_progress(playback_fraction(state), false);
  // Room for what the record may paint (the answer does not matter here).
  if (TileManager* tiles = GetTileManager())
    EnsureTileMemory(tiles, GetTileReserve(tiles) + kPlaybackTileMargin);
  // The signals reach a playback here, between records: the idle driver
  // does not look at the event queue, so a cancel posted from outside is
  // read on its own.
  if (g_playback_stop_requested.load()) return stop_early();
  if (process_updates ? user_cancelled() : user_cancel_posted()) return stop_early();

  ScriptRecordHeader header;
  const int32_t record_start = state->stream->read_position;
  const int16_t read =
      session_get_bytes(state->stream, &header, kScriptRecordHeaderBytes, kSwapHeader);
  if (read != 0) {
    // A bad header ends the playback as a failure; the end of the data
    // returns to the outer playback, if any.
    if (read < 0) return stop_early();
    if (state == p.current_playback && state->link != nullptr) return end_playback(false);
    return false;
  }
  const RecordTypeEntry* entry = record_type_entry(header.type);
  const uint16_t flags = entry != nullptr ? entry->flags : 0;
  const uint16_t play_options = entry != nullptr ? entry->play_options : 0;
  p.last_record_paints_behind = (flags & kRecordPaintsBehind) != 0 ? 1 : 0;
  // Anything but the next point of the stroke sees its dabs painted.
  if (p.last_record_paints_behind == 0) {
    if (auto finish = script_player_services().finish_painting_behind) finish();
  }
  const uint16_t unmet = unmet_requirement(flags, state->target_document);
  if (unmet == kRecordNeedsDocument)
    return refuse_with_alert(kAlertPlaybackNeedsDocument, record_start);
  if (unmet != 0) return skip_record_payload(state->stream, header);
  p.last_record_continues_step = (flags & kRecordInsideStroke) != 0 ? 1 : 0;

  if (header.type == kParameterRecord32 || header.type == kParameterRecord16) {
    const ParameterEntry* parameter = parameter_entry(static_cast<int16_t>(header.flags & 0xFF));
    if (parameter == nullptr) return stop_early();
    const bool is_32bit = (parameter->word & kParameter32) != 0;
    if (is_32bit != (header.type == kParameterRecord32)) return stop_early();
    if (parameter->handler == nullptr) {
      skip_record_payload(state->stream, header);
      return stop_early();
    }
    return play_through(
               record_start,
               [&] { return parameter->handler(kScriptPlay, state->stream, &header, state, 0); }) ||
           stop_early();
  }

  if ((play_options & kPlaySwitchesDocument) != 0) {
    if (state->kind == PlaybackKind::kMovie)
      return refuse_with_alert(kAlertPlaybackNotOnMovie, record_start);
    if (p.save_frames_on_playback != 0)
      return refuse_with_alert(kAlertPlaybackNotWhileSavingFrames, record_start);
  }
  if (header.type == kCloseRecord && user_cancelled()) return stop_early();
  if (entry == nullptr || entry->handler == nullptr) {
    skip_record_payload(state->stream, header);
    return stop_early();
  }
  if (!play_through(record_start,
                    [&] { return entry->handler(kScriptPlay, state->stream, &header, state, 0); }))
    return stop_early();
  if ((play_options & (kPlaySwitchesDocument | kPlayClearsMapping)) ==
      (kPlaySwitchesDocument | kPlayClearsMapping))
    state->map_coordinates = 0;
  state->target_document = current_document();
  return true;
}

bool play_next_records(PlaybackState* state) {
  PlayerState& p = player_state();
  const ScriptPlayerServices& services = script_player_services();
  if (services.begin_painting_behind != nullptr) services.begin_painting_behind();
  const uint32_t start = TickCount();
  bool played = play_next_record(state, false);
  while (played && p.last_record_paints_behind != 0 && p.current_playback == state &&
         p.script_playing != 0 && TickCount() == start)
    played = play_next_record(state, false);
  if (services.end_painting_behind != nullptr) services.end_painting_behind();
  return played;
}

bool end_playback(bool all) {
  PlayerState& p = player_state();
  if (p.ending_playback != 0 || p.current_playback == nullptr) return true;
  enable_menus(true);
  p.ending_playback = 1;
  const ScriptPlayerServices& services = script_player_services();
  if (services.end_open_stroke != nullptr) services.end_open_stroke();
  if (services.playback_ending != nullptr)
    services.playback_ending(p.current_playback->stream, current_document());
  const bool result = !user_cancelled();
  while (p.current_playback != nullptr) {
    PlaybackState* state = p.current_playback;
    p.current_playback = state->link;
    --p.depth;
    if (p.current_playback == nullptr) {
      p.script_playing = 0;
      clear_user_cancelled();
      free_playback(state);
      end_progress();
      break;
    }
    const bool go_on = all || user_cancelled();
    free_playback(state);
    if (!go_on) break;
  }
  p.ending_playback = 0;
  return result;
}

bool play_script_stream(record_stream* stream, PlaybackKind kind) {
  PlayerState& p = player_state();
  PlaybackState* saved = p.current_playback;
  const int32_t saved_depth = p.depth;
  const uint8_t saved_playing = p.script_playing;
  const uint8_t saved_failed = p.playback_failed;
  p.current_playback = nullptr;
  p.depth = 0;
  bool result = false;
  if (begin_playback_stream(stream, kind)) {
    while (play_next_record(p.current_playback, true)) {
    }
    // A script that stopped on a refused or failed record has not played.
    result = end_playback(true) && p.playback_failed == 0;
  }
  p.current_playback = saved;
  p.depth = saved_depth;
  p.script_playing = saved_playing;
  p.playback_failed = saved_failed;
  return result;
}

bool play_script(int16_t id, PlaybackKind kind) {
  record_stream* stream = open_library_script(id, kind);
  return stream != nullptr && play_script_stream(stream, kind);
}

bool script_is_playing() {
  return player_state().script_playing != 0;
}

int16_t current_script_version() {
  const PlaybackState* s = player_state().current_playback;
  return s != nullptr ? s->script_version : 0;
}

void set_current_script_version(int16_t version) {
  PlaybackState* s = player_state().current_playback;
  if (s == nullptr) return;
  s->script_version = version;
  s->version_seen = 1;
}

void request_playback_stop() {
  g_playback_stop_requested.store(true);
}

void clear_playback_stop_request() {
  g_playback_stop_requested.store(false);
}

void reset_player_for_tests() {
  clear_playback_stop_request();
  PlayerState& p = player_state();
  while (p.current_playback != nullptr) {
    PlaybackState* s = p.current_playback;
    p.current_playback = s->link;
    free_playback(s);
  }
  p = PlayerState{};
  clear_user_cancelled();
}
