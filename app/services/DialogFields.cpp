#include "app/services/DialogFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/services/Alerts.h"
#include "app/services/NumberFormat.h"

namespace bp = bw::platform;

namespace {

constexpr int16_t kNotANumberMessage = 12;
constexpr int16_t kOutOfRangeMessage = 13;
constexpr int16_t kBadCharacterMessage = 87;
constexpr double kPi = 3.14159265358979323846;

// Reads a floating-point number at the start of `text` as "%lf" would,
// in every locale: an optional sign, digits with one point, an exponent.
bool read_leading_double(std::string_view text, double* out) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  double value = 0;
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument || result.ptr == first) return false;
  if (result.ec == std::errc::result_out_of_range) return false;
  *out = negative ? -value : value;
  return true;
}

bool ordered(double minimum, double maximum) {
  return maximum >= minimum;
}

}  // namespace

double pixels_per_unit(int16_t unit, double resolution, double reference) {
  switch (unit) {
    case kFieldUnitPixels:
      return 1.0;
    case kFieldUnitInches:
      return resolution;
    case kFieldUnitCentimetres:
      return resolution / 2.54;
    case kFieldUnitPoints:
      return resolution / 72.27;
    case kFieldUnitPicas:
      return resolution / 6.0225;
    case kFieldUnitDoubleInches:
      return 2.0 * resolution;
    case kFieldUnitPercent:
      return reference / 100.0;
    default:
      return 0.0;
  }
}

double units_to_pixels(double value, int16_t unit, double resolution, double reference) {
  if (unit < kFieldUnitPixels || unit > kFieldUnitPercent) return value;
  return value * pixels_per_unit(unit, resolution, reference);
}

double pixels_to_units(double pixels, int16_t unit, double resolution, double reference) {
  if (unit < kFieldUnitPixels || unit > kFieldUnitPercent) return pixels;
  const double scale = pixels_per_unit(unit, resolution, reference);
  // A zero resolution or reference has no units to give: the value stays.
  if (scale == 0.0) return pixels;
  return pixels / scale;
}

float deg_to_rad(float degrees) {
  return float(degrees * kPi / 180.0);
}

float rad_to_deg(float radians) {
  return float(radians * 180.0 / kPi);
}

bool parse_number_in_range(std::string_view text, double* out, double minimum, double maximum,
                           bool alert) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  std::string number(text.substr(at));
  const bool checked = ordered(minimum, maximum);
  const char separator = decimal_separator();
  for (char& c : number) {
    if (c == separator) c = '.';
    const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' ||
                         c == 'e' || c == '%';
    if (!allowed) {
      if (checked && alert) show_alert(kBadCharacterMessage);
      return false;
    }
  }
  double value = 0.0;
  // Only number characters are left, yet they may still not form a number
  // ("+-", "%"): that is refused like a stray character.
  if (!number.empty() && !read_leading_double(number, &value)) {
    if (checked && alert) show_alert(kBadCharacterMessage);
    return false;
  }
  if (checked && (value < minimum || value > maximum)) {
    if (alert) show_alert(kOutOfRangeMessage);
    return false;
  }
  *out = value;
  return true;
}

bool get_dialog_item_float(const bp::DialogItem* item, double* out, double minimum, double maximum,
                           bool alert) {
  if (item == nullptr) return false;
  return parse_number_in_range(item->text, out, minimum, maximum, alert);
}

bool get_dialog_item_single(const bp::DialogItem* item, float* value, float minimum, float maximum,
                            bool alert) {
  double read = 0;
  if (!get_dialog_item_float(item, &read, minimum, maximum, alert)) return false;
  *value = float(read);
  return true;
}

namespace {

// The whole-number reader of both integer getters: the number in 64 bits
// (held at the 64-bit ends, which every 32-bit check refuses).
bool read_whole_number(const bp::DialogItem* item, int64_t* out, bool alert) {
  const std::string& text = item != nullptr ? item->text : std::string();
  bool digits = false, negative = false, valid = true;
  int64_t value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
      if (value < std::numeric_limits<int64_t>::max() / 10) value = value * 10 + (c - '0');
    } else if (c == '-' && !digits) {
      negative = !negative;
    } else if (c != ' ') {
      valid = false;
      break;
    }
  }
  if (!valid || !digits) {
    if (alert) show_alert(kNotANumberMessage);
    return false;
  }
  *out = negative ? -value : value;
  return true;
}

}  // namespace

bool get_dialog_item_short(const bp::DialogItem* item, int16_t* out, int16_t minimum,
                           int16_t maximum) {
  int32_t value = 0;
  if (!get_dialog_item_int(item, &value, minimum, maximum)) return false;
  *out = int16_t(value);
  return true;
}

bool get_dialog_item_int(const bp::DialogItem* item, int32_t* out, int32_t minimum,
                         int32_t maximum) {
  const bool checked = minimum <= maximum;
  int64_t value = 0;
  if (!read_whole_number(item, &value, checked)) return false;
  if (checked && (value < minimum || value > maximum)) {
    show_alert(kOutOfRangeMessage);
    return false;
  }
  // Unchecked numbers beyond 32 bits are held at the ends rather than wrapped.
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  *out = int32_t(value);
  return true;
}

