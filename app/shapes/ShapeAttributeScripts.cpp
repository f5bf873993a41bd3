#include "app/shapes/ShapeAttributeScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/shapes/ShapeData.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

// Named, so that the unity build keeps these apart from the other command
// files' helpers.
namespace shape_attribute_scripts {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr size_t kHeaderBytes = 8;
constexpr size_t kFlagsEnd = kHeaderBytes + size_t(2) * kShapeAttributeCount;
constexpr size_t kNameMostBytes = 255;
// Swap kinds of the recording writer.
constexpr int16_t kRaw = 0;
constexpr int16_t kWord16 = 1;
constexpr int16_t kWord32 = 3;
constexpr const char* kEndLine = "end_shape_attributes";

enum class Form { kWord, kColour, kFixed, kName };

struct AttributeForm {
  const char* keyword;
  Form form;
  double highest;  // words and 16.16 values
};

// In attribute order.
constexpr AttributeForm kForms[kShapeAttributeCount] = {
    {"stroke", Form::kWord, 1},
    {"stroke_color", Form::kColour, 0},
    {"stroke_width", Form::kFixed, 50},
    {"stroke_opacity", Form::kFixed, 1},
    {"cap", Form::kWord, 2},
    {"join", Form::kWord, 2},
    {"miter_limit", Form::kFixed, 50},
    {"fill", Form::kWord, 1},
    {"fill_color", Form::kColour, 0},
    {"fill_opacity", Form::kFixed, 1},
    {"even_odd_fill", Form::kWord, 1},
    {"flatness", Form::kFixed, 100},
    {"shape_name", Form::kName, 0},
};

// The value of an attribute as the record holds it.
struct Value {
  int32_t number = 0;
  std::string name;  // system encoding
};

Value pending_value(ShapeAttribute which) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  Value v;
  switch (which) {
    case kAttrStroked:
      v.number = p.stroked;
      break;
    case kAttrStrokeColour:
      v.number = int32_t(p.stroke_colour);
      break;
    case kAttrStrokeWidth:
      v.number = p.stroke_width;
      break;
    case kAttrStrokeOpacity:
      v.number = p.stroke_opacity;
      break;
    case kAttrCap:
      v.number = p.cap;
      break;
    case kAttrJoin:
      v.number = p.join;
      break;
    case kAttrMiterLimit:
      v.number = p.miter_limit;
      break;
    case kAttrFilled:
      v.number = p.filled;
      break;
    case kAttrFillColour:
      v.number = int32_t(p.fill_colour);
      break;
    case kAttrFillOpacity:
      v.number = p.fill_opacity;
      break;
    case kAttrEvenOdd:
      v.number = p.even_odd;
      break;
    case kAttrFlatness:
      v.number = p.flatness;
      break;
    case kAttrName: {
      TVXStringUTF8 text;
      text.AssignUTF8(p.name.c_str());
      v.name = shape_name_to_system(text, kNameMostBytes);
      break;
    }
    case kShapeAttributeCount:
      break;
  }
  return v;
}

void store_pending(ShapeAttribute which, const Value& v) {
  PendingShapeAttributes& p = pending_shape_attributes();
  switch (which) {
    case kAttrStroked:
      p.stroked = v.number != 0 ? 1 : 0;
      break;
    case kAttrStrokeColour:
      p.stroke_colour = uint32_t(v.number) & 0xFFFFFF;
      break;
    case kAttrStrokeWidth:
      p.stroke_width = v.number;
      break;
    case kAttrStrokeOpacity:
      p.stroke_opacity = stored_shape_opacity(v.number);
      break;
    case kAttrCap:
      p.cap = int16_t(v.number);
      break;
    case kAttrJoin:
      p.join = int16_t(v.number);
      break;
    case kAttrMiterLimit:
      p.miter_limit = v.number;
      break;
    case kAttrFilled:
      p.filled = v.number != 0 ? 1 : 0;
      break;
    case kAttrFillColour:
      p.fill_colour = uint32_t(v.number) & 0xFFFFFF;
      break;
    case kAttrFillOpacity:
      p.fill_opacity = stored_shape_opacity(v.number);
      break;
    case kAttrEvenOdd:
      p.even_odd = v.number != 0 ? 1 : 0;
      break;
    case kAttrFlatness:
      p.flatness = v.number;
      break;
    case kAttrName:
      // Played names are cut to 32 characters, as names read from files.
      p.name = shape_name_from_system(reinterpret_cast<const uint8_t*>(v.name.data()),
                                      v.name.size(), kShapeNameChars)
                   .UTF8String();
      break;
    case kShapeAttributeCount:
      break;
  }
}

