#include "app/brushes/VariantXml.h"

#include <expat.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <span>
#include <unordered_map>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/VariantValueNames.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/FixedMath.h"

namespace {

constexpr int16_t kClassicSection = 11;
constexpr const char* kRootElement = "brushwerk-brush-definition";
constexpr const char* kClassicElement = "brushwerk-classic";
constexpr const char* kIgnoredAttribute = "diffuse-direction-accentuation";
constexpr const char* kBrushHashAttribute = "brush-hash";
constexpr size_t kReadBlock = 1024;
constexpr size_t kParseCallLimit = size_t(std::numeric_limits<int>::max() / 2) + 1;

// ---- Writing ---------------------------------------------------------------

// The precision of a "%W.Pf" format.
int format_precision(const char* format) {
  const char* point = format != nullptr ? std::strchr(format, '.') : nullptr;
  if (point == nullptr) return 3;
  int precision = 0;
  for (const char* p = point + 1; *p >= '0' && *p <= '9'; ++p)
    precision = precision * 10 + *p - '0';
  return precision;
}

// DEL is kept, as a reference: bare, it would hide in the text and XML
// 1.1 refuses it.
constexpr unsigned char kDeleteCharacter = 0x7F;

// One ISO-8859-1 character of an attribute value, escaped as XML asks.
void append_escaped_latin1(std::string* out, unsigned char c) {
  switch (c) {
    case '&':
      *out += "&amp;";
      return;
    case '<':
      *out += "&lt;";
      return;
    case '>':
      *out += "&gt;";
      return;
    case '"':
      *out += "&quot;";
      return;
    case '\t':
      *out += "&#9;";
      return;
    case '\n':
      *out += "&#10;";
      return;
    case '\r':
      *out += "&#13;";
      return;
    case kDeleteCharacter:
      *out += "&#127;";
      return;
    default:
      break;
  }
  // Other control characters cannot appear in an XML document at all.
  out->push_back(c < 0x20 ? '?' : char(c));
}

// Hands each character of UTF-8 text to `put` as ISO-8859-1: characters
// above U+00FF and bytes that are not UTF-8 become '?'.
template <class Put>
void for_each_latin1(std::string_view utf8, Put put) {
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      put(c);
      ++i;
      continue;
    }
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    bool sound = length > 1 && i + length <= utf8.size();
    for (size_t k = 1; sound && k < length; ++k)
      sound = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!sound) {
      put('?');
      ++i;
      continue;
    }
    const unsigned second = static_cast<unsigned char>(utf8[i + 1]);
    if (length == 2 && c <= 0xC3)
      put(static_cast<unsigned char>(((c & 0x1F) << 6) | (second & 0x3F)));
    else
      put('?');
    i += length;
  }
}

// UTF-8 text as escaped ISO-8859-1.
void append_text_value(std::string* out, std::string_view utf8) {
  for_each_latin1(utf8, [out](unsigned char c) { append_escaped_latin1(out, c); });
}

// The UTF-8 text a written text value reads back as.
std::string text_as_read_back(std::string_view utf8) {
  std::string back;
  for_each_latin1(utf8, [&back](unsigned char c) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') c = '?';
    if (c < 0x80) {
      back.push_back(char(c));
    } else {
      back.push_back(char(0xC0 | c >> 6));
      back.push_back(char(0x80 | (c & 0x3F)));
    }
  });
  return back;
}

std::string_view text_field(const brush_variant& v, const VariantField& field) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v) + field.offset;
  const size_t capacity = storage_size(field.storage) - 1;
  return {reinterpret_cast<const char*>(bytes + 1), std::min<size_t>(bytes[0], capacity)};
}

void store_text_field(brush_variant* v, const VariantField& field, std::string_view utf8) {
  auto* bytes = reinterpret_cast<unsigned char*>(v) + field.offset;
  size_t length = std::min(utf8.size(), storage_size(field.storage) - 1);
  // Never cut inside a character.
  while (length > 0 && length < utf8.size() &&
         (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
    --length;
  std::memset(bytes, 0, storage_size(field.storage));
  bytes[0] = static_cast<unsigned char>(length);
  std::memcpy(bytes + 1, utf8.data(), length);
}

std::string float_field_text(const VariantField& field, float value);

std::string format_value(const brush_variant& v, const VariantField& field) {
  std::string text;
  switch (field.form) {
    case VariantValueForm::kFloat:
    case VariantValueForm::kDegrees:
      return float_field_text(field, static_cast<float>(get_variant_field_number(v, field)));
    case VariantValueForm::kInteger:
      return std::to_string(int64_t(get_variant_field_number(v, field)));
    case VariantValueForm::kVersion:
      return std::to_string(kVariantFormatVersion);
    case VariantValueForm::kBool:
      return format_bool_value(get_variant_field_number(v, field) != 0.0);
    case VariantValueForm::kColour: {
      // Through a signed integer: the colour-variability type, a signed
      // 16-bit field, is written in this form too.
      const auto rgb =
          static_cast<uint32_t>(static_cast<int64_t>(get_variant_field_number(v, field)));
      return "(" + std::to_string((rgb >> 16) & 0xFF) + "," + std::to_string((rgb >> 8) & 0xFF) +
             "," + std::to_string(rgb & 0xFF) + ")";
    }
    case VariantValueForm::kText:
      append_text_value(&text, text_field(v, field));
      return text;
    case VariantValueForm::kFourCC: {
      const auto code = static_cast<uint32_t>(get_variant_field_number(v, field));
      for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        append_escaped_latin1(&text, c < 32 || c > 126 ? ' ' : c);
      }
      return text;
    }
    case VariantValueForm::kPrivateData: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto* bytes = reinterpret_cast<const unsigned char*>(&v) + field.offset;
      for (size_t i = 0; i < storage_size(field.storage); ++i) {
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 15]);
      }
      return text;
    }
    case VariantValueForm::kCoded:
    case VariantValueForm::kFlags: {
      std::string value = format_variant_value(
          field.names, static_cast<int64_t>(get_variant_field_number(v, field)));
      // A code whose own text the reader refuses is written as the code
      // the reader falls back on.
      int32_t ignored = 0;
      if (field.form == VariantValueForm::kCoded &&
          parse_variant_code(field.names, value, &ignored) != kVariantNameOk)
        value = format_variant_value(field.names, variant_code_default(field.names));
      append_text_value(&text, value);
      return text;
    }
  }
  return text;
}

