// The colour commands "color" and "background_color" (record type 7): the
// record is its header, flags 1 for the current colour and 0 for the
// background colour, then the colour as 0x00RRGGBB; its line is the name and
// "red %d green %d blue %d". Playing one makes the colour current for the
// strokes that follow (set_current_colours) and records it again.
//
// The colour area that owns the two colours is not built: the commands are
// registered here, beside the variant's own colours, until it is.
#pragma once

#include <cstdint>
#include <vector>

void register_colour_script_commands();

// The record of a colour command: `current` the current colour, else the
// background colour.
std::vector<uint8_t> encode_colour_record(bool current, uint32_t rgb);
