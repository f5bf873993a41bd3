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

#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ApplicationSeams.h"
#include "app/scripts/ScriptRegistry.h"
#include "platform/fd_io.h"
#include "platform/paths.h"

namespace {

constexpr char kTextCR = '\r';

// --- global text_state ---

struct TextNameNode {
  uint16_t hash = 0;
  int16_t index = 0;
  int32_t next = -1;  // next node of the bucket, -1 at its end
  char name[kScriptWordMax + 1] = {};
};
constexpr int32_t kTextNameBuckets = 47;

struct TextState {
  ScriptParseState parse;
  std::string* output = nullptr;
  ScriptImportError last_error;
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

bool text_is_letter(char c) {
  return script_char_class(c) == kCharLetter;
}
bool text_is_digit(char c) {
  return c >= '0' && c <= '9';
}
int text_hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int32_t text_clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Rounds to nearest, halves away from zero, in 64 bits.
int64_t text_round(double v) {
  return static_cast<int64_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

}  // namespace

// --- Character classes ---

const uint8_t* script_char_classes() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    t.fill(kCharOther);
    for (int c = 1; c < 32; ++c)
      if (c != kTextCR) t[static_cast<size_t>(c)] = kCharBlank;
    t[' '] = kCharBlank;
    for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = kCharLetter;
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = kCharLetter;
    t['_'] = kCharLetter;
    for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = kCharDigit;
    const std::pair<char, ScriptCharClass> marks[] = {
        {'+', kCharPlus},         {'=', kCharEquals},      {'-', kCharMinus},
        {'*', kCharStar},         {'/', kCharSlash},       {'(', kCharOpenParen},
        {')', kCharCloseParen},   {'%', kCharPercent},     {'[', kCharOpenBracket},
        {']', kCharCloseBracket}, {'&', kCharAmpersand},   {'|', kCharBar},
        {'>', kCharGreater},      {'<', kCharLess},        {';', kCharSemicolon},
        {',', kCharComma},        {'"', kCharDoubleQuote}, {'\'', kCharSingleQuote},
    };
    for (const auto& [c, k] : marks) t[static_cast<uint8_t>(c)] = k;
    return t;
  }();
  return table.data();
}

// --- Lines ---

ScriptLineRead read_script_line(ScriptLineReader* reader, char line[kScriptLineBuffer]) {
  int32_t stored = 0;
  while (reader->position < reader->size) {
    if (stored == kScriptLineMax) {
      line[stored] = '\0';
      return ScriptLineRead::kTooLong;
    }
    const char c = static_cast<char>(reader->data[reader->position++]);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && reader->position < reader->size && reader->data[reader->position] == '\n')
        ++reader->position;
      line[stored++] = kTextCR;
      line[stored] = '\0';
      return ScriptLineRead::kLine;
    }
    line[stored++] = c;
  }
  if (stored == 0) {
    line[0] = '\0';
    return ScriptLineRead::kEnd;
  }
  line[stored++] = kTextCR;
  line[stored] = '\0';
  return ScriptLineRead::kLastLine;
}

// --- Scanner ---

void skip_blanks(const char** cursor) {
  const char* p = *cursor;
  while (*p != '\0' && *p != kTextCR && script_char_class(*p) == kCharBlank) ++p;
  *cursor = p;
}

bool skip_to_line_end(const char** cursor) {
  const char* p = *cursor;
  while (*p != '\0' && *p != kTextCR) ++p;
  *cursor = p;
  return *p != '\0';
}

bool at_line_end(const char* cursor) {
  return *cursor == '\0' || *cursor == kTextCR;
}

bool scan_word(const char** cursor, char word[kScriptWordMax + 1], bool upper) {
  const char* p = *cursor;
  if (!text_is_letter(*p)) return false;
  int32_t n = 0;
  while (script_char_class(*p) == kCharLetter || script_char_class(*p) == kCharDigit) {
    if (n < kScriptWordMax) {
      char c = *p;
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      word[n++] = c;
    }
    ++p;
  }
  word[n] = '\0';
  *cursor = p;
  return true;
}

