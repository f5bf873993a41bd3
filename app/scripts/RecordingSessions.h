// The automatic session recording's upkeep in a session data file: naming a
// new automatic session after its creation time and purging the automatic
// sessions older than the retention period, while user-named scripts of any
// age stay.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct SessionDataFile;

// Seconds since 1 January 1904, now.
int64_t seconds_since_1904_now();
// An automatic session's name: the creation date in the user's short date
// format, one space, the time without seconds (cut to 31 characters).
std::string automatic_session_name(uint32_t created_since_1904);
// Deletes every automatic entry (flag 0x0001) created more than `days` days
// before `now_since_1904`, last entry first, then writes the directory. A
// negative retention counts as 0. The number of entries deleted.
int32_t purge_old_sessions(SessionDataFile* file, int32_t days, int64_t now_since_1904);

// --- Recording streams ------------------------------------------------------

struct record_stream;

// The recordings that may run at once: the automatic session and the
// user's script.
struct ScriptRecordingState {
  record_stream* session_stream = nullptr;
  record_stream* script_stream = nullptr;
  bool recording_script = false;
  // The artist name the preamble records (at most 255 bytes).
  std::string artist_name;
};
ScriptRecordingState& recording_state();

// Stream flag of the automatic session's stream.
inline constexpr uint16_t kStreamAutomaticSession = 0x0400;
// Entry 6 of string table 1: the name proposed for a new script.
inline constexpr int16_t kScriptNameStringTable = 1;
inline constexpr int16_t kDefaultScriptNameIndex = 6;
inline constexpr int16_t kScriptNameDialog = 58;
inline constexpr int16_t kAlertScriptNameTooLong = 335;
inline constexpr int16_t kAlertReplaceScript = 83;
inline constexpr int16_t kAlertNoRecordingStream = 11;

// A new recording stream in the current script library (a session entry,
// or a 'RECS' chain), flagged as recording, holding the preamble: the
// version (1), the artist, the start time and, with `with_state`, the
// random state and the opening state. Null when no stream can be made.
record_stream* begin_recording_stream(bool with_state);
// The opening state into one stream: the current brush variant and its
// changed settings (when one is current); the art materials' choices
// (paper and its adjustments, portfolio, gradient, weave, pattern); the
// selection library; the nozzle and brush grid; the current tool; the
// gradient and pattern options; Preserve Transparency, Pick Up Underlying
// Color (only when on), then the wind direction. The art materials' records
// come from the writers registered at their places (below).
void record_state_snapshot(record_stream* stream);

// The places in the opening state where areas above the scripts add their
// own records (the art materials register theirs from their install
// function): each place's writers run in the order they were registered, a
// writer registered twice at one place runs once, and a place without
// writers adds nothing.
enum class OpeningStatePlace : uint8_t {
  // Before the selection library: the paper with its adjustments, the
  // image portfolio, the gradient, the weave and the pattern.
  kBeforeSelectionLibrary,
  // Before the tool: the nozzle and the brush grid switch.
  kBeforeTool,
  // After the tool: the gradient's and the pattern's options.
  kAfterTool,
};
using OpeningStateWriter = void (*)(record_stream* stream);
void register_opening_state_writer(OpeningStatePlace place, OpeningStateWriter writer);
void reset_opening_state_writers_for_tests();

// The same state into every recording stream (a look was applied): the
// variant re-read from its file, each setting recorded by its writer.
void record_state_snapshot_all();
// Starts the automatic session recording, its entry named after its
// creation time and marked automatic; alert 11 when no stream can be made.
bool start_session_recording();
// Writes the end time and finishes the stream. The user's stream is named
// through the name dialog (a cancel discards everything it stored); a name
// that another script has is replaced only when the user confirms. True
// when the recording was kept.
bool end_recording_stream(record_stream* stream, bool ask);
// New Script: an empty script in the current library, named through the
// name dialog (Cancel keeps nothing; a name another script has replaces it
// only when the user confirms, else the name is asked again), with a blank
// preview; a session library's new script is shown in the script list.
// False when nothing was made (alert 11 when no stream could be).
bool new_script();
// Dialog 58: true with the name; false on Cancel. OK needs a name of at
// most 31 characters (alert 335 and the dialog stays). Without `ask` the
// proposed name is taken: `proposal`, else entry 6 of table 1.
bool ask_script_name(std::string* name, bool ask, const std::string* proposal = nullptr);
// Ends the user's recording (asking for its name), a running playback and
// the session recording, then closes the session data files (used at quit).
void stop_script();
// At start-up, with the library's session data file open: deletes its
// automatic sessions older than `retention_days` days (1 at least), then
// starts the automatic session recording. False without a session file or
// when the recording cannot start.
bool begin_automatic_sessions(int32_t retention_days);
// Whether a recording runs (the automatic session or the user's).
bool recording_running();

void reset_recording_state_for_tests();