// ---- Reading values ------------------------------------------------------

// The float grammar: 0 and the number the text writes, correctly rounded to
// a double, or error 50/51.
int16_t scan_float_text(std::string_view text, double* out) {
  bool in_fraction = false, in_exponent = false;
  bool any_digit = false, any_exponent_digit = false, integer_digit = false;
  int exponent = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (in_exponent) {
        any_exponent_digit = true;
        exponent = std::min(exponent * 10 + (c - '0'), 1000);
      } else {
        any_digit = true;
        integer_digit = integer_digit || (!in_fraction && c != '0');
      }
    } else if (c == '-') {
      if (i != 0 && !(in_exponent && (text[i - 1] == 'E' || text[i - 1] == 'e')))
        return kVariantBadFloat;
    } else if (c == '.') {
      if (in_fraction || in_exponent) return kVariantBadFloat;
      in_fraction = true;
    } else if (c == 'E' || c == 'e') {
      if (in_exponent || (!any_digit && !in_fraction)) return kVariantBadFloat;
      in_exponent = true;
    } else {
      return kVariantBadFloat;
    }
  }
  if (!any_digit || (in_exponent && !any_exponent_digit)) return kVariantBadFloat;
  if (exponent > 35) return kVariantExponentTooLarge;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Hundreds of digits: too large for a double, or so small that it is 0.
    if (integer_digit) return kVariantExponentTooLarge;
    value = text.starts_with('-') ? -0.0 : 0.0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return kVariantBadFloat;
  }
  *out = value;
  return 0;
}

// A double as a float; error 50 when it lies beyond the largest float (a
// value that rounds to the largest float is still one).
int16_t float_of(double value, float* out) {
  constexpr double kFirstBeyond = 0x1.ffffffp127;  // halfway to the next binade: rounds up
  if (!(std::fabs(value) < kFirstBeyond)) return kVariantExponentTooLarge;
  const double largest = std::numeric_limits<float>::max();
  *out = static_cast<float>(std::clamp(value, -largest, largest));
  return 0;
}

int16_t parse_float_text(std::string_view text, float* out) {
  double value = 0.0;
  if (const int16_t error = scan_float_text(text, &value)) return error;
  return float_of(value, out);
}

int16_t parse_integer_text(std::string_view text, int32_t* out) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return kVariantBadInteger;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return kVariantBadInteger;
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1'000'000);
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return kVariantIntegerOutOfRange;
  *out = int32_t(value);
  return 0;
}

int16_t parse_colour_text(std::string_view text, uint32_t* out) {
  size_t i = 0;
  uint32_t parts[3] = {};
  if (text.empty() || text[i++] != '(') return kVariantBadColour;
  for (int k = 0; k < 3; ++k) {
    const size_t start = i;
    uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
      value = value * 10 + uint32_t(text[i++] - '0');
    if (i == start || value > 255) return kVariantBadColour;
    parts[k] = value;
    const char expected = k < 2 ? ',' : ')';
    if (i >= text.size() || text[i++] != expected) return kVariantBadColour;
  }
  if (i != text.size()) return kVariantBadColour;
  *out = parts[0] << 16 | parts[1] << 8 | parts[2];
  return 0;
}

// ---- Alerts --------------------------------------------------------------

std::string table_text(int16_t table, int16_t item, const std::string& fallback) {
  return localized_string_or(table, item, fallback.c_str()).UTF8CString();
}

// Item 1 of the table is a format of a string, a number and a number.
std::string where_text(int16_t table, const std::string& name, int64_t line, int64_t column) {
  const std::string format = table_text(table, 1, "%s, line %d, column %d");
  // The format comes from our own string tables; check that it asks for
  // exactly %s, %d, %d before handing it to the formatter.
  const size_t s = format.find("%s");
  const size_t d1 = format.find("%d", s == std::string::npos ? 0 : s);
  const size_t d2 = d1 == std::string::npos ? d1 : format.find("%d", d1 + 2);
  size_t conversions = 0;
  for (size_t i = 0; i + 1 < format.size(); ++i)
    if (format[i] == '%') {
      if (format[i + 1] == '%') {
        ++i;
        continue;
      }
      ++conversions;
    }
  if (s == std::string::npos || d1 == std::string::npos || d2 == std::string::npos ||
      conversions != 3)
    return name + ", " + std::to_string(line) + ", " + std::to_string(column);
  std::vector<char> buffer(format.size() + name.size() + 48);
  std::snprintf(buffer.data(), buffer.size(), format.c_str(), name.c_str(), int(line), int(column));
  return buffer.data();
}

