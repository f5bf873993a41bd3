// The records of the curve and handle edits (ShapeCurveEdit.h): their
// text forms, recorders and playback.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace shape_curve_edit_script {

constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kFourWordBytes = kHeaderBytes + 16;
// delta_x, delta_y, corner, preserve, size.
constexpr int32_t kWingFixedBytes = kHeaderBytes + 14;
constexpr int32_t kMaxReferenceBytes = 100000000;
// Session pieces of the reference text.
constexpr int32_t kPieceBytes = 32000;
constexpr size_t kDataLineChars = 64;

constexpr ScriptField kCurveMoveFields[] = {
    {.name = "fromx", .type = ScriptFieldType::kFixed, .label = 345},
    {.name = "fromy", .type = ScriptFieldType::kFixed, .label = 345},
    {.name = "tox", .type = ScriptFieldType::kFixed, .label = 345},
    {.name = "toy", .type = ScriptFieldType::kFixed, .label = 345},
};
constexpr ScriptField kCornerClickFields[] = {
    {.name = "start_x", .type = ScriptFieldType::kFixed, .label = 347},
    {.name = "start_y", .type = ScriptFieldType::kFixed, .label = 348},
    {.name = "end_x", .type = ScriptFieldType::kFixed, .label = 347},
    {.name = "end_y", .type = ScriptFieldType::kFixed, .label = 348},
};

int32_t word_at(const uint8_t* bytes, size_t offset) {
  return int32_t(bw::platform::LoadBE32(bytes + offset));
}

void write_four_words(int16_t type, LongPoint a, LongPoint b) {
  const auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const int32_t words[4] = {a.x, a.y, b.x, b.y};
  write_script_record_header(type, 0, kFourWordBytes);
  write(words, int32_t(sizeof words), 2);
}

// Five decimals tell every 16.16 value from its neighbours, so the line
// reads back to the same record.
bool print_four_words(const char* format, const uint8_t* bytes, size_t size,
                      std::vector<std::string>* lines) {
  if (size < size_t(kFourWordBytes)) return false;
  char line[200];
  std::snprintf(line, sizeof line, format, word_at(bytes, 8) / 65536.0,
                word_at(bytes, 12) / 65536.0, word_at(bytes, 16) / 65536.0,
                word_at(bytes, 20) / 65536.0);
  lines->emplace_back(line);
  return true;
}

bool print_curve_move(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_four_words("curve_move fromx %8.5f fromy %8.5f tox %8.5f toy %8.5f", bytes, size,
                          lines);
}
bool print_corner_click(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  return print_four_words("corner_click start_x %8.5f start_y %8.5f end_x %8.5f end_y %8.5f", bytes,
                          size, lines);
}

bool read_two_points(const uint8_t* bytes, size_t size, LongPoint* a, LongPoint* b) {
  if (size < size_t(kFourWordBytes)) return false;
  *a = LongPoint{word_at(bytes, 8), word_at(bytes, 12)};
  *b = LongPoint{word_at(bytes, 16), word_at(bytes, 20)};
  map_playback_point(&a->x, &a->y);
  map_playback_point(&b->x, &b->y);
  return true;
}

bool play_curve_move(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  LongPoint from{}, to{};
  if (!read_two_points(bytes, size, &from, &to)) return false;
  drag_curve_segment(nullptr, &from, &to);
  return true;
}

bool play_corner_click(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  LongPoint click{}, end{};
  if (!read_two_points(bytes, size, &click, &end)) return false;
  convert_point_drag(nullptr, &click, &end);
  return true;
}

// --- control_point_wing_change -------------------------------------------------------

