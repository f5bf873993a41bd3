// Texture, source and depth fetch: rows of the source picture under a row of
// destination pixels (following the clone mapping and the source's wrap
// mode), the depth carried along a depth-plowing stroke, the colour under
// the dab, and the small predicates the stroke core asks before each dab.
//
// All of this runs on the thread that plots classic dabs; the buffers are
// the engine's single pen-bounds buffers, not per thread.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

// count pixels of the source picture for destination row y from column x;
// nothing when there is no source picture.
void FetchTextureRow(int16_t y, int16_t x, int16_t count, EnginePixel* out);

bool stroke_uses_depth();
void read_depth_under_dab(uint32_t position);
void plow_depth_step(uint32_t position, const pen_image* pen);
void blend_plowed_depth(uint32_t position, const pen_image* pen);

void read_pixels_under_dab(uint32_t position);
// The paint under `rect` (picture coordinates) as the multi-colour brushes
// and the colour well see it, into `out` (rows of `stride` words, the
// rectangle placed at row dst_row, column dst_col): with sample_layers_below
// the composite under the stroke layer with the layer's own row over it (the
// layer's row going to `layer_rows`, rows of `layer_stride` words placed the
// same way; a stride of 0 reuses one row), otherwise the layer's own colour
// rows, unpacked from colour plus white amount when write_layer_transparency
// is set. Rows outside the layer read its nearest row, columns outside repeat
// the edge pixel. False when nothing was read (no layer, a rectangle wholly
// outside it, or a composite asked for without a stroke canvas or layer rows).
bool read_paint_under_rect(const QDRect& rect, EnginePixel* out, int32_t stride, int32_t dst_row,
                           int32_t dst_col, EnginePixel* layer_rows, int32_t layer_stride);
void set_saved_dab_position(uint32_t position);
bool uses_saved_dab_position();
bool uses_deformable_model();
QDRect* get_pen_bounds();

// The engine's pen-bounds buffers (rows as wide as pen_bounds), null until
// the scratch is allocated.
struct under_dab_buffers {
  EnginePixel* under_dab_pixels = nullptr;
  EnginePixel* under_dab_layer_pixels = nullptr;
  uint32_t* carried_depth = nullptr;
  uint32_t* fresh_depth = nullptr;
  QDRect bounds{};
};
under_dab_buffers current_under_dab_buffers();

// The plowing state tying the steps of one stroke together.
struct plow_state {
  QDRect depth_rect{};
  int16_t last_h = 0, last_v = 0;
  bool first_dab = false;
  int16_t saved_h = 0, saved_v = 0;
  bool saved_set = false;
};
const plow_state& current_plow_state();
// The colour well shares the plowing state: the pen rectangle its buffers
// covered after the last dab, and forgetting the saved dab position.
void set_plow_depth_rect(const QDRect& rect);
void clear_saved_dab_position();

void reset_texture_fetch_for_tests();
