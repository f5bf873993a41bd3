// What op 4 of a handler reports: one field description item per field of
// a stored record, saying where the field lies in the stream, how wide it
// is, what kind of value it holds, its label and its limits. The script
// editor sets the describer (a callback, the depth being described and the
// depths it wants) before it walks a script; each emitter fills one item
// and hands it over.
//
// Labels are length-prefixed texts of at most 63 characters: field labels
// from string table 24, record labels from table 26 (or 22), parameter
// record labels from table 23, menu items labelled by their menu's name.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace bw::scriptcore {

enum FieldKind : int16_t {
  kFieldKindRecord = 0,
  kFieldKindBoolean8 = 1,
  kFieldKindBoolean16 = 2,
  kFieldKindStringIndex = 3,
  kFieldKindMenuItem = 4,
  kFieldKindInteger16 = 5,
  kFieldKindFixedStep = 6,
  kFieldKindExtendedFixedLimits = 7,
  kFieldKindInteger16Scaled = 8,
  kFieldKindFloatFixedLimits = 9,
  kFieldKindFixed = 10,
  kFieldKindInteger32 = 11,
  kFieldKindFraction30 = 12,
  kFieldKindFloat = 13,
  kFieldKindExtended = 14,
  kFieldKindColour = 15,
  kFieldKindPString = 16,
  kFieldKindLabelledBlock = 17,
  kFieldKindParameterRecord = 18,
  kFieldKindBlock = 20,
};

// Value kinds of a described field (the script editor's kind codes).
enum : int16_t {
  kFieldBoolean8 = 1,    // an 8-bit on/off value
  kFieldBoolean16 = 2,   // a 16-bit on/off value
  kFieldMenuItem = 4,    // a 16-bit item of a menu
  kFieldInteger16 = 5,   // a 16-bit integer between minimum and maximum
  kFieldFixedStep = 6,   // a 16.16 number between minimum and maximum by step
  kFieldFixed = 10,      // a 16.16 number between minimum and maximum
  kFieldInteger32 = 11,  // a 32-bit integer between minimum and maximum
  kFieldFloat = 13,      // a float between real_minimum and real_maximum
  kFieldColour = 15,     // a 32-bit RGB colour
  kFieldString = 16,     // a counted string
  kFieldBlock = 20,      // raw bytes (one piece of a longer text)
};

// One field of a stored record, as a command's describe entry reports it
// (describe_document_field turns it into its item).
struct ScriptFieldDescription {
  int16_t kind = 0;
  int16_t label = 0;     // entry of string table 24; 0 for a menu item (the
                         // menu's title labels it)
  int32_t position = 0;  // stream position of the field
  int32_t size = 0;      // bytes the field takes (a string's pad byte too)
  int16_t menu_id = 0;   // kFieldMenuItem: the menu and its item count
  int16_t item_count = 0;
  int32_t minimum = 0;  // kFieldInteger16: 16-bit values; kFieldFixedStep:
  int32_t maximum = 0;  // 16.16 values
  int32_t step = 0;
  int16_t display_code = 0;  // kFieldFixedStep: how the editor shows it
  double real_minimum = 0;   // kFieldFloat
  double real_maximum = 0;
};

inline constexpr int32_t kFieldLabelMax = 63;

// What the stored whole number of a fixed-point kind (6, 10, 12) is
// divided by to give its value: 2^30 for kind 12, else 2^16.
inline double fixed_field_scale(int16_t kind) {
  return kind == kFieldKindFraction30 ? 1073741824.0 : 65536.0;
}

struct FieldDescriptionItem {
  uint8_t label[64] = {};  // length byte and up to 63 characters
  int32_t position = 0;    // stream position of the field
  int32_t size = 0;        // bytes
  int16_t options = 0;     // record items: bit 0 and bit 1
  int16_t kind = 0;
  int16_t depth = 0;
  // The string-table entry the label was looked up with (0: none; a menu
  // item is labelled by its menu, resource_id).
  int16_t label_entry = 0;
  // Kind-specific values.
  int16_t resource_id = 0;   // kind 4: the menu
  int16_t item_count = 0;    // kind 4
  int16_t label_number = 0;  // kinds 3, 6, 8, 15
  int16_t index_offset = 0;  // kind 3
  int32_t minimum = 0;       // 16-bit, 32-bit or 16.16 as the kind says
  int32_t maximum = 0;
  int32_t step = 0;         // kind 6
  double real_minimum = 0;  // kinds 9, 13, 14
  double real_maximum = 0;
};

using FieldDescriber = std::function<void(const FieldDescriptionItem& item, int16_t field_number)>;

inline constexpr int16_t kMaxDescribeDepth = 32;

// The describer: a null callback reports nothing (the counter still moves).
void set_field_describer(FieldDescriber callback);
void set_describe_depth(int16_t depth);
int16_t describe_depth();
// Whether the items of a depth are reported and counted (none are at
// first).
void set_describe_depth_wanted(int16_t depth, bool wanted);
int16_t described_field_count();
void reset_field_counter();

// The emitters. Each takes the label number (or the menu id for kind 4)
// and the field's stream position.
void describe_record(int16_t label, bool from_table_26, int32_t position, int32_t size,
                     bool option0, bool option1);
void describe_boolean8(int16_t label, int32_t position);
void describe_boolean16(int16_t label, int32_t position);
void describe_string_index(int16_t label, int32_t position, int16_t index_offset,
                           int16_t label_number);
void describe_menu_item(int16_t menu_id, int32_t position, int16_t item_count);
void describe_integer16(int16_t label, int32_t position, int16_t minimum, int16_t maximum);
void describe_fixed_step(int16_t label, int32_t position, int32_t minimum, int32_t maximum,
                         int32_t step, int16_t label_number);
void describe_extended_fixed_limits(int16_t label, int32_t position, double minimum,
                                    double maximum);
void describe_integer16_scaled(int16_t label, int32_t position, int16_t minimum, int16_t maximum,
                               int16_t label_number);
void describe_float_fixed_limits(int16_t label, int32_t position, double minimum, double maximum);
void describe_fixed(int16_t label, int32_t position, int32_t minimum, int32_t maximum);
void describe_integer32(int16_t label, int32_t position, int32_t minimum, int32_t maximum);
void describe_fraction30(int16_t label, int32_t position, int32_t minimum, int32_t maximum);
void describe_float(int16_t label, int32_t position, double minimum, double maximum);
void describe_extended(int16_t label, int32_t position, double minimum, double maximum);
void describe_colour(int16_t label, int32_t position, int16_t label_number);
void describe_pstring(int16_t label, int32_t position, int32_t size);
void describe_labelled_block(int16_t label, int32_t position, int32_t size);
void describe_parameter_record(int16_t label, int32_t position, bool wide, bool option0,
                               bool option1);
void describe_block(int16_t label, int32_t position, int32_t size);

// The date-time record's seven 16-bit fields (year 1904-2040, month,
// day, hour, minute, second, day of week 1-7) from `position`, labelled
// by entries 800 to 806.
void describe_date_time_fields(int32_t position);

// The document's described fields to their items (the describe_field
// service the document's handlers call).
void describe_document_field(const ScriptFieldDescription& field);

void reset_field_descriptions_for_tests();

}  // namespace bw::scriptcore