size_t name_field_bytes(size_t length) {
  return (1 + length + 1) & ~size_t(1);
}

void append_value(std::vector<uint8_t>* out, ShapeAttribute which, const Value& v) {
  const size_t at = out->size();
  switch (kForms[which].form) {
    case Form::kWord:
      out->resize(at + 2);
      StoreBE16(out->data() + at, uint16_t(int16_t(v.number)));
      break;
    case Form::kColour:
    case Form::kFixed:
      out->resize(at + 4);
      StoreBE32(out->data() + at, uint32_t(v.number));
      break;
    case Form::kName:
      out->resize(at + name_field_bytes(v.name.size()), 0);
      (*out)[at] = uint8_t(v.name.size());
      std::memcpy(out->data() + at + 1, v.name.data(), v.name.size());
      break;
  }
}

// Reads one value at *at; false when the record ends first.
bool read_value(const uint8_t* bytes, size_t size, size_t* at, ShapeAttribute which, Value* v) {
  switch (kForms[which].form) {
    case Form::kWord:
      if (*at + 2 > size) return false;
      v->number = int16_t(LoadBE16(bytes + *at));
      *at += 2;
      return true;
    case Form::kColour:
    case Form::kFixed:
      if (*at + 4 > size) return false;
      v->number = int32_t(LoadBE32(bytes + *at));
      *at += 4;
      return true;
    case Form::kName: {
      if (*at + 1 > size) return false;
      const size_t n = bytes[*at];
      if (*at + name_field_bytes(n) > size) return false;
      v->name.assign(reinterpret_cast<const char*>(bytes + *at + 1), n);
      *at += name_field_bytes(n);
      return true;
    }
  }
  return false;
}

bool read_flags(const uint8_t* bytes, size_t size, ShapeAttributeFlags* present) {
  if (size < kFlagsEnd) return false;
  for (int i = 0; i < kShapeAttributeCount; ++i)
    (*present)[size_t(i)] = LoadBE16(bytes + kHeaderBytes + 2 * size_t(i)) != 0;
  return true;
}

std::vector<uint8_t> encode(const ShapeAttributeFlags& present, const Value* values) {
  std::vector<uint8_t> out(kFlagsEnd, 0);
  StoreBE16(out.data(), uint16_t(kRecordSetShapeAttributes));
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    StoreBE16(out.data() + kHeaderBytes + 2 * size_t(i), present[size_t(i)] ? 1 : 0);
    if (present[size_t(i)]) append_value(&out, ShapeAttribute(i), values[i]);
  }
  StoreBE32(out.data() + 4, uint32_t(out.size()));
  return out;
}

std::string fixed_text(const char* format, int32_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value / 65536.0);
  return text;
}

std::string value_line(ShapeAttribute which, const Value& v) {
  const AttributeForm& f = kForms[which];
  char text[320];
  switch (f.form) {
    case Form::kWord:
      std::snprintf(text, sizeof text, "%s %d", f.keyword, int(v.number));
      return text;
    case Form::kColour:
      std::snprintf(text, sizeof text, "%s red %d green %d blue %d", f.keyword,
                    int((v.number >> 16) & 0xFF), int((v.number >> 8) & 0xFF),
                    int(v.number & 0xFF));
      return text;
    case Form::kFixed: {
      const bool opacity = which == kAttrStrokeOpacity || which == kAttrFillOpacity;
      return std::string(f.keyword) + " " + fixed_text(opacity ? "%5.3f" : "%4.1f", v.number);
    }
    case Form::kName:
      return std::string(f.keyword) + " " + quote_script_string(v.name);
  }
  return {};
}

