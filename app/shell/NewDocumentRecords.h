// The script records of File New: "new" (type 19, the older form without a
// name or movie) and "new_3" (type 139), their one-line text forms, and the
// recording of a new document.
//
// Stored layout after the 8-byte header, big-endian through the session
// writer's swap kinds: width, height (16-bit), resolution (double), width,
// height and resolution units (16-bit), paper colour (32-bit 0x00RRGGBB);
// "new_3" adds movie and frames (16-bit) and the name (length byte and
// characters in the system encoding, a zero byte after them when their count
// is odd). The header's length counts four bytes more than the header and
// the fields: 34 for "new", 38 plus the padded name for "new_3".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRegistry.h"

class canvas;

inline constexpr int16_t kNewRecordType = 19;
inline constexpr int16_t kNew3RecordType = 139;
inline constexpr int32_t kNewRecordLength = 34;
inline constexpr int32_t kNew3RecordBaseLength = 38;

struct NewDocumentRecord {
  NewDocumentSettings settings;
  uint32_t paper = 0;
  std::string name;  // system encoding, at most 255 bytes
};

// The name as stored: length byte, characters, and a zero pad byte when
// their count is odd.
std::string padded_record_name(const std::string& name);

// Writes a "new_3" record on `stream`, or on the recording streams when
// `stream` is null.
void write_new_3_record(record_stream* stream, const NewDocumentRecord& record);
// Appends a "new_3" record of the document to the running script session:
// the current settings, the paper colour and the document's name.
void record_new_document(canvas* document);

// Parses the text after the command name ("width 810 height ..."; for
// "new_3" the quoted name first) as the commands' field declarations read
// it. False with `error` giving the script text error and the field that
// failed, for a missing keyword, a value out of range or text after the
// last value.
bool parse_new_line(bool new_3, const std::string& text, NewDocumentRecord* record,
                    std::string* error);
// The text line of a record, with its newline.
std::string print_new_line(bool new_3, const NewDocumentRecord& record);
// Reads a record's fields after its header; false when it cannot be read
// fully.
bool read_new_record(record_stream* stream, const bw::scriptcore::ScriptRecordHeader& header,
                     NewDocumentRecord* record);

// What a played record may make: a size below 1 is refused, colour
// channels beyond 0..255 are held to that range (a larger red would spill
// into the colour's top byte). False with `error` set when refused;
// `clamped` tells whether a channel was changed.
bool playable_new_record(NewDocumentRecord* record, bool* clamped, std::string* error);
// The script command handlers of "new" and "new_3" (operations of
// ScriptRegistry.h): parse a line into a record, print a record, play it
// (a document made from it, named, recorded again as "new_3"), describe it,
// each but playing by the commands' field declarations.
// False on a parse or read failure, and when playing makes no document.
bool handle_new_command(int16_t op, record_stream* stream,
                        bw::scriptcore::ScriptRecordHeader* header, void* context, int16_t variant);
bool handle_new_3_command(int16_t op, record_stream* stream,
                          bw::scriptcore::ScriptRecordHeader* header, void* context,
                          int16_t variant);

// Registers the declarations of "new" and "new_3" (from install_shell_services()):
// their lines, records and descriptions are their fields; a new_3 channel up
// to 32767 spills into the byte above (ScriptFieldType::kChannels).
void register_new_document_script_commands();

// The paper colour from channels (each held to 0..255).
uint32_t paper_from_channels(int32_t red, int32_t green, int32_t blue);
