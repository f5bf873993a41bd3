// The cell shapes of Make Paper and the order of a cell's places.
//
// A shape gives the height of a place (a across, b down, each in [-1, 1],
// the cell's centre at (0, 0)) in single precision: kind 1 the mean of two
// sines, 2 a dot that turns into dots around the cell's corners past the
// circle of radius 0.9, 3 lines, 4 a diamond, 5 a cross, 6 a cone, 7
// weighted sines, 8 a ramp. The sines are the platform's double-precision
// sine, rounded to single precision; the rest is single-precision
// arithmetic (a square root of a single-precision sum is the same either
// way).
//
// Places are ordered by height, the higher first; heights within 0.001 of
// each other are told apart by the second key (Make Paper stores the
// place's angle there), the larger first. That tolerance makes the order
// not transitive, which a comparison sort may not be handed: the records
// are put in order by a stable merge sort, which stays defined for any
// answers and keeps records that neither precedes in their given order.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <vector>

// One place of a cell as Make Paper fills it.
struct PaperCellRecord {
  uint32_t index = 0;
  float value = 0;       // the shape's height
  float second_key = 0;  // the place's angle, 0 at the centre
};

using PaperCellShape = float (*)(float a, float b);

float paper_shape_sine_mean(float a, float b);
float paper_shape_dot_ring(float a, float b);
float paper_shape_line(float a, float b);
float paper_shape_diamond(float a, float b);
float paper_shape_cross(float a, float b);
float paper_shape_cone(float a, float b);
float paper_shape_sine_weighted(float a, float b);
float paper_shape_sum(float a, float b);

// The shape of paper kind 1 to 8; null for any other kind.
PaperCellShape paper_cell_shape(int16_t kind);

// 1 when p comes before q: its value is higher by more than 0.001, or the
// values are within 0.001 and its second key is larger; else 0.
int compare_paper_cells(const PaperCellRecord& p, const PaperCellRecord& q);

// The records in that order, by a stable merge sort.
void sort_paper_cells(std::vector<PaperCellRecord>& records);
