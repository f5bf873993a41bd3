#include "app/scriptcore/ScriptTextReaders.h"

#include "foundation/Saturate.h"

#include <locale.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace bw::scriptcore {

namespace {

constexpr char kTextCR = '\r';

struct TextReaderState {
  ScriptParseState parse;
  std::string* output = nullptr;
};

TextReaderState& text_state() {
  static TextReaderState s;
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
    const char c = static_cast<char>(reader->data[reader->position]);
    // Room is kept for the CR: at most kScriptLineMax - 1 characters before it.
    if (stored == kScriptLineMax - 1 && c != '\r' && c != '\n') {
      line[stored] = '\0';
      return ScriptLineRead::kTooLong;
    }
    ++reader->position;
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

bool scan_command_word(const char** cursor, char word[kScriptWordMax + 1]) {
  if (script_char_class(**cursor) != kCharDigit) return scan_word(cursor, word);
  const char* p = *cursor;
  int32_t n = 0;
  while (script_char_class(*p) == kCharLetter || script_char_class(*p) == kCharDigit) {
    if (n < kScriptWordMax) word[n++] = *p;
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
  std::string text;
  for (;; ++p) {
    if (*p == '\0' || *p == kTextCR) return false;
    if (*p == '"') {
      if (p[1] != '"') break;
      ++p;
    }
    text.push_back(*p);
  }
  *out = std::move(text);
  *cursor = p + 1;
  return true;
}

std::string quote_script_string(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    out.push_back(ch);
    if (ch == '"') out.push_back('"');
  }
  return out + "\"";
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
  return saturate_to_int32(text_round(static_cast<double>(percent) * 65536.0 / 100.0));
}

int32_t degrees_to_fixed(int32_t degrees) {
  return saturate_to_int32(text_round(static_cast<double>(degrees) * 4294967296.0 / 3754925.0));
}

int32_t whole_to_fixed(int32_t value) {
  return saturate_to_int32(static_cast<int64_t>(value) * 65536);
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

bool read_rgb_args(const char** cursor, const char* const (*words)[3], int count,
                   uint32_t* colours) {
  for (int c = 0; c < count; ++c) {
    colours[c] = 0;
    for (int part = 0; part < 3; ++part) {
      int16_t v = 0;
      if (!read_short_arg(cursor, words[c][part], &v, 0, 255)) return false;
      colours[c] = colours[c] << 8 | uint32_t(v);
    }
  }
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
  // A last line without its line end is not used, as in the import itself.
  if (r == ScriptLineRead::kEnd || r == ScriptLineRead::kLastLine)
    return parse_fail(ScriptTextError::kScriptEnded);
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

// --- Keyword and value lines of the command families ---

ScriptTextError read_command_name(const char** cursor, char name[kScriptWordMax + 1]) {
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return ScriptTextError::kLineEndedEarly;
  return scan_command_word(cursor, name) ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
}

ScriptTextError read_keyword_int(const char** cursor, const char* keyword, int32_t* out) {
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return ScriptTextError::kLineEndedEarly;
  char word[kScriptWordMax + 1];
  if (!scan_word(cursor, word) || std::strcmp(word, keyword) != 0)
    return ScriptTextError::kWrongKeyword;
  skip_blanks(cursor);
  if (at_line_end(*cursor)) return ScriptTextError::kLineEndedEarly;
  const bool negative = **cursor == '-';
  int32_t value = 0;
  const ScanResult r = scan_int32(cursor, &value);
  // A number runs to a blank or the line end ("10abc" is not one).
  if (r == ScanResult::kNoNumber ||
      (!at_line_end(*cursor) && script_char_class(**cursor) != kCharBlank))
    return ScriptTextError::kNotANumber;
  if (r == ScanResult::kOutOfRange) {
    *out = negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return ScriptTextError::kOutOfRange;
  }
  *out = value;
  return ScriptTextError::kNone;
}

ScriptTextError line_end_error(const char** cursor) {
  skip_blanks(cursor);
  return at_line_end(*cursor) ? ScriptTextError::kNone : ScriptTextError::kTextLeft;
}

void reset_script_text_readers_for_tests() {
  text_state() = TextReaderState{};
}

}  // namespace bw::scriptcore
