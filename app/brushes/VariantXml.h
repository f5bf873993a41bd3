// The brush definition file: the XML text a brush variant is stored as,
// its writer, its event reader (with the defaults pass and the reader's
// alerts), the value forms shared with other writers, and the small
// "CategoryData.xml" file naming a category's current variant.
//
// Names are held as UTF-8 in the record. The writer turns them into
// ISO-8859-1 ('?' for characters outside it) and writes no encoding
// declaration; the reader always reads ISO-8859-1, so a written file reads
// back with the same name.
//
// A read that fails (a broken file, a required attribute missing) answers
// false; callers keep their record unchanged then (see ReadVariantXml in
// VariantFiles.h). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "app/brushes/VariantFields.h"

struct XML_ParserStruct;

// The stop alert of a broken definition or category data file: ^1 where
// (name, line, column), ^2 what.
inline constexpr int16_t kAlertVariantFileError = 540;
// String tables of the alert texts: variant file errors, category data
// errors, the XML parser's own errors.
inline constexpr int16_t kStringTableVariantErrors = 502;
inline constexpr int16_t kStringTableCategoryDataErrors = 503;
inline constexpr int16_t kStringTableXmlParserErrors = 504;

// Reader error codes (items of table 502) beyond the value-name ones of
// VariantValueNames.h.
enum VariantXmlError : int16_t {
  kVariantNoSection = 4,
  kVariantBadBoolean = 5,
  kVariantUnknownAttribute = 6,  // plus the section index, at most 16
  kVariantBadPrivateData = 41,
  kVariantPrivateDataTooLong = 42,
  kVariantBadFourCharCode = 43,
  kVariantFourCharCodeTooLong = 44,
  kVariantBadColour = 49,
  kVariantExponentTooLarge = 50,
  kVariantBadFloat = 51,
  kVariantIntegerOutOfRange = 52,
  kVariantBadInteger = 53,
  kVariantMissingAttribute = 54,
};
// The category data reader's code for a file without a current variant.
inline constexpr int16_t kCategoryDataNoCurrentVariant = 2;

// The state of one read.
struct VariantReadState {
  brush_variant* record = nullptr;
  XML_ParserStruct* parser = nullptr;
  int16_t depth = 0;          // 0 outside the root, 1 inside it, 2 in a section
  int16_t ignored_depth = 0;  // open elements being skipped
  int16_t section = 0;        // 0..10 the sections, 11 "brushwerk-classic"
  bool section_seen = false;
  // The writer-order position of the attribute a written file names next.
  int16_t next_written = 0;
  std::string name;  // labels the alerts
  std::array<uint8_t, (kVariantParameterIdCount + 7) / 8> present{};
  // Every code raised, in order (0 for an error of the XML parser itself).
  std::vector<int16_t> errors;
};

// Writes the brush definition of `v` (clearing its stale plug-in identity
// first) to `out`; the "<?xml ...?>" line only when `omit_declaration` is
// false.
void FormatVariantXml(brush_variant* v, std::string* out, bool omit_declaration);

// Makes `v` the record its own definition file reads back as, so that it
// is written again byte for byte: each written field takes the value its
// text reads as (a radius on the size grid, a colour without its top byte,
// a flag word without unnamed bits, a name in ISO-8859-1). A value the
// file cannot hold at all (a float that is not finite, a method, stroke
// type, profile or other code whose text the reader refuses) takes its
// default, for a code the one the reader falls back on
// (variant_code_default), and its attribute is added to `replaced` (when
// given). The version is left alone: the writer always writes the current
// one.
void conform_variant_to_definition(brush_variant* v, std::vector<std::string>* replaced);

// Prepares `state` for a read into `record`: with no parser given, creates
// one (reading ISO-8859-1) with this file's element handlers; with one,
// only makes `state` its user data. False when no parser could be created.
bool CreateVariantParser(brush_variant* record, VariantReadState* state, const std::string& name,
                         XML_ParserStruct* existing);
// The element handlers (user data: a VariantReadState).
void VariantStartElement(void* user, const char* element, const char** attributes);
void VariantEndElement(void* user, const char* element);
// The pass after a parse: defaults for the absent optional attributes, the
// flat-brush upgrade of old versions. False (with its alert) when no
// section was read or a required attribute is absent.
bool ApplyVariantDefaults(brush_variant* record, VariantReadState* state);

// Reads one brush definition into `record`. True when the text parsed and
// the record is complete; a failure shows its alerts and leaves the record
// partly read, so callers read into a copy. `errors` (when given) receives
// every code raised.
bool ParseVariantXml(brush_variant* record, std::istream& in, const std::string& name,
                     std::vector<int16_t>* errors = nullptr);
bool ParseVariantXml(brush_variant* record, std::string_view text, const std::string& name,
                     std::vector<int16_t>* errors = nullptr);
// The text form keeps the last text it read without raising anything, and
// FormatVariantXml the last record it wrote, each thread its own: the same
// text (record) again gives what a new read (write) would, without parsing
// (formatting). This drops both of the calling thread.
void forget_variant_xml_memos();

// The value forms other writers and the brush controls share: a float in a
// printf-style format ("%5.3f") with leading spaces and surplus trailing
// zeros dropped; "True" or "False"; the float grammar without alerts.
std::string format_float_value(double value, const char* format);
// UTF-8 text as an escaped ISO-8859-1 attribute value, as the writer puts
// names ('?' for characters outside ISO-8859-1).
std::string xml_attribute_text(std::string_view utf8);
const char* format_bool_value(bool value);
bool parse_float_quiet(std::string_view text, float* out);

// "CategoryData.xml": the text naming `encoded` (already letter-coded) as
// the current variant, and its reader. The reader answers true with the
// value when the first attribute of "status-parameters" is
// "current-variant"; otherwise (or on a parse error) it raises its alert
// and answers false.
std::string format_category_data_xml(std::string_view encoded);
bool ReadCategoryDataXml(std::string_view text, std::string* encoded, const std::string& file_name,
                         int16_t* error = nullptr);

// The letter coding of the current-variant value: every byte as two
// letters 'a' + high nibble, 'a' + low nibble; decoding ignores an odd
// trailing letter.
std::string encode_category_variant_name(std::string_view name);
std::string decode_category_variant_name(std::string_view letters);
