// The paper library as a file of the user's: the working copy, its icons
// and 'MODI' marker, adding and replacing papers, papers a played script
// brings along, and the records that name a paper choice in a script.
//
// The current paper library is always the user's paper library file, the
// contents manager's paper library item (the user's folder followed by
// entry 4 of string table 3): opening another library copies it over that
// working copy. The copy is made into a hidden temporary beside the working
// copy first and renamed over it only once complete, and the old working
// copy is kept aside until the new one has reopened; any failure puts the
// old library back, open and current, so a failed open never leaves the
// user without papers.
//
// Library names in scripts are canonical: entries 80 to 105 of string
// table 3 are 13 pairs (stored name, name shown) translated on the way in
// and out. Library file names a script supplies must be plain file names
// (no folder, not "." or ".."); anything else is refused, so a script never
// makes or changes a file outside the library's folder.
//
// Every operation saves the current resource file and puts it back. Main
// thread only, between strokes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"

struct record_stream;

inline constexpr uint32_t kPaperIconType = 0x515A5049;       // 'QZPI'
inline constexpr uint32_t kModifiedMarkerType = 0x4D4F4449;  // 'MODI'
inline constexpr int16_t kPaperIconSide = 30;
// Script records of a paper choice and of a paper's body.
inline constexpr int16_t kTextureRecordType = 8;
inline constexpr int16_t kPaperBodyRecordType = 165;
// A body record carries the item in pieces of at most this many bytes.
inline constexpr int32_t kRecordBodyPieceBytes = 32000;

// The two translations of library names (see the header).
std::string canonical_library_name(const std::string& name);
std::string localized_library_name(const std::string& name);
// A name a library file may have when a script names it.
bool plain_library_file_name(const std::string& name);

// The user's paper library file (the working copy); empty before set-up.
std::string user_paper_library_path();

// Makes the library at `path` current (copied over the working copy unless
// it is the working copy itself). Message 14 (the path as its fourth
// parameter) when it cannot be opened or copied, the keyed "Paper Library
// Empty" when it holds no paper (message 143 of the numbered table is the
// brush library's); the current library stays then.
Status open_paper_library(const std::string& path);
// The open working copy's reference number (-1: closed).
int16_t get_paper_library_file();
// The user-side folder followed by the name of the library opened last.
std::string get_paper_library_full_path();
// Start-up: the working copy opened (made when missing, given our own
// paper when it has none) and its first paper made current. Without it the
// paper start-up made current stays: not a reason to stop the start.
void open_startup_paper_library();
// The application's own paper library opened in place of the current one
// (copied over the working copy), its icons rebuilt and the choice
// recorded.
Status restore_default_paper_library();
// The icons brought in step, the paper selector reloaded, the current
// choice recorded and the art materials marked changed.
void refresh_paper_library();

// A 30 x 30 icon per paper, with the paper's id and name; icons whose name
// differs are rebuilt, icons without a paper removed, and the 'MODI' marker
// added when the library was changed. The current paper is kept.
Status rebuild_paper_icons();
// The icon's stored form: {0, 0, h, w} as four 16-bit values, then w x h
// 32-bit pixels row by row, each grey value in all four bytes.
std::vector<uint8_t> make_paper_icon(const std::string& name, int16_t width, int16_t height);

// Adds `item` (host order) as a new paper named `name`. An existing paper
// of the name is replaced; with `ask` caution alert 97 asks first (answer 2
// cancels). With `interactive` the icons are brought in step.
Status add_paper_to_library(const std::vector<uint8_t>& item, const std::string& name,
                            bool interactive, bool ask);
// True when the library at `library_path` holds a paper `name`; otherwise,
// unless `check_only`, `item` is added there (the library made when
// missing) under an id outside 0 to 1023. A file name that is not plain
// is refused.
Result<bool> ensure_paper_in_library(bool check_only, const std::string& library_path,
                                     const std::string& name, const std::vector<uint8_t>* item);

// Writes the choice of paper `name` of library `library_path` into every
// recording: a "paper_body" record first when item bodies are recorded,
// then "texture"; each only once its record type has a player, so that a
// recording never holds a record that would stop its playback.
Status record_paper_choice(const std::string& library_path, const std::string& name);
// The "texture" record into one stream (the recorder's snapshot).
void write_texture_record(record_stream* stream, const std::string& library_path,
                          const std::string& name);
// The pieces a body of `size` bytes is written in.
std::vector<int32_t> record_body_pieces(size_t size);

void reset_paper_library_files_for_tests();
