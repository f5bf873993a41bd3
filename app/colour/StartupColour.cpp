#include "app/colour/StartupColour.h"

#include "app/colour/CurrentColours.h"

namespace {

bool reset_colours_at_start() {
  reset_colors();
  return true;
}

}  // namespace

// The palette's listeners of the two colour sources come with the colour
// picker palette.
const bw::startup::Phase kColourResetPhase{"current colours reset", 0, &reset_colours_at_start,
                                           "colour picker palette"};
