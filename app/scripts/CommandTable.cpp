#include "app/scripts/CommandTable.h"
#include "app/scripts/ShellCommandHandlers.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/VariantScripts.h"
#include "app/document/commands/EditCommands.h"
#include "app/document/commands/LayerCreation.h"
#include "app/document/commands/LayerScripts.h"
#include "app/document/commands/ReferenceScripts.h"
#include "app/document/model/ScriptRecordTypes.h"
#include "app/document/undo/UndoStack.h"
#include "app/scripts/CommandTableRows.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptRegistry.h"
#include "app/scripts/SessionCommands.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/StrokePlayback.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolChoice.h"
#include "app/wetmedia/ImpastoCommands.h"
#include "app/wetmedia/WaterColorCommands.h"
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

std::string first_word(const std::string& line) {
  size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
         line[end] != '\n')
    ++end;
  return line.substr(0, end);
}

// The line and the continuation lines after it; false (error 19) when the
// script ends first.
bool with_continuations(ScriptLineContext* c, size_t count, std::vector<std::string>* lines) {
  lines->assign(1, c->line);
  while (lines->size() < count) {
    std::string next;
    if (!c->next_line || !c->next_line(&next)) {
      c->error = static_cast<int16_t>(LayerScriptError::kScriptEnded);
      return false;
    }
    lines->push_back(next);
  }
  return true;
}

// A family's script line fails with its own error code; kNone passes.
template <class Error>
bool fail_line(ScriptLineContext* c, Error e) {
  if (e == Error::kNone) return true;
  c->error = static_cast<int16_t>(e);
  return false;
}

// What every family's handler does around its own functions: a text line
// goes to `parse` (the line and the record it makes; false, with the line's
// error set, when it cannot be read) and the record into the stream; a
// stored record is read whole and handed to `stored` (the operation, the
// record's bytes, the stream position of its header) to be printed, played
// or listed. Other operations do nothing.
template <class Parse, class Stored>
bool run_family_operation(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                          void* context, Parse parse, Stored stored) {
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    std::vector<uint8_t> record;
    if (!parse(line, &record)) return false;
    write_record_bytes(stream, record);
    return true;
  }
  if (op < kScriptPrint || op > kScriptDescribe || header == nullptr) return true;
  const int32_t start = record_start(stream, *header);
  std::vector<uint8_t> bytes;
  if (!read_whole_record(stream, *header, &bytes)) return false;
  return stored(op, bytes, start);
}

// --- the layer family ---

