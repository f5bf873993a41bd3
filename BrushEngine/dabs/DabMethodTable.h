// The dab method table: which dab-stamp, row and merge procedures paint a
// classic dab, one row per method code (the variant's "pen-type", PenTypes.h)
// with a trio for layer and canvas targets, one for channel targets and
// flags for the rules that pick between them; and the depth trio chosen by
// the variant's "z-drawing-type". SelectDabMethod installs them (main
// thread). A new method is one new row.
#pragma once

#include <cstdint>
#include <span>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "platform/os/seams.h"

// One trio of plotting procedures. The merge procedure is one of the colour
// merge procedures (ColourMerges.h) for colour targets, or a channel, depth
// or empty merge (MergeProcs.h). A trio without a dab procedure is absent.
struct DabTrio {
  dab_proc_t dab = nullptr;
  row_proc_t row = nullptr;
  merge_proc_t merge = nullptr;
};

// The rules that pick a method's procedures on a layer or canvas target.
enum DabMethodFlags : uint16_t {
  // The layer stamp becomes stamp_embossed_grain_dab while the host's emboss
  // switch is on.
  kMethodEmbossable = 1u << 0,
  // While the stroke needs source rows (needs_source_rows) the `source` trio
  // paints instead of the layer trio.
  kMethodSourceForm = 1u << 1,
  // The installed row procedure, or merge procedure, stays.
  kMethodKeepsRow = 1u << 2,
  kMethodKeepsMerge = 1u << 3,
  // The second dab procedure becomes stamp_drop_depth_dab.
  kMethodDropDepth = 1u << 4,
  // Installs the clone-source sampler of the variant's "clone-type".
  kMethodCloneSampler = 1u << 5,
  // Paints with the channel trio unless the stroke paints the canvas itself
  // or the host keeps the mask byte (the canvas eraser).
  kMethodChannelOffCanvas = 1u << 6,
  // Paints the watercolour layer: sets the variant's `wet` byte.
  kMethodWet = 1u << 7,
  // Fills the colour ramp (build_colour_ramp) when installed.
  kMethodColourRamp = 1u << 8,
};

struct DabMethod {
  int16_t code;      // the "pen-type" value
  const char* name;  // its name in the variant file; null for a code written as a plug-in code
  DabTrio layer;     // layer and canvas targets
  DabTrio source;    // the same while the stroke needs source rows (kMethodSourceForm)
  DabTrio channel;   // channel targets; absent: the method paints no channel
  uint16_t flags;
};

// Every method, in code order (1-39).
std::span<const DabMethod> dab_methods();
// The row of a method code; null for a code without one.
const DabMethod* find_dab_method(int32_t code);
// The "pen-type" value name of a code; null for 0, 5 and codes without a row.
const char* dab_method_name(int32_t code);
// True when installing the code fills the colour ramp (the colourize methods).
bool dab_method_builds_colour_ramp(int32_t code);
// The "z-drawing-type" value names 0-5, null beyond.
const char* z_drawing_type_name(int32_t type);

// Installs dab_proc, row_proc, merge_proc, the depth trio and
// clone_sample_proc from the current variant; sets its `wet` byte.
void SelectDabMethod();
// How many times SelectDabMethod has run (diagnostics, tests).
int64_t dab_method_selections();