bool print_set_shape_attr(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  ShapeAttributeFlags present{};
  if (!read_flags(bytes, size, &present)) return false;
  std::string first = "set_shape_attr recordlist";
  for (bool on : present) first += on ? " 1" : " 0";
  std::vector<std::string> out{first};
  size_t at = kFlagsEnd;
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    if (!present[size_t(i)]) continue;
    Value v;
    if (!read_value(bytes, size, &at, ShapeAttribute(i), &v)) return false;
    out.push_back(value_line(ShapeAttribute(i), v));
  }
  out.emplace_back(kEndLine);
  lines->insert(lines->end(), out.begin(), out.end());
  return true;
}

// The script editor's view of one value at its stream position: label 358
// plus the attribute's index, flags as switches, cap and join as small whole
// numbers, colours, 16.16 values within the text form's range, the name as
// its counted string.
void describe_value(ShapeAttribute which, int32_t position, int32_t bytes) {
  const auto describe = &describe_document_field;
  const AttributeForm& f = kForms[which];
  ScriptFieldDescription d;
  d.label = int16_t(kShapeAttributeFirstLabel + int16_t(which));
  d.position = position;
  d.size = bytes;
  switch (f.form) {
    case Form::kWord:
      d.kind = f.highest == 1 ? kFieldBoolean16 : kFieldInteger16;
      d.maximum = int32_t(f.highest);
      break;
    case Form::kColour:
      d.kind = kFieldColour;
      break;
    case Form::kFixed:
      d.kind = kFieldFixed;
      d.maximum = int32_t(f.highest * 65536);
      break;
    case Form::kName:
      d.kind = kFieldString;
      break;
  }
  describe(d);
}

// Walks the values from `at`, each present one (all of them for the
// defaults) described; false when the record ends first, with nothing
// described.
bool describe_values(const uint8_t* bytes, size_t size, size_t at,
                     const ShapeAttributeFlags& present, int count, int32_t base_position) {
  struct Place {
    ShapeAttribute which;
    size_t at, bytes;
  };
  std::vector<Place> places;
  for (int i = 0; i < count; ++i) {
    if (!present[size_t(i)]) continue;
    const size_t start = at;
    Value v;
    if (!read_value(bytes, size, &at, ShapeAttribute(i), &v)) return false;
    places.push_back({ShapeAttribute(i), start, at - start});
  }
  for (const Place& p : places)
    describe_value(p.which, base_position + int32_t(p.at), int32_t(p.bytes));
  return true;
}

bool describe_set_shape_attr(const uint8_t* bytes, size_t size, int32_t base_position) {
  ShapeAttributeFlags present{};
  return read_flags(bytes, size, &present) &&
         describe_values(bytes, size, kFlagsEnd, present, kShapeAttributeCount, base_position);
}

bool fail(ScriptLineContext* line, ScriptTextError error) {
  return fail_script_line(line, error);
}

// A whole number of a continuation line, held to [lowest, highest].
bool read_whole(const char** cursor, ScriptLineContext* line, int32_t lowest, int32_t highest,
                int32_t* out) {
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return fail(line, ScriptTextError::kLineEndedEarly);
  int32_t v = 0;
  const ScanResult r = scan_int32(cursor, &v);
  if (r == ScanResult::kNoNumber) return fail(line, ScriptTextError::kNotANumber);
  if (r == ScanResult::kOutOfRange) return fail(line, ScriptTextError::kOutOfRange);
  *out = std::clamp(v, lowest, highest);
  return true;
}

bool read_keyword(const char** cursor, ScriptLineContext* line, const char* keyword) {
  skip_blanks(cursor);
  char word[kScriptWordMax + 1] = {};
  if (!scan_word(cursor, word)) return fail(line, ScriptTextError::kNoKeyword);
  if (std::strcmp(word, keyword) != 0) return fail(line, ScriptTextError::kWrongKeyword);
  return true;
}

