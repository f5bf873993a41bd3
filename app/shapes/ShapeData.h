// The shape data record: the one byte form in which shapes leave memory
// (the quick-curve record, the shape sections of native documents), and the
// deep copy of a shape.
//
// Every integer is big-endian and converted field by field; 16.16 values
// are 32-bit integers.
//
//   record  int16 count c (0 allowed), then c entries
//   entry   header (108 bytes), the n + 1 outline points (40 bytes each: ten
//           int32 in ShapeOutlinePoint order), int16 link length m (0: no
//           link, else the link's length byte + 1), the link as a
//           length-prefixed string padded to an even length, then the
//           compound members as a nested record
//   header  0 int16 108 | 2 int16 version 2 | 4 int32 member count |
//           8 int16 layer kind 2 | 10 int16 nesting depth | 12 u8 0 |
//           13 u8 selected | 14 4 x int16 bounds top, left, bottom, right |
//           22 int32 flag word | 26 38 bytes name (length byte, at most 32
//           characters of the system encoding, zeros) | 64 int16 group
//           level | 66 u8 cap and join | 67 u8 the byte after it |
//           68 int32 fill colour | 72 int32 stroke colour | 76 int32 stroke
//           width | 80 int32 miter limit | 84 int16 flatness | 86 int16
//           point count n | 88 4 x int32 outline bounds left, top, right,
//           bottom | 104 u16 fill opacity | 106 u16 stroke opacity
//
// A shape of n points takes n x 40 + 150 bytes without a link, and
// n x 40 + 151 + L (+ 1 when L is even) with a link of L characters, plus
// its members' nested record.
//
// Readers take outside bytes and never read past `remaining`: a count,
// length or point count that does not fit what remains, a header of another
// size, version or kind, a negative count, a name length byte past its
// field, a link longer than 255 characters, a member count that differs
// from the nested record, or members nested deeper than
// kMaxShapeMemberDepth refuse the record. The update lock (flag 0x20) is
// cleared on reading: a shape saved while locked would otherwise never be
// unlocked again.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"

class shape;
struct ListLinks;

inline constexpr int16_t kShapeHeaderSize = 108;
inline constexpr int16_t kShapeDataVersion = 2;
inline constexpr int32_t kShapePointBytes = 40;
// Characters of the system encoding a stored name keeps.
inline constexpr int kShapeNameChars = 32;

// A name in the system encoding cut to `room` bytes without splitting a
// two-byte character (a character the encoding lacks becomes '?'), and
// such bytes, cut the same way, read back.
std::string shape_name_to_system(const TVXStringUTF8& text, size_t room);
TVXStringUTF8 shape_name_from_system(const uint8_t* bytes, size_t length, size_t room);
// Compound members within members within ... deeper than this are refused.
inline constexpr int kMaxShapeMemberDepth = 16;
// Shown when a whole handle of shape data does not read.
inline constexpr int16_t kAlertShapeDataUnreadable = 549;

// The bytes a record of `count` shapes takes, starting at `first` and
// following the list links (a null link ends the walk early).
int64_t shape_data_size(const shape* first, int32_t count);
// One entry: header, points, link and members.
int64_t shape_entry_size(const shape* s);

// Writes the record into `destination`, which has room for shape_data_size
// bytes; answers the end of the written bytes.
uint8_t* write_shape_data(uint8_t* destination, const shape* first, int32_t count);
uint8_t* write_shape_entry(uint8_t* destination, const shape* s);
// The 108-byte header; `header_size` (may be null) receives 108.
void write_shape_header(uint8_t* destination, const shape* s, int16_t* header_size);
// A handle holding the record, after asking the tile store for room; null
// when memory runs out.
bw::platform::Handle make_shape_data(const shape* first, int32_t count);

// Called with every shape read into the destination list.
using ShapeReadRoutine = std::function<void(shape*)>;

// Reads a record from `source` into new shapes appended to `destination`
// (a list of queue objects), calling `routine` (may be empty) with each.
// Answers the position after the record and lowers `*remaining` by what was
// read; null when the record is refused. Shapes appended before a refusal
// stay in the list.
const uint8_t* read_shape_data(const uint8_t* source, size_t* remaining, ListLinks* destination,
                               const ShapeReadRoutine& routine = {});
// Reads one entry into `s` (its attributes, points, link and members
// replaced); null when refused, and `s` may then hold part of the entry.
const uint8_t* read_shape_entry(shape* s, const uint8_t* source, size_t* remaining);
// The header's fields into `s`; false unless the header is of size 108,
// version 2 and kind 2 with a sound point count and name. `source` holds
// 108 bytes.
bool read_shape_header(shape* s, const uint8_t* source, int16_t* header_size,
                       int32_t* member_count);
// A whole handle of shape data; on a refusal reports alert 549 and answers
// false (shapes read before it stay in the list).
bool read_shape_data_handle(bw::platform::Handle data, ListLinks* destination,
                            const ShapeReadRoutine& routine = {});

// The record of a shape layer's section in a native document: one entry,
// with the shape's compound members, and no count before it. Appends it to
// `out`; reads it into the new shape `s` from the section's `size` bytes
// (what follows the entry is ignored), false when it is refused. The shape
// kind's record write and read are these two.
void write_shape_section_record(const shape* s, std::vector<uint8_t>* out);
bool read_shape_section_record(shape* s, const uint8_t* bytes, size_t size);

// A new unlinked copy of the shape with its attributes, name, link, points
// and (recursively) compound members; its rendering starts afresh. Null when
// memory runs out.
shape* duplicate_shape(const shape* s);
