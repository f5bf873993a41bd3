#include "app/scriptcore/ScriptFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "foundation/Saturate.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"

namespace bw::scriptcore {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBEDouble;
using bw::platform::LoadBEFloat;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreBEDouble;
using bw::platform::StoreBEFloat;

namespace {

using Type = ScriptFieldType;

constexpr size_t kHeaderBytes = 8;
// The record types of a parameter command: a 32-bit value and a 16-bit one.
constexpr int16_t kParameterRecord32 = 5;
constexpr int16_t kParameterRecord16 = 6;

bool is_parameter(const ScriptCommandDecl& decl) {
  return decl.type < 0 && decl.parameter >= 0;
}
int16_t record_type(const ScriptCommandDecl& decl) {
  if (!is_parameter(decl)) return decl.type;
  return decl.wide ? kParameterRecord32 : kParameterRecord16;
}
bool parameter_form(Type type) {
  return type == Type::kParameterFraction || type == Type::kParameterAngle ||
         type == Type::kParameterReal || type == Type::kParameterWhole;
}

// The keywords of a composite field's parts.
constexpr const char* kPointParts[] = {"x", "y"};
constexpr const char* kRectParts[] = {"top", "left", "bottom", "right"};
constexpr const char* kColourParts[] = {"red", "green", "blue"};

std::span<const char* const> parts_of(Type type) {
  switch (type) {
    case Type::kPoint:
      return kPointParts;
    case Type::kRect:
      return kRectParts;
    case Type::kColour:
      return kColourParts;
    default:
      return {};
  }
}

bool ranged(const ScriptField& f) {
  return !(f.maximum < f.minimum);
}

// Bytes the field takes at `at` of a stored payload; 0 when it does not fit.
size_t field_bytes(const ScriptField& f, const uint8_t* at, size_t left) {
  switch (f.type) {
    case Type::kInt16:
    case Type::kKeyedInt16:
    case Type::kFlaggedInt16:
    case Type::kUnwrittenInt16:
    case Type::kCheck:
    case Type::kParameterCode:
    case Type::kSpanLength:
    case Type::kBareWord:
      return left >= 2 ? 2 : 0;
    case Type::kPackedItem:
    case Type::kPackingStart:
    case Type::kPackingEnd:
    case Type::kExactEnd:
    case Type::kUnreadRest:
    case Type::kContinuation:
    case Type::kRepeat:
    case Type::kByteLines:
    case Type::kHexLines:
      return 0;
    case Type::kByte:
      return left >= 1 ? 1 : 0;
    case Type::kPoint:
      return left >= 4 ? 4 : 0;
    case Type::kRect:
      return left >= 8 ? 8 : 0;
    case Type::kDateTime:
      return left >= 14 ? 14 : 0;
    case Type::kDouble:
      return left >= 8 ? 8 : 0;
    case Type::kExtended:
      return left >= size_t(bw::platform::kExtendedBytes) ? size_t(bw::platform::kExtendedBytes)
                                                          : 0;
    case Type::kIgnoredTail: {
      const auto tail = static_cast<size_t>(std::max(0.0, f.maximum));
      return left == tail ? tail : 0;
    }
    case Type::kString: {
      if (left < 1) return 0;
      const size_t bytes = (size_t{at[0]} + 2) & ~size_t{1};
      return bytes <= left ? bytes : 0;
    }
    default:
      return left >= 4 ? 4 : 0;
  }
}

// --- reading a line ---

ScriptTextError expect_word(const char** c, const char* keyword) {
  skip_blanks(c);
  char word[kScriptWordMax + 1];
  if (at_line_end(*c) || !scan_word(c, word)) return ScriptTextError::kNoKeyword;
  return std::strcmp(word, keyword) == 0 ? ScriptTextError::kNone : ScriptTextError::kOtherKeyword;
}

ScriptTextError value_start(const char** c) {
  skip_blanks(c);
  return at_line_end(*c) ? ScriptTextError::kLineEndedEarly : ScriptTextError::kNone;
}

// A whole number held to [low, high] (a number beyond the 16-bit or 32-bit
// form is held to that form's limit first); kOutOfRange when the field
// refuses what lies outside its range.
ScriptTextError read_whole(const char** c, const ScriptField& f, bool wide, int64_t low,
                           int64_t high, int64_t* out) {
  ScriptTextError e = value_start(c);
  if (e != ScriptTextError::kNone) return e;
  const bool negative = **c == '-';
  int64_t v = 0;
  ScanResult r;
  if (wide) {
    int32_t w = 0;
    r = scan_int32(c, &w);
    v = w;
    if (r == ScanResult::kOutOfRange)
      v = negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  } else {
    int16_t s = 0;
    r = scan_short(c, &s);
    v = s;
    if (r == ScanResult::kOutOfRange)
      v = negative ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int16_t>::max();
  }
  if (r == ScanResult::kNoNumber) return ScriptTextError::kNotANumber;
  if (ranged(f)) {
    low = std::max(low, static_cast<int64_t>(std::ceil(f.minimum)));
    high = std::min(high, static_cast<int64_t>(std::floor(f.maximum)));
  }
  if ((r == ScanResult::kOutOfRange || v < low || v > high) && f.refuse)
    return ScriptTextError::kOutOfRange;
  *out = std::clamp(v, low, high);
  return ScriptTextError::kNone;
}

ScriptTextError read_real(const char** c, const ScriptField& f, double* out) {
  ScriptTextError e = value_start(c);
  if (e != ScriptTextError::kNone) return e;
  double v = 0;
  const ScanResult r = scan_real(c, &v);
  if (r == ScanResult::kNoNumber) return ScriptTextError::kNotANumber;
  if (r == ScanResult::kOutOfRange) return ScriptTextError::kOutOfRange;
  if (ranged(f) && (v < f.minimum || v > f.maximum)) {
    if (f.refuse) return ScriptTextError::kOutOfRange;
    v = std::clamp(v, f.minimum, f.maximum);
  }
  *out = v;
  return ScriptTextError::kNone;
}

// --- the parameter commands' readers ---

// A signed whole number within [low, high], decimal (or "0x" hexadecimal
// when allowed); false, the cursor unmoved, for anything else.
bool parameter_whole(const char** c, int64_t low, int64_t high, bool hex, int64_t* out) {
  const char* q = *c;
  const char* end = q + std::strlen(q);
  bool negative = false;
  if (*q == '-' || *q == '+') negative = *q++ == '-';
  int base = 10;
  if (hex && end - q > 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
    base = 16;
    q += 2;
  }
  uint64_t magnitude = 0;
  const auto r = std::from_chars(q, end, magnitude, base);
  if (r.ec != std::errc() || r.ptr == q) return false;
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (magnitude > static_cast<uint64_t>(INT64_MAX) || v < low || v > high) return false;
  *c = r.ptr;
  *out = v;
  return true;
}

bool parameter_real(const char** c, double* out) {
  const char* q = *c;
  if (*q == '+') ++q;
  const auto r = std::from_chars(q, q + std::strlen(q), *out, std::chars_format::general);
  if (r.ec != std::errc() || !std::isfinite(*out)) return false;
  *c = r.ptr;
  return true;
}

// The unit word after a value: up to the next blank or the line's end.
ScriptTextError parameter_unit(const char** c, const char* unit) {
  skip_blanks(c);
  const char* start = *c;
  while (**c != '\0' && **c != ' ' && **c != '\t' && **c != '\r' && **c != '\n') ++*c;
  return std::string(start, *c) == unit ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
}

ScriptTextError read_parameter_value(const char** c, Type type, int32_t* out) {
  ScriptTextError e = value_start(c);
  if (e != ScriptTextError::kNone) return e;
  int64_t whole = 0;
  switch (type) {
    case Type::kParameterFraction:
      if (!parameter_whole(c, INT16_MIN, INT16_MAX, false, &whole))
        return ScriptTextError::kNotANumber;
      if (whole < 0) return ScriptTextError::kNegative;
      if ((e = parameter_unit(c, "percent")) != ScriptTextError::kNone) return e;
      *out = static_cast<int32_t>(std::trunc(static_cast<double>(whole) / 100.0 * 65536.0 + 0.5));
      return e;
    case Type::kParameterAngle:
      if (!parameter_whole(c, INT16_MIN, INT16_MAX, false, &whole))
        return ScriptTextError::kNotANumber;
      if ((e = parameter_unit(c, "degrees")) != ScriptTextError::kNone) return e;
      *out = static_cast<int32_t>(
          std::trunc(static_cast<double>(whole * 65536) / 3754925.0 * 65536.0));
      return e;
    case Type::kParameterReal: {
      double number = 0;
      if (!parameter_real(c, &number)) return ScriptTextError::kNotANumber;
      // To the nearest 16.16 step, halves away from zero, as the other real
      // readers take it: a printed value reads back as the stored one for
      // either sign (adding a half and truncating moved a negative one a
      // step towards zero at every turn). Beyond 16.16 it is held at the
      // nearest limit.
      if (!real_to_fixed(number, out)) *out = number < 0 ? INT32_MIN : INT32_MAX;
      return e;
    }
    case Type::kParameterWhole:
      // The text is the whole number a printed record shows; the stored
      // value is that number in 16.16.
      if (!parameter_whole(c, INT32_MIN, INT32_MAX, true, &whole))
        return ScriptTextError::kNotANumber;
      *out = saturate_to_int32(whole * 65536);
      return e;
    default:
      if (!parameter_whole(c, INT16_MIN, INT16_MAX, false, &whole))
        return ScriptTextError::kNotANumber;
      *out = static_cast<int32_t>(whole);
      return e;
  }
}

void put16(std::vector<uint8_t>* out, int64_t v) {
  uint8_t b[2];
  StoreBE16(b, static_cast<uint16_t>(static_cast<int16_t>(v)));
  out->insert(out->end(), b, b + 2);
}
void put32(std::vector<uint8_t>* out, int64_t v) {
  uint8_t b[4];
  StoreBE32(b, static_cast<uint32_t>(static_cast<int32_t>(v)));
  out->insert(out->end(), b, b + 4);
}

constexpr int64_t kShortLow = std::numeric_limits<int16_t>::min();
constexpr int64_t kShortHigh = std::numeric_limits<int16_t>::max();
constexpr int64_t kLongLow = std::numeric_limits<int32_t>::min();
constexpr int64_t kLongHigh = std::numeric_limits<int32_t>::max();

// --- the blank-word lines (ScriptKeyword::kBlankWords) ---

bool word_blank(char ch) {
  return ch == ' ' || ch == '\t';
}
// Passes blanks and tabs; true at the line's end.
bool word_line_end(const char** c) {
  while (word_blank(**c)) ++*c;
  return **c == '\0';
}
std::string blank_word(const char** c) {
  word_line_end(c);
  const char* start = *c;
  while (**c != '\0' && !word_blank(**c)) ++*c;
  return std::string(start, *c);
}
ScriptTextError blank_keyword(const char** c, const char* keyword) {
  if (word_line_end(c)) return ScriptTextError::kLineEndedEarly;
  return blank_word(c) == keyword ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
}
// The value word as a decimal real, and its text.
ScriptTextError blank_real(const char** c, double* out, std::string* text) {
  if (word_line_end(c)) return ScriptTextError::kLineEndedEarly;
  *text = blank_word(c);
  const char* first = text->data();
  const char* end = first + text->size();
  if (first != end && *first == '+') ++first;
  const auto r = std::from_chars(first, end, *out);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(*out))
    return ScriptTextError::kNotANumber;
  return ScriptTextError::kNone;
}

// The limits a blank-word value is held to: the field's range within the
// type's.
void word_limits(const ScriptField& f, double* low, double* high) {
  switch (f.type) {
    case Type::kByte:
      *low = 0, *high = 255;
      break;
    case Type::kInt16:
    case Type::kCheck:
      *low = double(kShortLow), *high = double(kShortHigh);
      break;
    case Type::kInt32:
      *low = -2147483648.0, *high = 2147483647.0;
      break;
    case Type::kFloat:
      *low = -std::numeric_limits<float>::max(), *high = std::numeric_limits<float>::max();
      break;
    default:
      *low = -HUGE_VAL, *high = HUGE_VAL;
      break;
  }
  if (ranged(f)) {
    *low = std::max(*low, f.minimum);
    *high = std::min(*high, f.maximum);
  }
}

// A string between quotes, a quote inside it written twice.
ScriptTextError blank_quoted(const char** c, const ScriptField& f, std::vector<uint8_t>* out) {
  if (word_line_end(c)) return ScriptTextError::kLineEndedEarly;
  if (**c != '"') return ScriptTextError::kWrongKeyword;
  std::string text;
  const char* q = *c + 1;
  for (;; ++q) {
    if (*q == '\0') return ScriptTextError::kLineEndedEarly;
    if (static_cast<unsigned char>(*q) < 32) return ScriptTextError::kControlCharacter;
    if (*q == '"') {
      if (q[1] != '"') break;
      ++q;
    }
    text.push_back(*q);
  }
  if (text.size() > 255) text.resize(255);
  if (f.colons) std::replace(text.begin(), text.end(), '/', ':');
  *c = q + 1;
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  if ((text.size() + 1) % 2 != 0) out->push_back(0);
  return ScriptTextError::kNone;
}

ScriptTextError read_blank_word_value(const char** c, const ScriptField& f,
                                      std::vector<uint8_t>* out) {
  if (f.type == Type::kString) return blank_quoted(c, f, out);
  if (f.type == Type::kCheck) {
    // A missing word is neither "checked" nor "unchecked".
    if (word_line_end(c)) return ScriptTextError::kNotAChoice;
    const std::string w = blank_word(c);
    if (w != "checked" && w != "unchecked") return ScriptTextError::kNotAChoice;
    put16(out, w == "checked" ? 1 : 0);
    return ScriptTextError::kNone;
  }
  double v = 0, low = 0, high = 0;
  std::string text;
  ScriptTextError e = blank_real(c, &v, &text);
  if (e != ScriptTextError::kNone) return e;
  word_limits(f, &low, &high);
  switch (f.type) {
    case Type::kByte:
    case Type::kInt16:
    case Type::kInt32: {
      // The number readers of these lines were 32-bit: beyond, they would
      // have wrapped, so such a number is refused rather than held.
      if (v < -2147483648.0 || v >= 2147483648.0) return ScriptTextError::kOutOfRange;
      const auto whole = static_cast<int64_t>(std::trunc(std::clamp(v, low, high)));
      if (f.type == Type::kByte)
        out->push_back(static_cast<uint8_t>(whole));
      else if (f.type == Type::kInt16)
        put16(out, whole);
      else
        put32(out, whole);
      return e;
    }
    case Type::kFixed: {
      int32_t fixed = 0;
      if (!real_to_fixed(std::clamp(v, low, high), &fixed)) return ScriptTextError::kOutOfRange;
      put32(out, fixed);
      return e;
    }
    case Type::kFloat: {
      const char* first = text.data();
      const char* end = first + text.size();
      if (*first == '+') ++first;
      float direct = 0;
      const auto r = std::from_chars(first, end, direct);
      const bool exact =
          r.ec == std::errc() && r.ptr == end && double(direct) >= low && double(direct) <= high;
      uint8_t b[4];
      StoreBEFloat(b, exact ? direct : static_cast<float>(std::clamp(v, low, high)));
      out->insert(out->end(), b, b + 4);
      return e;
    }
    default:
      return ScriptTextError::kNotANumber;
  }
}

ScriptTextError read_blank_word_field(const char** c, const ScriptField& f,
                                      std::vector<uint8_t>* out) {
  ScriptTextError e = ScriptTextError::kNone;
  if (f.name != nullptr && (e = blank_keyword(c, f.name)) != ScriptTextError::kNone) return e;
  return read_blank_word_value(c, f, out);
}

// --- the brush choice lines (ScriptKeyword::kEscapedStrings) ---

bool escaped_blank(char ch) {
  return ch == ' ' || ch == '\t';
}
// Passes blanks and tabs; true at the line's end.
bool escaped_line_end(const char** c) {
  while (escaped_blank(**c)) ++*c;
  return **c == '\0' || **c == '\r' || **c == '\n';
}
std::string escaped_word(const char** c) {
  escaped_line_end(c);
  const char* start = *c;
  while (**c != '\0' && !escaped_blank(**c) && **c != '\r' && **c != '\n') ++*c;
  return std::string(start, *c);
}
ScriptTextError escaped_keyword(const char** c, const char* keyword) {
  if (escaped_line_end(c)) return ScriptTextError::kLineEndedEarly;
  return escaped_word(c) == keyword ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
}
ScriptTextError escaped_number(const char** c, double low, double high, double* out) {
  if (escaped_line_end(c)) return ScriptTextError::kLineEndedEarly;
  const std::string word = escaped_word(c);
  char* stop = nullptr;
  const double v = std::strtod(word.c_str(), &stop);
  if (word.empty() || stop == nullptr || *stop != '\0' || !std::isfinite(v))
    return ScriptTextError::kNotANumber;
  *out = std::clamp(std::trunc(v), low, high);
  return ScriptTextError::kNone;
}
ScriptTextError escaped_quoted(const char** c, std::vector<uint8_t>* out) {
  if (escaped_line_end(c)) return ScriptTextError::kLineEndedEarly;
  if (**c != '"') return ScriptTextError::kWrongKeyword;
  ++*c;
  std::string text;
  while (**c != '\0') {
    const char ch = *(*c)++;
    if (ch == '"') {
      if (**c == '"') {
        text += '"';
        ++*c;
        continue;
      }
      if (text.size() > 255) text.resize(255);
      out->push_back(static_cast<uint8_t>(text.size()));
      out->insert(out->end(), text.begin(), text.end());
      if ((text.size() + 1) % 2 != 0) out->push_back(0);
      return ScriptTextError::kNone;
    }
    if (ch == '\\' && (**c == '\\' || **c == 'n' || **c == 'r')) {
      const char escaped = *(*c)++;
      text += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : '\\';
      continue;
    }
    text += ch;
  }
  return ScriptTextError::kLineEndedEarly;  // no closing quote
}
std::string escaped_quote(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"')
      out += "\"\"";
    else if (ch == '\\')
      out += "\\\\";
    else if (ch == '\n')
      out += "\\n";
    else if (ch == '\r')
      out += "\\r";
    else
      out += ch;
  }
  return out + "\"";
}

