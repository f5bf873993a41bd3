// Align ("MenuObjects|Align", command 14; entry point "align_command"):
// the selected layers and shapes of the current document lined up inside
// the rectangle that encloses them all, left / centre / right across and
// top / middle / bottom down, each direction also "none".
//
// Pixel layers (image, watercolour, liquid ink) are measured by their
// pixels that are not fully transparent (their rectangle when all are),
// shapes by their path and outline bounds in 16.16, other layers by their
// rectangle. Shapes move in 16.16, everything else in whole pixels; one
// undo entry (operation 172) takes every move back. "align h_just %d
// v_just %d" (record 172, two int16, needing a document) is written even
// when nothing moved. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class layer;

namespace bw::effectsclassic {

inline constexpr int16_t kAlignDialog = 308;
inline constexpr int16_t kAlignCommand = 14;
enum AlignJust : int16_t { kAlignStart = 0, kAlignCentre = 1, kAlignEnd = 2, kAlignNone = 3 };

// The choices kept between runs: h (initially left), v (initially none).
int16_t& align_h_just();
int16_t& align_v_just();

// Dialog 308: items 1 OK and 2 Cancel, 3..6 the horizontal choices 0..3,
// 7..10 the vertical ones, 11 a picture of the choice. True on OK (the
// choices then stored for the next run).
bool run_align_dialog(int16_t* h, int16_t* v);

// The alignment over the current document's selected layers, under one
// undo entry (opened even when nothing moves, for the record).
void align_objects(int16_t h, int16_t v);
// The dialog, then on OK the alignment and its record.
Status do_align();

// The {left, top, right, bottom} of the layer's pixels that are not fully
// transparent, in canvas pixels; false when there are none.
bool layer_content_bounds(layer* l, int32_t out[4]);

void register_align();
void reset_align_for_tests();

}  // namespace bw::effectsclassic