bool scan_quoted_string(const char** cursor, std::string* out) {
  const char* p = *cursor;
  if (*p != '"') return false;
  ++p;
  const char* start = p;
  while (*p != '"') {
    if (*p == '\0' || *p == kTextCR) return false;
    ++p;
  }
  out->assign(start, p);
  *cursor = p + 1;
  return true;
}

ScanResult scan_short(const char** cursor, int16_t* out) {
  int32_t value = 0;
  const char* p = *cursor;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!text_is_digit(*p)) return ScanResult::kNoNumber;
  bool overflow = false;
  for (; text_is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32768) {
      overflow = true;
      value = 32768;
    }
  }
  if (negative) value = -value;
  *cursor = p;
  if (overflow || value > 32767) return ScanResult::kOutOfRange;
  *out = static_cast<int16_t>(value);
  return ScanResult::kOk;
}

ScanResult scan_int32(const char** cursor, int32_t* out) {
  const char* p = *cursor;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!text_is_digit(*p)) return ScanResult::kNoNumber;
  uint64_t value = 0;
  bool overflow = false;
  auto add = [&](uint64_t base, int digit) {
    value = value * base + static_cast<uint64_t>(digit);
    if (value > 0x100000000ull) {
      overflow = true;
      value = 0x100000000ull;
    }
  };
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && text_hex_value(p[2]) >= 0) {
    for (p += 2; text_hex_value(*p) >= 0; ++p) add(16, text_hex_value(*p));
    // Hexadecimal text gives the 32 bits as written.
    if (!overflow && value <= 0xFFFFFFFFull) {
      const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(value));
      *out = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(bits)) : bits;
      *cursor = p;
      return ScanResult::kOk;
    }
  } else if (p[0] == '0') {
    for (++p; *p >= '0' && *p <= '7'; ++p) add(8, *p - '0');
  } else {
    for (; text_is_digit(*p); ++p) add(10, *p - '0');
  }
  *cursor = p;
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (overflow || value > limit) return ScanResult::kOutOfRange;
  *out =
      negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
  return ScanResult::kOk;
}