ScriptTextError read_escaped_field(const char** c, const ScriptField& f,
                                   std::vector<uint8_t>* out) {
  ScriptTextError e = ScriptTextError::kNone;
  if (f.name != nullptr && (e = escaped_keyword(c, f.name)) != ScriptTextError::kNone) return e;
  if (f.type == Type::kString) return escaped_quoted(c, out);
  double low = 0, high = 0, v = 0;
  word_limits(f, &low, &high);
  if ((e = escaped_number(c, low, high, &v)) != ScriptTextError::kNone) return e;
  switch (f.type) {
    case Type::kByte:
      out->push_back(static_cast<uint8_t>(v));
      return e;
    case Type::kInt16:
      put16(out, static_cast<int64_t>(v));
      return e;
    case Type::kInt32:
      put32(out, static_cast<int64_t>(v));
      return e;
    default:
      return ScriptTextError::kNotANumber;
  }
}

// A kHexLines field: its count, then its bytes on the lines that follow.
ScriptTextError read_hex_lines(const char** c, const ScriptField& f, const ScriptNextLine* next,
                               std::string* text, std::vector<uint8_t>* out) {
  ScriptTextError e = ScriptTextError::kNone;
  if (f.name != nullptr && (e = escaped_keyword(c, f.name)) != ScriptTextError::kNone) return e;
  double count = 0;
  if ((e = escaped_number(c, 0, std::max(0.0, f.maximum), &count)) != ScriptTextError::kNone)
    return e;
  if (!escaped_line_end(c)) return ScriptTextError::kTextLeft;
  // Every field before the bytes has an even length, so an odd count would
  // make a record of odd length, which a stored script refuses as damaged
  // and stops at: losing the rest of the script.
  if (static_cast<int64_t>(count) % 2 != 0) return ScriptTextError::kOutOfRange;
  const auto digit = [](char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
  };
  const size_t end = out->size() + static_cast<size_t>(count);
  out->reserve(end);
  while (out->size() < end) {
    if (next == nullptr || !*next || !(*next)(text)) return ScriptTextError::kScriptEnded;
    *c = text->c_str();
    if ((e = escaped_keyword(c, "hex_data")) != ScriptTextError::kNone) return e;
    while (out->size() < end && !escaped_line_end(c)) {
      const int high = digit((*c)[0]);
      const int low = high < 0 ? -1 : digit((*c)[1]);
      if (low < 0) return ScriptTextError::kBadHexDigit;
      out->push_back(static_cast<uint8_t>(high * 16 + low));
      *c += 2;
    }
    if (out->size() == end && !escaped_line_end(c)) return ScriptTextError::kTextLeft;
  }
  return e;
}