void raise_file_alert(int16_t table, XML_Parser parser, const std::string& name, int16_t code) {
  const int64_t line = parser != nullptr ? int64_t(XML_GetCurrentLineNumber(parser)) : 0;
  const int64_t column = parser != nullptr ? int64_t(XML_GetCurrentColumnNumber(parser)) : 0;
  std::string what;
  if (code == 0) {
    const auto xml_error = parser != nullptr ? XML_GetErrorCode(parser) : XML_ERROR_NONE;
    const XML_LChar* expat_text = XML_ErrorString(xml_error);
    what = table_text(kStringTableXmlParserErrors, int16_t(xml_error),
                      expat_text != nullptr ? expat_text : "XML error");
  } else {
    what = table_text(table, code, "Error " + std::to_string(code));
  }
  // The reader answers only whether it read the file: the reason goes to
  // whoever began the reading (shown at once when nobody keeps it).
  report_failure(
      Status::alert_with(kAlertVariantFileError, where_text(table, name, line, column), what));
}

void raise(VariantReadState* state, int16_t code) {
  state->errors.push_back(code);
  raise_file_alert(kStringTableVariantErrors, state->parser, state->name, code);
}

void mark_present(VariantReadState* state, int16_t id) {
  state->present[size_t(id) / 8] |= uint8_t(1u << (id % 8));
}
bool is_present(const VariantReadState& state, int16_t id) {
  return (state.present[size_t(id) / 8] & (1u << (id % 8))) != 0;
}

// The size control keeps the radius as a 16.16 logarithm; the radius read
// becomes the size that logarithm stands for.
float requantised_radius(float radius) {
  if (!(radius > 0.0f) || !std::isfinite(radius)) return radius;
  const double log_value = std::log(double(radius)) * 65536.0 + 0.5;
  if (log_value >= 2147483647.0 || log_value <= -2147483648.0) return radius;
  const auto cell = static_cast<int32_t>(log_value);
  return float(double(fixed_exp(cell)) * (1.0 / 65536.0));
}

constexpr int16_t kRadiusParameterId = 10;
// Degrees to radians; the product is taken in double and rounded once, so
// that a written angle reads back as the very float it was written from.
constexpr double kRadiansPerDegree = 0.017453292;

// The value of a float or angle attribute, as the record holds it.
int16_t read_float_field(const VariantField& field, std::string_view text, float* out) {
  double value = 0.0;
  if (const int16_t error = scan_float_text(text, &value)) return error;
  if (field.form == VariantValueForm::kDegrees) value *= kRadiansPerDegree;
  float stored = 0.0f;
  if (const int16_t error = float_of(value, &stored)) return error;
  if (field.id == kRadiusParameterId) stored = requantised_radius(stored);
  *out = stored;
  return 0;
}

// Bit for bit: -0.0 is not 0.0 to a record read back.
bool same_float(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// `value` in plain decimal notation, rounded to `digits` significant
// digits, with at least one digit after the point; the grammar has no
// room for an exponent the writer would need (floats reach 1e38 and
// 1e-45, the grammar's exponent 35).
std::string fixed_decimal_text(double value, int digits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, digits - 1);
  const std::string_view scientific(buffer, size_t(result.ptr - buffer));
  const size_t e = scientific.find('e');
  // The significant digits (at most 17), without the sign and the point.
  char mantissa[32];
  size_t count = 0;
  for (const char c : scientific.substr(0, e))
    if (c >= '0' && c <= '9') mantissa[count++] = c;
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e + 1);
  std::from_chars(exponent_text.data() + (exponent_text[0] == '+' ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);
  // The fraction's digits are mantissa[first, end): its zeros at the end go.
  const auto fraction_end = [&](size_t first) {
    size_t end = count;
    while (end > first && mantissa[end - 1] == '0') --end;
    return end;
  };
  std::string text;
  text.reserve(count + size_t(exponent < 0 ? -exponent : exponent) + 4);
  if (scientific[0] == '-') text.push_back('-');
  if (exponent >= 0) {
    const auto whole = size_t(exponent) + 1;
    const size_t in_integer = std::min(whole, count);
    text.append(mantissa, in_integer);
    text.append(whole - in_integer, '0');
    text.push_back('.');
    const size_t end = fraction_end(in_integer);
    if (end == in_integer)
      text.push_back('0');
    else
      text.append(mantissa + in_integer, end - in_integer);
  } else {
    // The leading digit is not 0 here, so the fraction keeps it.
    text.append("0.");
    text.append(size_t(-exponent) - 1, '0');
    text.append(mantissa, fraction_end(0));
  }
  return text;
}

