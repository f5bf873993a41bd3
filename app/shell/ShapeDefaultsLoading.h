// The shell's part of the shape settings (app/shapes/ShapePreferences.h):
// reading them from the primary resource file, and a resource loader that
// first makes sure the tile memory can hold the resource.
//
// The workspace loader reads the settings right after the general
// preferences. Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePreferences.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"

// load_shape_defaults_from for the primary resource file.
void load_shape_defaults();

// The resource of the current file, loaded only when the tile memory can
// make room for its size; null when it is missing or memory is short.
bw::platform::Handle load_resource_with_memory_check(uint32_t type, int16_t id);