bool line_ends(const char** cursor, ScriptLineContext* line) {
  skip_blanks(cursor);
  return at_line_end(*cursor) || fail(line, ScriptTextError::kTextLeft);
}

bool parse_value(const char** cursor, ScriptLineContext* line, ShapeAttribute which, Value* v) {
  const AttributeForm& f = kForms[which];
  switch (f.form) {
    case Form::kWord:
      return read_whole(cursor, line, 0, int32_t(f.highest), &v->number);
    case Form::kColour: {
      int32_t c[3] = {0, 0, 0};
      static const char* const kChannels[3] = {"red", "green", "blue"};
      for (int i = 0; i < 3; ++i)
        if (!read_keyword(cursor, line, kChannels[i]) || !read_whole(cursor, line, 0, 255, &c[i]))
          return false;
      v->number = (c[0] << 16) | (c[1] << 8) | c[2];
      return true;
    }
    case Form::kFixed: {
      skip_blanks(cursor);
      if (at_line_end(*cursor)) return fail(line, ScriptTextError::kLineEndedEarly);
      double real = 0;
      const ScanResult r = scan_real(cursor, &real);
      if (r != ScanResult::kOk) return fail(line, ScriptTextError::kNotANumber);
      real = std::clamp(real, 0.0, f.highest);
      return real_to_fixed(real, &v->number) || fail(line, ScriptTextError::kOutOfRange);
    }
    case Form::kName: {
      skip_blanks(cursor);
      if (at_line_end(*cursor)) return fail(line, ScriptTextError::kNoString);
      if (!scan_quoted_string(cursor, &v->name)) return fail(line, ScriptTextError::kBadString);
      if (v->name.size() > kNameMostBytes) v->name.resize(kNameMostBytes);
      return true;
    }
  }
  return false;
}

bool next_continuation(ScriptLineContext* line, std::string* text) {
  if (!line->next_line || !line->next_line(text)) return fail(line, ScriptTextError::kScriptEnded);
  return true;
}

bool parse_set_shape_attr(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const char* cursor = line->line.c_str() + line->cursor;
  if (!read_keyword(&cursor, line, "recordlist")) return false;
  ShapeAttributeFlags present{};
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    int32_t flag = 0;
    if (!read_whole(&cursor, line, 0, 1, &flag)) return false;
    present[size_t(i)] = flag != 0;
  }
  if (!line_ends(&cursor, line)) return false;
  Value values[kShapeAttributeCount];
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    if (!present[size_t(i)]) continue;
    std::string text;
    if (!next_continuation(line, &text)) return false;
    const char* c = text.c_str();
    if (!read_keyword(&c, line, kForms[i].keyword) ||
        !parse_value(&c, line, ShapeAttribute(i), &values[i]) || !line_ends(&c, line))
      return false;
  }
  std::string text;
  if (!next_continuation(line, &text)) return false;
  const char* c = text.c_str();
  if (!read_keyword(&c, line, kEndLine) || !line_ends(&c, line)) return false;
  const std::vector<uint8_t> record = encode(present, values);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

void publish_played(ShapeAttribute which) {
  const PendingShapeAttributes& p = pending_shape_attributes();
  if (which == kAttrStrokeWidth)
    notify_layer_data_source(kSourceShapeStrokeWidth, p.stroke_width, 1);
  if (which == kAttrFillOpacity) notify_layer_data_source(kSourceFloaterOpacity, p.fill_opacity, 1);
  if (which == kAttrFilled) set_layer_data_source(kSourceShapeFill, p.filled);
}