// The floats the reader turns into `target` when it reads them as the
// radius: an interval, as the size grid is monotonic. False when no float
// reads as `target` (a radius that was never read).
bool radius_preimage(float target, float* low, float* high) {
  if (!(target > 0.0f) || !std::isfinite(target)) return false;
  const auto as_float = [](uint32_t bits) { return std::bit_cast<float>(bits); };
  const uint32_t top = std::bit_cast<uint32_t>(std::numeric_limits<float>::max());
  // The first positive float that reads as at least `target`.
  uint32_t first = 1, last = top;
  while (first < last) {
    const uint32_t middle = first + (last - first) / 2;
    if (requantised_radius(as_float(middle)) >= target)
      last = middle;
    else
      first = middle + 1;
  }
  if (!same_float(requantised_radius(as_float(first)), target)) return false;
  uint32_t low_bits = first;
  last = top;
  // The last one that reads as at most `target`.
  while (first < last) {
    const uint32_t middle = first + (last - first + 1) / 2;
    if (requantised_radius(as_float(middle)) <= target)
      first = middle;
    else
      last = middle - 1;
  }
  *low = as_float(low_bits);
  *high = as_float(first);
  return true;
}

// The written text of a float or angle: the shortest that reads back as
// the very float the record holds. A value no text reads back as (a radius
// off the size grid, which only a record that was never read holds) is
// written as its own shortest text, which reads as its grid neighbour.
// Not-a-number is written as 0 and the infinities as the largest floats,
// so that the writer never writes a text the reader refuses.
std::string float_field_text(const VariantField& field, float value) {
  if (std::isnan(value)) return "0.0";
  if (std::isinf(value)) value = std::copysign(std::numeric_limits<float>::max(), value);
  const bool degrees = field.form == VariantValueForm::kDegrees;
  // At most four centres: kept in place, a written record makes no
  // allocation per float.
  std::array<double, 4> centre_values = {degrees ? double(value) / kRadiansPerDegree
                                                 : double(value)};
  size_t centre_count = 1;
  float low = 0.0f, high = 0.0f;
  if (field.id == kRadiusParameterId && radius_preimage(value, &low, &high)) {
    centre_values = {double(value), double(low), double(high), (double(low) + double(high)) / 2};
    centre_count = 4;
  }
  const std::span<const double> centres(centre_values.data(), centre_count);
  // Fewer digits of a far end of the size grid's interval can still make
  // a longer text (the top cell reaches the largest float): there the
  // shortest text of all wins.
  // A plain float needs at least the digits of its shortest form as a
  // float; each text is still checked the reader's way, through a double.
  int first_digits = 1;
  if (!degrees && centres.size() == 1) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    first_digits = int(std::count_if(text.begin(), text.begin() + int(text.find('e')),
                                     [](char c) { return c >= '0' && c <= '9'; }));
  }
  std::string shortest;
  for (int digits = first_digits; digits <= 17; ++digits) {
    for (const double centre : centres) {
      std::string text = fixed_decimal_text(centre, digits);
      if (!shortest.empty() && text.size() >= shortest.size()) continue;
      float back = 0.0f;
      if (read_float_field(field, text, &back) == 0 && same_float(back, value))
        shortest = std::move(text);
    }
    if (!shortest.empty() && centres.size() == 1) break;
  }
  if (!shortest.empty()) return shortest;
  for (int digits = 1; digits <= 17; ++digits) {
    std::string text = fixed_decimal_text(double(value), digits);
    float back = 0.0f;
    if (parse_float_text(text, &back) == 0 && same_float(back, value)) return text;
  }
  return fixed_decimal_text(double(value), 17);
}

// Reads one attribute's value into its field of `v`, appending the codes
// of its faults to `errors`.
void read_value(brush_variant* v, const VariantField& field, std::string_view text,
                std::vector<int16_t>* errors) {
  const auto raise = [errors](int16_t code) { errors->push_back(code); };
  switch (field.form) {
    case VariantValueForm::kFloat:
    case VariantValueForm::kDegrees: {
      float value = 0.0f;
      if (const int16_t error = read_float_field(field, text, &value)) {
        raise(error);
        return;
      }
      set_variant_field_number(v, field, value);
      return;
    }
    case VariantValueForm::kInteger:
    case VariantValueForm::kVersion: {
      int32_t value = 0;
      if (const int16_t error = parse_integer_text(text, &value)) {
        raise(error);
        return;
      }
      set_variant_field_number(v, field, value);
      return;
    }
    case VariantValueForm::kBool:
      if (text == "True" || text == "False")
        set_variant_field_number(v, field, text == "True" ? 1 : 0);
      else
        raise(kVariantBadBoolean);
      return;
    case VariantValueForm::kColour: {
      uint32_t rgb = 0;
      if (const int16_t error = parse_colour_text(text, &rgb))
        raise(error);
      else
        set_variant_field_number(v, field, rgb);
      return;
    }
    case VariantValueForm::kText:
      store_text_field(v, field, text);
      return;
    case VariantValueForm::kFourCC: {
      // A faulty code keeps what it can, as the writer would write it back:
      // a character outside 32..126, or one missing, as a space.
      uint32_t code = 0;
      bool printable = true;
      for (size_t i = 0; i < 4; ++i) {
        const auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
        printable = printable && c >= 32 && c <= 126;
        code = code << 8 | (c < 32 || c > 126 ? ' ' : c);
      }
      if (!printable || text.size() < 4)
        raise(kVariantBadFourCharCode);
      else if (text.size() > 4)
        raise(kVariantFourCharCodeTooLong);
      set_variant_field_number(v, field, code);
      return;
    }
    case VariantValueForm::kPrivateData: {
      const size_t bytes = storage_size(field.storage);
      unsigned char data[64] = {};
      for (size_t i = 0; i < bytes * 2; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        int nibble = -1;
        if (c >= '0' && c <= '9') nibble = c - '0';
        if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        if (nibble < 0) {
          raise(kVariantBadPrivateData);
          return;
        }
        data[i / 2] = static_cast<unsigned char>(data[i / 2] << 4 | nibble);
      }
      if (text.size() > bytes * 2) {
        raise(kVariantPrivateDataTooLong);
        return;
      }
      std::memcpy(reinterpret_cast<unsigned char*>(v) + field.offset, data, bytes);
      return;
    }
    case VariantValueForm::kCoded: {
      int32_t code = 0;
      // A name the reader does not know leaves the code the table falls
      // back on, which the writer can write and the reader read again.
      if (const int16_t error = parse_variant_code(field.names, text, &code)) {
        raise(error);
        code = variant_code_default(field.names);
      }
      set_variant_field_number(v, field, code);
      return;
    }
    case VariantValueForm::kFlags: {
      const VariantFlagsRead read = parse_variant_flags(field.names, text);
      set_variant_field_number(v, field, read.word);
      errors->insert(errors->end(), read.errors.begin(), read.errors.end());
      return;
    }
  }
}

