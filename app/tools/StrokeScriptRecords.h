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
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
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

// One point's "pnt" line (without the line end).
std::string print_stroke_point(const StrokePoint& point);
// The text lines of a stored stroke record. False when malformed.
bool print_stroke_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines);

// The fields after "pnt", "pnt6" or "pnt9" on a line (the name included).
LayerScriptError parse_stroke_point_line(const std::string& line, StrokePoint* point);

// Turns the text lines of strokes into stored records, buffering points
// twenty to a record as recording does. Each parser has its own buffer, so
// reading text never disturbs a stroke being recorded.
class StrokeTextReader {
 public:
  // A "stroke_start", "stroke_end" or point line; records complete so far are
  // appended to `records`. On error nothing changes.
  LayerScriptError parse_line(const std::string& line, std::vector<uint8_t>* records);

 private:
  StrokePoint buffer_[kStrokeRecordPoints];
  int16_t count_ = 0;
};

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
// "stroke_playback x %10.5f y %10.5f" and " centered" when set.
std::string print_stroke_playback(const StrokePlaybackCommand& command);
// "x" and "y" are required; then the optional word "centered".
LayerScriptError parse_stroke_playback_line(const std::string& line,
                                            StrokePlaybackCommand* command);
void record_stroke_playback(const StrokePlaybackCommand& command);

// --- Recording (through the document's script writer) ---

void record_stroke_start();
void record_stroke_point(const StrokePoint& point);
void record_stroke_end();

// --- Registration ---

struct StrokeScriptCommand {
  const char* name;  // null for a record type without a text name
  int16_t type;
  int16_t requirements;  // the record flags (ScriptCommands.h)
};
// The record types in registration order.
const std::vector<StrokeScriptCommand>& stroke_script_commands();

void reset_stroke_records_for_tests();

}  // namespace Quarn::Brushwerk::Tools