// A kKeyedInt16 field: its keyword (when it has one) and its number.
ScriptTextError read_keyed_whole(const char** c, const ScriptField& f, int64_t* out) {
  skip_blanks(c);
  if (at_line_end(*c)) return ScriptTextError::kLineEndedEarly;
  if (f.name != nullptr) {
    char word[kScriptWordMax + 1];
    if (!scan_word(c, word) || std::strcmp(word, f.name) != 0)
      return ScriptTextError::kWrongKeyword;
    skip_blanks(c);
    if (at_line_end(*c)) return ScriptTextError::kLineEndedEarly;
  }
  const bool negative = **c == '-';
  int32_t value = 0;
  const ScanResult r = scan_int32(c, &value);
  if (r == ScanResult::kNoNumber || (!at_line_end(*c) && script_char_class(**c) != kCharBlank))
    return ScriptTextError::kNotANumber;
  int64_t v = value;
  if (r == ScanResult::kOutOfRange) {
    if (f.refuse) return ScriptTextError::kOutOfRange;
    v = negative ? kLongLow : kLongHigh;
  }
  int64_t low = kShortLow, high = kShortHigh;
  if (ranged(f)) {
    low = std::max(low, static_cast<int64_t>(std::ceil(f.minimum)));
    high = std::min(high, static_cast<int64_t>(std::floor(f.maximum)));
  }
  if ((v < low || v > high) && f.refuse) return ScriptTextError::kOutOfRange;
  *out = std::clamp(v, low, high);
  return ScriptTextError::kNone;
}