// The fields of each section by attribute name, built on first use.
const VariantField* indexed_section_field(VariantSection section, std::string_view attribute) {
  using Index = std::unordered_map<std::string_view, const VariantField*>;
  static const std::vector<Index> by_section = [] {
    std::vector<Index> built(kVariantSectionCount);
    for (const VariantField& field : variant_fields())
      built[size_t(field.section)].emplace(field.attribute, &field);
    return built;
  }();
  const Index& index = by_section[size_t(section)];
  const auto found = index.find(attribute);
  return found == index.end() ? nullptr : found->second;
}

// The field `attribute` names in `section`. A file the writer wrote names
// its attributes in the writer's order, so the one after the field read
// last is tried first; no two fields of a section share an attribute name,
// so a match is the field the index gives.
const VariantField* section_field(VariantReadState* state, VariantSection section,
                                  std::string_view attribute) {
  const auto written = variant_fields_in_writer_order();
  const VariantField* field = nullptr;
  if (state->next_written >= 0 && size_t(state->next_written) < written.size()) {
    const VariantField* expected = written[size_t(state->next_written)];
    if (expected->section == section && attribute == expected->attribute) field = expected;
  }
  if (field == nullptr) field = indexed_section_field(section, attribute);
  if (field != nullptr && field->writer_order >= 0)
    state->next_written = int16_t(field->writer_order + 1);
  return field;
}

int16_t section_index(const char* element) {
  const std::string_view name = element;
  if (name == kClassicElement) return kClassicSection;
  constexpr std::string_view kSuffix = "-parameters";
  if (!name.ends_with(kSuffix)) return -1;
  const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
  for (int i = 0; i < kVariantSectionCount; ++i)
    if (stem == variant_section_name(VariantSection(i))) return int16_t(i);
  return -1;
}

void read_section_attributes(VariantReadState* state, const char** attributes) {
  for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr; i += 2) {
    const std::string_view name = attributes[i];
    const std::string_view value = attributes[i + 1];
    if (state->section == kClassicSection) {
      if (name == kBrushHashAttribute)
        mark_present(state, kIgnoredVariantParameterId);
      else
        raise(state, int16_t(kVariantUnknownAttribute + 10));
      continue;
    }
    const auto section = VariantSection(state->section);
    // An attribute of older writers that no longer means anything: skipped
    // alone, the element's other attributes are read.
    if (section == VariantSection::kDabApplication && name == kIgnoredAttribute) continue;
    const VariantField* field = section_field(state, section, name);
    if (field == nullptr) {
      raise(state, int16_t(kVariantUnknownAttribute + std::min<int16_t>(state->section, 10)));
      continue;
    }
    std::vector<int16_t> errors;
    read_value(state->record, *field, value, &errors);
    for (const int16_t error : errors) raise(state, error);
    mark_present(state, field->id);
  }
}

void XMLCALL start_element(void* user, const XML_Char* element, const XML_Char** attributes) {
  VariantStartElement(user, element, attributes);
}
void XMLCALL end_element(void* user, const XML_Char* element) {
  VariantEndElement(user, element);
}

// ---- Category data ---------------------------------------------------------

struct CategoryDataState {
  int16_t depth = 0;
  int16_t ignored_depth = 0;
  bool found = false;
  std::string value;
};

void XMLCALL category_start(void* user, const XML_Char* element, const XML_Char** attributes) {
  auto* state = static_cast<CategoryDataState*>(user);
  const std::string_view name = element;
  if (state->ignored_depth == 0 && state->depth == 0 && name == "brushwerk-brush-category-data") {
    state->depth = 1;
    return;
  }
  if (state->ignored_depth == 0 && state->depth == 1 && name == "status-parameters" &&
      attributes[0] != nullptr) {
    state->depth = 2;
    if (std::string_view(attributes[0]) == "current-variant") {
      state->value = attributes[1];
      state->found = true;
    }
    return;
  }
  ++state->ignored_depth;
}