bool read_real(ScriptLineContext* line, const char* keyword, double* out) {
  const std::string k = next_line_word(line);
  if (k.empty()) return fail_script_line(line, ScriptTextError::kNoKeyword);
  if (k != keyword) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string v = next_line_word(line);
  if (v.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  char* stop = nullptr;
  errno = 0;
  *out = std::strtod(v.c_str(), &stop);
  if (stop == v.c_str() || *stop != '\0')
    return fail_script_line(line, ScriptTextError::kNotANumber);
  return true;
}

bool read_whole(ScriptLineContext* line, const char* keyword, double low, double high,
                int64_t* out) {
  double v = 0;
  if (!read_real(line, keyword, &v)) return false;
  if (v != double(int64_t(v))) return fail_script_line(line, ScriptTextError::kNotANumber);
  *out = int64_t(std::clamp(v, low, high));
  return true;
}

int32_t to_fixed(double v) {
  const double scaled = std::clamp(v * 65536.0, -2147483648.0, 2147483647.0);
  return int32_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// The reference text from the "string_data" lines after the first line:
// each line's characters, blanks between them skipped, until `size` are
// read; a control character or an empty data line is error 22.
bool read_reference_text(ScriptLineContext* line, size_t size, std::string* text) {
  while (text->size() < size) {
    std::string next;
    if (!line->next_line || !line->next_line(&next))
      return fail_script_line(line, ScriptTextError::kScriptEnded);
    ScriptLineContext data{next, 0, nullptr, 0, {}};
    const std::string keyword = next_line_word(&data);
    if (keyword.empty()) return fail_script_line(line, ScriptTextError::kNoWord);
    if (keyword != "string_data") return fail_script_line(line, ScriptTextError::kWrongKeyword);
    size_t i = data.cursor;
    bool any = false;
    for (;;) {
      while (i < next.size() && (next[i] == ' ' || next[i] == '\t')) ++i;
      if (i >= next.size() || next[i] == '\r' || next[i] == '\n') break;
      if (text->size() == size) break;
      if (static_cast<unsigned char>(next[i]) < 0x20)
        return fail_script_line(line, ScriptTextError::kControlCharacter);
      text->push_back(next[i++]);
      any = true;
    }
    if (!any) return fail_script_line(line, ScriptTextError::kControlCharacter);
    while (i < next.size() && (next[i] == ' ' || next[i] == '\t')) ++i;
    if (text->size() == size && i < next.size() && next[i] != '\r' && next[i] != '\n')
      return fail_script_line(line, ScriptTextError::kTextLeft);
  }
  return true;
}

bool parse_wing_change(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  double dx = 0, dy = 0;
  int64_t corner = 0, preserve = 0, size = 0;
  if (!read_real(line, "delta_x", &dx) || !read_real(line, "delta_y", &dy) ||
      !read_whole(line, "corner", 0, 1, &corner) || !read_whole(line, "preserve", 0, 1, &preserve))
    return false;
  if (!read_whole(line, "size", 0, kMaxReferenceBytes, &size)) return false;
  if (!next_line_word(line).empty()) return fail_script_line(line, ScriptTextError::kTextLeft);
  std::string text;
  if (!read_reference_text(line, size_t(size), &text)) return false;
  if (records != nullptr) {
    const std::string record =
        wing_change_record(text, corner != 0, preserve != 0, LongPoint{to_fixed(dx), to_fixed(dy)});
    records->insert(records->end(), record.begin(), record.end());
  }
  return true;
}

bool print_wing_change(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kWingFixedBytes)) return false;
  const int32_t n = word_at(bytes, 18);
  if (n < 0 || n > kMaxReferenceBytes || size < size_t(kWingFixedBytes) + size_t(n)) return false;
  char line[200];
  std::snprintf(line, sizeof line,
                "control_point_wing_change delta_x %8.5f delta_y %8.5f corner %d preserve %d "
                "size %ld",
                word_at(bytes, 8) / 65536.0, word_at(bytes, 12) / 65536.0, int(bytes[16]),
                int(bytes[17]), long(n));
  lines->emplace_back(line);
  const char* text = reinterpret_cast<const char*>(bytes + kWingFixedBytes);
  for (size_t i = 0; i < size_t(n); i += kDataLineChars)
    lines->push_back("  string_data  " +
                     std::string(text + i, std::min(kDataLineChars, size_t(n) - i)));
  return true;
}

