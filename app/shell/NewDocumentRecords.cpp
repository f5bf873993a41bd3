#include "app/shell/NewDocumentRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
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

// A cursor over the words of a line.
struct Words {
  const std::string& text;
  size_t at = 0;

  void skip_space() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  bool word(std::string* out) {
    skip_space();
    const size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    *out = text.substr(start, at - start);
    return !out->empty();
  }
  bool at_end() {
    skip_space();
    return at >= text.size();
  }
  bool quoted(std::string* out) {
    skip_space();
    const char* cursor = text.c_str() + at;
    if (!scan_quoted_string(&cursor, out)) return false;
    at = size_t(cursor - text.c_str());
    return true;
  }
};

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// The next word is `key`: a line that ends first misses the field, another
// word is the wrong one.
bool expect_key(Words& w, const char* key, std::string* error) {
  std::string word;
  if (!w.word(&word)) return fail(error, std::string("missing the field \"") + key + "\"");
  if (word != key) return fail(error, std::string("expected \"") + key + "\"");
  return true;
}

bool keyword_int(Words& w, const char* key, int32_t lo, int32_t hi, int32_t* value,
                 std::string* error) {
  std::string word;
  if (!expect_key(w, key, error)) return false;
  if (!w.word(&word)) return fail(error, std::string("missing the value of \"") + key + "\"");
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (end == word.c_str() || *end != '\0' || v < lo || v > hi)
    return fail(error, std::string("bad value for \"") + key + "\": " + word);
  *value = int32_t(v);
  return true;
}

bool keyword_real(Words& w, const char* key, double lo, double hi, double* value,
                  std::string* error) {
  std::string word;
  if (!expect_key(w, key, error)) return false;
  if (!w.word(&word)) return fail(error, std::string("missing the value of \"") + key + "\"");
  // Locale-independent: the decimal point is always '.'.
  double v = 0.0;
  int consumed = 0;
  if (std::sscanf(word.c_str(), "%lf%n", &v, &consumed) != 1 || size_t(consumed) != word.size() ||
      !(v >= lo && v <= hi))
    return fail(error, std::string("bad value for \"") + key + "\": " + word);
  *value = v;
  return true;
}

bool keyword(Words& w, const char* key, std::string* error) {
  return expect_key(w, key, error);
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
  Words w{text};
  NewDocumentRecord r;
  if (new_3 && !w.quoted(&r.name)) return fail(error, "expected the quoted document name");
  if (r.name.size() > 255) return fail(error, "the document name is longer than 255 bytes");
  // "new" holds sizes of 1 and more; "new_3" reads what older recordings
  // stored (0 included) and its player refuses what cannot be made.
  const int32_t min_size = new_3 ? 0 : 1;
  const int32_t max_unit = new_3 ? 32767 : 7;
  const int32_t max_channel = new_3 ? 32767 : 255;
  int32_t width = 0, height = 0, wu = 0, hu = 0, ru = 0, red = 0, green = 0, blue = 0;
  double resolution = 0.0;
  if (!keyword_int(w, "width", min_size, 32767, &width, error) ||
      !keyword_int(w, "height", min_size, 32767, &height, error) ||
      !keyword_real(w, "resolution", 1.0, 10000.0, &resolution, error) ||
      !keyword_int(w, "width_unit", new_3 ? 0 : 1, max_unit, &wu, error) ||
      !keyword_int(w, "height_unit", new_3 ? 0 : 1, max_unit, &hu, error) ||
      !keyword_int(w, "resolution_unit", new_3 ? 0 : 1, new_3 ? 32767 : 2, &ru, error) ||
      !keyword(w, "paper_color", error) || !keyword_int(w, "red", 0, max_channel, &red, error) ||
      !keyword_int(w, "green", 0, max_channel, &green, error) ||
      !keyword_int(w, "blue", 0, max_channel, &blue, error))
    return false;
  int32_t movie = 0, frames = 1;
  if (new_3 && (!keyword_int(w, "movie", 0, 1, &movie, error) ||
                !keyword_int(w, "frames", 0, 32767, &frames, error)))
    return false;
  if (!w.at_end()) return fail(error, "unexpected text at the end of the line");
  r.settings = NewDocumentSettings{int16_t(width), int16_t(height), resolution,      int16_t(wu),
                                   int16_t(hu),    int16_t(ru),     int16_t(frames), movie != 0};
  // The channels are combined as stored: the player holds them to 0..255.
  r.paper = uint32_t(red) * 65536u + uint32_t(green) * 256u + uint32_t(blue);
  *record = r;
  return true;
}