// On a keyword's error, `keyword` is the keyword the line lacks.
ScriptTextError read_field_value(const char** c, const ScriptField& f, std::vector<uint8_t>* out,
                                 const char** keyword) {
  ScriptTextError e = ScriptTextError::kNone;
  int64_t v = 0;
  if (f.type == Type::kExactEnd)
    return at_line_end(*c) || **c == '\n' ? ScriptTextError::kNone : ScriptTextError::kTextLeft;
  if (f.type == Type::kKeyedInt16) {
    if ((e = read_keyed_whole(c, f, &v)) == ScriptTextError::kNone) put16(out, v);
    return e;
  }
  if (f.type == Type::kIgnoredTail) return e;
  if (f.type == Type::kUnreadRest) {
    skip_to_line_end(c);
    return e;
  }
  if (f.type == Type::kUnwrittenInt16) {
    put16(out, 0);
    skip_to_line_end(c);
    return e;
  }
  if (f.type == Type::kDateTime) {
    // The keyword reader reports through the import's parse state.
    script_parse_state().error = 0;
    ScriptDateTime when;
    if (!read_date_time_arg(c, &when)) {
      const int16_t code = script_parse_state().error;
      return code != 0 ? static_cast<ScriptTextError>(code) : ScriptTextError::kNoWord;
    }
    for (int16_t v :
         {when.year, when.month, when.day, when.hour, when.minute, when.second, when.day_of_week})
      put16(out, v);
    return e;
  }
  if (f.type == Type::kBareWord) {
    skip_blanks(c);
    if (at_line_end(*c)) {
      put16(out, 0);
      return e;
    }
    const char* start = *c;
    while (!at_line_end(*c) && script_char_class(**c) != kCharBlank) ++*c;
    if (std::string(start, *c) != f.name) return ScriptTextError::kWrongKeyword;
    put16(out, 1);
    return e;
  }
  if (f.name != nullptr && (e = expect_word(c, f.name)) != ScriptTextError::kNone) return e;
  switch (f.type) {
    case Type::kBareWord:
    case Type::kPackedItem:
    case Type::kPackingStart:
    case Type::kPackingEnd:
    case Type::kKeyedInt16:
    case Type::kExactEnd:
    case Type::kUnwrittenInt16:
    case Type::kDateTime:
    case Type::kIgnoredTail:
    case Type::kUnreadRest:
    case Type::kContinuation:
    case Type::kRepeat:
    case Type::kByteLines:
    case Type::kSpanLength:
    case Type::kHexLines:
      return ScriptTextError::kNone;
    case Type::kByte:
      if ((e = read_whole(c, f, false, 0, 255, &v)) == ScriptTextError::kNone)
        out->push_back(static_cast<uint8_t>(v));
      return e;
    case Type::kDouble: {
      double r = 0;
      if ((e = read_real(c, f, &r)) != ScriptTextError::kNone) return e;
      uint8_t b[8];
      StoreBEDouble(b, r);
      out->insert(out->end(), b, b + 8);
      return e;
    }
    case Type::kExtended: {
      double r = 0;
      if ((e = read_real(c, f, &r)) != ScriptTextError::kNone) return e;
      uint8_t b[bw::platform::kExtendedBytes];
      bw::platform::double_to_extended(r, b);
      out->insert(out->end(), b, b + bw::platform::kExtendedBytes);
      return e;
    }
    case Type::kChannels: {
      int64_t channel[3] = {0, 0, 0};
      for (size_t i = 0; i < 3; ++i) {
        ScriptField part{.name = kColourParts[i],
                         .type = Type::kKeyedInt16,
                         .minimum = ranged(f) ? std::max(0.0, f.minimum) : 0,
                         .maximum = ranged(f) ? f.maximum : 255,
                         .refuse = f.refuse};
        if ((e = read_keyed_whole(c, part, &channel[i])) != ScriptTextError::kNone) {
          *keyword = kColourParts[i];
          return e;
        }
      }
      put32(out, channel[0] * 65536 + channel[1] * 256 + channel[2]);
      return e;
    }
    case Type::kParameterFraction:
    case Type::kParameterAngle:
    case Type::kParameterReal:
    case Type::kParameterWhole:
    case Type::kParameterCode: {
      int32_t value = 0;
      if ((e = read_parameter_value(c, f.type, &value)) != ScriptTextError::kNone) return e;
      if (f.type == Type::kParameterCode)
        put16(out, value);
      else
        put32(out, value);
      return e;
    }
    case Type::kInt16:
    case Type::kFlaggedInt16:
      if ((e = read_whole(c, f, false, kShortLow, kShortHigh, &v)) == ScriptTextError::kNone)
        put16(out, v);
      return e;
    case Type::kInt32: {
      // A slider's range is the editor's alone.
      ScriptField held = f;
      if (f.shown == ScriptFieldShown::kSlider) held.maximum = held.minimum - 1;
      if ((e = read_whole(c, held, true, kLongLow, kLongHigh, &v)) == ScriptTextError::kNone)
        put32(out, v);
      return e;
    }
    case Type::kPercent:
    case Type::kDegrees: {
      const bool percent = f.type == Type::kPercent;
      skip_blanks(c);
      // A negative share is refused before any range could hold it.
      if (percent && **c == '-' && script_char_class((*c)[1]) == kCharDigit)
        return ScriptTextError::kNegative;
      if ((e = read_whole(c, f, false, kShortLow, kShortHigh, &v)) != ScriptTextError::kNone)
        return e;
      if ((e = expect_word(c, percent ? "percent" : "degrees")) != ScriptTextError::kNone) return e;
      put32(out, percent ? percent_to_fixed(static_cast<int32_t>(v))
                         : degrees_to_fixed(static_cast<int32_t>(v)));
      return e;
    }
    case Type::kFixed: {
      double r = 0;
      if ((e = read_real(c, f, &r)) != ScriptTextError::kNone) return e;
      int32_t fixed = 0;
      if (!real_to_fixed(r, &fixed)) return ScriptTextError::kOutOfRange;
      put32(out, fixed);
      return e;
    }
    case Type::kFloat: {
      double r = 0;
      if ((e = read_real(c, f, &r)) != ScriptTextError::kNone) return e;
      if (std::fabs(r) > std::numeric_limits<float>::max()) return ScriptTextError::kOutOfRange;
      uint8_t b[4];
      StoreBEFloat(b, static_cast<float>(r));
      out->insert(out->end(), b, b + 4);
      return e;
    }
    case Type::kString: {
      skip_blanks(c);
      if (at_line_end(*c)) return ScriptTextError::kNoString;
      std::string text;
      if (!scan_quoted_string(c, &text)) return ScriptTextError::kBadString;
      if (text.size() > 255) return ScriptTextError::kOutOfRange;
      out->push_back(static_cast<uint8_t>(text.size()));
      out->insert(out->end(), text.begin(), text.end());
      if (out->size() % 2 != 0) out->push_back(0);
      return e;
    }
    case Type::kCheck: {
      skip_blanks(c);
      char word[kScriptWordMax + 1];
      if (!scan_word(c, word)) return ScriptTextError::kNotAChoice;
      if (std::strcmp(word, "checked") == 0)
        put16(out, 1);
      else if (std::strcmp(word, "unchecked") == 0)
        put16(out, 0);
      else
        return ScriptTextError::kNotAChoice;
      return e;
    }
    case Type::kPoint:
    case Type::kRect:
    case Type::kColour: {
      const bool colour = f.type == Type::kColour;
      // A colour's channels are bytes; the parts of a point or rectangle
      // share the field's range.
      ScriptField part = f;
      if (colour) part = ScriptField{.minimum = 0, .maximum = 255, .refuse = f.refuse};
      uint32_t rgb = 0;
      for (const char* name : parts_of(f.type)) {
        if ((e = expect_word(c, name)) != ScriptTextError::kNone) {
          *keyword = name;
          return e;
        }
        if ((e = read_whole(c, part, false, kShortLow, kShortHigh, &v)) != ScriptTextError::kNone)
          return e;
        if (colour)
          rgb = (rgb << 8) | static_cast<uint32_t>(v);
        else
          put16(out, v);
      }
      if (colour) put32(out, static_cast<int32_t>(rgb));
      return e;
    }
  }
  return ScriptTextError::kNotANumber;
}

// A field, its keyword read as ScriptKeyword says.
ScriptTextError read_field(const char** c, const ScriptField& f, std::vector<uint8_t>* out,
                           const char** keyword) {
  if (f.keyword == ScriptKeyword::kBlankWords) return read_blank_word_field(c, f, out);
  if (f.keyword == ScriptKeyword::kEscapedStrings) return read_escaped_field(c, f, out);
  if (f.keyword != ScriptKeyword::kLineWord || f.name == nullptr)
    return read_field_value(c, f, out, keyword);
  skip_blanks(c);
  if (at_line_end(*c)) return ScriptTextError::kLineEndedEarly;
  char word[kScriptWordMax + 1];
  if (!scan_word(c, word) || std::strcmp(word, f.name) != 0) return ScriptTextError::kWrongKeyword;
  skip_blanks(c);
  if (at_line_end(*c)) return ScriptTextError::kLineEndedEarly;
  ScriptField value = f;
  value.name = nullptr;
  const ScriptTextError e = read_field_value(c, value, out, keyword);
  if (e != ScriptTextError::kNone) return e;
  if (!at_line_end(*c) && script_char_class(**c) != kCharBlank) return ScriptTextError::kNotANumber;
  return e;
}

// The line being read: a continuation line replaces the text.
struct LineCursor {
  std::string text;
  const char* c;
  const ScriptNextLine* next;
  bool variant = false;  // the line names the command by its name with the variant flag
};

bool next_line(LineCursor* lc) {
  if (lc->next == nullptr || !*lc->next || !(*lc->next)(&lc->text)) return false;
  lc->c = lc->text.c_str();
  return true;
}

ScriptTextError continue_line(LineCursor* lc, const ScriptField& f) {
  const char* keyword = f.name;
  ScriptTextError e = line_end_error(&lc->c);
  if (e != ScriptTextError::kNone) return e;
  if (!next_line(lc)) return ScriptTextError::kScriptEnded;
  if (f.keyword == ScriptKeyword::kBlankWords)
    return blank_word(&lc->c) == keyword ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
  skip_blanks(&lc->c);
  char word[kScriptWordMax + 1];
  if (at_line_end(lc->c) || !scan_word(&lc->c, word)) return ScriptTextError::kNoWord;
  return std::strcmp(word, keyword) == 0 ? ScriptTextError::kNone : ScriptTextError::kWrongKeyword;
}

// The fields in turn; an optional field the line ends before ends them.
ScriptTextError read_fields(std::span<const ScriptField> fields, LineCursor* lc,
                            std::vector<uint8_t>* out, const char** keyword) {
  ScriptTextError e = ScriptTextError::kNone;
  // A kSpanLength's place in `out` and the last field it measures.
  size_t span_at = SIZE_MAX, span_last = 0;
  const auto close_span = [&] {
    StoreBE16(out->data() + span_at, static_cast<uint16_t>(out->size() - span_at - 2));
    span_at = SIZE_MAX;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    const ScriptField& f = fields[i];
    if (f.optional) {
      skip_blanks(&lc->c);
      if (at_line_end(lc->c)) break;
    }
    *keyword = f.name;
    if (f.type == Type::kSpanLength) {
      span_at = out->size();
      span_last = i + f.group_size;
      put16(out, 0);
      if (f.group_size == 0) close_span();
      continue;
    }
    if (f.type == Type::kHexLines) {
      e = read_hex_lines(&lc->c, f, lc->next, &lc->text, out);
    } else if (f.type == Type::kFlaggedInt16 && !lc->variant) {
      put16(out, 0);
    } else if (f.type == Type::kContinuation) {
      e = continue_line(lc, f);
    } else if (f.type == Type::kRepeat) {
      // The count is the 16-bit field just read, held to its range.
      const int16_t count = out->size() >= kHeaderBytes + 2
                                ? static_cast<int16_t>(LoadBE16(out->data() + out->size() - 2))
                                : int16_t{0};
      for (int16_t turn = 0; turn < count && e == ScriptTextError::kNone; ++turn)
        e = read_fields({f.group, f.group_size}, lc, out, keyword);
    } else {
      e = read_field(&lc->c, f, out, keyword);
    }
    if (e != ScriptTextError::kNone) return e;
    if (span_at != SIZE_MAX && i == span_last) close_span();
  }
  if (span_at != SIZE_MAX) close_span();
  return e;
}

