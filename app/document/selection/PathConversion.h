// Friskets fitted into shape layers: the shape made from one fitted
// frisket, and the conversion of a file's paths that the document readers
// offer (they ask first with ask_convert_paths_to_shapes).
//
// The shape's points are the frisket's control points, one per anchor, the
// last repeating the first; a shape made here has kind 100 (generic) and
// the default attributes. Main thread only.
#pragma once

#include <cstdint>

#include "rip/Lists.h"

class canvas;
class shape;
struct frisket;

// A new unlinked shape (the caller's) whose outline is the frisket's curve;
// null when the frisket has no control points or memory runs out. The
// document's shape counter names it.
shape* shape_from_fitted_frisket(canvas* document, const frisket* f);

// Every frisket of the list, from its last to its first (a group whose
// second byte is set is left as it is; other groups are entered), fitted
// when it has no curve yet and made a shape layer at the top of the
// document's layers, its flags 0x2 and 0x4 cleared; each frisket converted
// is unlinked and freed. A frisket that cannot be fitted or made a shape
// stays in the list. Answers how many shapes were made.
int32_t convert_paths_to_shapes(ListLinks* list, canvas* document);

// What an answer to the paths question does with the outlines a read
// document brought: 0 drops them, 2 drops them and answers false (the open
// is cancelled, nothing to tell), any other converts them into shape
// layers (convert_paths_to_shapes) and drops those it could not convert.
// A conversion that ran short of memory leaves the fitter's mark
// (curve_fit_ran_out_of_memory) for the layer that tells the user.
bool apply_paths_answer(canvas* document, int16_t answer);

// "Convert Paths To Shapes" as a Yes / No / Cancel message box: 1 Yes, 0
// No, 2 Cancel (or any other answer). Asked by the open command, never by a
// reader; the paths are converted on 1.
int16_t ask_convert_paths_to_shapes();
