#include "app/shell/NewDocumentRecords.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/shell/FileCommands.h"
#include "foundation/TextEncoding.h"

using namespace bw::scriptcore;

namespace {

void put(record_stream* stream, const void* piece, int32_t count, int16_t kind) {
  if (stream != nullptr) {
    write_session_record(stream, piece, count, kind);
  } else {
    WriteScriptField(piece, count, kind);
  }
}

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// A whole number after its keyword, refused outside its range.
constexpr ScriptField keyed(const char* name, double minimum, double maximum, int16_t label) {
  return {.name = name,
          .type = ScriptFieldType::kKeyedInt16,
          .minimum = minimum,
          .maximum = maximum,
          .refuse = true,
          .label = label};
}
constexpr ScriptField kResolutionField = {.name = "resolution",
                                          .type = ScriptFieldType::kExtended,
                                          .minimum = 1.0,
                                          .maximum = 10000.0,
                                          .refuse = true,
                                          .label = 89,
                                          .form = "%10.5f",
                                          .keyword = ScriptKeyword::kLineWord};
// The older command holds its channels to bytes; the newer one reads what
// its recorders stored, up to 32767 a channel (spilling into the byte
// above), and its player holds them to 0..255.
constexpr ScriptField paper_field(double maximum) {
  return {.name = "paper_color",
          .type = ScriptFieldType::kChannels,
          .minimum = 0,
          .maximum = maximum,
          .refuse = true,
          .label = 90,
          .keyword = ScriptKeyword::kLineWord};
}

// "new" holds sizes of 1 and more; "new_3" reads what older recordings
// stored (0 included) and its player refuses what cannot be made.
constexpr ScriptField kNewFields[] = {
    keyed("width", 1, 32767, 87),
    keyed("height", 1, 32767, 88),
    kResolutionField,
    keyed("width_unit", 1, 7, 105),
    keyed("height_unit", 1, 7, 106),
    keyed("resolution_unit", 1, 2, 107),
    paper_field(255),
};
// The name is written first on the line and stored last.
constexpr ScriptField kNew3Fields[] = {
    keyed("width", 0, 32767, 87),
    keyed("height", 0, 32767, 88),
    kResolutionField,
    keyed("width_unit", 0, 32767, 105),
    keyed("height_unit", 0, 32767, 106),
    keyed("resolution_unit", 0, 32767, 107),
    paper_field(32767),
    {.name = "movie",
     .type = ScriptFieldType::kKeyedInt16,
     .minimum = 0,
     .maximum = 1,
     .refuse = true,
     .label = 91,
     .shown = ScriptFieldShown::kCheckBox},
    keyed("frames", 0, 32767, 92),
    {.type = ScriptFieldType::kString, .label = 93, .line_place = -1},
};
constexpr ScriptCommandDecl kNewDecl = script_command(kNewRecordType, kNewFields);
constexpr ScriptCommandDecl kNew3Decl = script_command(kNew3RecordType, kNew3Fields);

const ScriptCommandDecl& new_decl(bool new_3) {
  return new_3 ? kNew3Decl : kNewDecl;
}

void write_new_record(record_stream* stream, const NewDocumentRecord& r) {
  ScriptRecordHeader header{kNewRecordType, 0, kNewRecordLength};
  put(stream, &header, kScriptRecordHeaderBytes, kSwapHeader);
  const int16_t size[2] = {r.settings.width, r.settings.height};
  put(stream, size, 4, kSwapInt16);
  put(stream, &r.settings.resolution, 8, kSwapExtended);
  const int16_t units[3] = {r.settings.width_unit, r.settings.height_unit,
                            r.settings.resolution_unit};
  put(stream, units, 6, kSwapInt16);
  put(stream, &r.paper, 4, kSwapInt32);
}

// The stored record, as the recorder writes it.
std::vector<uint8_t> new_record_bytes(bool new_3, const NewDocumentRecord& r) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  if (s == nullptr) return {};
  if (new_3) {
    write_new_3_record(s, r);
  } else {
    write_new_record(s, r);
  }
  finish_record_stream(s);
  std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  return bytes;
}

// The fields of a stored record (header and payload); false when they
// cannot be read fully.
bool decode_new_record(const uint8_t* bytes, size_t size, NewDocumentRecord* record) {
  record_stream* s = open_memory_record_stream(std::vector<uint8_t>(bytes, bytes + size));
  if (s == nullptr) return false;
  ScriptRecordHeader header;
  const bool ok = session_get_bytes(s, &header, kScriptRecordHeaderBytes, kSwapHeader) == 0 &&
                  read_new_record(s, header, record);
  close_record_stream(s);
  delete s;
  return ok;
}

}  // namespace