bool play_set_shape_attr(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  ShapeAttributeFlags present{};
  if (!read_flags(bytes, size, &present)) return false;
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (!push_layer_undo_entry(document, kUndoShapeAttributes, kRecordSetShapeAttributes))
    return false;
  run_over_selected_shapes(&save_attributes_step);
  size_t at = kFlagsEnd;
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    if (!present[size_t(i)]) continue;
    Value v;
    // What was applied before a short record stays applied.
    if (!read_value(bytes, size, &at, ShapeAttribute(i), &v)) return false;
    store_pending(ShapeAttribute(i), v);
    apply_pending_to_selected(ShapeAttribute(i));
    publish_played(ShapeAttribute(i));
  }
  mark_document_changed(document);
  record_shape_attributes(present);
  return true;
}

// --- The defaults: all twelve values but the name, in attribute order.

constexpr size_t kDefaultsRecordBytes = 46;

// Each value's keyword, and the line it starts on: 0 the command's own line,
// else the continuation line of that number.
struct DefaultField {
  const char* keyword;
  int line;
};
constexpr DefaultField kDefaultFields[kAttrName] = {
    {"stroke", 0},  {"s_color", 0},   {"s_width", 2}, {"s_opacity", 2},
    {"cap", 2},     {"join", 2},      {"m_limit", 2}, {"fill", 2},
    {"f_color", 3}, {"f_opacity", 4}, {"eo_fill", 4}, {"flatness", 4},
};
constexpr const char* kDefaultLines[5] = {"set_def_shape_attr", nullptr, "set_def_shape_attr2",
                                          "set_def_shape_attr3", "set_def_shape_attr4"};
constexpr const char* kDefaultsEnd = "end_def_shape_attr";

std::vector<uint8_t> encode_defaults(const Value* values) {
  std::vector<uint8_t> out(kHeaderBytes, 0);
  StoreBE16(out.data(), uint16_t(kRecordSetDefaultShapeAttributes));
  for (int i = 0; i < kAttrName; ++i) append_value(&out, ShapeAttribute(i), values[i]);
  StoreBE32(out.data() + 4, uint32_t(out.size()));
  return out;
}

bool read_defaults(const uint8_t* bytes, size_t size, Value* values) {
  size_t at = kHeaderBytes;
  for (int i = 0; i < kAttrName; ++i)
    if (!read_value(bytes, size, &at, ShapeAttribute(i), &values[i])) return false;
  return true;
}

std::string default_value_text(int i, const Value& v) {
  if (i == kAttrFlatness) return fixed_text("%3.0f", v.number);
  // The value part of the attribute's own line, after its keyword.
  const std::string line = value_line(ShapeAttribute(i), v);
  return line.substr(std::strlen(kForms[i].keyword) + 1);
}

bool print_set_def_shape_attr(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  Value values[kAttrName];
  if (!read_defaults(bytes, size, values)) return false;
  std::vector<std::string> out;
  int line = -1;
  for (int i = 0; i < kAttrName; ++i) {
    if (kDefaultFields[i].line != line) {
      line = kDefaultFields[i].line;
      out.emplace_back(kDefaultLines[line]);
    }
    out.back() +=
        std::string(" ") + kDefaultFields[i].keyword + " " + default_value_text(i, values[i]);
  }
  out.emplace_back(kDefaultsEnd);
  lines->insert(lines->end(), out.begin(), out.end());
  return true;
}

bool parse_set_def_shape_attr(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  std::string text = line->line;
  const char* cursor = text.c_str() + line->cursor;
  int current = 0;
  Value values[kAttrName];
  for (int i = 0; i < kAttrName; ++i) {
    if (kDefaultFields[i].line != current) {
      if (!line_ends(&cursor, line) || !next_continuation(line, &text)) return false;
      cursor = text.c_str();
      current = kDefaultFields[i].line;
      if (!read_keyword(&cursor, line, kDefaultLines[current])) return false;
    }
    if (!read_keyword(&cursor, line, kDefaultFields[i].keyword) ||
        !parse_value(&cursor, line, ShapeAttribute(i), &values[i]))
      return false;
  }
  if (!line_ends(&cursor, line) || !next_continuation(line, &text)) return false;
  cursor = text.c_str();
  if (!read_keyword(&cursor, line, kDefaultsEnd) || !line_ends(&cursor, line)) return false;
  const std::vector<uint8_t> record = encode_defaults(values);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool describe_set_def_shape_attr(const uint8_t* bytes, size_t size, int32_t base_position) {
  ShapeAttributeFlags all{};
  all.fill(true);
  return describe_values(bytes, size, kHeaderBytes, all, kAttrName, base_position);
}

bool play_set_def_shape_attr(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  Value values[kAttrName];
  if (!read_defaults(bytes, size, values)) return false;
  for (int i = 0; i < kAttrName; ++i) store_pending(ShapeAttribute(i), values[i]);
  store_pending_as_defaults();
  record_default_shape_attributes();
  return true;
}

}  // namespace
}  // namespace shape_attribute_scripts

