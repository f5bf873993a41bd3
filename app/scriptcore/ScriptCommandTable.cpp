#include "app/scriptcore/ScriptCommandTable.h"

#include <string>
#include <vector>

#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

// The whole stored record (header and payload) of the record whose header
// was just read; false when the payload cannot be had.
bool read_whole_record(record_stream* stream, const ScriptRecordHeader& h,
                       std::vector<uint8_t>* bytes) {
  std::vector<uint8_t> payload;
  if (read_record_payload(stream, h, &payload) != 0) return false;
  bytes->assign(kScriptRecordHeaderBytes, 0);
  StoreBE16(bytes->data(), static_cast<uint16_t>(h.type));
  StoreBE16(bytes->data() + 2, h.flags);
  StoreBE32(bytes->data() + 4, static_cast<uint32_t>(h.length));
  bytes->insert(bytes->end(), payload.begin(), payload.end());
  return true;
}

// Printed text to lines without their line ends.
void add_lines(void* context, const std::vector<std::string>& texts) {
  if (context == nullptr) return;
  auto* out = static_cast<std::vector<std::string>*>(context);
  for (const std::string& text : texts) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      out->push_back(text.substr(start, end - start));
      start = end;
      if (start < text.size() && text[start] == '\r') ++start;
      if (start < text.size() && text[start] == '\n') ++start;
    }
  }
}

// --- what a declaration without its own text entries is: its payload fields, or
// without them its name alone and a header-only record ---

// A pair's names are told apart by the record's flags, which the fields'
// reader and printer give and hold even without fields.
bool by_fields(const ScriptCommandDecl& decl) {
  return !decl.fields.empty() ||
         ((decl.second_name != nullptr || decl.exact_flags) && decl.type >= 0);
}

bool parse_from_decl(const ScriptCommandDecl& decl, ScriptLineContext* line,
                     std::vector<uint8_t>* record) {
  if (by_fields(decl)) {
    const ScriptTextError e =
        parse_script_fields(decl, line->line, line->next_line, record, &line->detail);
    line->error = static_cast<int16_t>(e);
    return e == ScriptTextError::kNone;
  }
  if (line->line.find_first_not_of(" \t\r\n", line->cursor) != std::string::npos) {
    line->error = static_cast<int16_t>(ScriptTextError::kTextLeft);
    return false;
  }
  record->assign(kScriptRecordHeaderBytes, 0);
  StoreBE16(record->data(), static_cast<uint16_t>(decl.type));
  StoreBE32(record->data() + 4, static_cast<uint32_t>(kScriptRecordHeaderBytes));
  return true;
}

bool print_from_decl(const ScriptCommandDecl& decl, const std::vector<uint8_t>& bytes,
                     std::vector<std::string>* lines) {
  if (by_fields(decl)) {
    std::string line;
    if (!print_script_fields(decl, bytes.data(), bytes.size(), &line)) return false;
    lines->push_back(line);
    return true;
  }
  if (bytes.size() != kScriptRecordHeaderBytes ||
      LoadBE32(bytes.data() + 4) != kScriptRecordHeaderBytes || decl.name == nullptr)
    return false;
  lines->push_back(decl.name);
  return true;
}

// A name two declarations share, only the later of them without fields
// ("stroke_playback": the click playback with its point, and the playback
// mode): a line of the name alone is the later one's, so that the line
// printed for either record reads back as that record.
const ScriptCommandDecl* decl_of_line(const ScriptLineContext& line, const std::string& name) {
  const ScriptCommandDecl* decl = script_command_decl_named(name);
  if (decl == nullptr || decl->fields.empty() ||
      line.line.find_first_not_of(" \t\r\n", line.cursor) != std::string::npos)
    return decl;
  for (const ScriptCommandDecl& other : script_command_decls())
    if (&other != decl && other.fields.empty() && other.type >= 0 && other.name != nullptr &&
        name == other.name && other.entries.parse == nullptr)
      return &other;
  return decl;
}

// The declaration of a stored record: by its parameter index for the parameter
// types, else by its type.
const ScriptCommandDecl* decl_of_record(const ScriptRecordHeader& h) {
  if (h.type == 5 || h.type == 6) return script_command_decl_of_parameter(h.flags & 0xFF);
  return script_command_decl_of_type(h.type);
}

