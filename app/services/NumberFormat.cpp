#include "app/services/NumberFormat.h"

#include "foundation/TextEncoding.h"
#include "platform/os/locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

char g_decimal_separator = 0;  // 0 until read

// A zero-terminated buffer's text as a length-prefixed string.
void to_pstring(const char* text, unsigned char out[256]) {
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memmove(out + 1, text, n);
}

void set_item_text(bw::platform::DialogItem* item, const char* text) {
  if (item == nullptr) return;
  // Dialog items hold UTF-8; the formatted text is in the system encoding.
  item->text = WStringToUTF8(SystemStringToWString(text));
}

void set_item_float(bw::platform::DialogItem* item, const char* format, double value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value);
  localize_decimal_point(buffer);
  trim_leading_spaces(buffer);
  set_item_text(item, buffer);
}

// "%%<width>.%df" filled with the number of decimals (clamped to what
// printf can use sensibly).
void set_item_float_width(bw::platform::DialogItem* item, double value, int width,
                          int16_t decimals) {
  char format[32];
  const int d = decimals < 0 ? 0 : (decimals > 20 ? 20 : decimals);
  std::snprintf(format, sizeof format, "%%%d.%df", width, d);
  set_item_float(item, format, value);
}

void format_fixed_dp(int32_t value, const char* format, unsigned char out[256]) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value / 65536.0);
  localize_decimal_point(buffer);
  strip_leading_blanks(buffer);
  to_pstring(buffer, out);
}

// value / 65536 x 100, half away from zero, as an int16.
int16_t fixed_to_percent(int32_t value) {
  return round_float_to_short(static_cast<float>(value / 65536.0 * 100.0));
}

}  // namespace

char decimal_separator() {
  if (g_decimal_separator == 0) g_decimal_separator = bw::platform::UserDecimalPoint();
  if (g_decimal_separator == 0) g_decimal_separator = '.';
  return g_decimal_separator;
}

void localize_decimal_point(char* buffer) {
  const char separator = decimal_separator();
  for (char* p = buffer; *p != '\0'; ++p)
    if (*p == '.') *p = separator;
}

void trim_leading_spaces(char* buffer) {
  size_t blanks = 0;
  while (buffer[blanks] == ' ') ++blanks;
  if (blanks > 0) std::memmove(buffer, buffer + blanks, std::strlen(buffer + blanks) + 1);
}

void strip_leading_blanks(char* buffer) {
  trim_leading_spaces(buffer);
}

void c_to_pstring_in_place(char* buffer) {
  const size_t n = std::min<size_t>(std::strlen(buffer), 255);
  std::memmove(buffer + 1, buffer, n);
  buffer[0] = static_cast<char>(n & 0xFF);
}

void set_dialog_item_float1(bw::platform::DialogItem* item, double value) {
  set_item_float(item, "%7.1f", value);
}

void set_dialog_item_float_w10(bw::platform::DialogItem* item, double value, int16_t decimals) {
  set_item_float_width(item, value, 10, decimals);
}

void set_dialog_item_float_w7(bw::platform::DialogItem* item, double value, int16_t decimals) {
  set_item_float_width(item, value, 7, decimals);
}

void set_dialog_item_int(bw::platform::DialogItem* item, int16_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  trim_leading_spaces(buffer);
  set_item_text(item, buffer);
}

void set_dialog_item_long(bw::platform::DialogItem* item, int32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
  trim_leading_spaces(buffer);
  set_item_text(item, buffer);
}

void int16_to_pstring_padded(int16_t value, unsigned char out[256], bool percent) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%3d%s", value, percent ? "%" : "");
  to_pstring(buffer, out);
}

void short_to_pstring_percent(int16_t value, unsigned char out[256], bool percent) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d%s", value, percent ? "%" : "");
  to_pstring(buffer, out);
}

void format_percent_text(float value, char* out, bool percent) {
  if (value < 1000.0f) {
    std::snprintf(out, 256, value >= 100.0f ? "%3.1f" : "%2.2f", static_cast<double>(value));
    localize_decimal_point(out);
    // Trailing zeros go, then a separator left at the end.
    size_t n = std::strlen(out);
    const size_t limit = n;
    for (size_t removed = 0; n > 0 && out[n - 1] == '0' && removed < limit; ++removed) --n;
    if (n > 0 && out[n - 1] == decimal_separator()) --n;
    out[n] = '\0';
  } else {
    std::snprintf(out, 256, "%4.0f", static_cast<double>(value));
  }
  if (percent) std::strncat(out, "%", 255 - std::strlen(out));
}

void format_fixed_1dp(int32_t value, unsigned char out[256]) {
  format_fixed_dp(value, "%4.1f", out);
}
void format_fixed_2dp(int32_t value, unsigned char out[256]) {
  format_fixed_dp(value, "%4.2f", out);
}
void format_fixed_3dp(int32_t value, unsigned char out[256]) {
  format_fixed_dp(value, "%4.3f", out);
}

void format_fixed_percent(int32_t value, unsigned char out[256], bool percent) {
  short_to_pstring_percent(fixed_to_percent(value), out, percent);
}

void format_fixed_percent_padded(int32_t value, unsigned char out[256], bool percent) {
  int16_to_pstring_padded(fixed_to_percent(value), out, percent);
}

void format_fixed_pixels(int32_t value, unsigned char out[256]) {
  // Adding half before the arithmetic shift rounds halves up; done in 64 bits
  // so values near the top of the range do not wrap.
  const int64_t pixels = (int64_t{value} + 0x8000) >> 16;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld px", static_cast<long long>(pixels));
  to_pstring(buffer, out);
}

int32_t round_to_int(double value) {
  const double nearest = std::round(value);  // halves away from zero ...
  if (std::fabs(nearest - value) == 0.5) return static_cast<int32_t>(std::trunc(value));
  return static_cast<int32_t>(nearest);  // ... so an exact half is taken back
}

void reset_number_format_for_tests() {
  g_decimal_separator = 0;
}
