// What reading, writing and activating variant files need of the areas
// above the brush library, in tables each owner installs with one
// bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it
// does then. Main thread only.
#pragma once

#include "platform/os/seams.h"

// Script playback: while a script plays, leaving a variant writes nothing.
// Without it no script is ever playing.
struct BrushPlaybackServices {
  bool (*playback_in_progress)() = nullptr;
};
BW_SEAM_TABLE(BrushPlaybackServices, playback_in_progress)
inline const BrushPlaybackServices& brush_playback_services() {
  return bw::seams::current<BrushPlaybackServices>();
}
