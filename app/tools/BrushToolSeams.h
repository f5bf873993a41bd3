// What the brush tool needs of areas above it, in tables those owners
// install with one bw::seams::install(...) from their install_<area>_services().
// A member left null means the service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/seams/SeamTypes.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;

// Colour sampling under the pointer (owner: colour).
struct BrushToolColourServices {
  // Makes the colour under the event the current colour, read from the
  // clone source when `from_clone_source`. Null: no colour is sampled.
  void (*sample_colour_at_event)(const DocEventContext* event, bool from_clone_source) = nullptr;
};
BW_SEAM_TABLE(BrushToolColourServices, sample_colour_at_event)
inline const BrushToolColourServices& brush_tool_colour_services() {
  return bw::seams::current<BrushToolColourServices>();
}