std::string padded_record_name(const std::string& name) {
  const std::string text = name.substr(0, 255);
  std::string out(1, char(uint8_t(text.size())));
  out += text;
  if (out.size() % 2 != 0) out.push_back('\0');
  return out;
}

void write_new_3_record(record_stream* stream, const NewDocumentRecord& r) {
  const std::string name = padded_record_name(r.name);
  ScriptRecordHeader header{kNew3RecordType, 0, kNew3RecordBaseLength + int32_t(name.size())};
  put(stream, &header, kScriptRecordHeaderBytes, kSwapHeader);
  const int16_t size[2] = {r.settings.width, r.settings.height};
  put(stream, size, 4, kSwapInt16);
  put(stream, &r.settings.resolution, 8, kSwapExtended);
  const int16_t units[3] = {r.settings.width_unit, r.settings.height_unit,
                            r.settings.resolution_unit};
  put(stream, units, 6, kSwapInt16);
  put(stream, &r.paper, 4, kSwapInt32);
  const int16_t movie[2] = {int16_t(r.settings.movie ? 1 : 0), r.settings.frames};
  put(stream, movie, 4, kSwapInt16);
  put(stream, name.data(), int32_t(name.size()), kSwapRaw);
}

void record_new_document(canvas* document) {
  if (document == nullptr) return;
  NewDocumentRecord r;
  r.settings = bw::views::new_document_defaults();
  r.paper = current_paper_colour();
  const char* name = document->file_name.UTF8CString();
  r.name = WStringToSystemString(UTF8ToWString(name != nullptr ? name : ""));
  write_new_3_record(nullptr, r);
  set_current_paper_colour(r.paper);
}

uint32_t paper_from_channels(int32_t red, int32_t green, int32_t blue) {
  auto hold = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
  return (hold(red) << 16) | (hold(green) << 8) | hold(blue);
}

bool parse_new_line(bool new_3, const std::string& text, NewDocumentRecord* record,
                    std::string* error) {
  const ScriptCommandDecl& decl = new_decl(new_3);
  std::vector<uint8_t> bytes;
  std::string field;
  const ScriptTextError e =
      parse_script_fields(decl, std::string(decl.name) + " " + text, &bytes, &field);
  if (e != ScriptTextError::kNone)
    return fail(error, "script text error " + std::to_string(script_text_error_code(e)) +
                           (field.empty() ? std::string() : " at \"" + field + "\""));
  return decode_new_record(bytes.data(), bytes.size(), record) ||
         fail(error, "the record cannot be read back");
}

std::string print_new_line(bool new_3, const NewDocumentRecord& r) {
  const std::vector<uint8_t> bytes = new_record_bytes(new_3, r);
  std::string text;
  if (!print_script_fields(new_decl(new_3), bytes.data(), bytes.size(), &text)) return {};
  return text + "\n";
}

bool read_new_record(record_stream* stream, const ScriptRecordHeader& header,
                     NewDocumentRecord* record) {
  const bool new_3 = header.type == kNew3RecordType;
  NewDocumentRecord r;
  int16_t size[2] = {0, 0}, units[3] = {0, 0, 0}, movie[2] = {0, 1};
  if (session_get_bytes(stream, size, 4, kSwapInt16) != 0 ||
      session_get_bytes(stream, &r.settings.resolution, 8, kSwapExtended) != 0 ||
      session_get_bytes(stream, units, 6, kSwapInt16) != 0 ||
      session_get_bytes(stream, &r.paper, 4, kSwapInt32) != 0)
    return false;
  if (new_3) {
    const int32_t name_bytes = header.length - kNew3RecordBaseLength;
    if (name_bytes < 0 || session_get_bytes(stream, movie, 4, kSwapInt16) != 0) return false;
    std::vector<char> name(size_t(name_bytes), '\0');
    if (name_bytes > 0 && session_get_bytes(stream, name.data(), name_bytes, kSwapRaw) != 0)
      return false;
    if (name_bytes > 0) {
      const size_t length = std::min<size_t>(uint8_t(name[0]), size_t(name_bytes) - 1);
      r.name.assign(name.data() + 1, length);
    }
  }
  r.settings.width = size[0];
  r.settings.height = size[1];
  r.settings.width_unit = units[0];
  r.settings.height_unit = units[1];
  r.settings.resolution_unit = units[2];
  r.settings.movie = movie[0] != 0;
  r.settings.frames = movie[1];
  *record = r;
  return true;
}

