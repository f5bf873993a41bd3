// The two records auto-painting is steered by: a style (brush, stroke mode,
// underpainting values and the random-stroke factors) and a smart-stroke
// style (up to twenty painting passes of the smart-stroke planner).
//
// The run-time records are plain structs; a smart-stroke style also travels
// inside the auto-painting settings a document file keeps, so its stored
// form (11204 bytes, little-endian, offsets below) has its own explicit
// encoder and decoder, never a copy of the struct's memory:
//     0 passCount int16 (+2 padding)    4 smoothing[20]     84 avgLength[20]
//   164 minLength[20]   244 maxLength[20]   324 randLength[20]  404 sampling[20]
//   484 gradientThreshold[20]   564 detailsThreshold[20]   644 loops[20]
//   724 category[20][256]   5844 variant[20][256]   10964 brushSize[20]
//   11044 color[20]: {uint8 mode, 3 padding, int32 value}
// A decoded record is made safe for the planner's array walks and string
// copies: passCount is held to 0..20 and every name ends with a zero byte,
// whatever the file held.
//
// Numbers are 16.16 fixed point unless a field says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bw::autopaint {

inline constexpr int kMaxSmartPasses = 20;
inline constexpr size_t kBrushNameBytes = 256;
inline constexpr size_t kSmartStrokeStyleBytes = 11204;
inline constexpr int32_t kFixedOne = 65536;

// Colour of a pass: mode 0 paints with `value` (0xRRGGBB); mode 1 sets the
// clone colour on (value 1), off (0) or leaves it (2).
struct SmartStrokeColor {
  uint8_t mode = 1;
  int32_t value = 2;
};

struct SmartStrokeStyle {
  int16_t passCount = 0;
  int32_t smoothing[kMaxSmartPasses] = {};
  int32_t avgLength[kMaxSmartPasses] = {};
  int32_t minLength[kMaxSmartPasses] = {};
  int32_t maxLength[kMaxSmartPasses] = {};
  int32_t randLength[kMaxSmartPasses] = {};
  int32_t sampling[kMaxSmartPasses] = {};
  int32_t gradientThreshold[kMaxSmartPasses] = {};
  int32_t detailsThreshold[kMaxSmartPasses] = {};
  int32_t loops[kMaxSmartPasses] = {};
  char category[kMaxSmartPasses][kBrushNameBytes] = {};
  char variant[kMaxSmartPasses][kBrushNameBytes] = {};
  int32_t brushSize[kMaxSmartPasses] = {};  // 0 automatic, negative: the current size
  SmartStrokeColor color[kMaxSmartPasses] = {};
};

struct AutoPaintingStyle {
  int32_t smartBlur = 0;
  int16_t edgeEffect = 0;
  int16_t colorScheme = 0;              // 0-based item of the colour-scheme menu
  int16_t paper = 0;                    // applied by a clone run when 0 or more
  char category[kBrushNameBytes] = {};  // empty: keep the current brush
  char variant[kBrushNameBytes] = {};
  int16_t strokeMode = 0;        // 1 copy the source, 2 smart strokes, 3 custom strokes
  int16_t smartStrokeStyle = 0;  // 1-based
  int32_t smartStrokeDetail = 0;
  int16_t shape = 0;  // 1-based item of the stroke menu
  int32_t randomness = 0;
  bool randomPressure = false;
  int32_t pressure = 0;
  bool randomLength = false;
  int32_t length = 0;
  bool randomRotation = false;
  int32_t rotation = 0;  // radians
  int32_t brushSize = 0;
  int32_t strokeCount = 0;
};

// Used when no style file was read.
AutoPaintingStyle fallback_style();
// The starting values of a folder's working record, of a clone run's style
// and of a dropped custom style.
AutoPaintingStyle base_style();
// The eight passes used when no smart-stroke style file was read.
SmartStrokeStyle builtin_smart_stroke_style();

// Copies a UTF-8 name into a 256-byte field: at most 255 bytes, cut before
// a character that would not fit whole, zero-terminated.
void copy_brush_name(char (&field)[kBrushNameBytes], std::string_view name);
// The same for any field size (room for size - 1 bytes).
void copy_name_field(char* field, size_t size, std::string_view name);
// The length of the longest prefix of `text` of at most `limit` bytes that
// ends on a UTF-8 character boundary.
size_t utf8_prefix_length(std::string_view text, size_t limit);

// The stored form (kSmartStrokeStyleBytes at `out`).
void encode_smart_stroke_style(const SmartStrokeStyle& style, uint8_t* out);
// From kSmartStrokeStyleBytes at `in`, made safe as the header says.
void decode_smart_stroke_style(const uint8_t* in, SmartStrokeStyle* style);

}  // namespace bw::autopaint
