// The record of the colour commands "color" and "background_color" (type
// 7): the script header, flags 1 for the current colour and 0 for the
// background colour, then the colour as 0x00RRGGBB. The colour area plays
// and records it; a recording's opening state writes the two colours with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"

using bw::scriptcore::kRecordColour;
inline constexpr size_t kColourRecordBytes = 12;

// `current` the current colour, else the background colour.
std::vector<uint8_t> encode_colour_record(bool current, uint32_t rgb);
// False for bytes that are not a colour record or a colour beyond 24 bits.
bool decode_colour_record(const uint8_t* bytes, size_t size, bool* current, uint32_t* rgb);
