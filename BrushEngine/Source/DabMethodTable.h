// The dab method table: which dab-stamp, row and merge procedures paint a
// classic dab, chosen by the variant's "pen-type" (method codes 1-39), with
// a table of its own for channel targets, and the depth trio chosen by its
// "z-drawing-type". SelectDabMethod installs them (main thread).
#pragma once

#include <cstdint>

#include "BrushEngine/Source/BrushEngineStartup.h"
#include "BrushEngine/Source/EngineState.h"
#include "platform/seams.h"

// The "pen-type" value names, index = method code (1-39); null for 0, 5 and
// beyond 39.
const char* dab_method_name(int32_t code);
// The "z-drawing-type" value names 0-5, null beyond.
const char* z_drawing_type_name(int32_t type);

// Installs dab_proc, row_proc, merge_proc, the depth trio and
// clone_sample_proc from the current variant; sets its `wet` byte.
void SelectDabMethod();

// What the dab method table needs of the channel owner (the selection
// code), which installs it.
struct channel_kind_services {
  // The kind (0-4) of the front canvas's current channel entry. Without it
  // no channel table is used.
  int8_t (*current_channel_kind)();
};
BW_SEAM_TABLE(channel_kind_services, current_channel_kind)

// The classic dab path's entries of the engine's start-up services (the
// method selection, the per-thread records and the three stamps that work
// through the pen buffers), to be merged into what start-up installs.
void fill_dab_path_startup_services(engine_startup_services* services);

void reset_dab_method_table_for_tests();
