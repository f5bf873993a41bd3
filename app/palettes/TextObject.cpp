#include "app/palettes/TextObject.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "platform/os/endian.h"

namespace pf = bw::platform;

namespace {

constexpr uint32_t kTextCaptionColour = 0x000000;
constexpr uint32_t kTextDisabledCaptionColour = 0x999999;
constexpr size_t kTextMaxFormatted = 63;
constexpr size_t kTextMaxName = 31;

// The format with its one integer conversion rewritten for a plain int
// (length modifiers dropped); empty when the format is not one to trust.
std::string text_checked_integer_format(const std::string& format) {
  std::string safe;
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      safe += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      safe += "%%";
      ++i;
      continue;
    }
    std::string spec = "%";
    size_t j = i + 1;
    while (j < format.size() && std::strchr("-+ #0", format[j]) != nullptr) spec += format[j++];
    for (int digits = 0; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j) {
      if (++digits > 2) return {};
      spec += format[j];
    }
    if (j < format.size() && format[j] == '.') {
      spec += format[j++];
      for (int digits = 0; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j) {
        if (++digits > 2) return {};
        spec += format[j];
      }
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;
    if (j >= format.size() || std::strchr("diouxX", format[j]) == nullptr) return {};
    spec += format[j];
    if (++conversions > 1) return {};
    safe += spec;
    i = j;
  }
  return conversions == 1 ? safe : std::string{};
}

void text_load_counted(uint8_t (&field)[64], const uint8_t* stored) {
  std::memcpy(field, stored, sizeof field);
  if (field[0] > sizeof field - 1) field[0] = sizeof field - 1;
}

void text_set_counted(uint8_t (&field)[64], const unsigned char* text) {
  field[0] = 0;
  if (text == nullptr) return;
  const size_t length = std::min<size_t>(text[0], sizeof field - 1);
  field[0] = static_cast<uint8_t>(length);
  std::memcpy(field + 1, text + 1, length);
}

}  // namespace

std::string format_palette_number(const std::string& format, int32_t value) {
  const std::string safe = text_checked_integer_format(format);
  char buffer[256] = {};
  if (safe.empty()) {
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
  } else {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Checked above: literal text and one integer conversion.
    std::snprintf(buffer, sizeof buffer, safe.c_str(), static_cast<int>(value));
#pragma GCC diagnostic pop
  }
  std::string text(buffer);
  if (text.size() > kTextMaxFormatted) text.resize(kTextMaxFormatted);
  return text;
}

text_object::text_object(int16_t object_id, uint32_t object_flags, legacy_palette* palette,
                         compiled_palette_state* object_state, const QDRect& rect,
                         const unsigned char* caption, const unsigned char* number_format,
                         const unsigned char* source_name) {
  id = object_id;
  kind = kTextObjectKind;
  flags_ = object_flags;
  palette_ = palette;
  state = object_state;
  bounds_ = frame = rect;
  if (caption != nullptr) {
    name[0] = static_cast<uint8_t>(std::min<size_t>(caption[0], kTextMaxName));
    std::memcpy(name + 1, caption + 1, name[0]);
  }
  text_set_counted(format, number_format);
  text_set_counted(data_source, source_name);
  set_listening(true);
}

text_object::~text_object() {
  set_listening(false);
}

void text_object::set_listening(bool listen) {
  if (listen == listening_ || (listen && data_source[0] == 0)) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
}

bool text_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr || !pf::qd_rects_meet(area, frame))
    return false;
  palettes::draw_theme_text_centered(target.buffer, target.left, target.top, name, bounds_,
                                     palettes::kThemeLabelFont, palettes::kJustifyLeft,
                                     disabled ? kTextDisabledCaptionColour : kTextCaptionColour);
  return true;
}

