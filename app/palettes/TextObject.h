// Kind 11: one line of text in a palette, a fixed caption or the value of a
// data source shown through the object's format. It takes no clicks.
//
// The format comes from the palette file, so it is never handed to printf
// as it stands: only literal text with exactly one integer conversion
// (flags, a width and a precision allowed; "%%" for a percent sign) is used,
// and any other format shows the value in plain decimal.
//
// The text shown is the object's name (at most 31 characters), cut to the
// width of its bounds with an ellipsis when it lies in a palette window.
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/palettes/PaletteObject.h"

inline constexpr int16_t kTextObjectKind = 11;

// `format` applied to one 32-bit integer when it is a safe format (above),
// else the decimal form; at most 63 characters.
std::string format_palette_number(const std::string& format, int32_t value);

class text_object : public palette_obj_base {
 public:
  static constexpr int32_t kRecordSize = 140;
  text_object() = default;
  // Made by the document code: kind 11 over `rect`, listening to the
  // named source (length-prefixed texts).
  text_object(int16_t object_id, uint32_t object_flags, legacy_palette* palette,
              compiled_palette_state* object_state, const QDRect& rect,
              const unsigned char* caption, const unsigned char* number_format,
              const unsigned char* source_name);
  ~text_object() override;
  text_object(const text_object&) = delete;
  text_object& operator=(const text_object&) = delete;

  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  int32_t record_size() const override { return kRecordSize; }
  // Also widens the frame to the name's width and joins the data source.
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  void layout() override;  // fits the bounds to the name
  void set_listening(bool listen) override;

  void SetEnabled(bool enabled, bool now) override;
  bool IsDisabled() const override { return disabled; }
  void SetBoolValue(bool value, int32_t now) override;
  void SetShortValue(int16_t value, int32_t now) override;
  // The user's decimal separator replaces every '.' of the formatted text.
  void SetFixedValue(int32_t value, int32_t now) override;
  // The same, keeping '.'.
  void SetNumberValue(int32_t value, bool now) override;
  void SetStringValue(const unsigned char* text, int32_t now) override;
  void SetObjectText(const unsigned char* text) override { set_text_value(text, true); }
  void StoreObjectText(const unsigned char* text) override;
  bool HasStringValue() override { return true; }
  void GetStringValue(unsigned char* out) override;

  // The name becomes `text` (length-prefixed), cut to fit; then redraws.
  void set_text_value(const unsigned char* text, bool now);
  std::string format_text() const { return counted_text(format, sizeof format); }

  bool disabled = false;
  uint8_t style_byte = 0;
  int16_t style_words[3] = {};
  int32_t style_long = 0;
  uint8_t data_source[64] = {};
  uint8_t format[64] = {};

 private:
  void store_text(const unsigned char* text);
  void show_number(int32_t value, bool localise, bool now);
  bool listening_ = false;
};