// A kByteLines field's lines, `count` bytes.
ScriptTextError read_byte_lines(LineCursor* lc, const ScriptField& f, int64_t count,
                                std::vector<uint8_t>* out) {
  if (count < 0 || (ranged(f) && double(count) > f.maximum)) return ScriptTextError::kOutOfRange;
  if (!word_line_end(&lc->c)) return ScriptTextError::kTextLeft;
  const auto end = static_cast<size_t>(count);
  while (out->size() < end) {
    if (!next_line(lc)) return ScriptTextError::kScriptEnded;
    if (blank_word(&lc->c) != f.name) return ScriptTextError::kWrongKeyword;
    for (; *lc->c != '\0'; ++lc->c) {
      if (word_blank(*lc->c)) continue;
      if (static_cast<unsigned char>(*lc->c) < 32) return ScriptTextError::kControlCharacter;
      if (out->size() == end) return ScriptTextError::kTextLeft;
      out->push_back(static_cast<uint8_t>(*lc->c));
    }
  }
  return ScriptTextError::kNone;
}

bool written_in_record_order(std::span<const ScriptField> fields) {
  return std::all_of(fields.begin(), fields.end(), [](const ScriptField& f) {
    return f.line_place == 0 && f.type != Type::kByteLines;
  });
}

// The fields' indices in the order the line writes them.
std::vector<size_t> line_order(std::span<const ScriptField> fields) {
  std::vector<size_t> order(fields.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return fields[a].line_place < fields[b].line_place; });
  return order;
}

// The fields in the line's order, each to its own bytes, then stored in the
// record's order.
ScriptTextError read_fields_in_line_order(std::span<const ScriptField> fields, LineCursor* lc,
                                          std::vector<uint8_t>* out, const char** keyword) {
  std::vector<std::vector<uint8_t>> parts(fields.size());
  for (const size_t i : line_order(fields)) {
    const ScriptField& f = fields[i];
    *keyword = f.name;
    ScriptTextError e = ScriptTextError::kNone;
    if (f.type == Type::kContinuation) {
      e = continue_line(lc, f);
    } else if (f.type == Type::kByteLines) {
      const std::vector<uint8_t>& counter = parts[size_t(f.count_field)];
      if (counter.size() != 4) return ScriptTextError::kNotANumber;
      e = read_byte_lines(lc, f, static_cast<int32_t>(LoadBE32(counter.data())), &parts[i]);
    } else {
      e = read_field(&lc->c, f, &parts[i], keyword);
    }
    if (e != ScriptTextError::kNone) return e;
  }
  for (const std::vector<uint8_t>& part : parts) out->insert(out->end(), part.begin(), part.end());
  return ScriptTextError::kNone;
}

// --- printing a record ---

std::string printed_real(const char* form, double v) {
  char text[64];
  std::snprintf(text, sizeof text, form, v);
  return text;
}

// The value the real reader gives for a printed text, as the field stores
// it (a 16.16 value as a double); false when it reads no number or not all
// of the text.
bool read_back(const ScriptField& f, const std::string& text, bool fixed, double* out) {
  const char* c = text.c_str();
  skip_blanks(&c);
  double v = 0;
  if (scan_real(&c, &v) != ScanResult::kOk || *c != '\0') return false;
  if (ranged(f)) v = std::clamp(v, f.minimum, f.maximum);
  if (!fixed) {
    *out = v;
    return true;
  }
  int32_t word = 0;
  if (!real_to_fixed(v, &word)) return false;
  *out = word;
  return true;
}

// A real in the field's form when that reads back to `v` (a 16.16 word as a
// double when `fixed`), else five decimals (a 16.16 word) or the shortest
// text that does; false for a value no line gives back.
bool print_exact(const ScriptField& f, double v, bool fixed, std::string* out) {
  // A value beyond the field's range reads back held to it, so it is
  // refused with every other value no text gives back.
  const double shown = fixed ? v / 65536.0 : v;
  const auto same = [&](const std::string& text) {
    double back = 0;
    return read_back(f, text, fixed, &back) && back == v && std::signbit(back) == std::signbit(v);
  };
  std::string text = printed_real(f.form != nullptr ? f.form : "%f", shown);
  if (!same(text)) {
    if (fixed) {
      // Five decimals tell every 16.16 step from its neighbours.
      text = printed_real("%.5f", shown);
    } else {
      char shortest[64];
      const auto r = std::to_chars(shortest, shortest + sizeof shortest, shown);
      text.assign(shortest, r.ptr);
    }
    if (!same(text)) return false;
  }
  *out += " " + text;
  return true;
}

// Whether the real reader takes the text for the field: a number that runs
// to its end, inside the range when the field refuses what lies outside,
// and one 16.16 holds.
bool readable_fixed(const ScriptField& f, const std::string& text) {
  const char* c = text.c_str();
  skip_blanks(&c);
  double v = 0;
  if (scan_real(&c, &v) != ScanResult::kOk || *c != '\0') return false;
  if (ranged(f) && (v < f.minimum || v > f.maximum)) {
    if (f.refuse) return false;
    v = std::clamp(v, f.minimum, f.maximum);
  }
  int32_t word = 0;
  return real_to_fixed(v, &word);
}

// A 16.16 value in the field's form, unless its line would refuse that
// text: then with five decimals, which tell every 16.16 step from its
// neighbours; false for a value no text gives back.
bool print_readable(const ScriptField& f, int32_t v, std::string* out) {
  std::string text = printed_real(f.form != nullptr ? f.form : "%10.5f", v / 65536.0);
  if (!readable_fixed(f, text)) {
    text = printed_real("%.5f", v / 65536.0);
    if (!readable_fixed(f, text)) return false;
  }
  *out += " " + text;
  return true;
}

// A float in its form when that reads back to it exactly, else its
// shortest text.
std::string float_word(const ScriptField& f, float v) {
  std::string text = printed_real(f.form != nullptr ? f.form : "%f", v);
  const char* first = text.c_str();
  while (*first == ' ') ++first;
  float back = 0;
  const auto r = std::from_chars(first, text.c_str() + text.size(), back);
  if (r.ec == std::errc() && r.ptr == text.c_str() + text.size() && back == v &&
      std::signbit(back) == std::signbit(v))
    return text;
  char shortest[64];
  const auto s = std::to_chars(shortest, shortest + sizeof shortest, v);
  return std::string(shortest, s.ptr);
}

// A blank-word field's value, false for one its line does not read back.
bool print_blank_word_value(const ScriptField& f, const uint8_t* at, std::string* out) {
  double low = 0, high = 0;
  word_limits(f, &low, &high);
  const auto within = [&](double v) { return v >= low && v <= high; };
  switch (f.type) {
    case Type::kByte:
    case Type::kInt16:
    case Type::kInt32: {
      const int64_t v = f.type == Type::kByte    ? int64_t{at[0]}
                        : f.type == Type::kInt16 ? int64_t{static_cast<int16_t>(LoadBE16(at))}
                                                 : int64_t{static_cast<int32_t>(LoadBE32(at))};
      if (!within(double(v))) return false;
      *out += " " + std::to_string(v);
      return true;
    }
    case Type::kFixed: {
      const double v = static_cast<int32_t>(LoadBE32(at)) / 65536.0;
      if (!within(v)) return false;
      *out += " " + printed_real(f.form != nullptr ? f.form : "%10.5f", v);
      return true;
    }
    case Type::kFloat: {
      const float v = LoadBEFloat(at);
      if (!std::isfinite(v) || !within(v)) return false;
      *out += " " + float_word(f, v);
      return true;
    }
    case Type::kString: {
      // A line writes no pad byte but zero.
      if ((at[0] + 1) % 2 != 0 && at[1 + at[0]] != 0) return false;
      std::string text(reinterpret_cast<const char*>(at) + 1, at[0]);
      if (std::any_of(text.begin(), text.end(),
                      [](char ch) { return static_cast<unsigned char>(ch) < 32; }))
        return false;
      if (f.colons) std::replace(text.begin(), text.end(), ':', '/');
      *out += " " + quote_script_string(text);
      return true;
    }
    case Type::kCheck:
      *out += LoadBE16(at) != 0 ? " checked" : " unchecked";
      return true;
    default:
      return false;
  }
}

// A brush choice line's value; false for a number outside the field's range.
bool print_escaped_value(const ScriptField& f, const uint8_t* at, std::string* out) {
  double low = 0, high = 0;
  word_limits(f, &low, &high);
  int64_t v = 0;
  switch (f.type) {
    case Type::kString:
      *out += " " + escaped_quote(std::string(reinterpret_cast<const char*>(at) + 1, at[0]));
      return true;
    case Type::kByte:
      v = at[0];
      break;
    case Type::kInt16:
      v = static_cast<int16_t>(LoadBE16(at));
      break;
    case Type::kInt32:
      v = static_cast<int32_t>(LoadBE32(at));
      break;
    default:
      return false;
  }
  if (double(v) < low || double(v) > high) return false;
  *out += " " + std::to_string(v);
  return true;
}