void text_object::read_record(std::span<const uint8_t> stored) {
  if (stored.size() < static_cast<size_t>(kRecordSize)) return;
  const uint8_t* p = stored.data();
  disabled = p[0] != 0;
  style_byte = p[1];
  for (size_t i = 0; i < 3; ++i)
    style_words[i] = static_cast<int16_t>(pf::LoadBE16(p + 2 + ptrdiff_t(2 * i)));
  style_long = static_cast<int32_t>(pf::LoadBE32(p + 8));
  text_load_counted(data_source, p + 12);
  text_load_counted(format, p + 76);
  const int32_t width = palettes::theme_text_width(name, palettes::kThemeLabelFont).width;
  frame.right = static_cast<int16_t>(std::max<int32_t>(frame.right, bounds_.left + width));
  set_listening(true);
}

void text_object::write_record(std::vector<uint8_t>& out) const {
  const size_t at = out.size();
  out.resize(at + kRecordSize);
  uint8_t* p = out.data() + at;
  p[0] = disabled ? 1 : 0;
  p[1] = style_byte;
  for (size_t i = 0; i < 3; ++i)
    pf::StoreBE16(p + 2 + ptrdiff_t(2 * i), static_cast<uint16_t>(style_words[i]));
  pf::StoreBE32(p + 8, static_cast<uint32_t>(style_long));
  std::memcpy(p + 12, data_source, sizeof data_source);
  std::memcpy(p + 76, format, sizeof format);
}

void text_object::layout() {
  const int32_t width = palettes::theme_text_width(name, palettes::kThemeLabelFont).width;
  if (width >= 1) bounds_.right = static_cast<int16_t>(bounds_.left + width);
  bounds_.bottom = static_cast<int16_t>(bounds_.top + 20);
  frame = bounds_;
}

void text_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  redraw(now);
}

void text_object::SetBoolValue(bool /*value*/, int32_t now) {
  redraw(now != 0);
}

void text_object::SetShortValue(int16_t value, int32_t now) {
  if (format[0] == 0) return;
  show_number(value, false, now != 0);
}

void text_object::SetFixedValue(int32_t value, int32_t now) {
  show_number(value, true, now != 0);
}

void text_object::SetNumberValue(int32_t value, bool now) {
  show_number(value, false, now);
}

void text_object::show_number(int32_t value, bool localise, bool now) {
  if (format[0] == 0) return;
  std::string text = format_palette_number(format_text(), value);
  if (localise) std::replace(text.begin(), text.end(), '.', decimal_separator());
  unsigned char counted[64] = {};
  counted[0] = static_cast<unsigned char>(text.size());
  std::memcpy(counted + 1, text.data(), text.size());
  set_text_value(counted, now);
}

void text_object::SetStringValue(const unsigned char* text, int32_t now) {
  set_text_value(text, now != 0);
}

void text_object::StoreObjectText(const unsigned char* text) {
  store_text(text);
}

void text_object::GetStringValue(unsigned char* out) {
  if (out == nullptr) return;
  std::memcpy(out, name, static_cast<size_t>(name[0]) + 1);
}

void text_object::store_text(const unsigned char* text) {
  name[0] = 0;
  if (text == nullptr) return;
  name[0] = static_cast<uint8_t>(std::min<size_t>(text[0], kTextMaxName));
  std::memcpy(name + 1, text + 1, name[0]);
  // Outside a palette window there is no width to fit.
  if (name[0] == 0 || palette_ == nullptr || palette_->window == nullptr) return;
  unsigned char fitted[256] = {};
  std::memcpy(fitted, name, static_cast<size_t>(name[0]) + 1);
  truncate_to_width(fitted, bounds_.right - bounds_.left);
  // The ellipsis may not lengthen the name past its 31 characters.
  const size_t tail = fitted[0] >= 2 && fitted[fitted[0] - 1] == 0x81 && fitted[fitted[0]] == 0x63
                          ? size_t{2}
                          : size_t{3};
  while (fitted[0] > kTextMaxName) {
    std::memmove(fitted + fitted[0] - tail, fitted + fitted[0] - tail + 1, tail);
    fitted[0] = static_cast<unsigned char>(fitted[0] - 1);
  }
  std::memcpy(name, fitted, static_cast<size_t>(fitted[0]) + 1);
}

void text_object::set_text_value(const unsigned char* text, bool now) {
  store_text(text);
  redraw(now);
}
