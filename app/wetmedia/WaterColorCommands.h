// The watercolour commands: dry the current watercolour layer, wet all of
// it, lift the canvas image into it, and run one time step; each records a
// header-only script record, and their script commands read and print a
// line that is the command's name alone. New Liquid Ink Layer's script
// command shares that shape and this table.
//
// The layer passes work on the current picture's current layer and refuse
// (answer false) unless it is an unlocked watercolour layer that fits the
// scratch rows. Drying and wetting walk the whole plane, its margins
// included, so no water is left outside the walk.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;
class water_color_layer;

using bw::scriptcore::kRecordDryWaterColorLayer;
using bw::scriptcore::kRecordLoadBackgroundIntoWaterColorLayer;
using bw::scriptcore::kRecordWetEntireWaterColorLayer;

bool dry_watercolor_layer();
bool wet_entire_watercolor_layer();
// With `record` the canvas turns white under undo and the command is
// recorded; without, only the pigment is added.
bool load_background_into_watercolor_layer(bool record);
// One time step of the current watercolour layer, the display updated over
// what changed; false on a dry layer or another layer.
bool diffuse_watercolor_layer();

struct WaterColorScriptCommand {
  const char* name;
  int16_t type;
};
// The five watercolour commands, "create_new_liquid_ink_layer" and the
// digital-watercolour "dry" and "diffuse", which have the same shape, in
// registration order.
const std::vector<WaterColorScriptCommand>& watercolor_script_commands();
// Operation 1: the line (the name first) to a header-only record; false for
// another name or text after it.
bool parse_watercolor_script_line(const std::string& line, std::vector<uint8_t>* record);
// Operation 2: the record's line ("dry_water_color_layer"); false for a
// record of another type or with a payload.
bool print_watercolor_script_record(const uint8_t* bytes, size_t size, std::string* line);
// Operation 3.
bool play_watercolor_script_record(const uint8_t* bytes, size_t size);
