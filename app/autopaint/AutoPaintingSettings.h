// The auto-painting settings: what a run paints with (stroke mode, brush,
// stroke shape, the random-stroke factors, speed and number of strokes).
// One record is the current settings; a document may keep its own copy,
// which its file stores as the 'APST' block of exactly 11872 bytes:
//
//     0 category char[256]     256 variant char[256]     512 copySource
//   513 smartStrokes   514 useSmartSettings   516 smartStrokeStyle int16
//   520 smartStrokeDetail   524 smartStyle (11204 bytes, AutoPaintingStyle.h)
// 11728 customStrokes   11729 strokeName (length byte + 100 characters)
// 11830 strokeIndex int16   11832 randomness   11836 randomPressure (+3)
// 11840 pressure   11844 randomLength (+3)   11848 length
// 11852 randomRotation (+3)   11856 rotation   11860 brushSize   11864 speed
// 11868 strokeCount
//
// randomness, pressure, length, rotation, brushSize and speed are stored
// big-endian; every other multi-byte field (strokeCount and the whole
// smart-stroke style included) little-endian, as the files in use hold
// them. Booleans are one byte; padding is written as zero.
//
// A block of any other size is not these settings and is ignored. A block
// read from a file is made safe before use: names end with a zero byte,
// the smart-stroke style's pass count is held to 0..20 and the stroke
// name's length byte to 100.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/autopaint/AutoPaintingStyle.h"

namespace bw::autopaint {

inline constexpr size_t kAutoPaintSettingsBytes = 11872;
inline constexpr size_t kStrokeNameLimit = 100;

// The stroke modes of a style.
inline constexpr int16_t kStrokeModeCopySource = 1;
inline constexpr int16_t kStrokeModeSmart = 2;
inline constexpr int16_t kStrokeModeCustom = 3;

struct AutoPaintingSettings {
  char category[kBrushNameBytes] = {};
  char variant[kBrushNameBytes] = {};
  bool copySource = false;
  bool smartStrokes = true;
  bool useSmartSettings = true;
  int16_t smartStrokeStyle = 1;
  int32_t smartStrokeDetail = kFixedOne;
  SmartStrokeStyle smartStyle = builtin_smart_stroke_style();
  bool customStrokes = false;
  // Length-prefixed, in the system encoding (the stroke menu's text).
  uint8_t strokeName[kStrokeNameLimit + 1] = {};
  int16_t strokeIndex = 1;
  int32_t randomness = 52429;
  bool randomPressure = true;
  int32_t pressure = 55706;
  bool randomLength = true;
  int32_t length = 49152;
  bool randomRotation = true;
  int32_t rotation = 205888;
  int32_t brushSize = 49152;
  int32_t speed = kFixedOne;
  int32_t strokeCount = kFixedOne;
};

// The built-in defaults of a record, whatever the style. A record that
// follows the current style: InitAutoPaintingSettings (StyleSelection.h).
void InitDefaultAutoPaintingSettings(AutoPaintingSettings* settings);

// The stroke mode of a style: 1 copies the source (copySource), 2 paints
// smart strokes (smartStrokes, useSmartSettings), 3 custom strokes
// (customStrokes), each turning the other flags off; any other mode leaves
// them.
void set_stroke_mode(AutoPaintingSettings* settings, int16_t mode);

// strokeName as text, and set from text: cut to 100 bytes before a
// character that would not fit whole.
std::string stroke_name_text(const AutoPaintingSettings& settings);
void set_stroke_name(AutoPaintingSettings* settings, std::string_view text);

// The 'APST' block (kAutoPaintSettingsBytes at `out`).
void encode_autopaint_settings(const AutoPaintingSettings& settings, uint8_t* out);
// False, `settings` untouched, unless `size` is kAutoPaintSettingsBytes.
bool decode_autopaint_settings(const uint8_t* in, size_t size, AutoPaintingSettings* settings);

}  // namespace bw::autopaint