ScanResult scan_real(const char** cursor, double* out) {
  const char* p = *cursor;
  const char* start = p;
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  while (text_is_digit(*p)) ++p;
  bool any = p != digits;
  if (*p == '.') {
    const char* fraction = ++p;
    while (text_is_digit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return ScanResult::kNoNumber;
  const char* mantissa_end = p;
  int32_t exponent = 0;
  if ((*p == 'e' || *p == 'E') &&
      (text_is_digit(p[1]) || ((p[1] == '-' || p[1] == '+') && text_is_digit(p[2])))) {
    ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    for (; text_is_digit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000);
    if (negative) exponent = -exponent;
  }
  *cursor = p;
  // Exponents are written from -36 to 36; beyond them a value is refused.
  if (exponent > 36 || exponent < -36) return ScanResult::kOutOfRange;
  const char* from = *start == '+' ? start + 1 : start;
  double value = 0;
  const auto result = std::from_chars(from, p, value);
  if (result.ec != std::errc() || !std::isfinite(value)) {
    (void)mantissa_end;
    return ScanResult::kOutOfRange;
  }
  *out = value;
  return ScanResult::kOk;
}

bool scan_hex_byte(const char** cursor, uint8_t* out) {
  const char* p = *cursor;
  const int high = text_hex_value(p[0]);
  if (high < 0) return false;
  const int low = text_hex_value(p[1]);
  if (low < 0) return false;
  *out = static_cast<uint8_t>(high << 4 | low);
  *cursor = p + 2;
  return true;
}

// --- Conversions ---

bool real_to_fixed(double value, int32_t* out) {
  if (!std::isfinite(value)) return false;
  const double scaled = value * 65536.0;
  if (scaled >= 2147483647.5 || scaled <= -2147483648.5) return false;
  *out = static_cast<int32_t>(text_round(scaled));
  return true;
}

int32_t percent_to_fixed(int32_t percent) {
  return text_clamp32(text_round(static_cast<double>(percent) * 65536.0 / 100.0));
}

int32_t degrees_to_fixed(int32_t degrees) {
  return text_clamp32(text_round(static_cast<double>(degrees) * 4294967296.0 / 3754925.0));
}

int32_t whole_to_fixed(int32_t value) {
  return text_clamp32(static_cast<int64_t>(value) * 65536);
}

int32_t fixed_to_percent(int32_t value) {
  return static_cast<int32_t>((static_cast<int64_t>(value) * 100 + 32768) >> 16);
}

int32_t fixed_to_degrees(int32_t value) {
  const int64_t scaled = static_cast<int64_t>(value) * 3754925 / 65536;
  return static_cast<int32_t>((scaled + 32768) >> 16);
}

int32_t fixed_to_whole(int32_t value) {
  return static_cast<int32_t>((static_cast<int64_t>(value) + 32768) >> 16);
}

// --- Parse text_state ---

ScriptParseState& script_parse_state() {
  return text_state().parse;
}

void set_script_parse_error(ScriptTextError code, const char* parameter2, const char* parameter3) {
  ScriptParseState& s = text_state().parse;
  s.error = script_text_error_code(code);
  s.abort = true;
  s.parameter2 = parameter2 != nullptr ? parameter2 : "";
  s.parameter3 = parameter3 != nullptr ? parameter3 : "";
}

// --- Argument readers ---

namespace {

bool parse_fail(ScriptTextError code, const char* p2 = nullptr, const char* p3 = nullptr) {
  set_script_parse_error(code, p2, p3);
  return false;
}

// The keyword when given, then the start of a value.
bool text_value_start(const char** cursor, const char* keyword) {
  if (keyword != nullptr && !expect_keyword(cursor, keyword)) return false;
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return parse_fail(ScriptTextError::kLineEndedEarly);
  return true;
}

bool text_scanned(ScanResult r) {
  if (r == ScanResult::kNoNumber) return parse_fail(ScriptTextError::kNotANumber);
  if (r == ScanResult::kOutOfRange) return parse_fail(ScriptTextError::kOutOfRange);
  return true;
}

template <class T>
T text_clamp_value(T value, T minimum, T maximum) {
  if (maximum < minimum) return value;
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

}  // namespace

bool optional_keyword(const char** cursor, const char* keyword) {
  const char* p = *cursor;
  skip_blanks(&p);
  if (at_line_end(p)) return false;
  char word[kScriptWordMax + 1];
  if (!scan_word(&p, word)) return parse_fail(ScriptTextError::kNoKeyword, keyword);
  if (std::strcmp(word, keyword) != 0) return false;
  skip_blanks(&p);
  *cursor = p;
  return true;
}

bool expect_keyword(const char** cursor, const char* keyword) {
  skip_blanks(cursor);
  char word[kScriptWordMax + 1];
  if (at_line_end(*cursor) || !scan_word(cursor, word))
    return parse_fail(ScriptTextError::kNoKeyword, keyword);
  if (std::strcmp(word, keyword) != 0)
    return parse_fail(ScriptTextError::kOtherKeyword, keyword, word);
  skip_blanks(cursor);
  return true;
}

bool expect_end_of_line(const char** cursor) {
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return true;
  return parse_fail(ScriptTextError::kTextLeft);
}

bool read_short_arg(const char** cursor, const char* keyword, int16_t* out, int16_t minimum,
                    int16_t maximum) {
  if (!text_value_start(cursor, keyword)) return false;
  int16_t value = 0;
  if (!text_scanned(scan_short(cursor, &value))) return false;
  skip_blanks(cursor);
  *out = text_clamp_value(value, minimum, maximum);
  return true;
}

bool read_int32_arg(const char** cursor, const char* keyword, int32_t* out, int32_t minimum,
                    int32_t maximum) {
  if (!text_value_start(cursor, keyword)) return false;
  int32_t value = 0;
  if (!text_scanned(scan_int32(cursor, &value))) return false;
  skip_blanks(cursor);
  *out = text_clamp_value(value, minimum, maximum);
  return true;
}

bool read_number_arg(const char** cursor, const char* keyword, int32_t* out, double minimum,
                     double maximum) {
  if (!text_value_start(cursor, keyword)) return false;
  double value = 0;
  if (!text_scanned(scan_real(cursor, &value))) return false;
  skip_blanks(cursor);
  const bool limited = !(maximum < minimum);
  if (limited) value = text_clamp_value(value, minimum, maximum);
  int32_t fixed = 0;
  if (!real_to_fixed(value, &fixed)) return parse_fail(ScriptTextError::kOutOfRange);
  *out = fixed;
  return true;
}

bool read_double_arg(const char** cursor, const char* keyword, double* out, double minimum,
                     double maximum) {
  if (!text_value_start(cursor, keyword)) return false;
  double value = 0;
  if (!text_scanned(scan_real(cursor, &value))) return false;
  skip_blanks(cursor);
  *out = text_clamp_value(value, minimum, maximum);
  return true;
}

bool read_float_arg(const char** cursor, const char* keyword, float* out, double minimum,
                    double maximum) {
  double value = 0;
  if (!read_double_arg(cursor, keyword, &value, minimum, maximum)) return false;
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
    return parse_fail(ScriptTextError::kOutOfRange);
  *out = static_cast<float>(value);
  return true;
}

bool read_string_arg(const char** cursor, std::string* out) {
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return parse_fail(ScriptTextError::kNoString);
  if (!scan_quoted_string(cursor, out)) return parse_fail(ScriptTextError::kBadString);
  skip_blanks(cursor);
  return true;
}

// --- Dates and times ---

namespace {

// The user's locale for dates and times, made once; the process locale is
// never changed.
locale_t text_user_locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

// Runs `f` with the user's time locale current on this thread.
template <class F>
auto text_with_time_locale(F f) {
  const locale_t previous = uselocale(text_user_locale());
  auto result = f();
  uselocale(previous);
  return result;
}

ScriptDateTime text_from_tm(const struct tm& t) {
  ScriptDateTime d;
  d.year = static_cast<int16_t>(t.tm_year + 1900);
  d.month = static_cast<int16_t>(t.tm_mon + 1);
  d.day = static_cast<int16_t>(t.tm_mday);
  d.hour = static_cast<int16_t>(t.tm_hour);
  d.minute = static_cast<int16_t>(t.tm_min);
  d.second = static_cast<int16_t>(t.tm_sec);
  d.day_of_week = static_cast<int16_t>(t.tm_wday + 1);
  return d;
}

// The word-free text up to the next blank.
std::string text_next_token(const char** cursor) {
  skip_blanks(cursor);
  const char* start = *cursor;
  while (!at_line_end(*cursor) && script_char_class(**cursor) != kCharBlank) ++*cursor;
  return std::string(start, *cursor);
}

}  // namespace

ScriptDateTime current_script_date_time() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm t {};
  localtime_r(&now.tv_sec, &t);
  return text_from_tm(t);
}

bool read_date_time_arg(const char** cursor, ScriptDateTime* out) {
  if (!expect_keyword(cursor, "date")) return false;
  ScriptDateTime now = current_script_date_time();
  ScriptDateTime result = now;
  const std::string date = text_next_token(cursor);
  struct tm t {};
  const bool date_read = text_with_time_locale([&] {
    const char* end = strptime(date.c_str(), "%x", &t);
    return end != nullptr && *end == '\0';
  });
  if (date_read) {
    // The day of the week of the date read.
    t.tm_isdst = -1;
    struct tm copy = t;
    if (mktime(&copy) != static_cast<time_t>(-1)) t.tm_wday = copy.tm_wday;
    const ScriptDateTime d = text_from_tm(t);
    result.year = d.year;
    result.month = d.month;
    result.day = d.day;
    result.day_of_week = d.day_of_week;
  }
  const ScriptParseState saved = text_state().parse;
  if (optional_keyword(cursor, "time")) {
    const std::string time = text_next_token(cursor);
    struct tm clock {};
    const bool time_read = text_with_time_locale([&] {
      const char* end = strptime(time.c_str(), "%H:%M", &clock);
      return end != nullptr && *end == '\0';
    });
    if (time_read) {
      result.hour = static_cast<int16_t>(clock.tm_hour);
      result.minute = static_cast<int16_t>(clock.tm_min);
      result.second = 0;
    }
  } else {
    // No time given: the current time, and no error for the missing word.
    text_state().parse = saved;
  }
  skip_to_line_end(cursor);
  *out = result;
  return true;
}

std::string format_script_date_time(const ScriptDateTime& value) {
  struct tm t {};
  t.tm_year = value.year - 1900;
  t.tm_mon = value.month - 1;
  t.tm_mday = value.day;
  t.tm_hour = value.hour;
  t.tm_min = value.minute;
  t.tm_wday = value.day_of_week - 1;
  char date[64] = {}, time[64] = {};
  text_with_time_locale([&] {
    strftime(date, sizeof date, "%x", &t);
    strftime(time, sizeof time, "%H:%M", &t);
    return 0;
  });
  return std::string("date ") + date + " time " + time;
}

bool read_continuation_line(const char** cursor, char line[kScriptLineBuffer],
                            const char* keyword) {
  ScriptParseState& s = text_state().parse;
  if (!s.importing || s.input == nullptr) return parse_fail(ScriptTextError::kNotImporting);
  ++s.line_number;
  const ScriptLineRead r = read_script_line(s.input, line);
  if (r == ScriptLineRead::kEnd) return parse_fail(ScriptTextError::kScriptEnded);
  if (r == ScriptLineRead::kTooLong) return parse_fail(ScriptTextError::kLineTooLong);
  const char* p = line;
  skip_blanks(&p);
  char word[kScriptWordMax + 1];
  if (!scan_word(&p, word)) return parse_fail(ScriptTextError::kNoWord);
  if (std::strcmp(word, keyword) != 0)
    return parse_fail(ScriptTextError::kWrongKeyword, keyword, word);
  skip_blanks(&p);
  *cursor = p;
  return true;
}

// --- Parameter-command lines ---

bool parse_int16_parameter(record_stream* stream, const char** cursor, int16_t parameter) {
  skip_blanks(cursor);
  int16_t value = 0;
  if (!text_scanned(scan_short(cursor, &value))) return false;
  if (!expect_end_of_line(cursor)) return false;
  stream_command_int16(stream, parameter, value);
  return true;
}

bool parse_check_parameter(record_stream* stream, const char** cursor, int16_t parameter) {
  skip_blanks(cursor);
  char word[kScriptWordMax + 1] = {};
  if (!scan_word(cursor, word)) return parse_fail(ScriptTextError::kNotAChoice);
  int16_t value = 0;
  if (std::strcmp(word, "checked") == 0)
    value = 1;
  else if (std::strcmp(word, "unchecked") != 0)
    return parse_fail(ScriptTextError::kNotAChoice);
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
        return parse_fail(ScriptTextError::kNegative);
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
      if (value > 32767 || value < -32768) return parse_fail(ScriptTextError::kOutOfRange);
      fixed = whole_to_fixed(value);
      break;
    }
    default:
      return parse_fail(ScriptTextError::kOutOfRange);
  }
  if (!expect_end_of_line(cursor)) return false;
  stream_command_int32(stream, parameter, fixed);
  return true;
}