// A kByteLines field's lines; false for bytes no line carries back.
bool print_byte_lines(const ScriptField& f, const uint8_t* at, size_t size, std::string* out) {
  if (std::any_of(at, at + size, [](uint8_t ch) { return ch <= ' '; })) return false;
  constexpr size_t kBytesPerLine = 64;
  for (size_t i = 0; i < size; i += kBytesPerLine)
    *out += std::string("\n  ") + f.name + "  " +
            std::string(reinterpret_cast<const char*>(at) + i, std::min(kBytesPerLine, size - i));
  return true;
}

// False for a value no line reads back.
bool print_field(const ScriptField& f, const uint8_t* at, std::string* out) {
  if (f.type == Type::kBareWord) {
    if (LoadBE16(at) != 0) *out += std::string(" ") + f.name;
    return true;
  }
  if (f.name != nullptr) *out += std::string(" ") + f.name;
  if (f.keyword == ScriptKeyword::kBlankWords) return print_blank_word_value(f, at, out);
  if (f.keyword == ScriptKeyword::kEscapedStrings && f.type != Type::kSpanLength)
    return print_escaped_value(f, at, out);
  const auto s16 = [&](size_t i) { return static_cast<int16_t>(LoadBE16(at + 2 * i)); };
  const auto s32 = [&] { return static_cast<int32_t>(LoadBE32(at)); };
  switch (f.type) {
    case Type::kInt16:
    case Type::kKeyedInt16:
    case Type::kFlaggedInt16:
    case Type::kParameterCode:
      *out += " " + std::to_string(s16(0));
      return true;
    case Type::kByte:
      *out += " " + std::to_string(at[0]);
      return true;
    case Type::kByteLines:
    case Type::kHexLines:
    case Type::kPackedItem:
      return false;
    case Type::kBareWord:
    case Type::kPackingStart:
    case Type::kPackingEnd:
    case Type::kSpanLength:
    case Type::kExactEnd:
    case Type::kUnwrittenInt16:
    case Type::kIgnoredTail:
    case Type::kUnreadRest:
    case Type::kContinuation:
    case Type::kRepeat:
      return true;
    case Type::kDouble:
    case Type::kExtended: {
      const double v =
          f.type == Type::kDouble ? LoadBEDouble(at) : bw::platform::extended_to_double(at);
      if (!std::isfinite(v)) return false;
      if (f.exact) return print_exact(f, v, false, out);
      *out += " " + printed_real(f.form != nullptr ? f.form : "%f", v);
      return true;
    }
    case Type::kChannels: {
      const uint32_t rgb = LoadBE32(at);
      const uint32_t red = rgb >> 16;
      if (red > (ranged(f) ? f.maximum : 255) || red < (ranged(f) ? f.minimum : 0)) return false;
      *out += " red " + std::to_string(red) + " green " + std::to_string((rgb >> 8) & 0xFF) +
              " blue " + std::to_string(rgb & 0xFF);
      return true;
    }
    case Type::kDateTime: {
      ScriptDateTime when;
      int16_t* parts[] = {&when.year,   &when.month,  &when.day,        &when.hour,
                          &when.minute, &when.second, &when.day_of_week};
      for (size_t i = 0; i < 7; ++i) *parts[i] = s16(i);
      *out += " " + format_script_date_time(when);
      return true;
    }
    case Type::kParameterFraction:
      *out += " " + std::to_string(fixed_to_percent(s32())) + " percent";
      return true;
    case Type::kParameterAngle:
      *out += " " + std::to_string(fixed_to_degrees(s32())) + " degrees";
      return true;
    case Type::kParameterReal:
      *out += " " + printed_real("%10.5f", s32() / 65536.0);
      return true;
    case Type::kParameterWhole:
      *out += " " + std::to_string(fixed_to_whole(s32()));
      return true;
    case Type::kInt32:
      *out += " " + std::to_string(s32());
      return true;
    case Type::kPercent:
      *out += " " + std::to_string(fixed_to_percent(s32())) + " percent";
      return true;
    case Type::kDegrees:
      *out += " " + std::to_string(fixed_to_degrees(s32())) + " degrees";
      return true;
    case Type::kFixed:
      if (f.exact) return print_exact(f, s32(), true, out);
      if (f.readable) return print_readable(f, s32(), out);
      *out += " " + printed_real(f.form != nullptr ? f.form : "%10.5f", s32() / 65536.0);
      return true;
    case Type::kFloat: {
      const float v = LoadBEFloat(at);
      if (!std::isfinite(v)) return false;
      *out += " " + printed_real(f.form != nullptr ? f.form : "%f", v);
      return true;
    }
    case Type::kString: {
      const std::string text(reinterpret_cast<const char*>(at) + 1, at[0]);
      if (text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos)
        return false;
      *out += " " + quote_script_string(text);
      return true;
    }
    case Type::kCheck:
      *out += s16(0) != 0 ? " checked" : " unchecked";
      return true;
    case Type::kPoint:
    case Type::kRect: {
      const std::span<const char* const> parts = parts_of(f.type);
      for (size_t i = 0; i < parts.size(); ++i)
        *out += std::string(" ") + parts[i] + " " + std::to_string(s16(i));
      return true;
    }
    case Type::kColour: {
      const uint32_t rgb = LoadBE32(at);
      if (rgb > 0xFFFFFF) return false;
      *out += " red " + std::to_string((rgb >> 16) & 0xFF) + " green " +
              std::to_string((rgb >> 8) & 0xFF) + " blue " + std::to_string(rgb & 0xFF);
      return true;
    }
  }
  return false;
}

// A field that may count a repeated group: a 16-bit whole number.
bool counts(const ScriptField& f) {
  return f.type == Type::kInt16 || f.type == Type::kKeyedInt16 || f.type == Type::kParameterCode;
}

// A field of a stored record and where it starts; a repeated group's fields
// once for each turn.
struct PlacedField {
  const ScriptField* field;
  size_t at;
  size_t size = 0;
};

bool place_fields(std::span<const ScriptField> fields, const uint8_t* bytes, size_t size,
                  size_t* at, std::vector<PlacedField>* placed) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const ScriptField& f = fields[i];
    if (f.optional && *at == size) break;
    if (f.type == Type::kSpanLength) {
      if (size - *at < 2) return false;
      const auto length = static_cast<int16_t>(LoadBE16(bytes + *at));
      if (length < 0 || size_t(length) > size - *at - 2) return false;
      placed->push_back({&f, *at, 2});
      *at += 2;
      const size_t end = *at + size_t(length);
      const size_t measured = std::min(f.group_size, fields.size() - i - 1);
      if (!place_fields(fields.subspan(i + 1, measured), bytes, end, at, placed) || *at != end)
        return false;
      i += measured;
      continue;
    }
    if (f.type == Type::kHexLines) {
      const size_t rest = size - *at;
      if (ranged(f) && double(rest) > f.maximum) return false;
      placed->push_back({&f, *at, rest});
      *at = size;
      continue;
    }
    if (f.type == Type::kRepeat) {
      if (placed->empty() || !counts(*placed->back().field)) return false;
      const ScriptField& counter = *placed->back().field;
      const auto count = static_cast<int16_t>(LoadBE16(bytes + placed->back().at));
      // A count no line gives (below 0, or beyond its field's range) is no
      // record of the declaration.
      if (count < 0 || (ranged(counter) && (count < counter.minimum || count > counter.maximum)))
        return false;
      placed->push_back({&f, *at});
      for (int16_t turn = 0; turn < count; ++turn)
        if (!place_fields({f.group, f.group_size}, bytes, size, at, placed)) return false;
      continue;
    }
    if (f.type == Type::kByteLines) {
      // Its count is a field placed before it.
      const ScriptField* counter = &fields[size_t(f.count_field)];
      const auto found = std::find_if(placed->begin(), placed->end(),
                                      [&](const PlacedField& p) { return p.field == counter; });
      if (found == placed->end()) return false;
      const auto count = static_cast<int32_t>(LoadBE32(bytes + found->at));
      if (count < 0 || (ranged(f) && count > f.maximum) || size_t(count) > size - *at) return false;
      placed->push_back({&f, *at, size_t(count)});
      *at += size_t(count);
      continue;
    }
    // Only a record flagged to hold it does.
    if (f.type == Type::kFlaggedInt16 && (LoadBE16(bytes + 2) & 1) == 0) continue;
    const size_t n = field_bytes(f, bytes + *at, size - *at);
    const bool empty = f.type == Type::kExactEnd || f.type == Type::kUnreadRest ||
                       f.type == Type::kContinuation || f.type == Type::kPackingStart ||
                       f.type == Type::kPackingEnd || (f.type == Type::kIgnoredTail && *at == size);
    if (n == 0 && !empty) return false;
    placed->push_back({&f, *at, n});
    *at += n;
  }
  return true;
}

