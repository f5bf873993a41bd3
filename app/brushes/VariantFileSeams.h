// What reading, writing and activating variant files need of the areas
// above the brush library, in tables each owner installs with one
// bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it
// does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

// The current colours (0x00RRGGBB) a variant that carries its own colours
// takes when it is written and gives back when it becomes current. Without
// them the variant's colours stay as they are.
struct BrushColourServices {
  void (*current_colours)(uint32_t* main, uint32_t* background) = nullptr;
  void (*set_current_colours)(uint32_t main, uint32_t background) = nullptr;
};
BW_SEAM_TABLE(BrushColourServices, current_colours, set_current_colours)
inline const BrushColourServices& brush_colour_services() {
  return bw::seams::current<BrushColourServices>();
}

// Script playback: while a script plays, leaving a variant writes nothing.
// Without it no script is ever playing.
struct BrushPlaybackServices {
  bool (*playback_in_progress)() = nullptr;
};
BW_SEAM_TABLE(BrushPlaybackServices, playback_in_progress)
inline const BrushPlaybackServices& brush_playback_services() {
  return bw::seams::current<BrushPlaybackServices>();
}