// --- Writers ---

void set_script_output(std::string* out) {
  text_state().output = out;
}

std::string* script_output() {
  return text_state().output;
}

void write_script_line(const char* text) {
  if (std::string* out = text_state().output) out->append(text);
}

namespace {

void text_append_int(std::string* out, int64_t value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, r.ptr);
}

}  // namespace

void write_unit_value(const char* name, int32_t value, ScriptValueUnit unit) {
  std::string* out = text_state().output;
  if (out == nullptr) return;
  switch (unit) {
    case ScriptValueUnit::kPercent:
    case ScriptValueUnit::kDegrees:
    case ScriptValueUnit::kWhole: {
      out->append(name).push_back(' ');
      if (unit == ScriptValueUnit::kPercent) {
        text_append_int(out, fixed_to_percent(value));
        out->append(" percent");
      } else if (unit == ScriptValueUnit::kDegrees) {
        text_append_int(out, fixed_to_degrees(value));
        out->append(" degrees");
      } else {
        text_append_int(out, fixed_to_whole(value));
      }
      out->push_back('\n');
      return;
    }
    case ScriptValueUnit::kReal: {
      // "%10.5f", without regard to the locale.
      char digits[32];
      const auto r = std::to_chars(digits, digits + sizeof digits, value / 65536.0,
                                   std::chars_format::fixed, 5);
      const size_t width = static_cast<size_t>(r.ptr - digits);
      out->append(name).push_back(' ');
      if (width < 10) out->append(10 - width, ' ');
      out->append(digits, r.ptr).push_back('\n');
      return;
    }
  }
}

