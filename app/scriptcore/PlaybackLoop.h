// The script player's loop: plays stored record streams through the
// handlers of their record types (operation 3). Playbacks nest on a stack of
// at most twelve; play_script plays a whole stream in one call, the
// interactive driver (app/scripts/ScriptPlayer.h) one record per idle event
// of the main event loop. What a record needs of the areas above (the
// current document and whether it meets the record's requirements, the
// stroke painted behind the player, the menus, the script library) the
// loop asks of them through ScriptPlayerServices, which the scripts area
// fills from its wiring.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/RecordStream.h"
#include "app/services/Status.h"
#include "platform/os/seams.h"

class canvas;

// What a playback plays.
// kLiveSession asks open_record_stream for a reader of the automatic
// session as it is being recorded (with id -1).
enum class PlaybackKind : int16_t { kLiveSession = -1, kLibraryScript = 1, kLook = 2, kMovie = 3 };
// What the current script library is.
enum class ScriptLibraryKind : int16_t { kResourceFile = 0, kSessionFile = 1 };

inline constexpr int32_t kMaxPlaybackDepth = 12;
// Free tile memory asked for above the reserve before every record.
inline constexpr int64_t kPlaybackTileMargin = 300000;

// Alerts of the player.
inline constexpr int16_t kAlertPlaybackNeedsDocument = 173;
inline constexpr int16_t kAlertPlaybackNotOnMovie = 307;
inline constexpr int16_t kAlertPlaybackNotWhileSavingFrames = 404;
inline constexpr int16_t kAlertBadFrameInterval = 13;

struct PlaybackState {
  PlaybackState* link = nullptr;
  // The coordinate mapping, 16.16: h' = (h - source_origin_h) * scale_h /
  // 65,536 + dest_origin_h, v' likewise.
  int32_t source_origin_h = 0;
  int32_t source_origin_v = 0;
  int32_t scale_h = 0;
  int32_t scale_v = 0;
  int32_t dest_origin_h = 0;
  int32_t dest_origin_v = 0;
  uint8_t map_coordinates = 0;
  uint32_t last_frame_tick = 0;
  canvas* target_document = nullptr;
  record_stream* stream = nullptr;  // owned
  PlaybackKind kind = PlaybackKind::kLibraryScript;
  uint8_t version_seen = 0;
  int16_t script_version = 0;
  // The replayed stroke's state, kept by the stroke records' handlers.
  uint8_t stroke_open = 0;
  uint8_t stroke_bytes[2] = {0, 0};
};

struct PlayerState {
  PlaybackState* current_playback = nullptr;
  int32_t depth = 0;
  uint8_t script_playing = 0;
  uint8_t script_paused = 0;
  uint8_t script_single_step = 0;
  uint8_t last_record_continues_step = 0;
  uint8_t last_record_paints_behind = 0;  // its flags have kRecordPaintsBehind
  uint8_t save_frames_on_playback = 0;
  int32_t frame_interval_ticks = 60;
  uint8_t ending_playback = 0;
  // Set when playback refused a record; Restore Frisket clears it.
  uint8_t record_refused = 0;
  // Set when a playback stopped before the end of its script (a refused or
  // failed record, a bad record, a cancel); cleared when a playback begins
  // on an empty stack.
  uint8_t playback_failed = 0;
  // Why it stopped, when a record said: what its handler reported, or the
  // player's own refusal. Cleared with playback_failed; the caller that
  // talks to the user reads it (a headless run prints it).
  Status failure;
  // Where on its stream the record that failed begins; -1 for none.
  int32_t failure_position = -1;
  ScriptLibraryKind current_library_kind = ScriptLibraryKind::kResourceFile;
};
PlayerState& player_state();

// What the loop needs of the areas above it; a member left null is a
// service not in this process (no document, nothing painted behind, no
// library to open).
struct ScriptPlayerServices {
  // The current document, which the records play on; null for none.
  canvas* (*current_document)() = nullptr;
  // The first requirement flag of `flags` (app/scriptcore/ScriptCommands.h)
  // the document (null for none) does not meet, in the order of the bits;
  // 0 when all are met.
  uint16_t (*unmet_requirement)(uint16_t flags, canvas* document) = nullptr;
  // The menus switched on (true) or off while a script plays.
  void (*enable_menus)(bool enabled) = nullptr;
  // The dabs of the stroke being played, painted while the next point is
  // placed: begun and ended around an idle step, finished before every
  // record that is not the stroke's next point.
  void (*begin_painting_behind)() = nullptr;
  void (*finish_painting_behind)() = nullptr;
  void (*end_painting_behind)() = nullptr;
  // A script that ends (or is stopped) inside a stroke finishes the stroke.
  void (*end_open_stroke)() = nullptr;
  // The outermost playback of `stream` ends, with the current document
  // (null for none) as it leaves it.
  void (*playback_ending)(const record_stream* stream, canvas* document) = nullptr;
  // Stored script `id` of the current library, opened for reading; null
  // when it cannot be.
  record_stream* (*open_library_stream)(ScriptLibraryKind library, int16_t id,
                                        PlaybackKind kind) = nullptr;
};
BW_SEAM_TABLE(ScriptPlayerServices, current_document, unmet_requirement, enable_menus,
              begin_painting_behind, finish_painting_behind, end_painting_behind, end_open_stroke,
              playback_ending, open_library_stream)
inline const ScriptPlayerServices& script_player_services() {
  return bw::seams::current<ScriptPlayerServices>();
}

// Pushes a playback of `stream` (taken over: freed with the playback, or
// at once when the playback cannot begin). False when the stack already
// holds twelve playbacks or the stream is null.
bool begin_playback_stream(record_stream* stream, PlaybackKind kind);
// Opens the stored script `id` of the current library and pushes its
// playback.
bool begin_playback(int16_t id, PlaybackKind kind);
// Plays one record; false when playback stops. A posted cancel (SIGINT's
// handler posts one, as Command-period) or a requested stop ends playback
// before the record, whether or not `process_updates` looks at the events.
bool play_next_record(PlaybackState* state, bool process_updates);
// The interactive driver's step: the next record and, while they only move
// the open stroke on (kRecordPaintsBehind), the records after it until the
// clock ticks, with the team painting each point's dabs while the next
// point is placed. Every record that is not such waits for that painting
// before it plays (play_next_record). False when playback stops.
bool play_next_records(PlaybackState* state);
// Pops the top playback, or every playback when `all` (or the user
// cancelled). True when the user had not cancelled.
bool end_playback(bool all);
// Plays the stored script `id` of the current library to its end, hiding
// any interactive playback meanwhile. False when it could not begin, was
// cancelled or stopped on a refused or failed record.
bool play_script(int16_t id, PlaybackKind kind);
// The same over a given stream (taken over).
bool play_script_stream(record_stream* stream, PlaybackKind kind);

// Asks every playback to stop before its next record, the record being played
// ending first (SIGTERM: quit after the current record). Async-signal-safe;
// the request stays until cleared.
void request_playback_stop();
void clear_playback_stop_request();
bool script_is_playing();

// The script's version number of the current playback (0 without one).
int16_t current_script_version();
void set_current_script_version(int16_t version);

void reset_player_for_tests();
