// The dab state a stroke starts from: the fields taken from the variant,
// the stroke canvas and the stroke picture (the selection's mask mode, the
// drawing planes, the paper colour, cloning and smoothing, the layer's
// transparency rule), and the wet planes of the digital-wet and marker
// methods.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "BrushEngine/host/PaintContext.h"

// Fills the dab state for a stroke of `paint` whose channel entry is of kind
// `channel_kind` (stroke_channel_kind) and, for the digital-wet and marker
// methods, makes the stroke picture's wet-area record and wet plane where it
// has none. Nothing without a variant.
void fill_stroke_dab_state(const paint_context& paint, int8_t channel_kind);

// Fills the dab-state fields begin_dab_stroke takes from the variant, the
// stroke canvas and the stroke picture again, and prepares the wet planes of
// the digital-wet and marker methods: an effect's own dab (plot_dab) starts
// from the same state as a stroke.
void refill_stroke_dab_state(const paint_context& paint);
