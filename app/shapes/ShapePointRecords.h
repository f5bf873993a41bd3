// The shape script commands whose record is one picture point: the 8-byte
// header {type, 0, 16}, then x and y (16.16, big-endian). Their text is
// "<name> x %8.5f y %8.5f"; played, the point goes through the playback's
// mapping and its action runs in the current edit area (nothing without
// one). The add-point, remove-point and scissors clicks are such commands.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rip/GeometryTypes.h"

struct EditArea;

using ShapePointAction = void (*)(EditArea* view, LongPoint point);

// Writes the record into the recording sessions (nothing when none records).
void record_shape_point(int16_t type, LongPoint point);
// The text of a point record; its name is the one registered for its type.
bool print_shape_point_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines);
// Registers the command and the action its playback runs (kept with the
// other registrations: the area's reset leaves both).
void register_shape_point_command(int16_t type, ShapePointAction action);
