// The stroke's script records: "stroke_start", the stroke's points and
// "stroke_end", so that a script replays a stroke with its positions, timing,
// pressure, tilt, bearing, wheel and rotation.
//
// Points are packed twenty to a record. A packed record holds its first
// point in full and each further point as a delta entry: x and y to 1/256
// pixel in 16 bits (32 bits for the whole record when a step does not fit),
// a time byte (held to 255), a pressure byte, and tilt, bearing, rotation and
// wheel only when they change within the record (header flags 0x4, 0x8,
// 0x20, 0x10). A stored record is a header {type 16-bit, flags 16-bit, total
// length 32-bit} and its payload, big-endian.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/tools/StrokeInput.h"

namespace Quarn::Brushwerk::Tools {

// Points a record packs at most.
inline constexpr int kStrokeRecordPoints = 20;

// Header flags of a packed record.
enum : uint16_t {
  kPackedWideX = 0x0001,
  kPackedWideY = 0x0002,
  kPackedTilt = 0x0004,
  kPackedBearing = 0x0008,
  kPackedWheel = 0x0010,
  kPackedRotation = 0x0020,
};

// Where written fields go: native values with the session writer's kinds
// (0 bytes, 1 16-bit words, 3 32-bit words, 6 a record header).
struct ScriptFieldSink {
  void (*write)(void* context, const void* data, int32_t size, int16_t kind) = nullptr;
  void* context = nullptr;
};

// Writes n buffered points: nothing for 0, a single-point record for 1, a
// packed record for 2 .. 20.
void write_stroke_points(const StrokePoint* points, int32_t n, const ScriptFieldSink& sink);
// The same as stored bytes.
std::vector<uint8_t> encode_stroke_points(const StrokePoint* points, int32_t n);
// The points of a stored point record of any type (single or packed, 6, 7
// or 8 fields), appended to `out`. False for another type or a malformed
// record (nothing appended).
bool decode_stroke_points(const uint8_t* bytes, size_t size, std::vector<StrokePoint>* out);

// --- Text ---
// The declarations of "stroke_start", "stroke_end", the point records
// (their lines "pnt", "pnt6" and "pnt9" read alike and every point prints as
// "pnt x %7.2f y %7.2f time %d prs %4.2f tlt %4.2f brg %4.2f whl %4.2f rot
// %4.2f", a line per point of a packed record) and "stroke_playback x
// %10.5f y %10.5f" with the optional word "centered": read, printed and
// described from their fields. A point line makes no record of its own: its
// point is held with the stroke's others, twenty are packed into a record
// of the current types, and "stroke_end" first stores the points still
// held. A position rounding past the 16.16 range is refused rather than
// wrapped to the opposite edge.
std::span<const bw::scriptcore::ScriptCommandDecl> stroke_record_field_commands();

// --- "stroke_playback" with a position (type 71) ---
// Replays the captured stroke at a point (16.16, canvas), centred there
// when `centered` is non-zero. Stored: the header, x, y (32-bit) and
// `centered` (16-bit), 18 bytes.
struct StrokePlaybackCommand {
  int32_t x = 0;
  int32_t y = 0;
  int16_t centered = 0;
};
std::vector<uint8_t> encode_stroke_playback(const StrokePlaybackCommand& command);
// False for another type or a record of another length.
bool decode_stroke_playback(const uint8_t* bytes, size_t size, StrokePlaybackCommand* command);
void record_stroke_playback(const StrokePlaybackCommand& command);

// --- Recording (through the document's script writer) ---

void record_stroke_start();
void record_stroke_point(const StrokePoint& point);
void record_stroke_end();

void reset_stroke_records_for_tests();

}  // namespace Quarn::Brushwerk::Tools
