// The field table of the brush variant record: one row per field, in the
// record's order, with its attribute in the variant file, the section that
// carries it, where it sits in the record, how it is stored and written,
// whether a definition must carry it and the value it takes when it may
// leave it out. The variant file's writer and reader, the defaults pass and
// the variant comparison all walk this one table, so their orders and
// defaults cannot drift apart.
//
// Parameter ids (0-165) are the reader's attribute numbers; id 133 is the
// "brush-hash" attribute, which the reader accepts and ignores and the
// record does not hold, so 165 rows remain.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "BrushEngine/host/BrushVariant.h"

// The elements of the variant file that carry the attributes, in writing
// order; the element name is the section's name with "-parameters" added.
enum class VariantSection : uint8_t {
  kFormatControl,
  kBrushType,
  kPhysicalBrush,
  kDabApplication,
  kStrokePath,
  kColor,
  kCloning,
  kWell,
  kRealtimeExpression,
  kPlugin,
  kInterfaceCustomization,
};
constexpr int kVariantSectionCount = 11;
// "format-control", "brush-type" ...
const char* variant_section_name(VariantSection section);

// How a field is stored in the record.
enum class VariantStorage : uint8_t {
  kInt8,
  kUInt8,
  kBool8,  // 0 or 1
  kInt16,
  kUInt16,
  kInt32,
  kUInt32,
  kFloat32,
  kText64,        // length byte, up to 63 characters
  kText32,        // length byte, up to 31 characters
  kFourCharCode,  // first character in the top byte
  kBytes44,       // opaque plug-in data
  kRgbColour,     // red << 16 | green << 8 | blue
};
constexpr size_t storage_size(VariantStorage storage) {
  switch (storage) {
    case VariantStorage::kInt8:
    case VariantStorage::kUInt8:
    case VariantStorage::kBool8:
      return 1;
    case VariantStorage::kInt16:
    case VariantStorage::kUInt16:
      return 2;
    case VariantStorage::kInt32:
    case VariantStorage::kUInt32:
    case VariantStorage::kFloat32:
    case VariantStorage::kFourCharCode:
    case VariantStorage::kRgbColour:
      return 4;
    case VariantStorage::kText64:
      return 64;
    case VariantStorage::kText32:
      return 32;
    case VariantStorage::kBytes44:
      return 44;
  }
  return 0;
}

// How a field's value is written and read in the file.
enum class VariantValueForm : uint8_t {
  kFloat,        // the row's printf format
  kDegrees,      // radians in the record, the row's format of degrees in the file
  kInteger,      // decimal, -32768..32767
  kVersion,      // read as an integer; always written as the current version
  kBool,         // "True" or "False"
  kColour,       // "(r,g,b)"
  kText,         // the characters of a length-prefixed string
  kFourCC,       // four characters
  kPrivateData,  // 88 upper-case hex digits
  kCoded,        // a name of the row's name table
  kFlags,        // "|"-joined bit names of the row's name table
};

// The value-name tables of the coded fields and flag words
// (VariantValueNames.h).
enum class VariantNameTable : uint8_t {
  kNone,
  kDabType,
  kPenType,
  kStrokeType,
  kBrushSource,
  kLiquidInkType,
  kProfile,
  kZDrawingType,
  kColorVariabilityType,
  kAnimator,
  kCloneType,
  kDabFlags,
  kBehaviorFlags,
  kPenControlFlags,
  kZDrawingMask,
  kCloneFlags,
  kBrushControlFlags,
  kBrushControlFlags2,
};

struct VariantField {
  int16_t id;             // parameter id
  const char* attribute;  // "radius"
  VariantSection section;
  uint16_t offset;  // of the field in brush_variant
  VariantStorage storage;
  VariantValueForm form;
  VariantNameTable names;  // kCoded and kFlags only
  const char* format;      // printf format of a written float; null otherwise
  bool required;           // a definition without it is refused
  double default_value;    // the value an optional field takes when absent
  int16_t writer_order;    // position among the written attributes; -1 never written
};

// The version the writer always writes.
constexpr int16_t kVariantFormatVersion = 10;
// The parameter id the reader accepts and ignores ("brush-hash").
constexpr int16_t kIgnoredVariantParameterId = 133;
constexpr int kVariantParameterIdCount = 166;
constexpr int kVariantWrittenFieldCount = 163;

// Every field, in record order.
std::span<const VariantField> variant_fields();
// The field of a parameter id; null for 133 and ids out of range.
const VariantField* variant_field_by_id(int32_t id);
// The field of an attribute of a section; null when the section does not
// know it.
const VariantField* variant_field_by_attribute(VariantSection section, std::string_view attribute);
// The written fields, in writing order.
std::span<const VariantField* const> variant_fields_in_writer_order();

// A numeric field's value (integers, flags, codes, floats, booleans,
// colours and four-character codes) as a double; 0 for texts and data.
double get_variant_field_number(const brush_variant& v, const VariantField& field);
// Stores a number into a numeric field, converted to its storage (floats
// to single precision, integers truncated to their width); texts and data
// are left alone.
void set_variant_field_number(brush_variant* v, const VariantField& field, double value);
// An optional field to its default; a required field is left alone.
void apply_variant_field_default(brush_variant* v, const VariantField& field);