void XMLCALL category_end(void* user, const XML_Char*) {
  auto* state = static_cast<CategoryDataState*>(user);
  if (state->ignored_depth > 0)
    --state->ignored_depth;
  else if (state->depth > 0)
    --state->depth;
}

// ---- Repeated reads and writes ---------------------------------------------

// Selecting the brush at start-up reads one definition text three times
// (the category's current variant, that variant again when it is chosen by
// name, then its own file, which its changed copy repeats byte for byte
// while the user changed nothing) and writes the record it made twice
// (when it is left, and at quit); a played script goes back and forth
// between a dozen brushes. The last texts read without a fault (a few, the
// latest first) and the last record written are kept with what they made,
// so that the same text or record is not parsed or formatted again.

// A read without a fault stores every field the text carries and every
// optional numeric field it leaves out (its default); an absent text or
// data field keeps what the record held. The result of such a read is
// therefore those fields, taken from the text alone, over the record read
// into. A read that raised anything is never kept (it may keep a value
// where a field failed, and it shows alerts).
struct ReadMemo {
  bool valid = false;
  std::string text;
  brush_variant record;  // as the read left it
  std::vector<const VariantField*> stored;
};

// The writer reads nothing but the written fields, after it has cleared
// the stale plug-in identity: their bytes are the key of the text.
struct WriteMemo {
  bool valid = false;
  bool omit_declaration = false;
  std::string fields;
  std::string text;
};

// The texts kept: more than the brushes a script usually switches between.
constexpr size_t kReadMemoCount = 16;

struct XmlMemos {
  std::deque<ReadMemo> reads;  // the latest first
  WriteMemo write;
};

// Each thread keeps its own: the text forms hold no state shared between
// threads, and tools read variants on threads of their own.
XmlMemos& memos() {
  thread_local XmlMemos s;
  return s;
}

bool stores_number(VariantStorage storage) {
  return storage != VariantStorage::kText64 && storage != VariantStorage::kText32 &&
         storage != VariantStorage::kBytes44;
}

// Whether a read that raised nothing stored `field`: a present field is
// read into its storage (texts and data by their own stores, the rest as
// numbers); an absent optional one takes its default, which only a number
// can.
bool read_stores(const VariantReadState& state, const VariantField& field) {
  if (is_present(state, field.id))
    return stores_number(field.storage) || field.form == VariantValueForm::kText ||
           field.form == VariantValueForm::kPrivateData;
  return !field.required && stores_number(field.storage);
}

void keep_read(std::string_view text, const brush_variant& record, const VariantReadState& state) {
  std::deque<ReadMemo>& reads = memos().reads;
  // A text kept already is kept once, as the latest.
  for (auto it = reads.begin(); it != reads.end(); ++it)
    if (it->text == text) {
      reads.erase(it);
      break;
    }
  if (reads.size() >= kReadMemoCount) reads.pop_back();
  ReadMemo& memo = reads.emplace_front();
  memo.text.assign(text);
  copy_brush_variant(&memo.record, &record);
  for (const VariantField& field : variant_fields())
    if (read_stores(state, field)) memo.stored.push_back(&field);
  memo.valid = true;
}

bool replay_read(std::string_view text, brush_variant* record) {
  const std::deque<ReadMemo>& reads = memos().reads;
  const auto memo = std::find_if(reads.begin(), reads.end(),
                                 [&](const ReadMemo& m) { return m.valid && m.text == text; });
  if (memo == reads.end()) return false;
  const auto* from = reinterpret_cast<const unsigned char*>(&memo->record);
  auto* to = reinterpret_cast<unsigned char*>(record);
  for (const VariantField* field : memo->stored)
    std::memcpy(to + field->offset, from + field->offset, storage_size(field->storage));
  record->active_reader = nullptr;
  return true;
}

std::string written_field_bytes(const brush_variant& v) {
  const auto* bytes = reinterpret_cast<const char*>(&v);
  std::string key;
  key.reserve(2048);
  for (const VariantField* field : variant_fields_in_writer_order())
    key.append(bytes + field->offset, storage_size(field->storage));
  return key;
}

}  // namespace

std::string xml_attribute_text(std::string_view utf8) {
  std::string out;
  append_text_value(&out, utf8);
  return out;
}

std::string format_float_value(double value, const char* format) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                    format_precision(format));
  if (result.ec != std::errc()) return "0.0";
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.ends_with('0') && text[text.size() - 2] != '.') text.pop_back();
  }
  return text;
}

const char* format_bool_value(bool value) {
  return value ? "True" : "False";
}

bool parse_float_quiet(std::string_view text, float* out) {
  float value = 0.0f;
  if (parse_float_text(text, &value) != 0) return false;
  *out = value;
  return true;
}

