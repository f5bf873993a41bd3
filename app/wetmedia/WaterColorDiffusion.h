// Watercolour diffusion: after the deposit pass water flows from each wet
// pixel toward one neighbour and carries a share of its wet pigment, so
// that washes spread, follow the paper grain and creep in a chosen
// direction.
//
// diffuse_step_accurate looks at the 8 neighbours at distance 1,
// diffuse_step at the 16 pixels of the ring at distance 2. For every wet
// pixel each candidate gets a score (a value of the random buffer, the
// water difference, the grain difference times "capillary-factor", and a
// push of 40 x "diffuse-direction-amount" toward the variant's direction);
// the best one (the first of equal scores in the pass's order) receives
// (water difference x "diffusion-amount") of water and that share of the
// pixel's pigment. Decisions read the rows as they were when they entered
// the pass's window of 2R + 1 rows; the moves land at once. Cells beyond the
// planes read as 0 and what flows there is lost.
//
// Main thread.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"

// The 16 ring directions, counter-clockwise from east, as (dx, dy) with dy
// upward; the accurate pass uses the even ones at half the distance.
struct DiffusionDirection {
  int8_t dx, dy;
};
extern const DiffusionDirection kDiffusionDirections[16];

// The direction weights of a (direction, amount, accurate) setting: the two
// neighbouring slots that enclose (sin, cos) of the direction share it.
const float* diffusion_direction_weights(float direction, float amount, bool accurate);

// One move toward a neighbour. `start` is the pixel's wet pigment at the
// start of its row, `water` its water then, `neighbour_water` the
// neighbour's; the cells are changed. The share moved is held to 0..1 (a
// "diffusion-amount" above 1 moves at most the pixel's water) and no
// channel goes below 0.
void flow_between(uint32_t start, float water, uint32_t* pigment_cell, float* water_cell,
                  float neighbour_water, uint32_t* neighbour_pigment_cell,
                  float* neighbour_water_cell, float diffusion_amount);

void diffuse_step(water_color_layer* l);
void diffuse_step_accurate(water_color_layer* l);

void reset_watercolor_diffusion_for_tests();
