#include "BrushEngine/stroke/StrokePathCounts.h"

engine_stroke_path_counts& engine_stroke_path() {
  static engine_stroke_path_counts counts;
  return counts;
}

void reset_engine_stroke_path_for_tests() {
  engine_stroke_path() = engine_stroke_path_counts{};
}
