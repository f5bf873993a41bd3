// Dropping layers into the canvas for good: Drop (the selected layers, or a
// current floating piece into its holder) and Drop All (every layer), each
// one undo step over the canvas tiles under the dropped layers' bounds that
// also re-inserts the removed layers where they were.
//
// Every layer kind is first turned into pixels: a group member by member, a
// shape into its fill and stroke layers, text into its text and shadow
// layers, a liquid-ink layer with its mask on through its rendered image;
// pixels are composited into the canvas row by row with the layer's
// composite kernel, its enabled layer mask and its depth. With the
// drop-and-select switch the dropped pixels become the selection.
//
// Progress is kept in 16.16 fixed point, 0 to 1 over the whole operation.
// A layer that cannot be turned into pixels (rendering, rasterising or row
// buffers short) stays in the document, so nothing is lost. Main thread
// only; never inside an OpenMP region.
#pragma once

#include "app/services/Status.h"

#include <cstdint>

class canvas;
class cruiser;

// Merges the floater into the canvas, advancing the progress from `start`
// to `end`. Alert 11 when it could not be turned into pixels: nothing of it
// was merged then. A floater that shows nothing (an unfilled, unstroked or
// one-point shape, empty text) merges nothing and succeeds.
Status merge_layer_into_canvas(canvas* document, cruiser* floater, int32_t start, int32_t end);

// Drop: a current floating piece merges into its holder and nothing else
// happens; otherwise every selected layer merges into the canvas and leaves
// the document. With undo the step is undo 89 (alert 249 and nothing merged
// when the entry cannot be had). A layer that cannot be merged stays; the
// drop answers the first such failure, for the command to show once.
Status drop_selected_layers(canvas* document, bool with_undo);

// One layer into the canvas the way Drop takes it, whatever is selected.
Status drop_layer_into_canvas(canvas* document, cruiser* floater, bool with_undo);

// Drop All: hidden layers leave without merging, every other layer merges
// and leaves, and the groups left empty go too (undo 100). A shape that
// cannot be rendered (alert 419) or a layer that cannot be merged stays, and
// the first failure is the answer.
Status drop_all_layers(canvas* document, bool with_undo);
