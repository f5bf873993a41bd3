// The current script library: a resource file of script chains or a
// session data file, and the record streams that read its scripts.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"

struct SessionDataFile;
struct SessionPreview;
class canvas;

// Makes the open resource file `reference` (or the session data file) the
// current library; the library does not own either.
void set_script_library_resource_file(int16_t reference);
void set_script_library_session_file(SessionDataFile* file);
SessionDataFile* script_library_session_file();
// The library's resource file; 0 when none.
int16_t script_library_resource_file();

// A stream reading the stored script `id` of a library of that kind: the
// session entry `id`, or the chain whose first chunk is `id` (looks read
// from look chains). Null when there is no such script or no library.
record_stream* open_record_stream(ScriptLibraryKind library, int16_t id, PlaybackKind kind);

// Makes the file at `path` the current library: a session data file (one
// of under 1,000 bytes is first replaced by a new empty one), or a resource
// file of script chains. False when it cannot be opened; the library stays.
bool open_script_library(const std::string& path, bool is_session_file);
// Closes the files the library opened and leaves it without a file.
void close_script_library();

// Removes a script of a resource library: its 'SESP' preview, its 'RECS'
// chunk `id` and the 'RECC' chunks from id + 1 up to the first one missing.
bool delete_resource_script(int16_t resource_file, int16_t id);

// A script preview: 64 x 64 pixels 0x00RRGGBB after an 8-byte rectangle.
inline constexpr int32_t kPreviewSide = 64;
inline constexpr size_t kPreviewBytes = 8 + 4 * kPreviewSide * kPreviewSide;
// The pixels of a stored preview: the 32-bit form, or the older 16-bit one
// (five bits a channel, each widened as v x 33 / 4). False for any other
// size or a rectangle other than 64 x 64.
bool read_stored_preview(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels);

// The 64 x 64 preview of a document: the longer side maps to 64 pixels, the
// picture is drawn from the top-left corner and the rest stays white
// (0xFFFFFFFF, the blank preview). A null document gives the blank preview.
void make_document_preview(canvas* document, SessionPreview* preview);
// Whether every pixel is the blank preview's.
bool preview_is_blank(const SessionPreview& preview);
// At the end of a playback of session entry `entry`: stores a preview of
// `document` when the entry has none or a blank one; true when one was
// stored.
bool store_missing_session_preview(SessionDataFile* file, int16_t entry, canvas* document);

// The path of the library's file: the session data file's, or the path a
// resource library was opened from (empty when it was given as a number).
std::string script_library_path();

// Data source 146, the script the Scripts palette plays.
inline constexpr int16_t kCurrentScriptSource = 146;
// Makes the script of that name (length-prefixed) the current one: a
// playback in progress is stopped and the user's recording ended, the name
// is kept, and its resolved text (string substitution) is published as
// "Current Script".
void set_current_script_name(const unsigned char* name);
// Length-prefixed; empty before the first.
const unsigned char* current_script_name();

void reset_script_library_for_tests();
