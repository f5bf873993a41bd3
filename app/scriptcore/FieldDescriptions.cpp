#include "app/scriptcore/FieldDescriptions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "platform/os/endian.h"

namespace bw::scriptcore {

namespace {

struct DescriberState {
  FieldDescriber callback;
  int16_t counter = 0;
  int16_t depth = 0;
  std::array<uint8_t, kMaxDescribeDepth> wanted{};
};

DescriberState& describer() {
  static DescriberState s;
  return s;
}

void set_label_text(FieldDescriptionItem* item, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), kFieldLabelMax);
  item->label[0] = static_cast<uint8_t>(n);
  std::memcpy(item->label + 1, text.data(), n);
}

// Entry `entry` of a string table, when it exists.
std::string table_label(int16_t table, int16_t entry) {
  if (entry <= 0 || !HasIndexedString(table, entry)) return std::string();
  return load_indexed_string(table, entry).ToStdString();
}

// The name of a menu's resource.
std::string menu_label(int16_t menu_id) {
  TVXResource* menu = nullptr;
  if (GetResourceInChain(bw::platform::FourCC("MENU"), menu_id, &menu, false) != kVXNoErr ||
      menu == nullptr)
    return std::string();
  const TVXString255& title = menu->Name();
  std::string name(title.Buffer(), title.ByteLength());
  menu->Release();
  return name;
}

FieldDescriptionItem item_of(int16_t kind, int32_t position, int32_t size) {
  FieldDescriptionItem item;
  item.kind = kind;
  item.position = position;
  item.size = size;
  item.depth = describer().depth;
  return item;
}

FieldDescriptionItem field_item(int16_t kind, int16_t label, int32_t position, int32_t size) {
  FieldDescriptionItem item = item_of(kind, position, size);
  item.label_entry = label;
  set_label_text(&item, table_label(24, label));
  return item;
}

int32_t fixed_limit(double value) {
  const double scaled = value * 65536.0;
  if (!(scaled < 2147483647.0)) return INT32_MAX;
  if (!(scaled > -2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
}

void report(const FieldDescriptionItem& item) {
  DescriberState& s = describer();
  if (s.depth < 0 || s.depth >= kMaxDescribeDepth || s.wanted[static_cast<size_t>(s.depth)] == 0)
    return;
  if (s.callback) s.callback(item, s.counter);
  ++s.counter;
}

int16_t record_options(bool option0, bool option1) {
  return static_cast<int16_t>((option0 ? 1 : 0) | (option1 ? 2 : 0));
}

}  // namespace

void set_field_describer(FieldDescriber callback) {
  describer().callback = std::move(callback);
}
void set_describe_depth(int16_t depth) {
  describer().depth = depth;
}
int16_t describe_depth() {
  return describer().depth;
}
void set_describe_depth_wanted(int16_t depth, bool wanted) {
  if (depth >= 0 && depth < kMaxDescribeDepth)
    describer().wanted[static_cast<size_t>(depth)] = wanted ? 1 : 0;
}
int16_t described_field_count() {
  return describer().counter;
}
void reset_field_counter() {
  describer().counter = 0;
}

void describe_record(int16_t label, bool from_table_26, int32_t position, int32_t size,
                     bool option0, bool option1) {
  FieldDescriptionItem item = item_of(kFieldKindRecord, position, size);
  item.label_entry = label;
  set_label_text(&item, table_label(from_table_26 ? 26 : 22, label));
  item.options = record_options(option0, option1);
  report(item);
}

void describe_boolean8(int16_t label, int32_t position) {
  report(field_item(kFieldKindBoolean8, label, position, 1));
}

void describe_boolean16(int16_t label, int32_t position) {
  report(field_item(kFieldKindBoolean16, label, position, 2));
}

void describe_string_index(int16_t label, int32_t position, int16_t index_offset,
                           int16_t label_number) {
  FieldDescriptionItem item = field_item(kFieldKindStringIndex, label, position, 2);
  item.index_offset = index_offset;
  item.label_number = label_number;
  report(item);
}

void describe_menu_item(int16_t menu_id, int32_t position, int16_t item_count) {
  FieldDescriptionItem item = item_of(kFieldKindMenuItem, position, 2);
  set_label_text(&item, menu_label(menu_id));
  item.resource_id = menu_id;
  item.item_count = item_count;
  report(item);
}

void describe_integer16(int16_t label, int32_t position, int16_t minimum, int16_t maximum) {
  FieldDescriptionItem item = field_item(kFieldKindInteger16, label, position, 2);
  item.minimum = minimum;
  item.maximum = maximum;
  report(item);
}

void describe_fixed_step(int16_t label, int32_t position, int32_t minimum, int32_t maximum,
                         int32_t step, int16_t label_number) {
  FieldDescriptionItem item = field_item(kFieldKindFixedStep, label, position, 4);
  item.minimum = minimum;
  item.maximum = maximum;
  item.step = step;
  item.label_number = label_number;
  report(item);
}

void describe_extended_fixed_limits(int16_t label, int32_t position, double minimum,
                                    double maximum) {
  FieldDescriptionItem item = field_item(kFieldKindExtendedFixedLimits, label, position, 12);
  item.minimum = fixed_limit(minimum);
  item.maximum = fixed_limit(maximum);
  report(item);
}

void describe_integer16_scaled(int16_t label, int32_t position, int16_t minimum, int16_t maximum,
                               int16_t label_number) {
  FieldDescriptionItem item = field_item(kFieldKindInteger16Scaled, label, position, 2);
  item.minimum =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{minimum} * 65536, INT32_MIN, INT32_MAX));
  item.maximum =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{maximum} * 65536, INT32_MIN, INT32_MAX));
  item.label_number = label_number;
  report(item);
}

