// The script record of the custom-tile effect, "custom_tile" (type 276,
// 36 bytes): after the header an int16, the tile colour (int32), a byte
// setting as an int16, five 16.16 settings written whole (rounded: + 0x8000,
// shifted right by 16) as int16, two int32 and one more 16.16 setting
// written whole. Its line is read and printed field by field; the effect
// itself is not built, so its records are passed over in play.
//
// The effect's seed fill keeps its buffer and value here for the effect to
// take.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

namespace Quarn::Brushwerk::Tools {

using bw::scriptcore::kRecordCustomTile;
inline constexpr int32_t kCustomTileRecordLength = 36;

struct CustomTileSettings {
  int16_t kind = 0;
  uint32_t tile_colour = 0;
  uint8_t byte_setting = 0;
  int32_t fixed_settings[5] = {0, 0, 0, 0, 0};  // 16.16
  int32_t words[2] = {0, 0};
  int32_t last_fixed_setting = 0;  // 16.16
};

// Appends record 276 of the settings to the recording.
void custom_tile_record(const CustomTileSettings& settings);

// The seed-fill buffer and its value the effect reads.
struct CustomTileSeedFill {
  uint8_t* buffer = nullptr;
  int32_t value = 0;
};
void set_custom_tile_seed_fill(uint8_t* buffer, int32_t value);
const CustomTileSeedFill& custom_tile_seed_fill();

// Declares "custom_tile" (from the tools' script commands).
void register_custom_tile_script_command();

void reset_custom_tile_for_tests();

}  // namespace Quarn::Brushwerk::Tools
