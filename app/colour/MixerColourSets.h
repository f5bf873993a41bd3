// The mixer palette's two colour-set commands: the selected swatch added to
// the current colour set, and a new colour set of 256 colours chosen from
// the pad by median cut.
//
// Main thread only.
#pragma once

#include <cstdint>

// Adds the selected mixer swatch's colour to the current set; nothing
// while no swatch is selected.
void AddSwatchToColorSet();
// A new set from the colours the pad shows (each pixel over the background),
// quantised to 256 at 5 bits a channel; nothing while the pad has no
// pixels or without memory. False when nothing was made.
bool NewColorSetFromMixerPad();

// Binds "add_mixer_swatch_to_color_set" and "new_color_set_from_mixer_pad".
void register_mixer_color_set_commands();
