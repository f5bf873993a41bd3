// One tick of a wet watercolour layer: the deposit pass (water evaporates,
// drops the pigment it carries into the paper and lifts settled pigment),
// in parallel over the rows of the wet rectangle, then one diffusion pass
// (WaterColorDiffusion.h) on the main thread.
//
// Threads: the deposit pass is one OpenMP region with static scheduling;
// each thread owns whole rows and its own scratch rows and rectangle, and
// no value depends on the order the rows are worked in, so the planes come
// out the same at any thread count. The undo saves, the union of the
// threads' rectangles and everything else run on the main thread.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"

// One step. Returns 1 after a step and `out` the wet rectangle before it
// united with the new one while the layer is still wet; 0 for a dry layer
// (`out` {0, 0, 0, 0}, nothing recorded). Records the step as the script
// command "diffuse_water_color_layer" when recording.
int32_t watercolor_step(water_color_layer* l, QDRect* out);

// Whether the water a stroke puts on `l` spreads later (delayed diffusion)
// rather than at each of the stroke's display updates: the current variant
// decides; the layer's own byte, kept with the document, only when no
// variant is current. A stroke never writes that byte.
bool watercolor_delays_diffusion(const water_color_layer* l);

// The deposit pass over the wet rectangle: replaces the wet rectangle by the
// box of the pixels still holding water and sets the dry flag when none
// does. Changes nothing when a tile cannot be saved for undo, the rectangle
// is wider than a scratch row or no variant is current.
void deposit_step(water_color_layer* l);
