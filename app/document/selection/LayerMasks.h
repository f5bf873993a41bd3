// Layer masks: one 8-bit mask per layer that hides parts of it without
// changing its pixels (255 shows the layer, 0 hides it). The mask covers a
// rectangle kept relative to the layer's bounds at the time it was last
// fitted; outside it the mask has its default byte. Its storage is a mask
// channel's (four bytes a word), in the canvas sense (view_masked 1).
//
// The compositor reads masks tile by tile from its OpenMP loop through
// get_layer_mask_tile; everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/document/selection/MaskChannels.h"

class layer;
class canvas;
class cruiser;
struct LayerMaskPlane;

// Bytes of one compositing tile: 240 rows of 960 mask bytes.
inline constexpr int32_t kLayerMaskTileRows = 240;
inline constexpr int32_t kLayerMaskTileRowBytes = 960;
inline constexpr int32_t kLayerMaskTileBytes = kLayerMaskTileRows * kLayerMaskTileRowBytes;

struct LayerMask : mask_channel {
  LayerMask() { is_layer_mask = 1; }
  uint8_t state_flag = 1;
  uint8_t enabled = 1;
  uint8_t default_byte = 255;
  QDRect layer_bounds{0, 0, 0, 0};  // the layer's bounds when last fitted
  QDRect mask_rect{0, 0, 0, 0};     // relative to layer_bounds' top-left corner
  // One tile buffer per thread of the compositor's team.
  std::vector<std::unique_ptr<uint8_t[]>> thread_buffers;
};

// The mask's rectangle in document coordinates.
QDRect channel_origin(const LayerMask* mask);

// Multiplies the mask's two rectangles (the layer's bounds when fitted and
// the mask's rectangle in them) by the factors, vertical values by the y
// factor, each value rounded half up: the rectangles of a mask whose layer
// was resized by those factors.
void scale_channel_rects(LayerMask* mask, double x_factor, double y_factor);

// A mask over the union of a and b (document coordinates) filled with
// `fill`; false when the layer has one already or memory runs out.
bool create_layer_mask(layer* l, const QDRect& a, const QDRect& b, uint8_t fill);
void free_layer_mask(layer* l);
void delete_layer_mask_object(LayerMask* mask);
// Frees the floater's mask and clears its mask_entry (any floater kind).
void release_layer_mask(cruiser* floater);

// The calling thread's buffer filled with the mask over the tile whose
// top-left document corner is (x, y): byte (r, c) at r * 960 + c, the
// default byte outside the mask. Null when the calling thread has no buffer
// (a team larger than the one the mask was made for).
const uint8_t* get_layer_mask_tile(LayerMask* mask, int32_t y, int32_t x);

// The mask byte at a document position (the default byte outside).
uint8_t layer_mask_value(LayerMask* mask, int32_t x, int32_t y);
// The n mask bytes of document row y from x into out, each as
// layer_mask_value gives it, read as one run where the row meets the mask.
void layer_mask_row(LayerMask* mask, int32_t x, int32_t y, int32_t n, uint8_t* out);

// src's transparency into dst's mask over src's bounds; with make_opaque the
// pixels that had any coverage become opaque.
bool layer_mask_from_transparency(layer* src, layer* dst, const QDRect& rect, bool make_opaque);
// The layer's own transparency into its mask over the whole current canvas
// (the layer's bounds without one), made opaque: the redo of the command.
void layer_mask_from_transparency(layer* l);
// The mask back into the layer's transparency (the undo of the above).
bool transparency_from_layer_mask(layer* l);
// Multiplies the layer's opacity by the mask.
bool apply_layer_mask_to_pixels(layer* l);
// Refits the mask after the layer's bounds changed.
bool copy_layer_mask_area(layer* l, const QDRect& rect, bool force);
// The same for any floater: a layer with a mask is refitted, and every
// layer's mask area is marked in step.
void copy_floater_mask_area(cruiser* floater, const QDRect& bounds, bool force);

// Gives dst a copy of src's mask over the mask's rectangle united with
// `rect` (document coordinates); true at once when both share one mask,
// false when src has none.
bool copy_layer_mask_to(layer* src, layer* dst, const QDRect& rect);
// The same between floaters; nothing unless both are layers.
void copy_layer_mask_to(cruiser* source, cruiser* copy, const QDRect& clip);

bool is_layer_mask_selected(canvas* document, const layer* l);
// Whether the document's current floater's layer mask is the selected
// channel.
bool is_layer_mask_selected(canvas* document);

// The floater's layer mask as the compositor reads it, when it has one and
// its enabled byte is set.
bool floater_layer_mask(const cruiser* floater, LayerMaskPlane* out);

// Where brush coordinates start on the canvas while painting: when the
// channel entry the stroke paints into (`stroke_channel`, a channel_object,
// or null) is a layer mask, the left / top of the mask's document rectangle
// (so that brush positions land on the mask's own bytes); otherwise the
// layer's origin. The current layer when l is null; 0 without one.
int16_t paint_origin_h(const cruiser* l, const void* stroke_channel);
int16_t paint_origin_v(const cruiser* l, const void* stroke_channel);

// Mirrors the mask about the vertical line x = axis (document pixels, the
// line between columns axis - 1 and axis): the mask grows to twice the
// larger distance from the axis to its edges, centred on the axis; columns
// the old mask did not cover read 255. False, unchanged, when the result
// would be empty or wider than a picture can be, or memory runs out.
bool mirror_layer_mask_horizontal(LayerMask* mask, int32_t axis);
// The same about the horizontal line y = axis, on rows.
bool mirror_layer_mask_vertical(LayerMask* mask, int32_t axis);

// Turns the mask by `angle` radians (clockwise on the screen for a positive
// angle) about the centre of its document rectangle: an angle beyond a
// quarter turn either way is first turned by half a turn (bytes read
// backwards), the rest done as three shears (rows, columns, rows) whose
// fractional shifts interpolate neighbouring bytes linearly, uncovered bytes
// taking `fill`. The mask's rectangle becomes the turned size centred where
// the old one was; it is also stored in *rect when given. False, unchanged,
// when the result would not fit a picture or memory runs out.
bool rotate_layer_mask(LayerMask* mask, double angle, QDRect* rect, uint8_t fill);

// Commands on the current layer (undo kinds 36, 38, 40 and 37).
bool new_layer_mask_command(canvas* document);
bool new_layer_mask_from_transparency(canvas* document, layer* l);
bool toggle_layer_mask(canvas* document);
bool apply_current_layer_mask(canvas* document);
bool delete_current_layer_mask(canvas* document);
