// The text layer record: the big-endian byte form of a text layer's
// attributes, the data of the native document's text chunk and the vehicle
// of duplication. Written as version 4; read as versions 1 to 10, any other
// version as 1. TextAttributes::Write and TextAttributes::Read
// (TextAttributes.h) make and apply it.
//
// Layout (offsets in bytes): version, total length, text length T, font
// name length F (int16 each); twelve floats at 8-40 (size, aspect, angle,
// slant, tracking, leading, opacity, blur, blur direction) and 48-56 (the
// shadow's opacity, blur and blur direction); the position (vertical,
// horizontal) at 44/46 and the shadow offset at 60/62 (int16); flag bytes
// 64-75; the text from 76 (68 in version 1) and the font name, as
// decomposed UTF-8; two solid fills; from version 2 the curve style (int16)
// and the baseline's stored form; from version 4 the two composite methods
// (int16) and the float shadow offset (horizontal, vertical).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"

inline constexpr int16_t kTextRecordVersion = 4;
inline constexpr size_t kTextRecordHeaderBytes = 76;
inline constexpr size_t kTextRecordV1TextOffset = 68;
// The record's fixed part: the header, two fills, the curve style, the two
// composite methods and the float shadow offset.
inline constexpr size_t kTextRecordFixedBytes = 100;
// Every float a record holds (the size in points, the shape, the spacing,
// the opacities, the blurs and their directions, the shadow offset) lies
// below this in magnitude, the limit of the text tool's 16.16 settings; a
// record with one beyond it is read as damaged.
inline constexpr float kTextRecordMostValue = 32768.0f;
// Buffer sizes, terminator included: longer texts and names are written as
// empty (the text chunk beside the record carries the whole text).
inline constexpr size_t kTextRecordTextBuffer = 1024;
inline constexpr size_t kTextRecordNameBuffer = 64;

// The text as the file system spells it: canonically decomposed UTF-8.
// False when it does not fit in `limit` bytes (a terminator included).
bool text_to_decomposed_utf8(const TVXStringUTF8& text, size_t limit, std::string* out);
