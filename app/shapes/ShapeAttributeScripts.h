// The script command of a change of the selected shapes' attributes,
// "set_shape_attr" (record 214, needs an open document): thirteen int16
// presence flags, then each present attribute's value in attribute order
// (int16 for stroked, cap, join, filled and even-odd fill; int32 for the
// colours and the 16.16 width, opacities, miter limit and flatness; the
// name as a length byte and its bytes padded to an even size), all
// big-endian. Its text form is a "recordlist" line of the flags, one
// keyword line per present attribute and "end_shape_attributes".
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shapes/ShapeAttributes.h"

inline constexpr int16_t kRecordSetShapeAttributes = 214;

// The record of the pending values of the flagged attributes (opacities as
// their stored 16 bits), big-endian, header included.
std::vector<uint8_t> encode_shape_attributes_record(const ShapeAttributeFlags& present);
// Appends that record to the script being recorded.
void record_shape_attributes(const ShapeAttributeFlags& present);

// Registers the command with the script engine.
void register_shape_attribute_commands();