double get_dialog_item_double(const bp::DialogItem* item) {
  if (item == nullptr) return 0.0;
  std::string text = item->text;
  const char separator = decimal_separator();
  for (char& c : text)
    if (c == separator) c = '.';
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size() || !(text[at] == '-' || (text[at] >= '0' && text[at] <= '9'))) return 0.0;
  double value = 0.0;
  if (!read_leading_double(std::string_view(text).substr(at), &value)) return 0.0;
  return value;
}

void set_dialog_item_unit_value(bp::DialogItem* item, int16_t unit, double value) {
  if (item == nullptr) return;
  char buffer[64];
  if (unit == kFieldUnitPixels) {
    double rounded = std::round(value);  // halves away from zero
    if (!(rounded >= -32768.0)) rounded = -32768.0;
    if (rounded > 32767.0) rounded = 32767.0;
    std::snprintf(buffer, sizeof buffer, "%ld", long(int16_t(rounded)));
  } else {
    std::snprintf(buffer, sizeof buffer, "%9.3f", value);
    size_t length = std::strlen(buffer);
    while (length > 1 && buffer[length - 1] == '0' && buffer[length - 2] != '.') --length;
    buffer[length] = '\0';
    localize_decimal_point(buffer);
  }
  strip_leading_blanks(buffer);
  item->text = buffer;
}

DialogPlacement dialog_position(int32_t display_left, int32_t display_top, int32_t display_width,
                                int32_t display_height, int32_t width, int32_t height,
                                int32_t percent) {
  DialogPlacement at;
  at.left = display_left + (display_width - width) / 2;
  at.top = int32_t(display_top + int64_t(display_height - height) * percent / 100);
  return at;
}

EditControlHelper::Field& EditControlHelper::AddNewItem(int16_t item) {
  if (dialog_ == nullptr) throw EditControlError("AddNewItem: you forgot to specify a DialogRef");
  fields_.emplace_back();
  fields_.back().item = item;
  return fields_.back();
}

void EditControlHelper::AddIntField(int16_t item, int32_t minimum, int32_t maximum, int32_t step) {
  Field& field = AddNewItem(item);
  field.kind = kFieldInt;
  field.int_min = minimum;
  field.int_max = maximum;
  field.int_step = step;
}

void EditControlHelper::AddFloatField(int16_t item, double minimum, double maximum, double step,
                                      int16_t* unit, double* resolution) {
  Field& field = AddNewItem(item);
  field.kind = kFieldFloat;
  field.float_min = minimum;
  field.float_max = maximum;
  field.float_step = step;
  field.unit = unit;
  field.resolution = resolution;
}

bool EditControlHelper::OnArrowKey(int16_t item, const bp::EventRecord& event) {
  for (const Field& field : fields_)
    if (field.item == item) return HandleUpDownArrows(field, event);
  return false;
}

bool EditControlHelper::HandleUpDownArrows(const Field& field, const bp::EventRecord& event) {
  if (event.what != bp::kKeyDownEvent && event.what != bp::kAutoKeyEvent) return false;
  double minimum = 0, maximum = 0, step = 0;
  if (field.kind == kFieldFloat) {
    minimum = field.float_min, maximum = field.float_max, step = field.float_step;
  } else if (field.kind == kFieldInt) {
    minimum = field.int_min, maximum = field.int_max, step = field.int_step;
  } else {
    throw EditControlError("HandleUpDownArrows: undefined UnitType");
  }
  bp::DialogItem* text = dialog_ != nullptr ? dialog_->Find(field.item) : nullptr;
  if (text == nullptr) return false;
  // A percent field has no reference length here: it steps in its own
  // numbers, without conversion (converting would turn every value into 100).
  const bool converts =
      field.unit != nullptr && field.resolution != nullptr && *field.unit != kFieldUnitPercent;
  const int16_t unit = converts ? *field.unit : int16_t(kFieldUnitPixels);
  const double resolution = converts ? *field.resolution : 0.0;
  // The text is read within the limits in its own unit; the step works in
  // pixels.
  const double text_min = converts ? pixels_to_units(minimum, unit, resolution) : minimum;
  const double text_max = converts ? pixels_to_units(maximum, unit, resolution) : maximum;
  double value = 0;
  if (!get_dialog_item_float(text, &value, text_min, text_max, false)) return false;
  if (converts) value = units_to_pixels(value, unit, resolution);
  const uint8_t key = uint8_t((event.message >> 8) & 0xFF);
  if (key == kUpArrowKeyCode) {
    value = std::min(maximum, value + step);
  } else if (key == kDownArrowKeyCode) {
    value = std::max(minimum, value - step);
  } else {
    return false;
  }
  if (converts) value = pixels_to_units(value, unit, resolution);
  if (field.kind == kFieldFloat) {
    if (field.unit != nullptr)
      set_dialog_item_unit_value(text, *field.unit, value);
    else
      set_dialog_item_float1(text, value);
  } else {
    set_dialog_item_long(text, int32_t(std::trunc(value)));
  }
  text->select_text = true;
  return true;
}
