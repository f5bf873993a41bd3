// The engine's count of cubic intermediates: how many interpolated points
// the stroke path puts between two samples. The brush controls keep it
// equal to the current variant's "ncubicintermediates".
//
// Main thread only; written between strokes.
#pragma once

#include <cstdint>

struct engine_stroke_path_counts {
  int16_t cubic_intermediates = 0;
};
engine_stroke_path_counts& engine_stroke_path();

void reset_engine_stroke_path_for_tests();