// The type of the record that follows, read without moving on; -1 at the
// end of the data or before a header that cannot be a record.
int16_t next_record_type(record_stream* stream) {
  const int32_t at = record_stream_tell(stream);
  ScriptRecordHeader next{};
  const bool read = session_get_bytes(stream, &next, kScriptRecordHeaderBytes, kSwapHeader) == 0;
  seek_record_stream(stream, at);
  return read && script_header_valid(next) ? next.type : int16_t(-1);
}

ScriptPlayback current_playback() {
  ScriptPlayback p;
  p.version = current_script_version();
  const PlaybackState* playback = player_state().current_playback;
  p.map_coordinates = playback != nullptr && playback->map_coordinates != 0;
  if (playback != nullptr) p.scale_h = playback->scale_h;
  return p;
}

// Every registered command's handler. A text line is read by the declaration its
// name finds (the word the import looked up), a stored record by the declaration
// of its type or parameter index; a declaration without a play entry is not in
// this build: its records are passed over in play, and its lines refused
// unless it has a text form of its own, which reads and prints them still.
bool run_script_command(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                        void* context, int16_t variant) {
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    std::vector<uint8_t> records;
    if (!parse_script_line(line, variant, &records)) return false;
    if (!records.empty())
      write_session_record(stream, records.data(), static_cast<int32_t>(records.size()), kSwapRaw);
    return true;
  }
  if (op < kScriptPrint || op > kScriptDescribe || header == nullptr) return true;
  const ScriptCommandDecl* decl = decl_of_record(*header);
  const bool printed_anyway =
      op == kScriptPrint && decl != nullptr && decl->entries.print != nullptr;
  if (decl == nullptr || (decl->entries.play == nullptr && !printed_anyway)) {
    skip_record_payload(stream, *header);
    return true;
  }
  const int32_t start = record_stream_tell(stream) - kScriptRecordHeaderBytes;
  std::vector<uint8_t> bytes;
  if (!read_whole_record(stream, *header, &bytes)) return false;
  const ScriptCommandEntries& e = decl->entries;
  if (op == kScriptPrint) {
    std::vector<std::string> lines;
    if (!print_script_record(bytes.data(), bytes.size(), &lines)) return false;
    add_lines(context, lines);
    return true;
  }
  if (op == kScriptPlay) {
    ScriptPlayback playback = current_playback();
    playback.next_type = next_record_type(stream);
    return e.play(bytes.data(), bytes.size(), playback);
  }
  if (e.describe != nullptr) return e.describe(bytes.data(), bytes.size(), start);
  return decl->fields.empty() || describe_script_fields(*decl, bytes.data(), bytes.size(), start);
}

}  // namespace

bool parse_script_line(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) {
  const std::string name =
      line->line.substr(0, std::min<size_t>(line->cursor, size_t{kScriptWordMax}));
  const ScriptCommandDecl* decl = decl_of_line(*line, name);
  if (decl == nullptr || (decl->entries.play == nullptr && decl->entries.parse == nullptr)) {
    line->error = kScriptCommandUnavailable;
    return false;
  }
  return decl->entries.parse != nullptr ? decl->entries.parse(line, variant, records)
                                        : parse_from_decl(*decl, line, records);
}

bool print_script_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (bytes == nullptr || size < kScriptRecordHeaderBytes || lines == nullptr) return false;
  ScriptRecordHeader h{};
  h.type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  h.flags = bw::platform::LoadBE16(bytes + 2);
  const ScriptCommandDecl* decl = decl_of_record(h);
  if (decl == nullptr) return false;
  const std::vector<uint8_t> record(bytes, bytes + size);
  return decl->entries.print != nullptr ? decl->entries.print(bytes, size, lines)
                                        : print_from_decl(*decl, record, lines);
}

void reset_script_command_state() {
  forget_held_script_items();
  for (const ScriptCommandDecl& decl : script_command_decls())
    if (decl.entries.reset != nullptr) decl.entries.reset();
}

void reset_script_line_readers() {
  forget_held_script_items();
}

void register_script_command_table() {
  reset_script_command_state();
  for (const ScriptCommandDecl& decl : script_command_decls()) {
    if (decl.name != nullptr && decl.second_name != nullptr) {
      register_script_command_variant(decl.name, &run_script_command, decl.variant);
      register_script_command_variant(decl.second_name, &run_script_command, decl.second_variant);
    } else if (decl.name != nullptr) {
      register_script_command(decl.name, &run_script_command);
    }
    if (decl.type >= 0)
      register_session_record_type(decl.type, &run_script_command, decl.flags);
    else
      register_parameter_command(decl.parameter, &run_script_command, decl.wide);
    if (decl.play_options != 0) set_record_type_options(decl.type, decl.play_options);
  }
}
