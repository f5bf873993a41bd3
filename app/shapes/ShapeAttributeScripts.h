// The script command of a change of the selected shapes' attributes,
// "set_shape_attr" (record 214, needs an open document): thirteen int16
// presence flags, then each present attribute's value in attribute order
// (int16 for stroked, cap, join, filled and even-odd fill; int32 for the
// colours and the 16.16 width, opacities, miter limit and flatness; the
// name as a length byte and its bytes padded to an even size), all
// big-endian. Its text form is a "recordlist" line of the flags, one
// keyword line per present attribute and "end_shape_attributes". The
// script editor is shown each present value (not the flags, which decide
// the record's layout).
//
// The defaults have their own command, below. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapeAttributes.h"

using bw::scriptcore::kRecordSetDefaultShapeAttributes;
using bw::scriptcore::kRecordSetShapeAttributes;
// The script editor labels each value with this entry of string table 24
// plus the attribute's index (358 stroke ... 370 name).
inline constexpr int16_t kShapeAttributeFirstLabel = 358;

// The record of the pending values of the flagged attributes (opacities as
// their stored 16 bits), big-endian, header included.
std::vector<uint8_t> encode_shape_attributes_record(const ShapeAttributeFlags& present);
// Appends that record to the script being recorded.
void record_shape_attributes(const ShapeAttributeFlags& present);

// "set_def_shape_attr" (record 227, 46 bytes, no document needed): the
// twelve attributes but the name, in attribute order and the same forms,
// printed on four lines of keyword and value and "end_def_shape_attr".
// Playing it makes them the defaults and records it again.
std::vector<uint8_t> encode_default_shape_attributes_record();
void record_default_shape_attributes();

// Registers both commands with the script engine.
void register_shape_attribute_commands();