// Each field of a stored record of the declaration where it starts; false
// when the record is not one.
bool field_offsets(const ScriptCommandDecl& decl, const uint8_t* bytes, size_t size,
                   std::vector<PlacedField>* placed) {
  if (bytes == nullptr || size < kHeaderBytes || record_type(decl) < 0 ||
      static_cast<int16_t>(LoadBE16(bytes)) != record_type(decl) || LoadBE32(bytes + 4) != size)
    return false;
  // A parameter record's index stands in the flags' low byte.
  if (is_parameter(decl) && (LoadBE16(bytes + 2) & 0xFF) != decl.parameter) return false;
  placed->clear();
  size_t at = kHeaderBytes;
  return place_fields(decl.fields, bytes, size, &at, placed) && at == size;
}

// The name a stored record prints under: a pair's flags choose by the
// variant flag.
const char* printed_name(const ScriptCommandDecl& decl, uint16_t flags) {
  if (decl.second_name == nullptr || is_parameter(decl)) return decl.name;
  const bool variant = (flags & 1) != 0;
  if (decl.second_variant == variant && decl.variant != variant) return decl.second_name;
  return decl.name;
}

void describe_field(const ScriptField& line_field, int32_t position, int32_t size) {
  if (line_field.shown == ScriptFieldShown::kHidden || line_field.type == Type::kExactEnd ||
      line_field.type == Type::kIgnoredTail || line_field.type == Type::kUnreadRest ||
      line_field.type == Type::kContinuation || line_field.type == Type::kRepeat ||
      line_field.type == Type::kByte || line_field.type == Type::kByteLines ||
      line_field.type == Type::kSpanLength || line_field.type == Type::kHexLines ||
      line_field.type == Type::kPackedItem || line_field.type == Type::kPackingStart ||
      line_field.type == Type::kPackingEnd)
    return;
  // The editor's own range, where it has one, stands for the line's.
  ScriptField f = line_field;
  if (!(f.shown_maximum < f.shown_minimum)) {
    f.minimum = f.shown_minimum;
    f.maximum = f.shown_maximum;
  }
  const auto report = [](const ScriptFieldDescription& field) { describe_document_field(field); };
  ScriptFieldDescription d;
  d.label = f.label;
  d.position = position;
  d.size = size;
  if (f.shown == ScriptFieldShown::kCheckBox) {
    d.kind = kFieldBoolean16;
    d.size = 2;
    report(d);
    return;
  }
  if (f.shown == ScriptFieldShown::kSlider && f.type == Type::kFixed) {
    d.kind = kFieldFixedStep;
    d.size = 4;
    if (!real_to_fixed(f.minimum, &d.minimum) || !real_to_fixed(f.maximum, &d.maximum))
      d.minimum = static_cast<int32_t>(kLongLow), d.maximum = static_cast<int32_t>(kLongHigh);
    d.step = f.step;
    d.display_code = f.display_code;
    report(d);
    return;
  }
  const bool limited = ranged(f) && f.shown == ScriptFieldShown::kRange;
  const auto whole_limits = [&](int64_t low, int64_t high) {
    if (f.shown == ScriptFieldShown::kChoices) {
      d.minimum = 0;
      d.maximum = f.choices - 1;
    } else {
      d.minimum = static_cast<int32_t>(limited ? std::max<double>(low, f.minimum) : low);
      d.maximum = static_cast<int32_t>(limited ? std::min<double>(high, f.maximum) : high);
    }
  };
  if (f.type == Type::kDateTime) {
    describe_date_time_fields(position);
    return;
  }
  if (parameter_form(f.type)) {
    d.kind = kFieldFixedStep;
    d.size = 4;
    // The range is in the stored value's units: whole 16.16 values.
    d.minimum = saturate_to_int32(static_cast<int64_t>(std::llround(f.minimum * 65536.0)));
    d.maximum = saturate_to_int32(static_cast<int64_t>(std::llround(f.maximum * 65536.0)));
    d.step = f.step;
    d.display_code = f.display_code;
    report(d);
    return;
  }
  if (f.shown == ScriptFieldShown::kMenu) {
    d.kind = kFieldMenuItem;
    d.size = 2;
    d.label = 0;
    d.menu_id = f.display_code;
    d.item_count = f.choices;
    d.minimum = static_cast<int32_t>(f.minimum);
    d.maximum = static_cast<int32_t>(f.maximum);
    report(d);
    return;
  }
  switch (f.type) {
    case Type::kParameterCode:
    case Type::kUnwrittenInt16:
      // The editor offers the range; a line is not held to it.
      d.kind = kFieldInteger16;
      d.size = 2;
      d.minimum = static_cast<int32_t>(f.minimum);
      d.maximum = static_cast<int32_t>(f.maximum);
      break;
    case Type::kParameterFraction:
    case Type::kParameterAngle:
    case Type::kParameterReal:
    case Type::kParameterWhole:
    case Type::kExactEnd:
    case Type::kDateTime:
    case Type::kIgnoredTail:
    case Type::kUnreadRest:
    case Type::kContinuation:
    case Type::kRepeat:
    case Type::kByte:
    case Type::kByteLines:
    case Type::kSpanLength:
    case Type::kHexLines:
    case Type::kPackedItem:
    case Type::kPackingStart:
    case Type::kPackingEnd:
      return;
    case Type::kBareWord:
      d.kind = kFieldBoolean16;
      d.size = 2;
      break;
    case Type::kDouble:
    case Type::kExtended:
      d.kind = kFieldKindExtended;
      d.real_minimum = limited ? f.minimum : -std::numeric_limits<double>::max();
      d.real_maximum = limited ? f.maximum : std::numeric_limits<double>::max();
      break;
    case Type::kInt16:
    case Type::kKeyedInt16:
    case Type::kFlaggedInt16:
    case Type::kPoint:
    case Type::kRect: {
      d.kind = kFieldInteger16;
      d.size = 2;
      whole_limits(kShortLow, kShortHigh);
      const int32_t parts = f.type == Type::kPoint ? 2 : f.type == Type::kRect ? 4 : 1;
      for (int32_t i = 0; i < parts; ++i) {
        ScriptFieldDescription part = d;
        part.position = position + 2 * i;
        if (f.label != 0) part.label = static_cast<int16_t>(f.label + i);
        report(part);
      }
      return;
    }
    case Type::kInt32:
      if (f.shown == ScriptFieldShown::kSlider) {
        d.kind = kFieldFixedStep;
        d.minimum = static_cast<int32_t>(f.minimum);
        d.maximum = static_cast<int32_t>(f.maximum);
        d.step = f.step;
        d.display_code = f.display_code;
        break;
      }
      d.kind = kFieldInteger32;
      whole_limits(kLongLow, kLongHigh);
      break;

    case Type::kCheck:
      d.kind = kFieldBoolean16;
      break;
    case Type::kPercent:
    case Type::kDegrees:
    case Type::kFixed: {
      d.kind = kFieldFixed;
      d.minimum = static_cast<int32_t>(kLongLow);
      d.maximum = static_cast<int32_t>(kLongHigh);
      int32_t low = 0, high = 0;
      const double scale = f.type == Type::kPercent   ? 1.0 / 100.0
                           : f.type == Type::kDegrees ? 3.14159265358979323846 / 180.0
                                                      : 1.0;
      if (limited && real_to_fixed(f.minimum * scale, &low) &&
          real_to_fixed(f.maximum * scale, &high)) {
        d.minimum = low;
        d.maximum = high;
      }
      break;
    }
    case Type::kFloat:
      d.kind = kFieldFloat;
      d.real_minimum = limited ? f.minimum : -std::numeric_limits<float>::max();
      d.real_maximum = limited ? f.maximum : std::numeric_limits<float>::max();
      break;
    case Type::kString:
      d.kind = kFieldString;
      break;
    case Type::kColour:
    case Type::kChannels:
      d.kind = kFieldColour;
      break;
  }
  report(d);
}

// --- packed items ---

// The declaration's packing field; null when it has none.
const ScriptField* packing_field(const ScriptCommandDecl& decl) {
  for (const ScriptField& f : decl.fields)
    if ((f.type == Type::kPackedItem || f.type == Type::kPackingStart ||
         f.type == Type::kPackingEnd) &&
        f.packing != nullptr)
      return &f;
  return nullptr;
}

// The items each packing holds, in the order packings first held one.
struct HeldItems {
  const ScriptPacking* packing = nullptr;
  std::vector<std::vector<uint8_t>> items;
};
std::vector<HeldItems>& held_items() {
  static std::vector<HeldItems> held;
  return held;
}
std::vector<std::vector<uint8_t>>& items_held_by(const ScriptPacking* packing) {
  for (HeldItems& h : held_items())
    if (h.packing == packing) return h.items;
  held_items().push_back({packing, {}});
  return held_items().back().items;
}

// The records of the items held, appended; none is held after.
void pack_held_items(const ScriptPacking& packing, std::vector<uint8_t>* records) {
  std::vector<std::vector<uint8_t>>& items = items_held_by(&packing);
  if (!items.empty() && packing.pack != nullptr) packing.pack(items, records);
  items.clear();
}

