// Number text, parameter templates and platform variants of TVXString.
#include "foundation/NumberText.h"

#include "foundation/TVXArray.h"
#include "foundation/TVXString.h"
#include "platform/os/locale.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

char g_decimalPoint = 0;  // 0 until first asked

bool IsDigit(uint16_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

char GetSystemDecimalPoint() {
  return bw::platform::UserDecimalPoint();
}

char GetDecimalPoint() {
  if (g_decimalPoint == 0) g_decimalPoint = GetSystemDecimalPoint();
  return g_decimalPoint;
}

void reset_number_text_for_tests() {
  g_decimalPoint = 0;
}

// --- Numbers as text ---------------------------------------------------------------

void TVXString::SetInteger(int32_t v) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", v);
  Assign(buf, static_cast<uint32_t>(n));
}

void TVXString::SetNumberOrCode(uint32_t v, bool asCode) {
  if (!asCode && v <= 0x21212121u) {
    SetInteger(static_cast<int32_t>(v));
    return;
  }
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 8), static_cast<char>(v)};
  uint32_t n = 4;
  if (!asCode)
    for (n = 0; n < 4 && bytes[n] != 0;) ++n;
  Assign(bytes, n);
}

uint32_t TVXString::ToFourCharCode() const {
  uint32_t code = 0;
  for (int32_t i = 0; i < 4; ++i) code = (code << 8) | (CharAt(i) & 0xFFu);
  return code;
}

void TVXString::SetDouble(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  char point = GetDecimalPoint();
  if (point != '.')
    for (char* p = buf; *p; ++p)
      if (*p == '.') *p = point;
  SetCString(buf);
}

double TVXString::ToDouble() const {
  std::string text(Text(), std::min<uint32_t>(byteLength_, 63));
  char point = GetDecimalPoint();
  for (char& c : text)
    if (c == point) c = '.';
  double value = 0.0;
  if (std::sscanf(text.c_str(), "%lf", &value) != 1) return 0.0;
  return value;
}

float TVXString::ToFloat() const {
  const char* p = Text();
  const char* end = p + std::strlen(p);
  if (p == end || ((*p == '+' || *p == '-') && p + 1 == end)) return 0.0f;
  char point = GetSystemDecimalPoint();
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  } else if (*p == '+') {
    ++p;
  }
  uint32_t whole = 0;
  for (; p < end; ++p) {
    if (*p == ',' && point != ',') continue;
    if (*p < '0' || *p > '9') break;
    whole = whole * 10 + static_cast<uint32_t>(*p - '0');
  }
  uint32_t fraction = 0, divisor = 1;
  if (p < end && *p == point && p + 1 < end) {
    ++p;
    for (int read = 0; p < end && read < 9; ++p, ++read) {
      if (*p == ',' && point != ',') continue;
      if (*p < '0' || *p > '9') break;
      fraction = fraction * 10 + static_cast<uint32_t>(*p - '0');
      divisor *= 10;
    }
  }
  float result = static_cast<float>(whole);
  if (fraction != 0) result += static_cast<float>(fraction) / static_cast<float>(divisor);
  return negative ? -result : result;
}

void TVXString::SetFloat(float v, uint8_t digits) {
  if (digits > 9) digits = 9;
  double p = std::pow(10.0, digits);
  double x = std::floor(std::fabs(static_cast<double>(v)) * p + 0.5);
  double w = x / p;
  double i = std::floor(w);
  double f = std::floor((w - i) * p + 0.5) / p;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", i);  // as SetInteger for every value in range
  std::string text = buf;
  if (digits > 0) {
    text.push_back(GetSystemDecimalPoint());
    uint32_t m = 1;
    for (uint8_t d = 0; d < digits; ++d) m *= 10;
    auto k = static_cast<uint32_t>(std::llround(m * f));
    std::string fractionText = std::to_string(k);
    if (fractionText.size() < digits) fractionText.insert(0, digits - fractionText.size(), '0');
    text += fractionText;
  }
  Assign(text.data(), static_cast<uint32_t>(text.size()));
  if (v < 0 && w > 0) Insert(TVXString15("-"), 0);
}

bool TVXString::IsNumeric() const {
  char point = GetDecimalPoint();
  const char* b = Text();
  for (uint32_t i = 0; i < byteLength_; ++i) {
    char c = b[i];
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == point)) return false;
  }
  return true;
}

int32_t TVXString::ToLong() const {
  std::string text;
  for (const char* p = Text(); *p; ++p)
    if (*p != ',') text.push_back(*p);
  // atol of a 32-bit long: values beyond its range saturate.
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void TVXString::IncrementNumber() {
  for (int32_t i = static_cast<int32_t>(charCount_) - 1; i >= 0; --i) {
    uint16_t c = CharAt(i);
    if (c == '9') {
      SetCharAt('0', i);
    } else if (c >= '0' && c <= '8') {
      SetCharAt(static_cast<uint16_t>(c + 1), i);
      return;
    }
  }
  *this = TVXString15("1") + *this;
}

void TVXString::TrimTrailingZeros() {
  int32_t lastNonZero = -1;
  for (int32_t i = static_cast<int32_t>(charCount_) - 1; i >= 0; --i) {
    uint16_t c = CharAt(i);
    if (c == '.' || c == ',') {
      Truncate(lastNonZero >= 0 ? static_cast<uint32_t>(lastNonZero) + 1
                                : static_cast<uint32_t>(i));
      return;
    }
    if (c != '0' && lastNonZero < 0) lastNonZero = i;
  }
}

// --- Templates and variants ----------------------------------------------------------

void TVXString::ReplaceParam(const TVXString& text, int32_t n) {
  TVXString15 number;
  number.SetInteger(n);
  TVXString15 marker("^");
  marker += number;
  TVXDynamicString replacement(text);  // the text may be this string
  int32_t markerChars = static_cast<int32_t>(marker.CharCount());
  int32_t pos = Find(marker, 0);
  while (pos != -1) {
    // "^1" must not take the start of "^10".
    if (IsDigit(CharAt(pos + markerChars))) {
      pos = Find(marker, pos + 1);
      continue;
    }
    Delete(pos, markerChars);
    Insert(replacement, pos);
    pos = Find(marker, pos + static_cast<int32_t>(replacement.CharCount()));
  }
}

void TVXString::ReplaceParam0(const TVXString& text) {
  ReplaceParam(text, 0);
}

void TVXString::ReplaceParams(const TVXArray& texts) {
  for (uint32_t i = 0; i < texts.Size(); ++i) {
    const auto* text = reinterpret_cast<const TVXString*>(texts.Data()[i]);
    if (text) ReplaceParam(*text, static_cast<int32_t>(i));
  }
}

void TVXString::SelectMacVariant() {
  if (charCount_ == 0 || CharAt(0) != '@') return;
  int32_t mac = Find(TVXString15("@M"), 0);
  if (mac != -1) Delete(0, mac + 2);
  int32_t other = FindChar('@', 0);
  if (other != -1) Truncate(static_cast<uint32_t>(other));
}