// Plays the handle move: recorded again first, then the point reference
// resolved (alerts 551 and 552 when it cannot be) and the handle moved.
bool play_wing_change(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kWingFixedBytes)) return false;
  const int32_t n = word_at(bytes, 18);
  if (n < 0 || n > kMaxReferenceBytes || size < size_t(kWingFixedBytes) + size_t(n)) return false;
  if (current_edit_area() == nullptr) return true;
  const std::string text(reinterpret_cast<const char*>(bytes + kWingFixedBytes), size_t(n));
  const LongPoint offset{word_at(bytes, 8), word_at(bytes, 12)};
  const bool corner = bytes[16] != 0, preserve = bytes[17] != 0;
  record_wing_change(text, corner, preserve, offset);
  shape* target = nullptr;
  int16_t index = -1, kind = -1;
  if (!resolve_point_reference(text, &target, &index, &kind)) return false;
  return apply_wing_change(target, index, kind, corner, preserve, offset);
}

}  // namespace shape_curve_edit_script

void record_curve_move(LongPoint start, LongPoint end) {
  using namespace shape_curve_edit_script;
  write_four_words(kRecordCurveMove, start, end);
}

void record_corner_click(LongPoint click, LongPoint end) {
  using namespace shape_curve_edit_script;
  write_four_words(kRecordCornerClick, click, end);
}

std::string wing_change_record(const std::string& reference, bool corner, bool preserve,
                               LongPoint offset) {
  using namespace shape_curve_edit_script;
  // A record's length is even, as every record's: a reference of an odd
  // length ends with a zero pad byte its length word leaves out.
  const size_t length = size_t(kWingFixedBytes) + reference.size();
  std::string r(size_t(kWingFixedBytes), '\0');
  auto* b = reinterpret_cast<uint8_t*>(r.data());
  bw::platform::StoreBE16(b, uint16_t(kRecordWingChange));
  bw::platform::StoreBE16(b + 2, 0);
  bw::platform::StoreBE32(b + 4, uint32_t(length + (length & 1)));
  bw::platform::StoreBE32(b + 8, uint32_t(offset.x));
  bw::platform::StoreBE32(b + 12, uint32_t(offset.y));
  b[16] = corner ? 1 : 0;
  b[17] = preserve ? 1 : 0;
  bw::platform::StoreBE32(b + 18, uint32_t(reference.size()));
  r += reference;
  if ((length & 1) != 0) r += '\0';
  return r;
}

void record_wing_change(const std::string& reference, bool corner, bool preserve,
                        LongPoint offset) {
  using namespace shape_curve_edit_script;
  const auto write = document_script_services().write_script_field;
  if (write == nullptr || reference.size() > size_t(kMaxReferenceBytes)) return;
  const std::string record = wing_change_record(reference, corner, preserve, offset);
  write_script_record_header(kRecordWingChange, 0, int32_t(record.size()));
  // The payload is stored big-endian already; the text and its pad go in
  // pieces the session writer takes.
  write(record.data() + kHeaderBytes, kWingFixedBytes - kHeaderBytes, 0);
  const std::string_view rest = std::string_view(record).substr(size_t(kWingFixedBytes));
  for (size_t i = 0; i < rest.size(); i += size_t(kPieceBytes))
    write(rest.data() + i, int32_t(std::min(rest.size() - i, size_t(kPieceBytes))), 0);
}

void register_curve_edit_script_commands() {
  using namespace shape_curve_edit_script;
  ScriptCommandDecl curve = script_command(kRecordCurveMove, kCurveMoveFields);
  curve.entries.print = &print_curve_move;
  curve.entries.play = &play_curve_move;
  register_script_command_decl(curve);
  ScriptCommandDecl corner = script_command(kRecordCornerClick, kCornerClickFields);
  corner.entries.print = &print_corner_click;
  corner.entries.play = &play_corner_click;
  register_script_command_decl(corner);
  ScriptCommandDecl wing = script_command(kRecordWingChange);
  wing.entries.parse = &parse_wing_change;
  wing.entries.print = &print_wing_change;
  wing.entries.play = &play_wing_change;
  register_script_command_decl(wing);
}