// A line of a kPackedItem: its item held, and packed when it is the last a
// record takes.
ScriptTextError read_packed_item(const ScriptPacking& packing, LineCursor* lc,
                                 std::vector<uint8_t>* records, std::string* field) {
  std::vector<uint8_t> item;
  const char* keyword = nullptr;
  ScriptTextError e = read_fields(packing.fields, lc, &item, &keyword);
  if (e == ScriptTextError::kNone) e = line_end_error(&lc->c);
  if (e != ScriptTextError::kNone) {
    if (field != nullptr && keyword != nullptr) *field = keyword;
    return e;
  }
  std::vector<std::vector<uint8_t>>& items = items_held_by(&packing);
  items.push_back(std::move(item));
  if (items.size() >= size_t(std::max<int16_t>(packing.most, 1))) pack_held_items(packing, records);
  return e;
}

// The items of a stored record of the declaration; false when it is not one.
bool unpacked_items(const ScriptCommandDecl& decl, const ScriptPacking& packing,
                    const uint8_t* bytes, size_t size, std::vector<std::vector<uint8_t>>* items) {
  if (bytes == nullptr || size < kHeaderBytes || packing.unpack == nullptr ||
      static_cast<int16_t>(LoadBE16(bytes)) != record_type(decl) || LoadBE32(bytes + 4) != size)
    return false;
  return packing.unpack(bytes, size, items) && !items->empty();
}

// One item's line, appended to `text`.
bool print_item(const ScriptPacking& packing, const std::vector<uint8_t>& item, std::string* text) {
  std::vector<PlacedField> placed;
  size_t at = 0;
  if (packing.item_name == nullptr ||
      !place_fields(packing.fields, item.data(), item.size(), &at, &placed) || at != item.size())
    return false;
  *text += packing.item_name;
  for (const PlacedField& p : placed)
    if (!print_field(*p.field, item.data() + p.at, text)) return false;
  return true;
}

}  // namespace

void forget_held_script_items() {
  held_items().clear();
}

ScriptTextError parse_script_fields(const ScriptCommandDecl& decl, const std::string& line,
                                    std::vector<uint8_t>* record, std::string* field) {
  return parse_script_fields(decl, line, ScriptNextLine{}, record, field);
}

ScriptTextError parse_script_fields(const ScriptCommandDecl& decl, const std::string& line,
                                    const ScriptNextLine& next_line, std::vector<uint8_t>* record,
                                    std::string* field) {
  LineCursor lc{line, nullptr, &next_line};
  lc.c = lc.text.c_str();
  const char** c = &lc.c;
  char name[kScriptWordMax + 1];
  ScriptTextError e = read_command_name(c, name);
  if (e != ScriptTextError::kNone) return e;
  bool variant = false;
  if (decl.name != nullptr && std::strcmp(name, decl.name) == 0)
    variant = decl.variant;
  else if (decl.second_name != nullptr && std::strcmp(name, decl.second_name) == 0)
    variant = decl.second_variant;
  else
    return ScriptTextError::kUnknownCommand;
  if (record_type(decl) < 0) return ScriptTextError::kUnknownCommand;
  std::vector<uint8_t> out(kHeaderBytes, 0);
  StoreBE16(out.data(), static_cast<uint16_t>(record_type(decl)));
  if (is_parameter(decl))
    StoreBE16(out.data() + 2, static_cast<uint16_t>(decl.parameter));
  else if (std::any_of(decl.fields.begin(), decl.fields.end(),
                       [](const ScriptField& f) { return f.type == Type::kFlaggedInt16; }))
    StoreBE16(out.data() + 2, 1);
  else
    StoreBE16(out.data() + 2, decl.second_name != nullptr && variant ? 1 : 0);
  lc.variant = variant;
  const ScriptField* packing = packing_field(decl);
  if (packing != nullptr && packing->type == Type::kPackedItem)
    return read_packed_item(*packing->packing, &lc, record, field);
  // A parameter command's line that ends at its name lacks its value,
  // whatever the value's form, except a switch's (a missing check word is
  // neither "checked" nor "unchecked") and one the line does not write.
  if (is_parameter(decl) && !decl.fields.empty() && decl.fields.front().type != Type::kCheck &&
      decl.fields.front().type != Type::kUnwrittenInt16 && value_start(c) != ScriptTextError::kNone)
    return ScriptTextError::kLineEndedEarly;
  const char* keyword = nullptr;
  e = written_in_record_order(decl.fields)
          ? read_fields(decl.fields, &lc, &out, &keyword)
          : read_fields_in_line_order(decl.fields, &lc, &out, &keyword);
  if (e != ScriptTextError::kNone) {
    if (field != nullptr && keyword != nullptr) *field = keyword;
    return e;
  }
  if ((e = line_end_error(c)) != ScriptTextError::kNone) return e;
  StoreBE32(out.data() + 4, static_cast<uint32_t>(out.size()));
  if (decl.entries.check != nullptr && (e = decl.entries.check(&out)) != ScriptTextError::kNone)
    return e;
  if (packing != nullptr && packing->type == Type::kPackingStart)
    items_held_by(packing->packing).clear();
  if (packing != nullptr && packing->type == Type::kPackingEnd)
    pack_held_items(*packing->packing, record);
  record->insert(record->end(), out.begin(), out.end());
  return ScriptTextError::kNone;
}

bool print_script_fields(const ScriptCommandDecl& decl, const uint8_t* bytes, size_t size,
                         std::string* line) {
  if (const ScriptField* packing = packing_field(decl);
      packing != nullptr && packing->type == Type::kPackedItem) {
    std::vector<std::vector<uint8_t>> items;
    if (!unpacked_items(decl, *packing->packing, bytes, size, &items)) return false;
    std::string text;
    for (const std::vector<uint8_t>& item : items) {
      if (!text.empty()) text += "\n";
      if (!print_item(*packing->packing, item, &text)) return false;
    }
    *line = text;
    return true;
  }
  std::vector<PlacedField> placed;
  if (!field_offsets(decl, bytes, size, &placed)) return false;
  const uint16_t flags = LoadBE16(bytes + 2);
  if (decl.exact_flags && !is_parameter(decl) && flags != 0 &&
      !(decl.second_name != nullptr && flags == 1))
    return false;
  const char* name = printed_name(decl, flags);
  if (name == nullptr) return false;
  std::string text = name;
  if (!written_in_record_order(decl.fields)) {
    // Top-level fields only (ScriptField::line_place), each placed once.
    std::stable_sort(placed.begin(), placed.end(), [](const PlacedField& a, const PlacedField& b) {
      return a.field->line_place < b.field->line_place;
    });
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const PlacedField& p = placed[i];
    if (p.field->type == Type::kContinuation) {
      text += std::string("\n") + (p.field->form != nullptr ? p.field->form : "") + p.field->name;
      continue;
    }
    if (p.field->type == Type::kByteLines) {
      if (!print_byte_lines(*p.field, bytes + p.at, p.size, &text)) return false;
      continue;
    }
    if (p.field->type == Type::kHexLines) {
      if (p.field->name != nullptr) text += std::string(" ") + p.field->name;
      text += " " + std::to_string(p.size);
      std::vector<std::string> lines;
      write_hex_data_lines(bytes + p.at, p.size, &lines);
      for (const std::string& l : lines) text += "\n" + l;
      continue;
    }
    if (!print_field(*p.field, bytes + p.at, &text)) return false;
  }
  *line = text;
  return true;
}

bool describe_script_fields(const ScriptCommandDecl& decl, const uint8_t* bytes, size_t size,
                            int32_t base_position) {
  // A packed record's items are not shown; it is only checked.
  if (const ScriptField* packing = packing_field(decl);
      packing != nullptr && packing->type == Type::kPackedItem) {
    std::vector<std::vector<uint8_t>> items;
    return unpacked_items(decl, *packing->packing, bytes, size, &items);
  }
  std::vector<PlacedField> placed;
  if (!field_offsets(decl, bytes, size, &placed)) return false;
  for (size_t i = 0; i < placed.size(); ++i) {
    const size_t end = i + 1 < placed.size() ? placed[i + 1].at : size;
    describe_field(*placed[i].field, base_position + static_cast<int32_t>(placed[i].at),
                   static_cast<int32_t>(end - placed[i].at));
  }
  return true;
}

const ScriptCommandDecl* script_decl_in(std::span<const ScriptCommandDecl> decls,
                                        const std::string& name) {
  for (const ScriptCommandDecl& s : decls)
    if ((s.name != nullptr && name == s.name) ||
        (s.second_name != nullptr && name == s.second_name))
      return &s;
  return nullptr;
}

const ScriptCommandDecl* script_decl_of_type_in(std::span<const ScriptCommandDecl> decls,
                                                int16_t type) {
  for (const ScriptCommandDecl& s : decls)
    if (s.type >= 0 && s.type == type) return &s;
  return nullptr;
}

}  // namespace bw::scriptcore