std::vector<uint8_t> encode_shape_attributes_record(const ShapeAttributeFlags& present) {
  using namespace shape_attribute_scripts;
  Value values[kShapeAttributeCount];
  for (int i = 0; i < kShapeAttributeCount; ++i)
    if (present[size_t(i)]) values[i] = pending_value(ShapeAttribute(i));
  return encode(present, values);
}

void record_shape_attributes(const ShapeAttributeFlags& present) {
  using namespace shape_attribute_scripts;
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const std::vector<uint8_t> record = encode_shape_attributes_record(present);
  write_script_record_header(kRecordSetShapeAttributes, 0, int32_t(record.size()));
  int16_t flags[kShapeAttributeCount];
  for (int i = 0; i < kShapeAttributeCount; ++i) flags[i] = present[size_t(i)] ? 1 : 0;
  write(flags, int32_t(sizeof flags), kWord16);
  for (int i = 0; i < kShapeAttributeCount; ++i) {
    if (!present[size_t(i)]) continue;
    const Value v = pending_value(ShapeAttribute(i));
    switch (kForms[i].form) {
      case Form::kWord: {
        const auto w = int16_t(v.number);
        write(&w, 2, kWord16);
        break;
      }
      case Form::kColour:
      case Form::kFixed:
        write(&v.number, 4, kWord32);
        break;
      case Form::kName: {
        std::vector<uint8_t> field(name_field_bytes(v.name.size()), 0);
        field[0] = uint8_t(v.name.size());
        std::memcpy(field.data() + 1, v.name.data(), v.name.size());
        write(field.data(), int32_t(field.size()), kRaw);
        break;
      }
    }
  }
}

std::vector<uint8_t> encode_default_shape_attributes_record() {
  using namespace shape_attribute_scripts;
  Value values[kAttrName];
  for (int i = 0; i < kAttrName; ++i) values[i] = pending_value(ShapeAttribute(i));
  return encode_defaults(values);
}

void record_default_shape_attributes() {
  using namespace shape_attribute_scripts;
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordSetDefaultShapeAttributes, 0, int32_t(kDefaultsRecordBytes));
  for (int i = 0; i < kAttrName; ++i) {
    const Value v = pending_value(ShapeAttribute(i));
    if (kForms[i].form == Form::kWord) {
      const auto w = int16_t(v.number);
      write(&w, 2, kWord16);
    } else {
      write(&v.number, 4, kWord32);
    }
  }
}

void register_shape_attribute_commands() {
  using namespace shape_attribute_scripts;
  ScriptCommandDecl decl = script_command(kRecordSetShapeAttributes);
  decl.entries = {.parse = &parse_set_shape_attr,
                  .print = &print_set_shape_attr,
                  .describe = &describe_set_shape_attr,
                  .play = &play_set_shape_attr};
  register_script_command_decl(decl);
  ScriptCommandDecl defaults = script_command(kRecordSetDefaultShapeAttributes);
  defaults.entries = {.parse = &parse_set_def_shape_attr,
                      .print = &print_set_def_shape_attr,
                      .describe = &describe_set_def_shape_attr,
                      .play = &play_set_def_shape_attr};
  register_script_command_decl(defaults);
}