void write_check_state(const char* name, int16_t value) {
  if (std::string* out = text_state().output)
    out->append(name).append(value != 0 ? " checked\n" : " unchecked\n");
}

void write_short_value(const char* name, int16_t value) {
  std::string* out = text_state().output;
  if (out == nullptr) return;
  out->append(name).push_back(' ');
  text_append_int(out, value);
  out->push_back('\n');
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

TVXStringUTF8 text_progress_label(int16_t entry) {
  const auto& app = document_application_services();
  if (app.has_indexed_string != nullptr && app.load_indexed_string != nullptr &&
      app.has_indexed_string(1, entry))
    return app.load_indexed_string(1, entry);
  return TVXStringUTF8();
}

void text_begin_progress(int16_t entry) {
  if (auto begin = document_application_services().begin_progress)
    begin(text_progress_label(entry));
}
bool text_progress_cancelled(size_t position, size_t size) {
  auto update = document_application_services().update_progress;
  if (update == nullptr || size == 0) return false;
  return update(static_cast<float>(std::min(1.0, static_cast<double>(position) / size)));
}
void text_end_progress() {
  if (auto end = document_application_services().end_progress) end();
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
  ScriptParseState& s = t.parse;
  s = ScriptParseState{};
  s.importing = true;
  s.input = reader;
  t.last_error = ScriptImportError{};
  text_begin_progress(242);

  char line[kScriptLineBuffer];
  ScriptLineContext context;
  context.next_line = [&s, reader](std::string* next) {
    char buffer[kScriptLineBuffer];
    ++s.line_number;
    const ScriptLineRead r = read_script_line(reader, buffer);
    if (r == ScriptLineRead::kEnd) return false;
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
    if (r == ScriptLineRead::kEnd) {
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
    if (!scan_word(&p, word)) {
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
    context.line.assign(name_start, text_line_length(name_start));
    context.cursor = static_cast<size_t>(p - name_start);
    context.error = 0;
    if (!entry->handler(kScriptParse, destination, nullptr, &context, entry->variant)) {
      code = context.error != 0 ? context.error : s.error;
      break;
    }
    if (context.error != 0) {
      code = context.error;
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

void report_script_parse_error(int16_t code) {
  text_end_progress();
  if (code > 0) {
    const int32_t numbers[2] = {code, text_state().parse.line_number};
    const auto& app = document_application_services();
    if (app.show_alert_with_numbers != nullptr)
      app.show_alert_with_numbers(kAlertScriptParseError, numbers, 2);
    else
      show_document_alert(kAlertScriptParseError);
  }
  free_command_name_index();
}

// --- Export ---

bool export_script_as_text(record_stream* source, std::string* out, bool final_newline) {
  TextState& t = text_state();
  std::string* const previous = t.output;
  t.output = out;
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
  t.output = previous;
  return complete;
}

bool export_script_to_file(record_stream* source, const std::string& path, bool final_newline) {
  std::string text;
  const bool complete = export_script_as_text(source, &text, final_newline);
  return bw::platform::WriteFileAtomically(path, text.data(), text.size()) && complete;
}

void reset_script_text_for_tests() {
  text_state() = TextState{};
}
