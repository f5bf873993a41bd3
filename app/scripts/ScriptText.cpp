#include "app/scripts/ScriptText.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "app/document/model/UpwardCalls.h"
#include "app/scriptcore/ScriptCommandTable.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "platform/os/fd_io.h"
#include "platform/os/paths.h"

using namespace bw::scriptcore;

namespace {

// --- the import state ---

struct TextNameNode {
  uint16_t hash = 0;
  int16_t index = 0;
  int32_t next = -1;  // next node of the bucket, -1 at its end
  char name[kScriptWordMax + 1] = {};
};
constexpr int32_t kTextNameBuckets = 47;

struct TextState {
  ScriptImportError last_error;
  // Where each line's records begin on the stream of the last import, in
  // order: (byte offset, line number).
  std::vector<std::pair<int32_t, int32_t>> line_starts;
  // The name index of the running import.
  bool index_built = false;
  std::vector<TextNameNode> nodes;
  std::array<int32_t, kTextNameBuckets> first{};
  std::array<int32_t, kTextNameBuckets> last{};
};

TextState& text_state() {
  static TextState s;
  return s;
}

constexpr char kTextCR = '\r';

bool text_is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The parse error of a missing or unreadable number.
bool text_number_read(ScanResult r) {
  if (r == ScanResult::kOk) return true;
  set_script_parse_error(r == ScanResult::kNoNumber ? ScriptTextError::kNotANumber
                                                    : ScriptTextError::kOutOfRange);
  return false;
}

}  // namespace

// --- Parameter-command lines ---

bool parse_int16_parameter(record_stream* stream, const char** cursor, int16_t parameter) {
  skip_blanks(cursor);
  int16_t value = 0;
  if (!text_number_read(scan_short(cursor, &value))) return false;
  if (!expect_end_of_line(cursor)) return false;
  stream_command_int16(stream, parameter, value);
  return true;
}

bool read_check_word(const char** cursor, int16_t* value) {
  skip_blanks(cursor);
  char word[kScriptWordMax + 1] = {};
  if (!scan_word(cursor, word)) return set_script_parse_error(ScriptTextError::kNotAChoice), false;
  if (std::strcmp(word, "checked") == 0)
    *value = 1;
  else if (std::strcmp(word, "unchecked") == 0)
    *value = 0;
  else
    return set_script_parse_error(ScriptTextError::kNotAChoice), false;
  return true;
}

bool parse_check_parameter(record_stream* stream, const char** cursor, int16_t parameter) {
  int16_t value = 0;
  if (!read_check_word(cursor, &value)) return false;
  if (!expect_end_of_line(cursor)) return false;
  stream_command_int16(stream, parameter, value);
  return true;
}

bool parse_unit_parameter(record_stream* stream, const char** cursor, int16_t parameter,
                          ScriptValueUnit unit) {
  int32_t fixed = 0;
  switch (unit) {
    case ScriptValueUnit::kPercent:
    case ScriptValueUnit::kDegrees: {
      int16_t value = 0;
      if (!read_short_arg(cursor, nullptr, &value, 1, 0)) return false;
      if (unit == ScriptValueUnit::kPercent && value < 0)
        return set_script_parse_error(ScriptTextError::kNegative), false;
      const bool percent = unit == ScriptValueUnit::kPercent;
      if (!expect_keyword(cursor, percent ? "percent" : "degrees")) return false;
      fixed = percent ? percent_to_fixed(value) : degrees_to_fixed(value);
      break;
    }
    case ScriptValueUnit::kReal:
      if (!read_number_arg(cursor, nullptr, &fixed, 1, 0)) return false;
      break;
    case ScriptValueUnit::kWhole: {
      int32_t value = 0;
      if (!read_int32_arg(cursor, nullptr, &value, 1, 0)) return false;
      if (value > 32767 || value < -32768)
        return set_script_parse_error(ScriptTextError::kOutOfRange), false;
      fixed = whole_to_fixed(value);
      break;
    }
    default:
      return set_script_parse_error(ScriptTextError::kOutOfRange), false;
  }
  if (!expect_end_of_line(cursor)) return false;
  stream_command_int32(stream, parameter, fixed);
  return true;
}

// --- Command-name index ---

uint16_t command_name_hash(const char* name) {
  uint16_t h = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    h = static_cast<uint16_t>(h << 3 | h >> 13);
    h = static_cast<uint16_t>(h + static_cast<int16_t>(static_cast<signed char>(*p)));
  }
  return static_cast<uint16_t>(h & 0x7FFF);
}

