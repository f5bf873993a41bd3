// The script records every art-material library shares: the choice record
// that names a library and an item, the body record that carries the item
// itself so that playback elsewhere can make it, their text lines (a body
// on "hex_data" continuation lines), and the names a script may carry.
//
// Records are big-endian: a choice is the header and two string fields (a
// length byte, the bytes, a zero pad to an even size); a body is the header,
// a 16-bit N (the two string fields' sizes together), both fields and the
// body bytes, written into a recording in pieces of at most 32,000 bytes.
// The body's own layout is its kind's (patterns, nozzles, portfolio items,
// papers, gradients, weaves): nothing here reads it.
//
// A body line is read up to the script record limit: a body a recording can
// hold can also be printed and read back.
//
// Library and file names come from scripts that anyone may hand over: only
// a plain file name (no folder part, not "." or "..") is ever joined to a
// library folder.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"

struct record_stream;

namespace material_scripts {

inline constexpr size_t kBodyPieceBytes = 32000;
// Header, N and the smallest two string fields.
inline constexpr size_t kBodyRecordFixedBytes = 10;

// A name as a padded length-prefixed string field (cut to 255 bytes).
std::vector<uint8_t> string_field(const std::string& text);
// The string field at `*at`, moving past it; false when it runs past `size`.
bool read_string_field(const uint8_t* bytes, size_t size, size_t* at, std::string* out);

// A name that names a file inside a folder and nothing outside it.
bool is_plain_file_name(const std::string& name);

// The sizes of the pieces a body of `size` bytes is written in: full pieces
// of 32,000 bytes, then the rest; none for an empty body.
std::vector<size_t> body_pieces(size_t size);

struct LibraryChoice {
  std::string library;
  std::string item;
};
struct LibraryBody {
  std::string library;
  std::string item;
  std::vector<uint8_t> body;
};

// A whole choice record of `type`.
std::vector<uint8_t> choice_record(int16_t type, const std::string& library,
                                   const std::string& item);
// False for another length or strings that run past the record.
bool read_choice_record(const uint8_t* bytes, size_t size, LibraryChoice* out);
// A whole body record of `type`; empty when it would pass the record limit.
std::vector<uint8_t> body_record(int16_t type, const std::string& library, const std::string& item,
                                 const std::vector<uint8_t>& body);
bool read_body_record(const uint8_t* bytes, size_t size, LibraryBody* out);

// Into every recording in progress (or into `stream` alone when given): the
// choice record; the body record with its body in pieces (false, nothing
// written, when it would pass the record limit).
void write_choice_record(record_stream* stream, int16_t type, const std::string& library,
                         const std::string& item);
bool write_body_record(int16_t type, const std::string& library, const std::string& item,
                       const std::vector<uint8_t>& body);

// Text lines. A choice: `command "library" "item"`. A body: `command
// "library" "item" size N`, then the body on "hex_data" lines. The parsers
// read from the line's cursor (just after the command's name) and append
// the record; `canonical` (may be null) makes the library name canonical
// first, as recording does.
using NameMap = std::string (*)(const std::string& name);
bool parse_choice_line(bw::scriptcore::ScriptLineContext* line, int16_t type, NameMap canonical,
                       std::vector<uint8_t>* records);
bool print_choice_line(const char* command, const uint8_t* bytes, size_t size,
                       std::vector<std::string>* lines);
bool parse_body_line(bw::scriptcore::ScriptLineContext* line, int16_t type, NameMap canonical,
                     std::vector<uint8_t>* records);
bool print_body_lines(const char* command, const uint8_t* bytes, size_t size,
                      std::vector<std::string>* lines);

// The canonical name of a library written into a script and the local name
// it is read back as: a pair of entries of string table 3, compared ignoring
// Unicode composition and, when `ignore_case`, case.
struct LibraryNamePair {
  int16_t canonical = 0;  // what a script carries
  int16_t local = 0;      // what this installation calls it
  bool ignore_case = true;
};
std::string canonical_name(const LibraryNamePair& pair, const std::string& name);
std::string local_name(const LibraryNamePair& pair, const std::string& name);
// Equal ignoring composition (and case when asked); system encoding.
bool names_equal(const std::string& a, const std::string& b, bool ignore_case);

}  // namespace material_scripts