void FormatVariantXml(brush_variant* v, std::string* out, bool omit_declaration) {
  clear_stale_plugin_identity(v);
  WriteMemo& memo = memos().write;
  std::string key = written_field_bytes(*v);
  if (memo.valid && memo.omit_declaration == omit_declaration && memo.fields == key) {
    *out += memo.text;
    return;
  }
  std::string text;
  // A shipped definition is some 4.6 kB: one allocation holds it.
  text.reserve(8192);
  if (!omit_declaration) text += "<?xml version=\"1.0\"?>\n";
  text += "<!-- Brushwerk 10 Brush Definition -->\n";
  text += "<brushwerk-brush-definition>\n";
  const auto fields = variant_fields_in_writer_order();
  for (size_t i = 0; i < fields.size();) {
    const VariantSection section = fields[i]->section;
    const char* element = variant_section_name(section);
    text += "\t<";
    text += element;
    text += "-parameters\n";
    for (; i < fields.size() && fields[i]->section == section; ++i) {
      const bool last = i + 1 == fields.size() || fields[i + 1]->section != section;
      text += "\t\t";
      text += fields[i]->attribute;
      text += "=\"";
      text += format_value(*v, *fields[i]);
      text += last ? "\">\n" : "\"\n";
    }
    text += "\t</";
    text += element;
    text += "-parameters>\n";
  }
  text += "</brushwerk-brush-definition>\n";
  *out += text;
  memo.valid = true;
  memo.omit_declaration = omit_declaration;
  memo.fields = std::move(key);
  memo.text = std::move(text);
}

void conform_variant_to_definition(brush_variant* v, std::vector<std::string>* replaced) {
  clear_stale_plugin_identity(v);
  for (const VariantField* field : variant_fields_in_writer_order()) {
    const auto replace = [&] {
      set_variant_field_number(v, *field,
                               field->form == VariantValueForm::kCoded
                                   ? double(variant_code_default(field->names))
                                   : field->default_value);
      if (replaced != nullptr) replaced->emplace_back(field->attribute);
    };
    switch (field->form) {
      case VariantValueForm::kVersion:
        continue;  // written as the current version whatever the record holds
      case VariantValueForm::kFloat:
      case VariantValueForm::kDegrees:
        if (!std::isfinite(get_variant_field_number(*v, *field))) {
          replace();
          continue;
        }
        break;
      case VariantValueForm::kCoded: {
        int32_t ignored = 0;
        const auto code = static_cast<int64_t>(get_variant_field_number(*v, *field));
        if (parse_variant_code(field->names, format_variant_value(field->names, code), &ignored) !=
            kVariantNameOk) {
          replace();
          continue;
        }
        break;
      }
      case VariantValueForm::kText:
        store_text_field(v, *field, text_as_read_back(text_field(*v, *field)));
        continue;
      case VariantValueForm::kFourCC: {
        // Written character by character, a byte outside 32..126 as a space.
        auto code = static_cast<uint32_t>(get_variant_field_number(*v, *field));
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t c = code >> shift & 0xFF;
          if (c < 32 || c > 126) code = (code & ~(0xFFu << shift)) | (uint32_t(' ') << shift);
        }
        set_variant_field_number(v, *field, code);
        continue;
      }
      default:
        break;
    }
    std::vector<int16_t> errors;
    read_value(v, *field, format_value(*v, *field), &errors);
    if (!errors.empty()) replace();
  }
}

bool CreateVariantParser(brush_variant* record, VariantReadState* state, const std::string& name,
                         XML_ParserStruct* existing) {
  state->record = record;
  state->present.fill(0);
  state->depth = 0;
  state->ignored_depth = 0;
  state->section = 0;
  state->section_seen = false;
  state->next_written = 0;
  state->name = name.substr(0, 255);
  state->errors.clear();
  XML_Parser parser = existing;
  if (parser == nullptr) {
    parser = XML_ParserCreate("ISO-8859-1");
    if (parser == nullptr) return false;
    XML_SetElementHandler(parser, start_element, end_element);
  }
  XML_SetUserData(parser, state);
  state->parser = parser;
  record->active_reader = parser;
  return true;
}

void VariantStartElement(void* user, const char* element, const char** attributes) {
  auto* state = static_cast<VariantReadState*>(user);
  // Elements this reader does not know are skipped with all they hold; their
  // end tags are counted apart so they never close a known element.
  if (state->ignored_depth > 0 || state->depth >= 2) {
    ++state->ignored_depth;
    return;
  }
  if (state->depth == 0) {
    if (std::string_view(element) == kRootElement)
      state->depth = 1;
    else
      ++state->ignored_depth;
    return;
  }
  const int16_t index = section_index(element);
  if (index < 0) {
    ++state->ignored_depth;
    return;
  }
  state->section_seen = true;
  state->depth = 2;
  state->section = index;
  read_section_attributes(state, attributes);
}

void VariantEndElement(void* user, const char*) {
  auto* state = static_cast<VariantReadState*>(user);
  if (state->ignored_depth > 0)
    --state->ignored_depth;
  else if (state->depth > 0)
    --state->depth;
}

bool ApplyVariantDefaults(brush_variant* record, VariantReadState* state) {
  if (!state->section_seen) {
    raise(state, kVariantNoSection);
    return false;
  }
  for (int16_t id = 0; id < kVariantParameterIdCount; ++id) {
    if (is_present(*state, id)) continue;
    const VariantField* field = variant_field_by_id(id);
    if (field == nullptr) continue;  // "brush-hash" sets nothing
    if (field->required) {
      raise(state, kVariantMissingAttribute);
      return false;
    }
    apply_variant_field_default(record, *field);
  }
  constexpr int32_t kAnimatorNone = 1, kAnimatorBearing = 7;
  if (record->version_number < 8 && is_flat_dab_type(*record) &&
      record->angle_animator == kAnimatorNone)
    record->angle_animator = kAnimatorBearing;
  return true;
}

