// The commands that describe a recording rather than a drawing operation:
// when and by whom it was made ("start_time", "end_time", "artist_name"),
// its format version ("script_version_number", "is_brushwerk_3"), how the
// random generators were seeded ("start_random"), the area it was recorded
// in ("playback_reference_rectangle"), a stored script it calls
// ("playback_session"), a note ("instruction_string") and the view's
// rotation ("view_rot_angle"): their records, text lines and playing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"

using bw::scriptcore::kRecordArtistName;
using bw::scriptcore::kRecordEndTime;
using bw::scriptcore::kRecordInstructionString;
using bw::scriptcore::kRecordPlaybackSession;
using bw::scriptcore::kRecordReferenceRectangle;
using bw::scriptcore::kRecordScriptVersion;
using bw::scriptcore::kRecordStartRandom;
using bw::scriptcore::kRecordStartTime;
using bw::scriptcore::kRecordViewRotation;
// The newest script format this player knows.
inline constexpr int16_t kCurrentScriptFormatVersion = 6;

bool is_session_command(const char* name);

// Stored records (header included).
void encode_date_time_record(int16_t type, const bw::scriptcore::ScriptDateTime& when,
                             std::vector<uint8_t>* out);
// A length-prefixed string padded to even length (cut at 255 bytes).
void encode_string_record(int16_t type, const std::string& text, std::vector<uint8_t>* out);
void encode_reference_rectangle(int16_t top, int16_t left, int16_t bottom, int16_t right,
                                std::vector<uint8_t>* out);
void encode_start_random(int32_t seed, bool with_state, int32_t state, std::vector<uint8_t>* out);
// Starts generator A's sequence at `seed` and makes the painting threads'
// rounding values a function of it: what a start_random record sets, so that
// a recording from here and each playback of it paint the same bytes.
void start_random_sequences(int32_t seed);
void encode_script_version(int16_t version, std::vector<uint8_t>* out);

// The declarations of the session commands: their lines, records and
// descriptions are their fields'.
std::span<const bw::scriptcore::ScriptCommandDecl> session_field_commands();

// One text line into a record; false with the text-form error code.
bool parse_session_command_line(const std::string& line, std::vector<uint8_t>* record,
                                int16_t* error);
// A stored record as its text line (without the line end).
bool print_session_command_record(const uint8_t* bytes, size_t size, std::string* text);
// Plays a stored record; false when it cannot be played (a damaged record,
// or a called script when twelve playbacks already run).
bool play_session_command_record(const uint8_t* bytes, size_t size);