bool build_command_name_index() {
  TextState& t = text_state();
  free_command_name_index();
  try {
    t.nodes.reserve(static_cast<size_t>(script_command_name_count()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  t.first.fill(-1);
  t.last.fill(-1);
  for (int32_t i = 0; i < script_command_name_count(); ++i) {
    const char* name = script_command_name(i);
    if (name[0] == '\0') break;
    if (name[0] == '(') continue;
    TextNameNode node;
    node.index = static_cast<int16_t>(i);
    if (name[0] == '[') {
      const char* p = name + 1;
      int32_t n = 0;
      while (text_is_digit(*p)) n = std::min(n * 10 + (*p++ - '0'), 32767);
      if (*p == ']' && p > name + 1) {
        node.index = static_cast<int16_t>(n);
        name = p + 1;
      }
    }
    std::strncpy(node.name, name, kScriptWordMax);
    node.name[kScriptWordMax] = '\0';
    node.hash = command_name_hash(node.name);
    const int32_t bucket = node.hash % kTextNameBuckets;
    const int32_t at = static_cast<int32_t>(t.nodes.size());
    t.nodes.push_back(node);
    if (t.last[static_cast<size_t>(bucket)] < 0)
      t.first[static_cast<size_t>(bucket)] = at;
    else
      t.nodes[static_cast<size_t>(t.last[static_cast<size_t>(bucket)])].next = at;
    t.last[static_cast<size_t>(bucket)] = at;
  }
  t.index_built = true;
  return true;
}

void free_command_name_index() {
  TextState& t = text_state();
  t.nodes.clear();
  t.index_built = false;
}

bool find_command_by_name(const char* name, int32_t* index) {
  const TextState& t = text_state();
  if (!t.index_built) {
    for (int32_t i = 0; i < script_command_name_count(); ++i)
      if (std::strcmp(script_command_name(i), name) == 0) {
        *index = i;
        return true;
      }
    return false;
  }
  const uint16_t hash = command_name_hash(name);
  for (int32_t at = t.first[hash % kTextNameBuckets]; at >= 0;
       at = t.nodes[static_cast<size_t>(at)].next) {
    const TextNameNode& node = t.nodes[static_cast<size_t>(at)];
    if (node.hash == hash && std::strcmp(node.name, name) == 0) {
      *index = node.index;
      return true;
    }
  }
  return false;
}

// --- Import ---

namespace {

// A command whose name begins with a digit ("4_pt_tiling") prints a line
// that the word reader, which wants a letter first, would refuse: such a
// word is taken as a name when the table holds it.
bool scan_digit_led_name(const char** cursor, char word[kScriptWordMax + 1]) {
  const char* p = *cursor;
  if (script_char_class(*p) != kCharDigit || !scan_command_word(&p, word)) return false;
  int32_t index = -1;
  if (!find_command_by_name(word, &index)) return false;
  *cursor = p;
  return true;
}

TVXStringUTF8 text_progress_label(int16_t entry) {
  if (HasIndexedString(1, entry)) return load_indexed_string(1, entry);
  return TVXStringUTF8();
}

void text_begin_progress(int16_t entry) {
  begin_progress(text_progress_label(entry));
}
bool text_progress_cancelled(size_t position, size_t size) {
  if (size == 0) return false;
  return update_progress(static_cast<float>(std::min(1.0, static_cast<double>(position) / size)));
}
void text_end_progress() {
  end_progress();
}

// The end of the line without its CR.
size_t text_line_length(const char* line) {
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == kTextCR) --n;
  return n;
}

bool run_text_import(record_stream* destination, ScriptLineReader* reader) {
  TextState& t = text_state();
  if (!build_command_name_index()) return false;
  // Points a failed import left unstored never reach this one.
  reset_script_line_readers();
  ScriptParseState& s = script_parse_state();
  s = ScriptParseState{};
  s.importing = true;
  s.input = reader;
  t.last_error = ScriptImportError{};
  t.line_starts.clear();
  text_begin_progress(242);

  char line[kScriptLineBuffer];
  ScriptLineContext context;
  context.next_line = [&s, reader](std::string* next) {
    char buffer[kScriptLineBuffer];
    ++s.line_number;
    const ScriptLineRead r = read_script_line(reader, buffer);
    if (r == ScriptLineRead::kEnd || r == ScriptLineRead::kLastLine) return false;
    if (r == ScriptLineRead::kTooLong) {
      set_script_parse_error(ScriptTextError::kLineTooLong);
      return false;
    }
    next->assign(buffer, text_line_length(buffer));
    return true;
  };
  int16_t code = 0;
  bool ok = false;
  for (;;) {
    if (s.abort) {
      code = s.error;
      break;
    }
    ++s.line_number;
    const ScriptLineRead r = read_script_line(reader, line);
    // A last line without its line end may have been cut short where the
    // file was: it is not played.
    if (r == ScriptLineRead::kEnd || r == ScriptLineRead::kLastLine) {
      ok = true;
      break;
    }
    if (r == ScriptLineRead::kTooLong) {
      code = script_text_error_code(ScriptTextError::kLineTooLong);
      break;
    }
    if (text_progress_cancelled(reader->position, reader->size)) {
      code = 0;
      break;
    }
    const char* p = line;
    skip_blanks(&p);
    if (at_line_end(p)) continue;
    const char* name_start = p;
    char word[kScriptWordMax + 1];
    if (!scan_word(&p, word) && !scan_digit_led_name(&p, word)) {
      code = script_text_error_code(ScriptTextError::kNoWord);
      break;
    }
    int32_t index = -1;
    const CommandNameEntry* entry = nullptr;
    if (find_command_by_name(word, &index)) entry = script_command_name_entry(index);
    if (entry == nullptr || entry->handler == nullptr) {
      code = script_text_error_code(ScriptTextError::kUnknownCommand);
      s.parameter2 = word;
      break;
    }
    t.line_starts.emplace_back(destination->write_position, s.line_number);
    context.line.assign(name_start, text_line_length(name_start));
    context.cursor = static_cast<size_t>(p - name_start);
    context.error = 0;
    context.detail.clear();
    if (!entry->handler(kScriptParse, destination, nullptr, &context, entry->variant)) {
      code = context.error != 0 ? context.error : s.error;
      if (!context.detail.empty()) s.parameter2 = context.detail;
      break;
    }
    if (context.error != 0) {
      code = context.error;
      if (!context.detail.empty()) s.parameter2 = context.detail;
      break;
    }
  }
  s.importing = false;
  s.input = nullptr;
  if (ok) {
    text_end_progress();
    free_command_name_index();
    return true;
  }
  t.last_error.code = code;
  t.last_error.line = s.line_number;
  t.last_error.parameter2 = s.parameter2;
  t.last_error.parameter3 = s.parameter3;
  report_script_parse_error(code);
  return false;
}

}  // namespace

bool import_text_script_bytes(record_stream* destination, const std::vector<uint8_t>& text) {
  ScriptLineReader reader{text.data(), text.size(), 0};
  return run_text_import(destination, &reader);
}

bool import_text_script(record_stream* destination, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::vector<uint8_t> text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    try {
      text.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && bw::platform::ReadFullyAt(fd, text.data(), text.size(), 0);
  close(fd);
  if (!ok) return false;
  return import_text_script_bytes(destination, text);
}

const ScriptImportError& last_script_import_error() {
  return text_state().last_error;
}

int32_t imported_script_line_at(int32_t offset) {
  int32_t line = 0;
  for (const auto& [start, number] : text_state().line_starts) {
    if (start > offset) break;
    line = number;
  }
  return line;
}

void report_script_parse_error(int16_t code) {
  text_end_progress();
  if (code > 0) {
    const int32_t numbers[2] = {code, script_parse_state().line_number};
    show_alert_with_numbers(kAlertScriptParseError, numbers, 2);
  }
  free_command_name_index();
}

// --- Export ---

bool export_script_as_text(record_stream* source, std::string* out, bool final_newline) {
  std::string* const previous = script_output();
  set_script_output(out);
  const size_t size = static_cast<size_t>(std::max(source->limit, 0));
  text_begin_progress(241);
  bool complete = true;
  std::vector<std::string> lines;
  for (;;) {
    ScriptRecordHeader h;
    const int16_t r = session_get_bytes(source, &h, kScriptRecordHeaderBytes, kSwapHeader);
    if (r != 0) {
      complete = r == 1;
      break;
    }
    (void)text_progress_cancelled(static_cast<size_t>(record_stream_tell(source)), size);
    ScriptHandler handler = nullptr;
    if (h.type == 5 || h.type == 6) {
      const ParameterEntry* p = parameter_entry(static_cast<int16_t>(h.flags & 0xFF));
      const bool wide = p != nullptr && (p->word & kParameter32) != 0;
      if (p != nullptr && wide == (h.type == 5)) handler = p->handler;
    } else if (const RecordTypeEntry* e = record_type_entry(h.type)) {
      handler = e->handler;
    }
    lines.clear();
    if (handler == nullptr || !handler(kScriptPrint, source, &h, &lines, 0)) {
      complete = false;
      break;
    }
    for (const std::string& line : lines) out->append(line).push_back('\n');
  }
  if (final_newline) out->push_back('\n');
  text_end_progress();
  set_script_output(previous);
  return complete;
}

bool export_script_to_file(record_stream* source, const std::string& path, bool final_newline) {
  std::string text;
  const bool complete = export_script_as_text(source, &text, final_newline);
  return bw::platform::WriteFileAtomically(path, text.data(), text.size()) && complete;
}

void reset_script_text_for_tests() {
  text_state() = TextState{};
  reset_script_text_readers_for_tests();
}