void describe_float_fixed_limits(int16_t label, int32_t position, double minimum, double maximum) {
  FieldDescriptionItem item = field_item(kFieldKindFloatFixedLimits, label, position, 4);
  item.real_minimum = minimum;
  item.real_maximum = maximum;
  item.minimum = fixed_limit(minimum);
  item.maximum = fixed_limit(maximum);
  report(item);
}

void describe_fixed(int16_t label, int32_t position, int32_t minimum, int32_t maximum) {
  FieldDescriptionItem item = field_item(kFieldKindFixed, label, position, 4);
  item.minimum = minimum;
  item.maximum = maximum;
  report(item);
}

void describe_integer32(int16_t label, int32_t position, int32_t minimum, int32_t maximum) {
  FieldDescriptionItem item = field_item(kFieldKindInteger32, label, position, 4);
  item.minimum = minimum;
  item.maximum = maximum;
  report(item);
}

void describe_fraction30(int16_t label, int32_t position, int32_t minimum, int32_t maximum) {
  FieldDescriptionItem item = field_item(kFieldKindFraction30, label, position, 4);
  item.minimum = minimum;
  item.maximum = maximum;
  report(item);
}

void describe_float(int16_t label, int32_t position, double minimum, double maximum) {
  FieldDescriptionItem item = field_item(kFieldKindFloat, label, position, 4);
  item.real_minimum = minimum;
  item.real_maximum = maximum;
  report(item);
}

void describe_extended(int16_t label, int32_t position, double minimum, double maximum) {
  FieldDescriptionItem item = field_item(kFieldKindExtended, label, position, 12);
  item.real_minimum = minimum;
  item.real_maximum = maximum;
  report(item);
}

void describe_colour(int16_t label, int32_t position, int16_t label_number) {
  FieldDescriptionItem item = field_item(kFieldKindColour, label, position, 4);
  item.label_number = label_number;
  report(item);
}

void describe_pstring(int16_t label, int32_t position, int32_t size) {
  report(field_item(kFieldKindPString, label, position, size));
}

void describe_labelled_block(int16_t label, int32_t position, int32_t size) {
  report(field_item(kFieldKindLabelledBlock, label, position, size));
}

void describe_parameter_record(int16_t label, int32_t position, bool wide, bool option0,
                               bool option1) {
  FieldDescriptionItem item = item_of(kFieldKindParameterRecord, position, wide ? 12 : 10);
  item.label_entry = label;
  set_label_text(&item, table_label(23, label));
  item.options = record_options(option0, option1);
  report(item);
}

void describe_block(int16_t label, int32_t position, int32_t size) {
  report(field_item(kFieldKindBlock, label, position, size));
}

void describe_date_time_fields(int32_t position) {
  static constexpr int16_t kLimits[7][2] = {{1904, 2040}, {1, 12}, {1, 31}, {0, 23},
                                            {0, 59},      {0, 59}, {1, 7}};
  // Labelled year, month, day, hour, minute, second, day of week.
  constexpr int16_t kFirstLabel = 800;
  for (int16_t i = 0; i < 7; ++i)
    describe_integer16(int16_t(kFirstLabel + i), position + 2 * i, kLimits[i][0], kLimits[i][1]);
}

void describe_document_field(const ScriptFieldDescription& field) {
  switch (field.kind) {
    case kFieldBoolean8:
      describe_boolean8(field.label, field.position);
      return;
    case kFieldBoolean16:
      describe_boolean16(field.label, field.position);
      return;
    case kFieldMenuItem:
      describe_menu_item(field.menu_id, field.position, field.item_count);
      return;
    case kFieldInteger16:
      describe_integer16(field.label, field.position, static_cast<int16_t>(field.minimum),
                         static_cast<int16_t>(field.maximum));
      return;
    case kFieldFixedStep:
      describe_fixed_step(field.label, field.position, field.minimum, field.maximum, field.step,
                          field.display_code);
      return;
    case kFieldFixed:
      describe_fixed(field.label, field.position, field.minimum, field.maximum);
      return;
    case kFieldInteger32:
      describe_integer32(field.label, field.position, field.minimum, field.maximum);
      return;
    case kFieldFloat:
      describe_float(field.label, field.position, field.real_minimum, field.real_maximum);
      return;
    case kFieldKindExtended:
      describe_extended(field.label, field.position, field.real_minimum, field.real_maximum);
      return;
    case kFieldColour:
      describe_colour(field.label, field.position, field.display_code);
      return;
    case kFieldString:
      describe_pstring(field.label, field.position, field.size);
      return;
    case kFieldBlock:
      describe_block(field.label, field.position, field.size);
      return;
    default:
      return;
  }
}

void reset_field_descriptions_for_tests() {
  describer() = DescriberState{};
}

}  // namespace bw::scriptcore
