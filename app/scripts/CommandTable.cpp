#include "app/scripts/CommandTable.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/document/commands/EditCommands.h"
#include "app/document/commands/LayerScripts.h"
#include "app/scripts/CommandTableRows.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptRegistry.h"
#include "platform/endian.h"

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

// Stream position of the header just read.
int32_t record_start(const record_stream* stream, const ScriptRecordHeader&) {
  return record_stream_tell(stream) - kScriptRecordHeaderBytes;
}

void write_record_bytes(record_stream* stream, const std::vector<uint8_t>& record) {
  if (!record.empty())
    write_session_record(stream, record.data(), static_cast<int32_t>(record.size()), kSwapRaw);
}

void add_lines(void* context, std::vector<std::string> lines) {
  if (context == nullptr) return;
  auto* out = static_cast<std::vector<std::string>*>(context);
  for (std::string& l : lines) out->push_back(std::move(l));
}

// --- the layer family ---

bool layer_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                   int16_t) {
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    NextScriptLine next = line->next_line;
    if (!next) next = [](std::string*) { return false; };
    std::vector<uint8_t> record;
    const LayerScriptError e = parse_layer_script_line(line->line, next, &record);
    if (e != LayerScriptError::kNone) {
      line->error = static_cast<int16_t>(e);
      return false;
    }
    write_record_bytes(stream, record);
    return true;
  }
  if (op < kScriptPrint || op > kScriptDescribe || header == nullptr) return true;
  const int32_t start = record_start(stream, *header);
  std::vector<uint8_t> bytes;
  if (!read_whole_record(stream, *header, &bytes)) return false;
  if (op == kScriptPrint) {
    std::vector<std::string> lines;
    if (!print_layer_script_record(bytes.data(), bytes.size(), &lines)) return false;
    add_lines(context, std::move(lines));
    return true;
  }
  if (op == kScriptPlay) {
    play_layer_script_record(bytes.data(), bytes.size(), LayerScriptPlayback{});
    return true;
  }
  list_layer_script_record(bytes.data(), bytes.size(), start);
  return true;
}

// --- the Edit commands ---

bool edit_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                  int16_t) {
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    EditRecord r;
    const ScriptLineError e = parse_edit_line(line->line, &r);
    if (e != ScriptLineError::kNone) {
      line->error = static_cast<int16_t>(e);
      return false;
    }
    write_record_bytes(stream, encode_edit_record(r));
    return true;
  }
  if (op < kScriptPrint || op > kScriptDescribe || header == nullptr) return true;
  const int32_t start = record_start(stream, *header);
  std::vector<uint8_t> bytes;
  if (!read_whole_record(stream, *header, &bytes)) return false;
  if (op == kScriptDescribe) {
    list_edit_record(bytes.data(), bytes.size(), start);
    return true;
  }
  EditRecord r;
  if (!decode_edit_record(bytes.data(), bytes.size(), &r)) return op == kScriptPlay;
  if (op == kScriptPrint)
    add_lines(context, {print_edit_record(r)});
  else
    play_edit_record(r);
  return true;
}

// A command whose operation is not in this build: its lines are refused
// and its stored records are passed over.
bool unavailable_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                         void* context, int16_t) {
  if (op == kScriptParse) {
    if (context != nullptr)
      static_cast<ScriptLineContext*>(context)->error = kScriptCommandUnavailable;
    return false;
  }
  if (op >= kScriptPrint && op <= kScriptDescribe && header != nullptr)
    skip_record_payload(stream, *header);
  return true;
}

bool is_edit_command(const char* name) {
  for (const char* edit :
       {"cut", "copy", "copy_merged", "paste", "paste_into_new_picture", "clear"})
    if (std::strcmp(name, edit) == 0) return true;
  return false;
}

bool is_layer_command(const char* name) {
  for (const LayerScriptCommand& c : layer_script_commands())
    if (std::strcmp(name, c.name) == 0 ||
        (c.second_name != nullptr && std::strcmp(name, c.second_name) == 0))
      return true;
  return false;
}

ScriptHandler handler_for_row(const CommandTableRow& row) {
  if (row.name == nullptr) return &unavailable_handler;
  if (is_edit_command(row.name)) return &edit_handler;
  if (is_layer_command(row.name)) return &layer_handler;
  return &unavailable_handler;
}

// Edit commands the table does not list (Copy Merged) register their own
// record type.
void register_edit_command(const char* name, int16_t type, uint16_t flags, uint8_t option) {
  const RecordTypeEntry* entry = record_type_entry(type);
  if (entry == nullptr || entry->handler != nullptr) return;
  register_script_command(name, &edit_handler);
  register_session_record_type(type, &edit_handler, flags);
  if (option != 0) set_record_type_options(type, option);
}

}  // namespace

void register_script_command_table() {
  for (const CommandTableRow& row : command_table_rows()) {
    const ScriptHandler handler = handler_for_row(row);
    if (row.name != nullptr && row.second_name != nullptr) {
      register_script_command_variant(row.name, handler, row.variant);
      register_script_command_variant(row.second_name, handler, row.second_variant);
    } else if (row.name != nullptr) {
      register_script_command(row.name, handler);
    }
    if (row.type >= 0)
      register_session_record_type(row.type, handler, row.flags);
    else
      register_parameter_command(row.parameter, handler, row.wide);
    if (row.play_options != 0) set_record_type_options(row.type, row.play_options);
  }
  register_edit_script_commands(&register_edit_command);
}