namespace {

// Hands the text to the parser in blocks as `next` gives them (setting
// its flag on the last), then applies the defaults.
template <class NextBlock>
bool parse_blocks(brush_variant* record, VariantReadState* state, NextBlock next) {
  bool parsed = true;
  for (;;) {
    bool final_block = false;
    const std::string_view block = next(&final_block);
    if (XML_Parse(state->parser, block.data(), static_cast<int>(block.size()),
                  final_block ? 1 : 0) != XML_STATUS_OK) {
      state->errors.push_back(0);
      raise_file_alert(kStringTableVariantErrors, state->parser, state->name, 0);
      parsed = false;
      break;
    }
    if (final_block) break;
  }
  const bool complete = parsed && ApplyVariantDefaults(record, state);
  XML_ParserFree(state->parser);
  record->active_reader = nullptr;
  return complete;
}

}  // namespace

bool ParseVariantXml(brush_variant* record, std::istream& in, const std::string& name,
                     std::vector<int16_t>* errors) {
  VariantReadState state;
  if (!CreateVariantParser(record, &state, name, nullptr)) return false;
  char buffer[kReadBlock];
  const bool complete = parse_blocks(record, &state, [&](bool* final_block) {
    in.read(buffer, sizeof buffer);
    *final_block = size_t(in.gcount()) < sizeof buffer;
    return std::string_view(buffer, size_t(in.gcount()));
  });
  if (errors != nullptr) *errors = state.errors;
  return complete;
}

bool ParseVariantXml(brush_variant* record, std::string_view text, const std::string& name,
                     std::vector<int16_t>* errors) {
  if (replay_read(text, record)) {
    if (errors != nullptr) errors->clear();
    return true;
  }
  VariantReadState state;
  if (!CreateVariantParser(record, &state, name, nullptr)) return false;
  // The text is handed over whole: the parser takes up a token cut by the
  // end of a block from its start again, and a section's start tag, which
  // holds all its attributes, is longer than a block. Only a text longer
  // than one call can take is handed over in blocks.
  size_t offset = 0;
  const bool complete = parse_blocks(record, &state, [&](bool* final_block) {
    const std::string_view block = text.substr(offset, kParseCallLimit);
    offset += block.size();
    *final_block = offset == text.size();
    return block;
  });
  if (complete && state.errors.empty()) keep_read(text, *record, state);
  if (errors != nullptr) *errors = state.errors;
  return complete;
}

void forget_variant_xml_memos() {
  memos() = XmlMemos{};
}

std::string format_category_data_xml(std::string_view encoded) {
  std::string text = "<?xml version=\"1.0\"?>\n";
  text += "<!-- Brushwerk 9 Brush Category Data -->\n";
  text += "<brushwerk-brush-category-data>\n";
  text += "\t<status-parameters\n";
  text += "\t\tcurrent-variant=\"";
  append_text_value(&text, encoded);
  text += "\">\n";
  text += "\t</status-parameters>\n";
  text += "</brushwerk-brush-category-data>\n";
  return text;
}

bool ReadCategoryDataXml(std::string_view text, std::string* encoded, const std::string& file_name,
                         int16_t* error) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return false;
  CategoryDataState state;
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, category_start, category_end);
  bool parsed = true;
  size_t offset = 0;
  do {
    const size_t count = std::min(kReadBlock, text.size() - offset);
    const bool final_block = offset + count == text.size();
    if (XML_Parse(parser, text.data() + offset, int(count), final_block ? 1 : 0) != XML_STATUS_OK) {
      raise_file_alert(kStringTableCategoryDataErrors, parser, file_name, 0);
      if (error != nullptr) *error = 0;
      parsed = false;
      break;
    }
    offset += count;
  } while (offset < text.size());
  bool found = false;
  if (parsed) {
    if (state.found) {
      *encoded = state.value;
      found = true;
    } else {
      raise_file_alert(kStringTableCategoryDataErrors, parser, file_name,
                       kCategoryDataNoCurrentVariant);
      if (error != nullptr) *error = kCategoryDataNoCurrentVariant;
    }
  }
  XML_ParserFree(parser);
  return found;
}

std::string encode_category_variant_name(std::string_view name) {
  std::string letters;
  letters.reserve(name.size() * 2);
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    letters.push_back(char('a' + (b >> 4)));
    letters.push_back(char('a' + (b & 15)));
  }
  return letters;
}

std::string decode_category_variant_name(std::string_view letters) {
  std::string name;
  name.reserve(letters.size() / 2);
  for (size_t i = 0; i + 1 < letters.size(); i += 2) {
    const int value = (static_cast<unsigned char>(letters[i]) - 'a') * 16 +
                      (static_cast<unsigned char>(letters[i + 1]) - 'a');
    name.push_back(static_cast<char>(static_cast<unsigned char>(value & 0xFF)));
  }
  return name;
}