std::string print_new_line(bool new_3, const NewDocumentRecord& r) {
  const NewDocumentSettings& s = r.settings;
  const int red = int((r.paper >> 16) & 0xFF), green = int((r.paper >> 8) & 0xFF),
            blue = int(r.paper & 0xFF);
  char buffer[700];
  if (new_3) {
    std::snprintf(buffer, sizeof buffer,
                  " width %d height %d resolution %10.5f width_unit %d height_unit %d "
                  "resolution_unit %d paper_color red %d green %d blue %d movie %d frames %d\n",
                  s.width, s.height, s.resolution, s.width_unit, s.height_unit, s.resolution_unit,
                  red, green, blue, s.movie ? 1 : 0, s.frames);
    return "new_3 " + quote_script_string(r.name) + buffer;
  }
  std::snprintf(buffer, sizeof buffer,
                "new width %d height %d resolution %10.5f width_unit %d height_unit %d "
                "resolution_unit %d paper_color red %d green %d blue %d\n",
                s.width, s.height, s.resolution, s.width_unit, s.height_unit, s.resolution_unit,
                red, green, blue);
  return buffer;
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

// The script text error of a parse failure, and the field it names (the
// text in quotes) for its detail.
int16_t line_error(const std::string& why, std::string* field) {
  const size_t open = why.find('"');
  const size_t close = open == std::string::npos ? open : why.find('"', open + 1);
  if (close != std::string::npos) *field = why.substr(open + 1, close - open - 1);
  if (why.find("unexpected text") != std::string::npos) return int16_t(ScriptTextError::kTextLeft);
  if (why.find("quoted") != std::string::npos) return int16_t(ScriptTextError::kNoString);
  if (why.rfind("missing", 0) == 0) return int16_t(ScriptTextError::kLineEndedEarly);
  if (why.rfind("expected", 0) == 0) return int16_t(ScriptTextError::kOtherKeyword);
  return int16_t(ScriptTextError::kOutOfRange);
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
  if (op == kScriptParse) {
    auto* line = static_cast<ScriptLineContext*>(context);
    if (line == nullptr) return false;
    NewDocumentRecord r;
    std::string error;
    if (!parse_new_line(new_3, line->line.substr(std::min(line->cursor, line->line.size())), &r,
                        &error)) {
      line->error = line_error(error, &line->detail);
      return false;
    }
    if (new_3) {
      write_new_3_record(stream, r);
    } else {
      write_new_record(stream, r);
    }
    return true;
  }
  if (header == nullptr) return false;
  NewDocumentRecord r;
  if (!read_new_record(stream, *header, &r)) return false;
  if (op == kScriptPrint) {
    if (context != nullptr) {
      std::string text = print_new_line(new_3, r);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      static_cast<std::vector<std::string>*>(context)->push_back(text);
    }
    return true;
  }
  if (op == kScriptPlay) return play_new_record(new_3, r);
  return true;  // describe: the fields are shown by the record editor
}

// The records' declarations, read, printed and played through the handlers above
// over a memory stream of the record.
constexpr ScriptCommandDecl kNewDocumentCommands[] = {
    script_command(kNewRecordType),
};
constexpr ScriptCommandDecl kNewDocument3Commands[] = {
    script_command(kNew3RecordType),
};

bool parse_new_records(bool new_3, ScriptLineContext* line, std::vector<uint8_t>* record) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  if (s == nullptr) return false;
  const bool parsed = handle_new_records(new_3, kScriptParse, s, nullptr, line);
  finish_record_stream(s);
  if (parsed) *record = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  return parsed;
}

bool run_stored_new_record(bool new_3, int16_t op, const uint8_t* bytes, size_t size,
                           void* context) {
  record_stream* s = open_memory_record_stream(std::vector<uint8_t>(bytes, bytes + size));
  if (s == nullptr) return false;
  ScriptRecordHeader header;
  const bool ok = session_get_bytes(s, &header, kScriptRecordHeaderBytes, kSwapHeader) == 0 &&
                  handle_new_records(new_3, op, s, &header, context);
  close_record_stream(s);
  delete s;
  return ok;
}

template <bool New3>
bool parse_new(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  return parse_new_records(New3, line, record);
}
template <bool New3>
bool print_new(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return run_stored_new_record(New3, kScriptPrint, bytes, size, lines);
}
template <bool New3>
bool describe_new(const uint8_t* bytes, size_t size, int32_t) {
  return run_stored_new_record(New3, kScriptDescribe, bytes, size, nullptr);
}
template <bool New3>
bool play_new(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return run_stored_new_record(New3, kScriptPlay, bytes, size, nullptr);
}

}  // namespace

void register_new_document_script_commands() {
  register_script_commands(kNewDocumentCommands, {.parse = &parse_new<false>,
                                                  .print = &print_new<false>,
                                                  .describe = &describe_new<false>,
                                                  .play = &play_new<false>});
  register_script_commands(kNewDocument3Commands, {.parse = &parse_new<true>,
                                                   .print = &print_new<true>,
                                                   .describe = &describe_new<true>,
                                                   .play = &play_new<true>});
}

bool handle_new_command(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                        void* context, int16_t) {
  return handle_new_records(false, op, stream, header, context);
}

bool handle_new_3_command(int16_t op, record_stream* stream, ScriptRecordHeader* header,
                          void* context, int16_t) {
  return handle_new_records(true, op, stream, header, context);
}
