// The current nozzle's item grid: the values a nozzle library item carries
// with it (its ranks and their item counts, the size of one item and the
// "Nozzle Use Brush Grid" switch) and the columns and rows of items its
// picture holds. Loading an item of a nozzle library sets them; writing one
// stores them.
//
// The nozzle's picture, its row buffers and the painting positions are the
// nozzle commands' own and come with them; the grid is kept here, below
// the library items that read and write it.
//
// Main thread only, between strokes.
#pragma once

#include <cstdint>

struct NozzleState {
  int16_t rank_items[3] = {0, 0, 0};  // items in ranks 1 to 3
  int16_t ranks = 0;
  int16_t columns = 0;
  int16_t rows = 0;
  int16_t item_width = 0;
  int16_t item_height = 0;
  uint8_t use_brush_grid = 0;
};

NozzleState& current_nozzle();
void reset_nozzle_state_for_tests();
