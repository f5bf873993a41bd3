// Numbers typed into the older palettes' fields, turned into the 16.16
// values their sliders hold. The value format (1-11) says what the user
// types: degrees for radians (1), a number whose natural logarithm is kept
// (2, 8, 9), a plain number (3-6, 11), a percentage of 1.0 (7) or a
// percentage added to 1.0 (10).
//
// The edit field (kind 27) and the slider's own field (kind 8) convert
// with slightly different arithmetic; each is kept as it is, since values
// already stored in documents and scripts were made with it. Both work in
// double precision and clamp to the range before the result becomes an
// int32: a huge typed number or the logarithm of 0 or of a negative number
// would otherwise overflow (the logarithm's inputs that have none give the
// minimum).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value format codes, by what the user types.
enum PaletteValueFormat : int16_t {
  kFormatDegrees = 1,
  kFormatHalfLogarithm = 2,
  kFormatNumber = 3,
  kFormatNumberB = 4,
  kFormatNumberC = 5,
  kFormatWhole = 6,
  kFormatPercent = 7,
  kFormatLogarithm = 8,
  kFormatLogarithmB = 9,
  kFormatPercentChange = 10,
  kFormatWholeB = 11,
};

// The field's text up to the first character that is neither a digit, '.'
// nor the user's decimal separator ("12.5abc" -> "12.5", "-3" -> "").
std::string cut_to_number_text(std::string_view text);

// The edit field's reading of its text: cut, parsed without a range (empty
// reads 0; a text that does not parse gives 0 with no conversion and no
// clamp), converted by `value_format` and clamped to minimum..maximum.
int32_t edit_field_typed_value(std::string_view text, int16_t value_format, int32_t minimum,
                               int32_t maximum);

// The slider field's conversion of a parsed number `typed`, clamped to
// minimum..maximum.
int32_t slider_field_typed_value(double typed, int16_t value_format, int32_t minimum,
                                 int32_t maximum);
