// The script player: plays stored record streams through the handlers of
// their record types (operation 3). Playbacks nest on a stack of at most
// twelve; the interactive driver plays one record per idle event of the
// main event loop, play_script plays a whole stream in one call.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/RecordStream.h"
#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
struct frame_mapping;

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

// The interactive driver: starts the stream as the playback the event loop
// plays one record per idle event (ending any playback first) and
// publishes the started state.
bool start_interactive_playback(record_stream* stream);
// After each idle step: publishes the stopped state when the stack is
// empty, or pauses after a completed single step.
void finish_playback_step();
// The Stop button while playing or paused: ends every playback.
void stop_playback();
// Asks every playback to stop before its next record, the record being played
// ending first (SIGTERM: quit after the current record). Async-signal-safe;
// the request stays until cleared.
void request_playback_stop();
void clear_playback_stop_request();
// Pause (pressed true) and resume (pressed false).
void pause_playback(bool pressed);
bool script_is_playing();

// Script Options: the frame interval in tenths of a second, 1 to 1000
// (stored as ticks, six per tenth). Anything else shows alert 13 and
// stores nothing.
bool set_script_options(int32_t interval_tenths, bool save_frames);

// The coordinate mapping of the current playback, as map_point_long and
// map_rect16 (app/document/model/FrameMapping.h) do it: a 16.16 point
// truncates toward zero; a rectangle in whole pixels is mapped in 16.16 and
// rounded to the nearest pixel, negative values becoming 0. Without a
// playback that maps, the values are left as they are.
// The mapping record of the current playback; false without one that maps.
bool current_playback_mapping(frame_mapping* out);
void map_playback_point(int32_t* h, int32_t* v);
void map_playback_rect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
// Sets the current playback's mapping from a recorded reference rectangle
// onto a destination rectangle (both whole pixels); an empty rectangle
// switches the mapping off. False without a playback.
bool set_playback_mapping(const QDRect& recorded, const QDRect& destination);

// The script's version number of the current playback (0 without one).
int16_t current_script_version();
void set_current_script_version(int16_t version);

void reset_player_for_tests();
