// Floater bounds and offsets, the output classification of vector floaters
// (which shapes and text layers can be emitted as vectors and which must be
// composited as pixels), shape rasters for output, clipped output rows, the
// compositing scratch rows, and the small accessors the compositing uses.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/SeamTypes.h"
#include "app/services/Status.h"

struct TilePicture;

// --- Bounds and offsets ---
// A group takes the union of its children's bounds (hidden ones included;
// containers recomputed first) and its origin moves to the union's top-left;
// a pixel layer with children takes the union as its bounds. Nothing changes
// for a floater with frozen bounds or without children.
void update_group_bounds(cruiser* floater);
// The floater's bounds, recomputed first for groups and shapes.
void get_layer_bounds(cruiser* floater, QDRect* result);

// --- Output classification ---
bool floater_needs_full_composite(const cruiser* floater);
// Renders the shapes below root into their fill and stroke rasters (skipping
// hidden ones unless asked, unfilled and unstroked ones and excluded ones)
// and marks each with flag 0x100. Returns the number rendered; a shape that
// could not be rendered sets *failure (when given and still a success) to
// alert 11, for the caller to show once, and the walk goes on.
int32_t rasterize_shapes(cruiser* root, bool include_hidden, Status* failure);
// The same for the shapes already marked with 0x100; marks nothing.
int32_t rasterize_marked_shapes(cruiser* root, Status* failure);
// Marks with 0x100 the floaters that need pixels for output: a shape or text
// under an overlapping pixel layer or pixel-marked vector floater, or one
// that needs full compositing. Returns the number of floaters left as
// vectors. With drop_rasters the shapes' rasters are released on the way.
int32_t classify_vector_floaters(cruiser* root, bool drop_rasters);
int32_t discard_shape_rasters(cruiser* root);
// Rasterises a text layer into the destination without leaving an undo step.
bool render_text_for_output(text_cruiser* text, picture* destination);

// --- Output rows ---
// The colour of row parts outside a picture (shared with the view drawing).
uint32_t outside_canvas_colour();
void set_outside_canvas_colour(uint32_t colour);
// `count` pixels of row y from column x: parts outside the picture in the
// outside-canvas colour, the rest composited without options.
void composite_layer_row_clipped(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* buffer);
// Empties the impasto line cache; every exporter calls it before its rows.
void reset_composite_cache();

// --- Compositing scratch rows ---
// Each pixel row holds a full row of the widest picture (32,767 pixels) plus
// the extra pixels the depth rows read past the end.
constexpr int32_t kCompositeRowPixels = 32770;
constexpr int32_t kCompositeMaskBytes = 4 * kCompositeRowPixels;

struct CompositeBuffers {
  uint32_t* layer_row = nullptr;
  uint32_t* layer_row2 = nullptr;
  uint32_t* depth_line = nullptr;
  uint32_t* depth_prev_line = nullptr;
  uint8_t* mask_row = nullptr;
};

CompositeBuffers& composite_buffers();
// Allocates the rows once at start-up: 1, or 0 when memory is short.
int32_t alloc_composite_buffers();
void free_composite_buffers();

// --- Accessors ---
// With a render cache: its stale flag; without: sets the flag and answers
// true, unless the last rebuild failed and the floater has not changed since.
bool floater_render_stale(cruiser* floater);
picture* get_layer_render_cache(const cruiser* floater);
// The tile manager's reserve of free tile memory, and asking it to keep it.
int32_t get_tile_reserve();
void reserve_tile_memory();
inline int16_t rect_height(const QDRect& r) {
  return static_cast<int16_t>(r.bottom - r.top);
}
inline int16_t rect_width(const QDRect& r) {
  return static_cast<int16_t>(r.right - r.left);
}
// ResizeTileGrid with each amount narrowed to 16 bits.
bool resize_tile_grid_by(TilePicture* p, int32_t top, int32_t left, int32_t bottom, int32_t right);
// The text layer's attributes (defaults without the text code).
TextLayerAttributes text_layer_attributes(const text_cruiser* text);
float text_set_opacity(const text_cruiser* text);
float text_set_blur(const text_cruiser* text);
uint8_t text_set_mode(const text_cruiser* text);
float shadow_set_opacity(const text_cruiser* text);
float shadow_set_blur(const text_cruiser* text);
uint8_t shadow_set_mode(const text_cruiser* text);

// Restores the outside-canvas colour and frees the scratch rows (tests).
void reset_floater_geometry_for_tests();

// Grows `into` to hold `r`; the first rectangle (while *set is false) is taken
// as it is and sets *set.
void qd_rect_union_into(QDRect* into, bool* set, const QDRect& r);