bool layer_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                   int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    NextScriptLine next = line->next_line;
    if (!next) next = [](std::string*) { return false; };
    return fail_line(line, parse_layer_script_line(line->line, next, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::vector<std::string> lines;
      if (!print_layer_script_record(bytes.data(), bytes.size(), &lines)) return false;
      add_lines(context, lines);
      return true;
    }
    if (op == kScriptPlay) {
      play_layer_script_record(bytes.data(), bytes.size(),
                               LayerScriptPlayback{current_script_version()});
      return true;
    }
    list_layer_script_record(bytes.data(), bytes.size(), start);
    return true;
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- the brush size and shape controls ---

bool brush_control_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                           void* context, int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    return fail_line(line, parse_brush_control_line(line->line, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_brush_control_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) {
      play_brush_control_record(bytes.data(), bytes.size(), BrushControlPlayback{});
      return true;
    }
    return list_brush_control_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- stroke records ---

// What the handlers carry from line to line and record to record: a
// script's points are read twenty to a record, its strokes are played one
// at a time, and its variant commands share one playback context.
struct FamilyScriptState {
  Quarn::Brushwerk::Tools::StrokeTextReader reader;
  Quarn::Brushwerk::Tools::StrokePlaybackContext playback;
  // The variant commands' playback context (version, size scaling, abort).
  VariantScriptPlayback variant_playback;
};

FamilyScriptState& family_script_state() {
  static FamilyScriptState state;
  return state;
}

bool stroke_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                    int16_t) {
  namespace tools = Quarn::Brushwerk::Tools;
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* records) {
    return fail_line(line, family_script_state().reader.parse_line(line->line, records));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t) {
    if (op == kScriptPrint) {
      std::vector<std::string> lines;
      if (!tools::print_stroke_record(bytes.data(), bytes.size(), &lines)) return false;
      add_lines(context, lines);
      return true;
    }
    if (op == kScriptPlay)
      return tools::play_stroke_record(bytes.data(), bytes.size(), &family_script_state().playback);
    return true;  // no labelled fields
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- the watercolour and liquid-ink layer commands ---

bool watercolor_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                        void* context, int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    if (parse_watercolor_script_line(line->line, record)) return true;
    line->error = static_cast<int16_t>(ScriptLineError::kTextLeft);
    return false;
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_watercolor_script_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) return play_watercolor_script_record(bytes.data(), bytes.size());
    return true;  // no fields
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

bool is_watercolor_command(const CommandTableRow& row) {
  for (const WaterColorScriptCommand& c : watercolor_script_commands())
    if (c.type == row.type && std::strcmp(c.name, row.name) == 0) return true;
  return false;
}

// --- the impasto commands ---

bool impasto_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                     int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    return fail_line(line, parse_impasto_script_line(line->line, line->next_line, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_impasto_script_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) return play_impasto_script_record(bytes.data(), bytes.size());
    return true;  // no labelled fields
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

bool is_impasto_command(const CommandTableRow& row) {
  for (const ImpastoScriptCommand& c : impasto_script_commands())
    if (c.type == row.type && std::strcmp(c.name, row.name) == 0) return true;
  return false;
}

// --- the wind direction ---

bool wind_direction_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                            void* context, int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    return fail_line(line, parse_wind_direction_line(line->line, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_wind_direction_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) return play_wind_direction_record(bytes.data(), bytes.size());
    return list_wind_direction_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

bool is_wind_direction_command(const CommandTableRow& row) {
  for (const LayerScriptCommand& c : wind_direction_commands())
    if (c.type == row.type && std::strcmp(c.name, row.name) == 0) return true;
  return false;
}

// --- the variant and method commands ---

bool variant_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                     int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    NextVariantScriptLine next = line->next_line;
    if (!next) next = [](std::string*) { return false; };
    return fail_line(line, parse_variant_script_line(line->line, next, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::vector<std::string> lines;
      if (!print_variant_script_record(bytes.data(), bytes.size(), &lines)) return false;
      add_lines(context, lines);
      return true;
    }
    if (op == kScriptPlay) {
      // The current playback's context: its script version, and while its
      // coordinate mapping is on, the horizontal scale scales brush sizes.
      VariantScriptPlayback& state = family_script_state().variant_playback;
      const PlaybackState* playback = player_state().current_playback;
      state.version = current_script_version();
      state.scale_sizes = playback != nullptr && playback->map_coordinates != 0;
      state.scale_factor = playback != nullptr ? playback->scale_h : 0x10000;
      state.aborted = false;
      return play_variant_script_record(bytes.data(), bytes.size(), &state) && !state.aborted;
    }
    return describe_variant_script_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- the tool choice ---

bool tool_choice_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                         void* context, int16_t) {
  namespace tools = Quarn::Brushwerk::Tools;
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    return fail_line(line, tools::parse_tool_choice_line(line->line, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!tools::print_tool_choice_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) {
      // A script that has not given its version is played as a current one.
      const int32_t version = family_script_state().variant_playback.version;
      return tools::play_tool_choice_record(bytes.data(), bytes.size(),
                                            version > 0 ? version : INT32_MAX);
    }
    return tools::describe_tool_choice_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

bool is_tool_choice_command(const CommandTableRow& row) {
  for (const auto& c : Quarn::Brushwerk::Tools::tool_choice_script_commands())
    if (c.type == row.type && std::strcmp(c.name, row.name) == 0) return true;
  return false;
}

// --- the paint bucket ---

bool paint_bucket_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                          void* context, int16_t) {
  namespace tools = Quarn::Brushwerk::Tools;
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    return fail_line(line, tools::parse_paint_bucket_line(line->line, record));
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!tools::print_paint_bucket_record(bytes.data(), bytes.size(), &text)) return false;
      if (!text.empty()) add_lines(context, {text});  // a nameless record has no text
      return true;
    }
    if (op == kScriptPlay) return tools::play_paint_bucket_record(bytes.data(), bytes.size());
    return tools::describe_paint_bucket_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

bool is_paint_bucket_command(const CommandTableRow& row) {
  for (const auto& c : Quarn::Brushwerk::Tools::paint_bucket_script_commands())
    if (c.type == row.type && std::strcmp(c.name, row.name) == 0) return true;
  return false;
}

// The variant commands: record types, and "method" by its parameter index.
bool is_variant_command(const CommandTableRow& row) {
  struct Entry {
    const char* name;
    int16_t type, parameter;
  };
  static constexpr Entry kEntries[] = {
      {"variant", kRecordVariant, -1},
      {"variant_body", kRecordVariantBody, -1},
      {"restore_current_variant", kRecordRestoreCurrentVariant, -1},
      {"plugin_method", kRecordPluginMethod, -1},
      {"method", -1, kMethodParameterIndex},
  };
  for (const Entry& e : kEntries)
    if (std::strcmp(e.name, row.name) == 0 && e.type == row.type && e.parameter == row.parameter)
      return true;
  return false;
}

// The names each family registers, collected once from its own register
// function.
struct FamilyNames {
  std::vector<const char*> brush_controls;
  std::vector<Quarn::Brushwerk::Tools::StrokeScriptCommand> strokes;
};

const FamilyNames& family_names() {
  static const FamilyNames names = [] {
    static FamilyNames* filling = nullptr;
    FamilyNames n;
    filling = &n;
    register_brush_control_commands(
        [](const BrushControlCommand& c) { filling->brush_controls.push_back(c.name); });
    Quarn::Brushwerk::Tools::register_stroke_script_commands(
        [](const Quarn::Brushwerk::Tools::StrokeScriptCommand& c) {
          filling->strokes.push_back(c);
        });
    filling = nullptr;
    return n;
  }();
  return names;
}

bool in_family(const std::vector<const char*>& names, const char* name) {
  for (const char* n : names)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

// --- the Edit commands ---

bool edit_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                  int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    EditRecord r;
    if (!fail_line(line, parse_edit_line(line->line, &r))) return false;
    *record = encode_edit_record(r);
    return true;
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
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
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- layer creation, reference layers, undo and redo ---

bool parse_document_line(record_stream* stream, ScriptLineContext* c) {
  const std::string name = first_word(c->line);
  if (name == "create_floater" || name == "create_water_color") {
    CreateFloaterRecord r;
    if (!fail_line(c, parse_create_floater_line(c->line, &r))) return false;
    uint8_t record[kCreateFloaterRecordBytes];
    encode_create_floater(r, record);
    write_session_record(stream, record, kCreateFloaterRecordBytes, kSwapRaw);
    return true;
  }
  if (name == "convert_to_floater") {
    if (!fail_line(c, parse_convert_to_floater_line(c->line))) return false;
    stream_simple_command(stream, kRecordConvertToFloater);
    return true;
  }
  if (name == "free_transform" || name == "commit_transform") {
    if (!fail_line(c, parse_simple_reference_line(c->line, name.c_str()))) return false;
    write_record_bytes(
        stream, encode_simple_reference_record(name == "free_transform" ? kRecordFreeTransform
                                                                        : kRecordCommitTransform));
    return true;
  }
  if (name == "set_transform" || name == "place") {
    std::vector<std::string> lines;
    if (!with_continuations(c, 3, &lines)) return false;
    if (name == "place") {
      PlaceRecord r;
      if (!fail_line(c, parse_place(lines, &r))) return false;
      write_record_bytes(stream, encode_place(r));
    } else {
      SetTransformRecord r;
      if (!fail_line(c, parse_set_transform(lines, &r))) return false;
      write_record_bytes(stream, encode_set_transform(r));
    }
    return true;
  }
  if (name == "set_duplicate_transform") {
    DuplicateTransformRecord r;
    if (!fail_line(c, parse_set_duplicate_transform(c->line, &r))) return false;
    write_record_bytes(stream, encode_set_duplicate_transform(r));
    return true;
  }
  if (name == "undo" || name == "redo") {
    if (!parse_undo_command_line(c->line.c_str() + name.size())) {
      c->error = static_cast<int16_t>(ScriptLineError::kTextLeft);
      return false;
    }
    stream_simple_command(stream, name == "undo" ? kRecordTypeUndo : kRecordTypeRedo);
    return true;
  }
  c->error = kScriptCommandUnavailable;
  return false;
}

// Prints (op 2) or plays (op 3) one stored record of these commands; false
// for a record its decoder refuses.
bool run_document_record(int16_t op, const std::vector<uint8_t>& bytes, void* context) {
  const int16_t type = static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
  const bool print = op == kScriptPrint;
  switch (type) {
    case kRecordCreateFloater: {
      CreateFloaterRecord r;
      if (!decode_create_floater(bytes.data(), bytes.size(), &r)) return false;
      if (print)
        add_lines(context, {print_create_floater(r)});
      else
        play_create_floater(r);
      return true;
    }
    case kRecordConvertToFloater:
      if (print)
        add_lines(context, {print_convert_to_floater()});
      else
        play_convert_to_floater();
      return true;
    case kRecordFreeTransform:
      if (print)
        add_lines(context, {"free_transform"});
      else
        play_free_transform();
      return true;
    case kRecordCommitTransform:
      if (print)
        add_lines(context, {"commit_transform"});
      else
        play_commit_transform();
      return true;
    case kRecordSetTransform: {
      SetTransformRecord r;
      if (!decode_set_transform(bytes.data(), bytes.size(), &r)) return false;
      if (print)
        add_lines(context, {print_set_transform(r)});
      else
        play_set_transform(r);
      return true;
    }
    case kRecordPlace: {
      PlaceRecord r;
      if (!decode_place(bytes.data(), bytes.size(), &r)) return false;
      if (print)
        add_lines(context, {print_place(r)});
      else
        play_place(r);
      return true;
    }
    case kRecordSetDuplicateTransform: {
      DuplicateTransformRecord r;
      if (!decode_set_duplicate_transform(bytes.data(), bytes.size(), &r)) return false;
      if (print)
        add_lines(context, {print_set_duplicate_transform(r)});
      else
        play_set_duplicate_transform(r);
      return true;
    }
    case kRecordTypeUndo:
    case kRecordTypeRedo:
      if (print)
        add_lines(context, {undo_command_text(type)});
      else if (type == kRecordTypeUndo)
        play_undo_record();
      else
        play_redo_record();
      return true;
    default:
      return false;
  }
}

bool document_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                      int16_t) {
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    return line != nullptr && parse_document_line(stream, line);
  }
  if (op < kScriptPrint || op > kScriptDescribe || header == nullptr) return true;
  std::vector<uint8_t> bytes;
  if (!read_whole_record(stream, *header, &bytes)) return false;
  if (op == kScriptDescribe) return true;  // no labelled fields
  return run_document_record(op, bytes, context) || op == kScriptPlay;
}

bool is_document_command(const char* name) {
  for (const char* n :
       {"create_floater", "create_water_color", "convert_to_floater", "free_transform",
        "commit_transform", "set_transform", "place", "set_duplicate_transform", "undo", "redo"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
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

// The shell's handlers are looked up at each call: the engine registers its
// table while the areas are wired, before the shell installs them.
bool shell_new_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header, void* context,
                       int16_t variant) {
  const ScriptHandler h = shell_script_command_handlers().new_document;
  return h != nullptr ? h(op, stream, header, context, variant)
                      : unavailable_handler(op, stream, header, context, variant);
}
bool shell_new_3_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                         void* context, int16_t variant) {
  const ScriptHandler h = shell_script_command_handlers().new_document_3;
  return h != nullptr ? h(op, stream, header, context, variant)
                      : unavailable_handler(op, stream, header, context, variant);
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

bool same_name(const char* a, const char* b) {
  return a == nullptr ? b == nullptr : b != nullptr && std::strcmp(a, b) == 0;
}

// --- document files: open, revert, close, save, save_as ---

bool is_document_file_command(const char* name) {
  for (const char* n : {"brushwerk5_open", "revert", "close", "save", "save_as", "change_file"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

bool document_file_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                           void* context, int16_t variant) {
  auto parse = [variant](ScriptLineContext* line, std::vector<uint8_t>* record) {
    int16_t error = 0;
    if (parse_document_file_line(line->line, variant, record, &error)) return true;
    line->error = error;
    return false;
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_document_file_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) return play_document_file_record(bytes.data(), bytes.size());
    return describe_document_file_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

// --- session commands: times, artist, version, random state, called scripts ---

bool session_command_handler(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                             void* context, int16_t) {
  auto parse = [](ScriptLineContext* line, std::vector<uint8_t>* record) {
    int16_t error = 0;
    if (parse_session_command_line(line->line, record, &error)) return true;
    line->error = error;
    return false;
  };
  auto stored = [context](int16_t op, const std::vector<uint8_t>& bytes, int32_t start) {
    if (op == kScriptPrint) {
      std::string text;
      if (!print_session_command_record(bytes.data(), bytes.size(), &text)) return false;
      add_lines(context, {text});
      return true;
    }
    if (op == kScriptPlay) return play_session_command_record(bytes.data(), bytes.size());
    return describe_session_command_record(bytes.data(), bytes.size(), start);
  };
  return run_family_operation(op, stream, header, context, parse, stored);
}

ScriptHandler handler_for_row(const CommandTableRow& row) {
  const FamilyNames& families = family_names();
  for (const auto& c : families.strokes)
    if (row.type >= 0 && c.type == row.type && same_name(c.name, row.name)) return &stroke_handler;
  // The nameless record that fills a canvas rectangle belongs to the paint
  // bucket.
  if (row.name == nullptr && row.type == 14) return &paint_bucket_handler;
  if (row.name == nullptr) return &unavailable_handler;
  if (std::strcmp(row.name, "new") == 0) return &shell_new_handler;
  if (std::strcmp(row.name, "new_3") == 0) return &shell_new_3_handler;
  if (is_edit_command(row.name)) return &edit_handler;
  if (is_layer_command(row.name)) return &layer_handler;
  if (is_document_command(row.name)) return &document_handler;
  if (is_document_file_command(row.name)) return &document_file_handler;
  if (is_session_command(row.name)) return &session_command_handler;
  if (in_family(families.brush_controls, row.name)) return &brush_control_handler;
  if (is_watercolor_command(row)) return &watercolor_handler;
  if (is_impasto_command(row)) return &impasto_handler;
  if (is_wind_direction_command(row)) return &wind_direction_handler;
  if (is_variant_command(row)) return &variant_handler;
  if (is_tool_choice_command(row)) return &tool_choice_handler;
  if (is_paint_bucket_command(row)) return &paint_bucket_handler;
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

void reset_script_command_state() {
  family_script_state() = FamilyScriptState{};
}

void reset_script_line_readers() {
  family_script_state().reader = Quarn::Brushwerk::Tools::StrokeTextReader{};
}

void register_script_command_table() {
  reset_script_command_state();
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
