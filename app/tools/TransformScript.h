// The "transform" script command: one record (type 346) per committed
// transformation, holding the reference point, whether the user placed it,
// and the four corners, so that a script lands on exactly the same corners.
//
// Stored form: the 8-byte header {346, 0, 130}, then the reference x and y
// as 12-byte extended numbers, the option as a 16-bit value, and corner 0
// (top-left) to 3 (bottom-left) x and y, each an extended number; 130
// bytes in all, which the header's length counts.
//
// Text form: "transform center x %8.3f y %8.3f " then, with the option,
// "option ", then "p%dx %8.3f p%dy %8.3f " for each corner. The option is a
// bare keyword so that the line reads back.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/TransformQuad.h"

using bw::scriptcore::kRecordTransformScript;
inline constexpr int32_t kTransformRecordBytes = 130;
// Reference and corner coordinates a line may give.
inline constexpr double kTransformCoordinateLimit = 128000;

struct TransformRecord {
  QuadPoint reference;
  bool option = false;
  QuadPoint corners[4];
};

// Appends the record of `quad` to the recordings.
void write_transform_record(const TransformQuad& quad);

// The stored form and back; false for bytes that are not a whole record.
std::vector<uint8_t> store_transform_record(const TransformRecord& r);
bool load_transform_record(const uint8_t* bytes, size_t size, TransformRecord* r);

// A "transform" line to its stored record; false with the parse error in
// *error (a ScriptTextError code).
bool parse_transform_line(const std::string& line, std::vector<uint8_t>* record, int16_t* error);
std::string print_transform_record(const TransformRecord& r);

// With the transform tool current on a target it can transform: the quad
// takes the recorded corners (and reference point with the option), the
// target's area is lifted unless the tool duplicates, and the tool commits.
// False, nothing changed, otherwise.
bool play_transform_record(const TransformRecord& r);

void register_transform_script_command();