bool playable_new_record(NewDocumentRecord* record, bool* clamped, std::string* error) {
  if (record->settings.width < 1 || record->settings.height < 1)
    return fail(error, "new_3: the document size must be at least 1 x 1");
  const int32_t red = int32_t(record->paper / 65536u),
                green = int32_t((record->paper / 256u) % 256u),
                blue = int32_t(record->paper % 256u);
  // A recorded red beyond 255 has already spilled into the top byte; the
  // channels are taken apart as recorded and held to 0..255.
  const uint32_t paper = paper_from_channels(red, green, blue);
  if (clamped != nullptr) *clamped = paper != record->paper;
  record->paper = paper;
  return true;
}

namespace {

// Playing: the document is made as File New makes it, without a dialog.
bool play_new_record(bool new_3, NewDocumentRecord r) {
  std::string error;
  bool clamped = false;
  if (!playable_new_record(&r, &clamped, &error)) {
    show_message_text(error.c_str());
    return false;
  }
  if (clamped)
    show_message_text((std::string(new_3 ? "new_3" : "new") +
                       ": a paper colour channel beyond 0..255 was held to that range")
                          .c_str());
  NewDocumentSettings& defaults = bw::views::new_document_defaults();
  defaults = r.settings;
  if (!new_3) defaults.movie = false;
  const Result<canvas*> made =
      bw::views::new_document_with_window(defaults, r.paper, 0, std::string());
  // The player keeps the reason for whoever started the script.
  if (!made.ok()) report_failure(made.status());
  canvas* const document = made.ok() ? made.value() : nullptr;
  if (document != nullptr) {
    if (new_3) {
      uint8_t name[256] = {0};
      const std::string text = r.name.substr(0, 255);
      name[0] = uint8_t(text.size());
      std::memcpy(name + 1, text.data(), text.size());
      set_picture_name_pascal(document, name);
      set_current_paper_colour(r.paper);
      record_new_document(document);
    } else {
      // The older record is recorded again in the newer form, then the
      // document gets the untitled name.
      set_current_paper_colour(r.paper);
      record_new_document(document);
      // From the string data, as every untitled name: the older resource
      // table may be missing, which left the document without a name.
      set_picture_name(document, localized_string_or(1, 6, "Untitled"));
    }
    bw::views::refresh_document_title(document);
  }
  set_current_paper_colour(r.paper);
  return document != nullptr;
}

bool handle_new_records(bool new_3, int16_t op, record_stream* stream, ScriptRecordHeader* header,
                        void* context) {
  if (op == kScriptRegister) return true;
  const ScriptCommandDecl& decl = new_decl(new_3);
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    std::vector<uint8_t> bytes;
    const ScriptTextError e =
        parse_script_fields(decl, line->line, line->next_line, &bytes, &line->detail);
    line->error = script_text_error_code(e);
    if (e != ScriptTextError::kNone) return false;
    write_session_record(stream, bytes.data(), int32_t(bytes.size()), kSwapRaw);
    return true;
  }
  if (header == nullptr) return false;
  const int32_t start = record_stream_tell(stream) - kScriptRecordHeaderBytes;
  NewDocumentRecord r;
  if (!read_new_record(stream, *header, &r)) return false;
  if (op == kScriptPrint) {
    std::string text = print_new_line(new_3, r);
    if (text.empty()) return false;
    text.pop_back();
    if (context != nullptr) static_cast<std::vector<std::string>*>(context)->push_back(text);
    return true;
  }
  if (op == kScriptPlay) return play_new_record(new_3, r);
  const std::vector<uint8_t> bytes = new_record_bytes(new_3, r);
  return describe_script_fields(decl, bytes.data(), bytes.size(), start);
}

template <bool New3>
bool play_new(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  NewDocumentRecord r;
  return decode_new_record(bytes, size, &r) && play_new_record(New3, r);
}

}  // namespace

void register_new_document_script_commands() {
  ScriptCommandDecl older = kNewDecl;
  older.entries.play = &play_new<false>;
  register_script_command_decl(older);
  ScriptCommandDecl newer = kNew3Decl;
  newer.entries.play = &play_new<true>;
  register_script_command_decl(newer);
}

bool handle_new_command(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                        void* context, int16_t) {
  return handle_new_records(false, op, stream, header, context);
}

bool handle_new_3_command(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                          void* context, int16_t) {
  return handle_new_records(true, op, stream, header, context);
}
